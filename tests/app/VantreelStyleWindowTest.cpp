// The style window on the style the program starts with, the built-in one, on the headless
// window system: the GUI module made as the program makes it, the main window built, the window
// opened with Ctrl+Alt+Shift on Scale up and used by clicks. Size, inversion, upper-case text and
// another style apply at once, show when the window opens again, and survive a restart (a new
// GUI module that lays the saved settings over its built-in style, as the program starts).
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MSelector.h"
#include "gui/core/MWindows.h"
#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MFileStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "presets/MStyleConfiguration.h"
#include "tests/installer/TestInstaller.h"
#include "xml/MResourceLibrary.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr char kCatalogue[] = R"xml(<VantreelDefinition>
 <category name="Effects" columns="2">
  <item name="Ripple Delay" bundles="1">RippleDelay</item>
  <item name="Glass Verb" bundles="1">GlassVerb</item>
 </category>
 <bundle name="Starter" id="1"/>
</VantreelDefinition>)xml";

constexpr char kModuleName[] = "VantreelStyleWindowTest";

class StyleWindowOnBuiltInStyle : public testing::Test
{
protected:
    void SetUp() override
    {
        mLog = OpenTestLog();
        mSettings = FreshFolder("-settings");
        {
            MWindowsModule named;
            named.ModuleName = kModuleName;
            std::filesystem::remove(Std(named.GetStyleSettingsPath(1)));
        }
        MBuiltInStyle::Embed();
        MTexturedStyleConfiguration::Install();
        // A second style file beside the built-in style: its normal text is larger.
        const std::string charcoal = Std(MTexturedStyle::InstallBuiltInLibrary());
        MResourceLibrary steel;
        {
            MFileStream in(Utf8(charcoal), MSet<unsigned char>(MFileMode::Read));
            steel.Load(in);
        }
        MXmlItem& normal = steel.GetDefinition().GetSubItem("fonts").GetSubItem("normal");
        normal.SetAttribute(MStringAndHashT<24>(MStringT<60>("height")), MXmlStore::ToVariant(int32_t{18}));
        mSteel = std::filesystem::path(charcoal).parent_path().string() + "/Steel.mstyle";
        MFileStream out(Utf8(mSteel), MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
        steel.Save(out);
    }
    void TearDown() override
    {
        Quit();
        std::filesystem::remove(mSteel);
        MProgramLog::Close();
    }

    /// The GUI module as the program starts it, and the main window over the small catalogue.
    void Start()
    {
        mModule = std::make_unique<MWindowsModule>();
        mModule->ModuleName = kModuleName;
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        mModule->InitMWindows(nullptr, nullptr, std::move(owned));
        Vantreel::ApplySavedStyleSettings(*mModule);
        v = std::make_unique<Vantreel>(Utf8(mSettings));
        v->LoadSettings();
        LoadXmlText(v->InstallerDefinition, kCatalogue);
        v->DownloadOverridePath = Utf8(FreshFolder("-no-pictures"));
        v->CreateMainWindow(mModule->GetDesktop());
        v->CreateFrame();
        Window().Show();
        Window().Initialize();
        Drain();
    }
    void Quit()
    {
        v.reset();
        Drain();
        mModule.reset();
        system = nullptr;
    }
    void Drain()
    {
        for (int i = 0; i < 3; ++i)
            MEventProcessor::Global().ExecuteEvents();
    }
    MControl& Window() { return *v->GetMainWindow(); }
    MTexturedStyle& Style() { return dynamic_cast<MTexturedStyle&>(*mModule->Style); }

    void Click(MControl& control, MVector2DT<int> at = {-1, -1})
    {
        system->AdvanceClock(600);
        if (at.x < 0)
            system->MoveMouseTo(control);
        else
            system->MoveMouseTo(control, at);
        system->Click();
        Drain();
    }
    void ClickItem(MSelector& selector, int index)
    {
        const MRectT<int> r = selector.GetItem(index).Rect;
        Click(selector, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    MTexturedStyleConfiguration& Open()
    {
        MControl* scaleUp = nullptr;
        for (MCaptionButton* button : Window().UserCaptionButtons)
            if (Std(button->ID) == "ScaleUp")
                scaleUp = button->ButtonControl;
        EXPECT_NE(scaleUp, nullptr);
        system->SetModifiers(true, true, true);
        Click(*scaleUp);
        system->SetModifiers(false, false, false);
        auto* window = dynamic_cast<MTexturedStyleConfiguration*>(v->StyleConfigurationWindow);
        EXPECT_NE(window, nullptr);
        return *window;
    }
    MControl& Switch(MTexturedStyleConfiguration& window, const char* id)
    {
        for (MControl* child : window.Children)
            for (MCaptionButton* button : child->UserCaptionButtons)
                if (Std(button->ID) == id && button->ButtonControl != nullptr)
                    return *button->ButtonControl;
        ADD_FAILURE() << "no " << id;
        return window;
    }
    MControl& Child(MControl& parent, const char* id)
    {
        for (MControl* child : parent.Children)
            if (Std(child->ID) == id)
                return *child;
        ADD_FAILURE() << "no " << id;
        return parent;
    }
    MVector2DT<int> MainMinimalSize()
    {
        Window().DetectMinimalSize();
        return Window().MinimalSize;
    }
    /// The main window's pixel at its middle (the page's background).
    MColor MiddlePixel()
    {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(Window(), shot));
        return shot.GetRow(Window().Size.y / 2)[Window().Size.x / 2];
    }
    /// A list window of two entries that differ only in case: whether they are drawn alike.
    bool ListEntriesLookAlike()
    {
        std::unique_ptr<MListBoxWindow> owned(new MListBoxWindow(Window(), "Addons", "Select addons", 0));
        MListBoxWindow& list = *owned;
        list.List->GetList().Add(new MListBoxStringItem("Ripple"));
        list.List->GetList().Add(new MListBoxStringItem("Orbisynth Choirs"));
        list.List->GetList().Add(new MListBoxStringItem("ORBISYNTH CHOIRS"));
        list.FirstInitialize();
        list.Show();
        Drain();
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(list, shot));
        const MRectT<int> a = list.List->GetItemRect(1), b = list.List->GetItemRect(2);
        const MVector2DT<int> at = list.List->AbsolutePosition;
        // The light text on the dark rows; the rows' striped background is left out.
        const auto inked = [&shot](int x, int y) {
            const MColor p = shot.GetRow(y)[x];
            return p.Red + p.Green + p.Blue > 450;
        };
        // Edges blend with the stripes: alike is all but a few of the text's pixels.
        int ink = 0, differing = 0;
        for (int y = 0; y < std::min(a.GetHeight(), b.GetHeight()); ++y)
            for (int x = 0; x < std::min(a.GetWidth(), b.GetWidth()); ++x) {
                const bool first = inked(at.x + a.left + x, at.y + a.top + y);
                ink += first;
                differing += first != inked(at.x + b.left + x, at.y + b.top + y);
            }
        const bool same = ink > 0 && differing * 10 < ink;
        list.Hide();
        return same;
    }

    std::unique_ptr<MWindowsModule> mModule;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<Vantreel> v;
    std::string mLog, mSettings, mSteel;
};

} // namespace

