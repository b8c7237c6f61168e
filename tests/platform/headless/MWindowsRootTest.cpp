#include "gui/core/MCursor.h"
#include "gui/core/MFrameTimerIdle.h"
#include "gui/core/MWindows.h"
#include "gui/style/MBaseStyle.h"
#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "io/MModule.h"
#include "kernel/MEvent.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "kernel/MShowMessageBox.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "xml/MResourceLibrary.h"
#include "xml/MResources.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::string GpuPath()
{
    return MModule::GetDataPath_File_User_RootLevel("GPU.xml", 0).GetSTDString();
}

MStringAndHashT<24> Key(const char* name)
{
    return MStringAndHashT<24>(MStringT<60>(name));
}

/// A handler target running a function with each record.
struct Sink : MEventTarget
{
    std::function<void(MOnNotifyParams&)> Run;
    void On(MOnNotifyParams& params) { Run(params); }
};

/// An event bound to a function, queued on the GUI processor with a value.
struct Queued
{
    explicit Queued(std::function<void(MOnNotifyParams&)> run)
    {
        sink.Run = std::move(run);
        event.Add(&sink, &Sink::On);
    }
    void Post(int64_t value = 0)
    {
        MOnNotifyParams params;
        params.value = value;
        event.Execute(MEventProcessor::Global(), params);
    }
    Sink sink;
    MEvent<MOnNotifyParams> event;
};

/// Puts every GPU setting back to the value the program starts with.
void ResetGPUSettings()
{
    MWindows::EnableGPU = 2;
    MWindows::FPS = 40;
    MWindows::SampleMaxMemory = 10000;
    MWindows::SampleRoot = MStringT<60>();
    MWindows::ParallelLoadingThreads = 4;
    MWindows::RealtimeThreads = 4;
    MWindows::EnableColorize = true;
    MWindows::RightClickDefault = false;
    MWindows::EnableDocumentation = false;
    MWindows::EnableHDPI = true;
    MWindows::ForcedDPIFactor = 0;
    std::filesystem::remove(GpuPath());
}

/// A root over the headless window system; the test's module joins it through InitMWindows.
struct RootFixture : ::testing::Test
{
    RootFixture()
    {
        SandboxRoot();
        ResetGPUSettings();
        MWindowSystemHeadless::InstallAsDefault();
        MBuiltInStyle::Embed();
    }
    ~RootFixture() override
    {
        MEventProcessor::Global().ExecuteEvents();
        ResetGPUSettings();
    }
    MWindowSystemHeadless& System() { return static_cast<MWindowSystemHeadless&>(*MWindows::GetSystem()); }
};

// --- GPU.xml ----------------------------------------------------------------------------------------------

TEST_F(RootFixture, FirstRunKeepsTheInitialValuesAndARewriteWritesTheirDifferences)
{
    MWindows root;
    EXPECT_EQ(MWindows::SampleMaxMemory, 10000);
    EXPECT_EQ(MWindows::EnableGPU, 2);
    EXPECT_TRUE(MWindows::SampleRoot.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(GpuPath())); // loading makes no file

    root.StoreGPUSettings();
    MXmlItem written("GPU");
    written.Load(MModule::GetDataPath_File_User_RootLevel("GPU.xml", 0));
    EXPECT_EQ(written.GetExistingAttribute(Key("SampleMaxMemory")).GetInt32(), 10000);
    EXPECT_EQ(written.GetExistingAttribute(Key("Enable")).GetInt32(), 2);
    EXPECT_TRUE(written.HasAttribute(Key("SampleRoot")));
    EXPECT_FALSE(written.HasAttribute(Key("FPS")));
    EXPECT_FALSE(written.HasAttribute(Key("HDPI")));
}

