#include "gui/controls/MStatic.h"

#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MThreadId.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "tests/support/TestBackgroundFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace F = MControlFlags;

namespace {

class StaticControls : public ::testing::Test
{
protected:
    StaticControls() { gui.Module.SetDefaultStyle(&style); }
    MVector2DT<int> MinimalClient(MControl& control)
    {
        MVector2DT<int> size{-1, -1};
        control.GetMinimalClientAreaSize(size.x, size.y);
        return size;
    }
    MVector2DT<int> TextSize(const char* text) { return style.Normal.GetTextSize(MStringT<60>(text)); }

    ContentStyle style;
    GuiTestModule gui;
    MControl window{gui.Desktop(), "w"};
};

TEST_F(StaticControls, StaticsAreInertTextsAtOpacity180)
{
    MStatic fixed(window, "fixed", MContent("Gain", 24), 0);
    MStatic growing(window, "growing", MContent("Gain", 24), 1);
    MStaticMultiLine multi(window, "multi", MContent("Gain", 8));
    MLabel label(window, "label", MContent("Gain", 24));
    for (MControlContent* c : std::vector<MControlContent*>{&fixed, &growing, &multi, &label}) {
        SCOPED_TRACE(c->ID.GetSTDString());
        EXPECT_FALSE(c->HasFlag(F::TabStop));
        EXPECT_FALSE(c->HasFlag(F::UpperCase));
        EXPECT_TRUE(c->HasFlag(F::Inert));
        EXPECT_EQ(c->ControlType, MControlType::Static);
        EXPECT_EQ(c->ContentOpacity, 180);
    }
    // Made with the flag false a static keeps its width in a side layout.
    EXPECT_EQ(fixed.LayoutRatio.x, 0);
    EXPECT_EQ(growing.LayoutRatio.x, 100);
    EXPECT_EQ(multi.LayoutRatio, (MVector2DT<int>{100, 100}));
    EXPECT_EQ(label.LayoutRatio, (MVector2DT<int>{0, 0}));
    EXPECT_EQ(label.LayoutPlacement, MAlignment::Left);

    multi.SetCenteredLabel();
    EXPECT_EQ(multi.Content.GetTextFlags().GetBits(), 25);
    EXPECT_EQ(multi.LayoutPlacement, MAlignment::Center);
}

TEST_F(StaticControls, SizesComeFromTheContent)
{
    const MVector2DT<int> text = TextSize("Gain");
    MStatic stat(window, "s", MContent("Gain", 24), 0);
    EXPECT_EQ(MinimalClient(stat), (MVector2DT<int>{text.x + 4, text.y + 2}));
    // A label keeps the style's label space after its text.
    MLabel label(window, "l", MContent("Gain", 24));
    EXPECT_EQ(MinimalClient(label), (MVector2DT<int>{text.x + 4 + 5, text.y + 2}));
    // Without the width flag the width is left to the layouts; the height still follows.
    stat.ContentSizeFlags = MControlContent::MinimalHeightFromContent;
    EXPECT_EQ(MinimalClient(stat), (MVector2DT<int>{-1, text.y + 2}));

    // A plastic static wraps: its height follows its width.
    MStaticMultiLine multi(window, "m", MContent("one two three", 8));
    multi.SetFlag(F::Plastic, true);
    EXPECT_EQ(MinimalClient(multi).x, TextSize("three").x + 4);
    EXPECT_GT(multi.GetPlasticClientSize(0, TextSize("three").x + 4), multi.GetPlasticClientSize(0, 1000));

    // The detected size of a window holding a label in a side layout.
    auto* row = new MLayoutLeft(window);
    row->Add(label);
    window.DetectMinimalSize();
    EXPECT_GE(window.MinimalSize.x, text.x + 9);
}

TEST_F(StaticControls, AVerticalTextIsRenderedTurnedAndAgainAfterAStyleChange)
{
    MStatic stat(window, "v", MContent("Gain", 24), 0);
    stat.SetVerticalText("Gain", 1);
    const MVector2DT<int> text = TextSize("Gain");
    const MVector2DT<int> size = MinimalClient(stat);
    // The turned text is as wide as a line is high and as high as the text is wide.
    EXPECT_NEAR(size.x - 4, text.y, 2);
    EXPECT_NEAR(size.y - 2, text.x, 2);
    EXPECT_EQ(stat.Content.GetData()->ImageKind, MContentData::AlphaMask);
    EXPECT_EQ(stat.Content.GetData()->ImageColor, MStdColor::Shape);

    const size_t asked = style.AskedFonts.size();
    stat.DeInitializeStyle();
    EXPECT_TRUE(stat.VerticalText.Mask.IsEmpty());
    MinimalClient(stat);
    EXPECT_GT(style.AskedFonts.size(), asked);
    EXPECT_FALSE(stat.VerticalText.Mask.IsEmpty());
}

// A recording "xdg-open" first on PATH: links must never start the machine's opener in tests.
class Links : public StaticControls
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::filesystem::temp_directory_path() / ("vantreel-links-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$LINK_RECORD.part\"\n"
                                              "mv \"$LINK_RECORD.part\" \"$LINK_RECORD\"\n";
        std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
        setenv("PATH", (folder.string() + ":" + getenv("PATH")).c_str(), 1);
        setenv("LINK_RECORD", (folder / "record").c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    std::string Opened()
    {
        const auto record = folder / "record";
        EXPECT_TRUE(WaitForBackgroundFile(record))
            << "the opener left no record within " << kBackgroundFileGuard.count() << " s";
        std::ifstream in(record);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::filesystem::remove(record);
        return text;
    }
    static inline std::filesystem::path folder;
};

TEST_F(Links, APressOpensTheAddressOrANewMailAndIsConsumed)
{
    MStaticLink web(window, "web", MContent("site", 24), "https://example.com/a b");
    EXPECT_FALSE(web.HasFlag(F::Inert));
    EXPECT_FALSE(web.HasFlag(F::UpperCase));
    EXPECT_EQ(web.GetCursor({0, 0}, nullptr), MStdCursor::Link);
    MSystemEventParams press;
    press.Type = MSystemEventType::LMouseButtonDown;
    EXPECT_EQ(web.Event(press), 1);
    EXPECT_FALSE(web.HasFlag(F::LeftPressed));
    EXPECT_EQ(Opened(), "https://example.com/a b\n");

    MStaticLink mail(window, "mail", MContent("mail", 24), "someone@example.com");
    mail.Event(press);
    EXPECT_EQ(Opened(), "mailto: someone@example.com\n");

    // An empty address: the normal cursor and nothing opened.
    MStaticLink none(window, "none", MContent("none", 24), "");
    MControl plain(window, "plain");
    EXPECT_EQ(none.GetCursor({0, 0}, nullptr), plain.GetCursor({0, 0}, nullptr));
    EXPECT_EQ(none.Event(press), 1);
    // Schemes the launcher does not take open nothing either.
    MStaticLink script(window, "script", MContent("x", 24), "javascript:alert(1)");
    script.Event(press);
    // Nothing comes to wait for: a tenth of a second in which an opener started by mistake would
    // most likely have written its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(folder / "record"));
}

// Records the threads Invalidate ran on.
class RecordingStatic : public MStatic
{
public:
    using MStatic::MStatic;
    void Invalidate() override { Threads.push_back(MCurrentThreadId()); }
    std::vector<uint32_t> Threads;
};

TEST_F(StaticControls, ContentConcurrentSetContentOffTheGuiThreadQueuesOneRepaint)
{
    auto* stat = new RecordingStatic(window, "status", MContent("0", 24), 0);
    std::thread worker([stat] {
        for (int i = 0; i < 2000; ++i)
            stat->SetContent(MContent(MStringT<60>(std::to_string(i).c_str()), 24));
    });
    // The GUI thread measures meanwhile, under the content lock.
    for (int i = 0; i < 200; ++i)
        MinimalClient(*stat);
    worker.join();
    EXPECT_TRUE(stat->Threads.empty());
    EXPECT_EQ(stat->Content.GetText().GetSTDString(), "1999");
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_EQ(stat->Threads.size(), 1u);
    EXPECT_EQ(stat->Threads[0], MCurrentThreadId());

    // On the GUI thread the repaint is at once; a control that dies takes its queued repaint along.
    stat->SetContent(MContent("gui", 24));
    EXPECT_EQ(stat->Threads.size(), 2u);
    std::thread([stat] { stat->SetContent(MContent("late", 24)); }).join();
    delete stat;
    MEventProcessor::Global().ExecuteEvents();
}

} // namespace

namespace {

TEST(CaptionContent, TheCaptionMakesItsOwnSingleLineCopy)
{
    GuiTestModule gui;
    MControl window(gui.Desktop(), "w");
    EXPECT_EQ(window.GetCaptionContent().GetTextFlags().GetBits(), 24);
    MContent mine("Title", 8);
    window.SetCaptionContent(mine);
    EXPECT_EQ(mine.GetTextFlags().GetBits(), 8);
    EXPECT_EQ(window.GetCaptionContent().GetTextFlags().GetBits(), 8 | 16);
    EXPECT_EQ(window.GetCaptionContent().GetText().GetSTDString(), "Title");
    // A new caption text drops the content.
    window.SetCaption("Other", MCaptionType::Normal);
    EXPECT_EQ(window.CaptionContent, nullptr);
    EXPECT_EQ(window.GetCaptionContent().GetText().GetSTDString(), "Other");
}

} // namespace