TEST_F(StyleWindowOnBuiltInStyle, EverySettingAppliesAtOnceIsShownAgainAndSurvivesARestart)
{
    Start();
    ASSERT_EQ(Std(Style().StyleName), "Charcoal");
    const MVector2DT<int> plain = MainMinimalSize();
    const MColor background = MiddlePixel();
    EXPECT_TRUE(ListEntriesLookAlike());

    MTexturedStyleConfiguration& window = Open();
    ASSERT_EQ(window.SizeSelector->GetSelected(), 4);
    ClickItem(*window.SizeSelector, 5);
    EXPECT_DOUBLE_EQ(Style().Resize, 1.2);
    const MVector2DT<int> larger = MainMinimalSize();
    EXPECT_GT(larger.x, plain.x);
    EXPECT_GT(larger.y, plain.y);
    Click(Switch(window, "InvertColors"));
    EXPECT_EQ(Style().Inverted, 1);
    // The page's background turns from dark to light, or the other way.
    const MColor inverted = MiddlePixel();
    const int lightBefore = background.Red + background.Green + background.Blue;
    const int lightAfter = inverted.Red + inverted.Green + inverted.Blue;
    EXPECT_GT(std::abs(lightAfter - lightBefore), 200) << lightBefore << " " << lightAfter;
    Click(Switch(window, "EnableUpperCase"));
    EXPECT_EQ(Style().UpperCase, 0);
    EXPECT_FALSE(ListEntriesLookAlike());
    const MVector2DT<int> changed = MainMinimalSize();
    Click(Child(window, "ok"));

    // Opened again, the window shows what is in force.
    MTexturedStyleConfiguration& again = Open();
    EXPECT_EQ(again.SizeSelector->GetSelected(), 5);
    EXPECT_EQ(again.Invert, 1);
    EXPECT_EQ(again.UpperCase, 0);
    Click(Child(again, "ok"));

    Quit();
    Start();
    EXPECT_DOUBLE_EQ(Style().Resize, 1.2);
    EXPECT_EQ(MainMinimalSize(), changed);
    EXPECT_EQ(Style().Inverted, 1);
    EXPECT_EQ(MiddlePixel(), inverted);
    EXPECT_FALSE(ListEntriesLookAlike());
    MTexturedStyleConfiguration& restarted = Open();
    EXPECT_EQ(restarted.SizeSelector->GetSelected(), 5);
    EXPECT_EQ(restarted.Invert, 1);
    EXPECT_EQ(restarted.UpperCase, 0);
    Click(Child(restarted, "cancel"));
}