TEST_F(RootFixture, KeysLoadWithTheirRulesAndTheFramePeriodFollows)
{
    struct Case
    {
        const char* fps;
        int expected;
        int period;
    };
    // The period divides by FPS: nothing at or below 0 reaches it, nor above 1000.
    const Case cases[] = {{"60", 60, 16}, {"40", 40, 25},    {"0", 40, 25},
                          {"-5", 40, 25}, {"5000", 1000, 1}, {"x", 40, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        std::ofstream(GpuPath())
            << "<GPU FPS=\"" << c.fps
            << "\" Enable=\"0\" Colorize=\"0\" Doc=\"3\" SampleRoot=\"/no/such/folder\"/>";
        MWindows root;
        EXPECT_EQ(MWindows::FPS, c.expected);
        EXPECT_EQ(MWindows::GetTimerPeriod(), c.period);
        EXPECT_EQ(MWindows::EnableGPU, 0);
        EXPECT_FALSE(MWindows::EnableColorize);
        EXPECT_TRUE(MWindows::EnableDocumentation);
        EXPECT_EQ(MWindows::SampleRoot.GetSTDString(),
                  MWindows::SampleRootDefault.GetSTDString()); // a missing folder reads as the default
    }
}

TEST_F(RootFixture, ARewriteKeepsTheReadOnlyKeysAndRestartsTheTimer)
{
    std::ofstream(GpuPath()) << "<GPU Doc=\"1\" Unknown=\"x\" RightClickDefault=\"1\"/>";
    MWindows root;
    root.Initialize(nullptr);
    const int timer = root.InstalledTimer;
    ASSERT_NE(timer, 0);
    MWindows::FPS = 50;
    MWindows::SampleMaxMemory = 4000;
    MWindows::SampleRoot = MWindows::SampleRootDefault;
    MWindows::RightClickDefault = false;
    root.StoreGPUSettings();
    EXPECT_NE(root.InstalledTimer, timer);
    MXmlItem written("GPU");
    written.Load(MModule::GetDataPath_File_User_RootLevel("GPU.xml", 0));
    EXPECT_EQ(written.GetExistingAttribute(Key("Doc")).GetInt32(), 1);
    EXPECT_TRUE(written.HasAttribute(Key("Unknown")));
    EXPECT_EQ(written.GetExistingAttribute(Key("FPS")).GetInt32(), 50);
    EXPECT_FALSE(written.HasAttribute(Key("SampleMaxMemory"))); // at its default now
    EXPECT_FALSE(written.HasAttribute(Key("RightClickDefault")));
    EXPECT_FALSE(written.HasAttribute(Key("SampleRoot")));
    // The timer now ticks every 20 ms of the window system's clock.
    int ticks = 0;
    Sink counter;
    counter.Run = [&ticks](MOnNotifyParams&) { ++ticks; };
    root.TimerEvent.Add(&counter, &Sink::On);
    System().AdvanceClock(100);
    EXPECT_EQ(ticks, 5);
}

TEST_F(RootFixture, AForcedDPIFactorBecomesTheMainOneAndSizesTheStyle)
{
    const struct
    {
        const char* Attributes;
        double Main;
    } cases[] = {{"DPIFactor=\"2\"", 2.0},           {"DPIFactor=\"1.5\"", 1.5}, {"DPIFactor=\"9\"", 1.0},
                 {"DPIFactor=\"0.1\"", 1.0},         {"DPIFactor=\"x\"", 1.0},   {"", 1.0},
                 {"DPIFactor=\"2\" HDPI=\"0\"", 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Attributes);
        std::ofstream(GpuPath()) << "<GPU " << c.Attributes << "/>";
        MWindows root(std::make_unique<MWindowSystemHeadless>());
        EXPECT_DOUBLE_EQ(MWindows::GetMainDPIFactor(), c.Main);
        MTexturedStyle style;
        style.SetResourceLibrary(*BuiltInLibrary().release());
        MWindowsModule module;
        style.Initialize(module);
        EXPECT_DOUBLE_EQ(style.GetResizeFactor(), c.Main);
        EXPECT_DOUBLE_EQ(style.DPIFactor, c.Main);
        ResetGPUSettings();
    }
}

// --- Event passes ---------------------------------------------------------------------------------------

/// Counts Invalidate calls.
class Counted : public MControl
{
public:
    using MControl::MControl;
    void Invalidate() override
    {
        ++Count;
        MControl::Invalidate();
    }
    int Count = 0;
};

TEST_F(RootFixture, APassRunsQueuedEventsInOrderThenTheRepaints)
{
    MWindows root(std::make_unique<MWindowSystemHeadless>());
    MWindowsModule module;
    std::vector<int> order;
    Counted a(module.GetDesktop(), "a");
    Counted b(module.GetDesktop(), "b");
    Queued record([&order](MOnNotifyParams& p) { order.push_back(static_cast<int>(p.value)); });
    for (int i = 0; i < 3; ++i)
        record.Post(i);
    root.QueueRepaint(a);
    root.QueueRepaint(b);
    {
        // A control destroyed while it waits is never invalidated.
        Counted gone(module.GetDesktop(), "gone");
        root.QueueRepaint(gone);
    }
    System().AdvanceClock(25);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a.Count, 1);
    EXPECT_EQ(b.Count, 1);
    // The queue is empty after the pass.
    System().AdvanceClock(25);
    EXPECT_EQ(a.Count, 1);

    MWindows::StopProcessingEvents = true;
    record.Post(9);
    root.QueueRepaint(a);
    System().AdvanceClock(50);
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(a.Count, 1);
    MWindows::StopProcessingEvents = false;
    root.ProcessEvents();
    EXPECT_EQ(order.back(), 9);
    EXPECT_EQ(a.Count, 2);
}

