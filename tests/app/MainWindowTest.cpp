// The main window's options: Escape does not close it, and its saved state is only its place. On a
// screen too small for it at its size, it shows every text whole.
#include "gui/content/MContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MSelector.h"
#include "gui/core/MControl.h"
#include "gui/core/MSystemEventParams.h"
#include "gui/core/MWindows.h"
#include "gui/style/MBaseStyle.h"
#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MFileStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "presets/MStyleConfiguration.h"
#include "tests/gui/CaptionButtons.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/installer/TestInstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

TEST(MainWindow, EscapeLeavesItOpenAndItsStateSavesNoControls)
{
    GuiTestModule gui;
    auto owned = std::make_unique<MWindowSystemHeadless>();
    MWindowSystemHeadless* system = owned.get();
    MWindows root(std::move(owned));
    Vantreel vantreel(Utf8(FreshFolder("-settings")));
    vantreel.CreateMainWindow(gui.Desktop());
    MControl& window = *vantreel.GetMainWindow();
    window.Show();
    window.Activate();
    system->PressKey(MKeyCode::Escape);
    EXPECT_TRUE(window.HasFlag(MControlFlags::HasSystemWindow));
    EXPECT_TRUE(window.HasFlag(MControlFlags::Visible));
    EXPECT_EQ(window.CaptionButtons, 11);
    EXPECT_FALSE(window.HasFlag2(MControlFlags2::SaveSubControlState));
}

namespace {

constexpr char kModuleName[] = "MainWindowTest";

/// Every shown control below parent, at any depth.
void CollectShown(MControl& parent, std::vector<MControl*>& found)
{
    for (MControl* child : parent.Children) {
        if (!child->IsVisible())
            continue;
        found.push_back(child);
        if (!child->IsCollapsed())
            CollectShown(*child, found);
    }
}

/// Pixels of the widest line of the text in the font.
int WidestLine(MFont& font, const std::string& text)
{
    int widest = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        widest = std::max(widest, font.GetTextWidth(MStringT<60>(text.substr(start, end - start).c_str())));
        start = end + 1;
    }
    return widest;
}