// A style chosen in the list is the one the windows lay out and paint with next, also after a
// restart; the built-in style chosen again comes back without a file.
TEST_F(StyleWindowOnBuiltInStyle, AStyleChosenInTheListIsTheStyleOfTheNextPaint)
{
    Start();
    const MVector2DT<int> charcoal = MainMinimalSize();
    MBitmap before;
    ASSERT_TRUE(system->GetScreenshot(Window(), before));
    MTexturedStyleConfiguration& window = Open();
    ASSERT_EQ(window.StyleNames.GetCount(), 2);
    ASSERT_EQ(Std(window.StyleNames[1]), "Steel");
    ClickItem(*window.StyleSelector, 1);
    EXPECT_EQ(Std(Style().StyleName), "Steel");
    const MVector2DT<int> steel = MainMinimalSize();
    EXPECT_GT(steel.y, charcoal.y);
    Window().Initialize();
    Drain();
    MBitmap after;
    ASSERT_TRUE(system->GetScreenshot(Window(), after));
    bool differs = false;
    for (int y = 0; y < std::min(before.GetHeight(), after.GetHeight()) && !differs; ++y)
        for (int x = 0; x < std::min(before.GetWidth(), after.GetWidth()) && !differs; ++x)
            differs = before.GetRow(y)[x] != after.GetRow(y)[x];
    EXPECT_TRUE(differs);
    Click(Child(window, "ok"));

    Quit();
    Start();
    EXPECT_EQ(Std(Style().StyleName), "Steel");
    EXPECT_EQ(MainMinimalSize(), steel);
    MTexturedStyleConfiguration& back = Open();
    EXPECT_EQ(back.StyleSelector->GetSelected(), 1);
    ClickItem(*back.StyleSelector, 0);
    EXPECT_EQ(Std(Style().StyleName), "Charcoal");
    EXPECT_EQ(MainMinimalSize(), charcoal);
    Click(Child(back, "ok"));
}

// A settings file the program cannot read leaves it on the built-in style as it comes.
TEST_F(StyleWindowOnBuiltInStyle, ADamagedSettingsFileStartsOnTheBuiltInStyle)
{
    Start();
    const MVector2DT<int> plain = MainMinimalSize();
    const std::string file = Std(mModule->GetStyleSettingsPath(1));
    Quit();
    for (const std::string& bytes :
         {std::string("<StyleConfiguration Resize=\"1.4\" Style=\"Steel"), std::string("\x1f\x8b garbage"),
          std::string("<StyleConfiguration Resize=\"1.0\" Style=\"Gone\"/>")}) {
        WriteBytes(file, bytes);
        Start();
        EXPECT_EQ(Std(Style().StyleName), "Charcoal") << bytes;
        EXPECT_EQ(MainMinimalSize(), plain) << bytes;
        Quit();
    }
}