TEST_F(RootFixture, AControlDestroyedByAnEarlierRepaintOfThePassIsSkipped)
{
    MWindows root(std::make_unique<MWindowSystemHeadless>());
    MWindowsModule module;
    struct Killer : Counted
    {
        using Counted::Counted;
        void Invalidate() override
        {
            Counted::Invalidate();
            delete Victim;
            Victim = nullptr;
        }
        Counted* Victim = nullptr;
    };
    Killer killer(module.GetDesktop(), "killer");
    killer.Victim = new Counted(module.GetDesktop(), "victim");
    root.QueueRepaint(killer);
    root.QueueRepaint(*killer.Victim);
    root.ProcessEvents(); // ASan tells a call into the deleted control
    EXPECT_EQ(killer.Count, 1);
    EXPECT_EQ(killer.Victim, nullptr);
}

TEST_F(RootFixture, AWorkerPassOnlyWakesTheGUIThread)
{
    MWindows root(std::make_unique<MWindowSystemHeadless>());
    MWindowsModule module;
    std::atomic<int> ran{0};
    std::atomic<bool> stop{false};
    Counted control(module.GetDesktop(), "c");
    const auto gui = std::this_thread::get_id();
    bool offThread = false;
    Queued counted([&](MOnNotifyParams&) {
        ++ran;
        offThread |= std::this_thread::get_id() != gui;
    });
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            counted.Post();
            root.QueueRepaint(control);
            root.ProcessEvents();
        }
        stop = true;
    });
    // The GUI thread ticks meanwhile; handlers run only here.
    while (!stop)
        System().AdvanceClock(25);
    worker.join();
    root.ProcessEvents();
    EXPECT_EQ(ran.load(), 200);
    EXPECT_FALSE(offThread);
    EXPECT_GE(control.Count, 1);
}

TEST_F(RootFixture, TheFrameTimerIdlesUntilWorkIsQueuedOrSomebodyListens)
{
    MWindows root(std::make_unique<MWindowSystemHeadless>());
    MWindowsModule module;
    Counted control(module.GetDesktop(), "c");
    int ran = 0;
    Queued queued([&ran](MOnNotifyParams&) { ++ran; });
    // A tick that leaves nothing behind stops the timer.
    System().AdvanceClock(25);
    EXPECT_TRUE(MIsFrameTimerIdle());
    EXPECT_EQ(root.InstalledTimer, 0);
    // An idle second then has no tick at all.
    const int64_t idleTicks = MGetFrameTickCount();
    System().AdvanceClock(1000);
    EXPECT_EQ(MGetFrameTickCount(), idleTicks);
    // Work queued on the GUI thread restarts it; the next tick does the work and idles again.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"event", [&] { queued.Post(); }},
        {"repaint", [&] { root.QueueRepaint(control); }},
    };
    for (const auto& [name, queue] : cases) {
        queue();
        EXPECT_FALSE(MIsFrameTimerIdle()) << name;
        EXPECT_NE(root.InstalledTimer, 0) << name;
        System().AdvanceClock(25);
        EXPECT_TRUE(MIsFrameTimerIdle()) << name;
    }
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(control.Count, 1);
    // Another thread only wakes the loop; the pass the wake makes restarts the timer.
    std::thread([&queued] { queued.Post(); }).join();
    EXPECT_TRUE(MIsFrameTimerIdle());
    root.ProcessEvents();
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(MIsFrameTimerIdle());
    EXPECT_NE(root.InstalledTimer, 0);
    // A handler on the tick's own event keeps it at the frame rate.
    int ticks = 0;
    Sink counter;
    counter.Run = [&ticks](MOnNotifyParams&) { ++ticks; };
    root.TimerEvent.Add(&counter, &Sink::On);
    const int64_t before = MGetFrameTickCount();
    System().AdvanceClock(100);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(MGetFrameTickCount() - before, 4);
    EXPECT_FALSE(MIsFrameTimerIdle());
}