// The real main window over the demo catalogue and add-ons, on the built-in style the program
// starts with, at a Size the style settings give and on the screen a case sets.
class MainWindowOnASmallScreen : public testing::Test
{
protected:
    void TearDown() override
    {
        if (v != nullptr && v->StyleConfigurationWindow != nullptr)
            v->CloseStyleConfiguration();
        v.reset();
        Drain();
        mModule.reset();
        MProgramLog::Close();
        std::filesystem::remove(mStyleSettings);
    }
    void Start(const MRectT<int>& screen, double factor, const char* resize)
    {
        mLog = OpenTestLog();
        MBuiltInStyle::Embed();
        MTexturedStyleConfiguration::Install();
        mModule = std::make_unique<MWindowsModule>();
        mModule->ModuleName = kModuleName;
        mStyleSettings = Std(mModule->GetStyleSettingsPath(1));
        std::filesystem::remove(mStyleSettings);
        std::filesystem::create_directories(std::filesystem::path(mStyleSettings).parent_path());
        if (resize != nullptr) {
            // What the style window saves when the user picks a Size.
            const std::string text = std::string("<StyleConfiguration Resize=\"") + resize + "\" Style=\"" +
                                     Std(MTexturedStyle::BuiltInStyleName) + "\"/>";
            MFileStream out(Utf8(mStyleSettings),
                            MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
            out.Write(text.data(), static_cast<long long>(text.size()));
        }
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        system->SetScreens({{screen, screen, factor}});
        mModule->InitMWindows(nullptr, nullptr, std::move(owned));
        MWindows::Instance->MainDPIFactor = factor;
        Vantreel::ApplySavedStyleSettings(*mModule);
        v = std::make_unique<Vantreel>(Utf8(FreshFolder("-settings")));
        v->LoadSettings();
        v->InstallerDefinition.LoadMBXCompressed(Utf8(DemoFile("VantreelDefinition.mbx")));
        v->AddonList.LoadXML(Utf8(DemoFile("PRODUCTSX.xml")));
        v->DownloadOverridePath = Utf8(FreshFolder("-no-pictures"));
        v->CreateMainWindow(mModule->GetDesktop());
        v->CreateFrame();
        Window().Show();
        Window().Initialize();
        Drain();
    }
    /// The style window, opened as a user does: Ctrl, Alt and Shift held on Scale up.
    MTexturedStyleConfiguration& OpenStyleWindow()
    {
        MControl* scaleUp = FindCaptionButton(Window(), "ScaleUp");
        EXPECT_NE(scaleUp, nullptr);
        system->SetModifiers(true, true, true);
        Click(*scaleUp, {-1, -1});
        system->SetModifiers(false, false, false);
        auto* window = dynamic_cast<MTexturedStyleConfiguration*>(v->StyleConfigurationWindow);
        EXPECT_NE(window, nullptr);
        return *window;
    }
    void PickSize(MTexturedStyleConfiguration& window, int index)
    {
        const MRectT<int> r = window.SizeSelector->GetItem(index).Rect;
        Click(*window.SizeSelector, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    void Click(MControl& control, MVector2DT<int> at)
    {
        system->AdvanceClock(600);
        if (at.x < 0)
            system->MoveMouseTo(control);
        else
            system->MoveMouseTo(control, at);
        system->Click();
        Drain();
    }
    void Drain()
    {
        for (int i = 0; i < 3; ++i)
            MEventProcessor::Global().ExecuteEvents();
    }
    MControl& Window() { return *v->GetMainWindow(); }

    /// On each of the three pages: the window lies within its screen; no shown control is laid
    /// out below its minimal size, and every line of every shown button's text fits the part of
    /// the button left in view.
    void ExpectEveryTextWhole()
    {
        for (int page = 2; page >= 0; --page) {
            SCOPED_TRACE(testing::Message() << "page " << page);
            v->SelectPage(page);
            Drain();
            ExpectEveryTextWholeOnThePage();
        }
    }
    void ExpectEveryTextWholeOnThePage()
    {
        MControl& window = Window();
        const MRectT<int> screen = system->GetControlScreenRect(window);
        EXPECT_LE(window.MinimalSize.x, screen.GetWidth());
        EXPECT_LE(window.MinimalSize.y, screen.GetHeight());
        EXPECT_GE(window.Size.x, window.MinimalSize.x);
        EXPECT_GE(window.Size.y, window.MinimalSize.y);
        std::vector<MControl*> shown;
        CollectShown(window, shown);
        int buttons = 0;
        for (MControl* control : shown) {
            const std::string name = Std(control->ID);
            EXPECT_GE(control->Size.x, control->MinimalSize.x) << name;
            EXPECT_GE(control->Size.y, control->MinimalSize.y) << name;
            auto* button = dynamic_cast<MButton*>(control);
            if (button == nullptr)
                continue;
            const std::string text = Std(button->GetContent(nullptr, button->Size).GetText());
            if (text.empty())
                continue;
            ++buttons;
            const int width = WidestLine(button->GetFontObject(), text);
            EXPECT_LE(width, button->ClientRect.GetWidth()) << text;
            EXPECT_LE(width, button->VisibleRect.Intersect(button->ClientRect).GetWidth()) << text;
        }
        EXPECT_GT(buttons, 2);
    }

    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<MWindowsModule> mModule;
    std::unique_ptr<Vantreel> v;
    std::string mLog;
    std::string mStyleSettings;
};

// Size 200 % on a 1920 x 1080 screen, and a scale factor of 2 on a 1600 x 1000 screen: the window
// takes the largest scale that fits its screen, so its layout keeps every control's minimal size.
TEST_F(MainWindowOnASmallScreen, ShowsEveryTextWholeWhenItsSizeWouldNotFit)
{
    const struct
    {
        const char* Name;
        MRectT<int> Screen;
        double Factor;
        const char* Resize;
    } cases[] = {
        {"Size 200 %", {0, 0, 1919, 1079}, 1.0, "2"},
        {"factor 2 on 1600 x 1000", {0, 0, 1599, 999}, 2.0, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(c.Screen, c.Factor, c.Resize);
        ExpectEveryTextWhole();
        // The user's scale stays what it was; a step down shrinks the window at once.
        EXPECT_DOUBLE_EQ(v->Scale, 1.0);
        const int width = Window().Size.x;
        v->UpdateScale(-0.1);
        Drain();
        EXPECT_LT(Window().Size.x, width);
        ExpectEveryTextWhole();
        // A step up back to the scale asked for still fits.
        v->UpdateScale(0.1);
        Drain();
        ExpectEveryTextWhole();
        TearDown();
    }
}

} // namespace

namespace {

// Size 200 % picked in the style window fits the window to its screen at once; Size 100 % picked
// again brings back the scale the user asked for.
TEST_F(MainWindowOnASmallScreen, ASizePickedInTheStyleWindowFitsAtOnceAndASmallerOneComesBackWhole)
{
    Start({0, 0, 1919, 1079}, 1.0, nullptr);
    auto& style = dynamic_cast<MBaseStyle&>(Window().GetMainStyle());
    const MVector2DT<int> plain = Window().MinimalSize;
    MTexturedStyleConfiguration& styleWindow = OpenStyleWindow();
    ASSERT_EQ(styleWindow.SizeSelector->GetSelected(), 4);
    PickSize(styleWindow, 9);
    ASSERT_DOUBLE_EQ(style.Resize, 2.0);
    EXPECT_LT(style.Scale, 1.0);
    ExpectEveryTextWhole();
    PickSize(styleWindow, 4);
    EXPECT_DOUBLE_EQ(style.Resize, 1.0);
    EXPECT_DOUBLE_EQ(style.Scale, 1.0);
    EXPECT_EQ(Window().MinimalSize, plain);
}

} // namespace

namespace {

// Fitted to a small screen at Size 200 %, the window measured on another screen fits from the
// user's scale again: on a screen large enough it shows that scale whole, on one as small it is
// fitted as before; back on the first screen it fits that one.
TEST_F(MainWindowOnASmallScreen, AWindowMeasuredOnAnotherScreenFitsFromTheUsersScale)
{
    const MRectT<int> small{0, 0, 1919, 1079};
    const struct
    {
        const char* Name;
        MRectT<int> Screen;
        bool Whole;
    } cases[] = {
        {"a larger screen", {1920, 0, 1920 + 3839, 2159}, true},
        {"a screen as small", {1920, 0, 1920 + 1919, 1079}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(small, 1.0, "2");
        system->SetScreens({{small, small, 1.0}, {c.Screen, c.Screen, 1.0}});
        auto& style = dynamic_cast<MBaseStyle&>(Window().GetMainStyle());
        const double fitted = style.Scale;
        ASSERT_LT(fitted, 1.0);
        system->SetPosition(Window(), {c.Screen.left + 20, c.Screen.top + 20});
        Window().Initialize();
        Drain();
        if (c.Whole)
            EXPECT_DOUBLE_EQ(style.Scale, 1.0);
        else
            EXPECT_DOUBLE_EQ(style.Scale, fitted);
        EXPECT_DOUBLE_EQ(v->Scale, 1.0);
        ExpectEveryTextWhole();
        system->SetPosition(Window(), {20, 20});
        Window().Initialize();
        Drain();
        EXPECT_DOUBLE_EQ(style.Scale, fitted);
        ExpectEveryTextWhole();
        TearDown();
    }
}

} // namespace