// A listener bound while the timer idles is heard at the next tick, however it is bound; once the
// last one goes the timer idles again.
TEST_F(RootFixture, BindingToTheTickWhileTheFrameTimerIdlesRestartsIt)
{
    MWindows root(std::make_unique<MWindowSystemHeadless>());
    int ticks = 0;
    Sink counter;
    counter.Run = [&ticks](MOnNotifyParams&) { ++ticks; };
    const std::pair<const char*, std::function<void()>> binds[] = {
        {"Add", [&] { root.TimerEvent.Add(&counter, &Sink::On); }},
        {"AddAvoidDuplicates", [&] { root.TimerEvent.AddAvoidDuplicates(&counter, &Sink::On); }},
    };
    for (const auto& [name, bind] : binds) {
        System().AdvanceClock(25);
        ASSERT_TRUE(MIsFrameTimerIdle()) << name;
        ticks = 0;
        bind();
        EXPECT_FALSE(MIsFrameTimerIdle()) << name;
        System().AdvanceClock(50);
        EXPECT_EQ(ticks, 2) << name;
        root.TimerEvent.Delete(&counter);
        System().AdvanceClock(25);
        EXPECT_TRUE(MIsFrameTimerIdle()) << name;
        EXPECT_EQ(root.InstalledTimer, 0) << name;
    }
}

// --- Styles ---------------------------------------------------------------------------------------------

TEST_F(RootFixture, InitMWindowsTakesTheBuiltInStyleAndSharesTheRoot)
{
    ASSERT_EQ(MWindows::Instance, nullptr);
    {
        MWindowsModule first;
        first.InitMWindows();
        ASSERT_NE(MWindows::Instance, nullptr);
        MWindows* root = MWindows::Instance;
        auto* style = dynamic_cast<MBaseStyle*>(first.Style);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(&first.GetDefaultStyle(), style);
        EXPECT_EQ(first.StyleSettingsSource, 0);
        EXPECT_EQ(style->ConfiguredMainColors[0], MColor(0x50, 0x5C, 0x63)); // the library's colours
        EXPECT_NE(root->InstalledTimer, 0);                                  // ticking before any window
        first.InitMWindows();                                                // a second call changes nothing
        EXPECT_EQ(first.Style, style);
        EXPECT_EQ(style->UseCount.load(), 1);
        {
            MWindowsModule second;
            MBaseStyle* given = new MBaseStyle;
            given->SetResourceLibrary(*new MResourceLibrary);
            EXPECT_THROW(second.InitMWindows(nullptr, given), MException); // no fonts: refused, released
            EXPECT_EQ(second.Style, nullptr);
            EXPECT_EQ(MWindows::Instance, root);
        }
        EXPECT_EQ(MWindows::Instance, root);
    }
    EXPECT_EQ(MWindows::Instance, nullptr);
}

TEST_F(RootFixture, EqualSettingsShareOneStyleAndAChangeGetsAPrivateCopy)
{
    MWindows root(std::make_unique<MWindowSystemHeadless>());
    MWindowsModule a;
    MWindowsModule b;
    // The textured style names the library it read: settings match when they name it too.
    MTexturedStyle::InstallBuiltInLibrary();
    MXmlItem settings("StyleConfiguration");
    settings.SetAttribute(Key("Style"), MXmlStore::ToVariant(MStringT<60>("Charcoal")));
    MStyle* first = root.GetStyleBySettings(a, settings);
    MXmlItem same("StyleConfiguration");
    same.SetAttribute(Key("Style"), MXmlStore::ToVariant(MStringT<60>("charcoal")));
    MStyle* second = root.GetStyleBySettings(b, same);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->UseCount.load(), 2);
    MStyle* copy = root.PrepareChangeStyle(*first);
    EXPECT_NE(copy, first);
    EXPECT_EQ(first->UseCount.load(), 1);
    EXPECT_EQ(copy->UseCount.load(), 1);
    EXPECT_EQ(root.Styles.GetCount(), 2);
    EXPECT_EQ(root.PrepareChangeStyle(*copy), copy);
    root.ReleaseStyle(*copy);
    root.ReleaseStyle(*first);
    EXPECT_EQ(root.Styles.GetCount(), 0);
}

TEST_F(RootFixture, StyleSettingsFilesAreWrittenWhereAsked)
{
    MWindowsModule module;
    module.ModuleName = "RootTestModule";
    module.InitMWindows();
    std::filesystem::remove(module.GetStyleSettingsPath(0).GetSTDString());
    std::filesystem::remove(module.GetStyleSettingsPath(1).GetSTDString());
    module.SaveStyleSettings(0);
    EXPECT_TRUE(std::filesystem::exists(module.GetStyleSettingsPath(0).GetSTDString()));
    EXPECT_FALSE(std::filesystem::exists(module.GetStyleSettingsPath(1).GetSTDString()));
    module.SaveStyleSettings(-1);
    MXmlItem own("x");
    own.Load(module.GetStyleSettingsPath(1));
    EXPECT_EQ(own.GetName().GetSTDString(), "StyleConfiguration");
    EXPECT_TRUE(own.HasAttribute(Key("Resize")));
    EXPECT_TRUE(own.HasAttribute(Key("MainColor4")));
    // With the own file present, loading reads it.
    MXmlItem read("x");
    EXPECT_FALSE(module.LoadStyleConfiguration(read));
    EXPECT_EQ(module.StyleSettingsSource, 1);
}

// --- Cursors --------------------------------------------------------------------------------------------

TEST_F(RootFixture, WaitAndNormalCursorsNestWithoutACounter)
{
    MWindows root(std::make_unique<MWindowSystemHeadless>());
    MWindowsModule module;
    MWaitCursor::SetWait();
    EXPECT_EQ(root.GetCursor(), 1);
    {
        MNormalCursor box(module.GetDesktop());
        EXPECT_EQ(root.GetCursor(), -1);
    }
    EXPECT_EQ(root.GetCursor(), 1);
    MWaitCursor::SetWait();
    MWaitCursor::SetNormal();
    EXPECT_EQ(root.GetCursor(), -1);
    {
        MNormalCursor box(module.GetDesktop());
        MWaitCursor::SetWait();
    }
    EXPECT_EQ(root.GetCursor(), -1);
    {
        MWaitCursor scope;
        EXPECT_EQ(root.GetCursor(), 1);
    }
    EXPECT_EQ(root.GetCursor(), -1);
}

/// Counts its destructions.
struct Native : MAttachedObject
{
    explicit Native(int& count) : Count(count) {}
    ~Native() override { ++Count; }
    int& Count;
};

TEST(Cursor, ClearDestroysOwnedAttachmentsOnceAndOnlyUnlinksBorrowedOnes)
{
    int destroyed = 0;
    Native borrowed(destroyed);
    MCursor cursor;
    cursor.Clear(); // nothing to release
    cursor.SetPicture(new MBitmap, 3, 4);
    cursor.Attachments.Set(7).SetObject(std::make_unique<Native>(destroyed));
    cursor.Attachments.Set(8).SetBorrowedObject(&borrowed);
    cursor.Clear();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(cursor.Picture, nullptr);
    EXPECT_EQ(cursor.Attachments.Find(7), nullptr);
    EXPECT_EQ(cursor.Attachments.Find(8), nullptr);
    cursor.Clear();
    EXPECT_EQ(destroyed, 1);
}

namespace FatalLog {
std::vector<std::string> lines;
void Write(const MStringT<60>& text)
{
    lines.push_back(text.GetSTDString());
}
} // namespace FatalLog

TEST(FatalError, BeforeTheGUIItGoesToTheLogAndStandardError)
{
    FatalLog::lines.clear();
    const MFatalErrorLog previous = MSetFatalErrorLog(&FatalLog::Write);
    testing::internal::CaptureStderr();
    MShowFatalError("Could not initialize the GUI subsystem.");
    const std::string err = testing::internal::GetCapturedStderr();
    MSetFatalErrorLog(previous);
    EXPECT_EQ(FatalLog::lines, (std::vector<std::string>{"Could not initialize the GUI subsystem."}));
    EXPECT_NE(err.find("Could not initialize the GUI subsystem."), std::string::npos);
}

} // namespace
