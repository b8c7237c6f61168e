/*
 * Puts a textured style into real but headless windows and checks what it builds around them:
 * caption bars with their buttons and double clicks, variants for screens of another factor,
 * capitals, pictures and the choice of a style by configuration. The fixture makes its style the
 * module's default, so windows made under the module's desktop are dressed by it, and keeps those
 * windows in the shared list inherited from the base fixture. A test sets a window up, makes and
 * shows it, then reads the caption bar or sends mouse input. Input takes effect once the event
 * queue has been run, and painting once the clock has advanced, so those steps stand before the
 * checks that depend on them. Windows must be gone before the style is.
 */
#include "tests/platform/headless/HeadlessFixture.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MWindow.h"
#include "gui/layouts/MContainers.h"
#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/style/MTexturedStyle_CaptionBar.h"
#include "gui/values/MValueNumber.h"
#include "io/MFile.h"
#include "kernel/MStringList.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/platform/headless/GoldenSupport.h"
#include "xml/MResourceLibrary.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

namespace {

/// The textured style over the built-in library as the module's style, on two screens: the
/// main one at factor 1 and a second one forced to 2.
class TexturedWindows : public HeadlessFixture
{
protected:
    TexturedWindows()
    {
        UseBuiltInTexturedStyle(textured, module);
        // The second screen starts at x = 1920, so a window's x position chooses its factor: {100,
        // 100} lies at factor 1, {2000, 10} at factor 2.
        system->SetScreens({{{0, 0, 1919, 1079}, {0, 30, 1919, 1079}, 1.0},
                            {{1920, 0, 3199, 1023}, {1920, 0, 3199, 1023}, 2.0}});
    }
    // The windows go before the style they use.
    ~TexturedWindows() override
    {
        // Members of this class are destroyed before those of the base, so without this the
        // inherited list would still hold windows when the textured style is already gone.
        windows.clear();
        // The module belongs to the base and outlives the textured style; it is given the base's
        // plain style back so that it keeps no pointer to a destroyed one.
        module.SetDefaultStyle(&style);
    }
    MControl& Window(const char* id, MVector2DT<int> at)
    {
        // The list holds pointers, so a reference returned here stays valid when later windows
        // make the list grow; it ends with windows.clear().
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), id));
        MControl& w = *windows.back();
        // Centring is switched off so that the position set below, and with it the screen, is the
        // one the test asked for.
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.MakeWindow();
        w.Show();
        system->SetPosition(w, at);
        return w;
    }
    // Reads the factor stored at the root of the shared definition, 1.0 if there is none. It shows
    // whether building a variant at another factor has written into the library both styles use.
    double RootResize()
    {
        MXmlItem& root = textured.GetResources().GetDefinition();
        const MStringAndHashT<24> key(MStringT<60>("Resize"));
        return root.HasAttribute(key) ? root.GetExistingAttribute(key).GetDouble() : 1.0;
    }
    /// The style again at a size factor, inverted or not.
    void Configure(double resize, int inverted)
    {
        MXmlItem config(MStringT<60>("StyleConfiguration"));
        config.SetAttribute(MStringAndHashT<24>(MStringT<60>("Resize")), MXmlStore::ToVariant(resize));
        config.SetAttribute(MStringAndHashT<24>(MStringT<60>("InvertColors")),
                            MXmlStore::ToVariant(static_cast<int32_t>(inverted)));
        // The qualified call runs MBaseStyle's version and bypasses an override in MTexturedStyle,
        // so the library given by the fixture stays the one in use. Initialize follows so that the
        // style is rebuilt with the new settings.
        textured.MBaseStyle::LoadConfiguration(config);
        textured.Initialize(module);
    }
    /// Every control type that exists today, in panels of the three caption sizes.
    MWindow& Gallery()
    {
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), "gallery"));
        MWindow& w = static_cast<MWindow&>(*windows.back());
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetCaption("Gallery", MCaptionType::Small);
        auto* column = new MLayoutTop(w);
        const MCaptionType::Enum captions[3] = {MCaptionType::Small, MCaptionType::Normal,
                                                MCaptionType::Large};
        const char* const names[3] = {"Small", "Normal", "Large"};
        // The index picks the caption size and the panel's contents together: 0 holds buttons and
        // check boxes, 1 the tracker, progress bar and static, 2 the scroll bar and knob. Changing
        // a control or its value here changes all four golden pictures.
        for (int i = 0; i < 3; ++i) {
            auto* panel = new MPanel(w, names[i], 1);
            panel->SetCaption(names[i], captions[i]);
            column->Add(*panel);
            auto* row = new MLayoutLeft(*panel);
            const auto add = [row](MControl* c) { row->Add(*c); };
            if (i == 0) {
                add(new MButton(*panel, "button", MContent("Button", 24)));
                auto* disabled = new MButton(*panel, "disabled", MContent("Off", 24));
                disabled->SetEnabled(false);
                add(disabled);
                add(new MCheckBox(*panel, "check", MContent("Check", 24),
                                  MTypeStorage<char, char>::Value(1)));
                auto* radio =
                    new MCheckBox(*panel, "radio", MContent("Radio", 24), MTypeStorage<char, char>::Value(0));
                // A radio button is a check box with this flag; it is left at 0 while the check
                // box before it is at 1, so the picture shows both states.
                radio->CheckFlags |= MCheckBox::RadioButton;
                add(radio);
            } else if (i == 1) {
                add(new MTracker(*panel, "tracker", new MValueDouble(MValueDouble::Storage::Value(0.4), 0, 1),
                                 1, nullptr, 0));
                auto* bar = new MProgressBar(*panel, "progress", 0, 100);
                bar->SetValue(60, 1);
                add(bar);
                add(new MStatic(*panel, "static", MContent("Static", 24), 0));
            } else {
                add(new MScrollBar(*panel, "scroll", MOrientation::Horizontal, 0, 100, 30, 20));
                add(new MKnob(*panel, "knob", "Knob",
                              new MValueDouble(MValueDouble::Storage::Value(0.7), 0, 1), 1));
            }
        }
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return w;
    }
    /// A shown top-level window with a small caption, the caption-button options and resizability.
    MWindow& Captioned(const char* id, uint8_t options, bool resizable)
    {
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), id));
        MWindow& w = static_cast<MWindow&>(*windows.back());
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag2(MControlFlags2::ResizableX | MControlFlags2::ResizableY, resizable);
        // With detection left on, the resizability passed in might not be the one in force, and
        // the expected Maximize button depends on it.
        w.SetFlag2(MControlFlags2::AutoDetectResizability, false);
        // The control core offers the Help button only where there is help.
        w.SetHelpMessage("Help of the window");
        // As the expected lists below show, 1 offers Close, 2 Maximize, 4 Minimize and 8 Help.
        // Maximize also needs a resizable window, and Help a help message.
        w.CaptionButtons = options;
        w.SetCaption(id, MCaptionType::Small);
        w.MinClientSize = {300, 100};
        // The window is returned before MakeWindow and Show. Callers first add panels, caption
        // buttons or another title, then make and show it themselves.
        return w;
    }
    static MTexturedStyle::ControlCaptionInstance& Bar(MControl& control)
    {
        // The caption instance is looked up through the style, so the control must already have
        // been made with a caption; the tests call this after MakeWindow.
        MTexturedStyle::ControlCaptionInstance* bar = MTexturedStyle::GetCaptionInstance(control);
        EXPECT_NE(bar, nullptr);
        return *bar;
    }
    /// The bar's visible controls from left to right, by name ("Dummy" is the caption text's room).
    static std::vector<std::string> Shown(MControl& control)
    {
        std::vector<MControl*> shown;
        for (MControl* c : Bar(control).Panel->Children)
            if (c->HasFlag(MControlFlags::Visible))
                shown.push_back(c);
        // Children need not be stored in screen order, so the visible ones are sorted by their
        // left edge. The sort is stable: controls at the same x keep their order as children.
        std::stable_sort(shown.begin(), shown.end(), [](const MControl* a, const MControl* b) {
            return a->AbsolutePosition.x < b->AbsolutePosition.x;
        });
        std::vector<std::string> names;
        for (const MControl* c : shown)
            names.push_back(c->ID.GetSTDString());
        return names;
    }
    void DoubleClickOnCaption(MControl& control)
    {
        // The text's room is the target because a button under the mouse would take the clicks
        // itself. The queue is run before returning, so callers can check the result at once.
        system->MoveMouseTo(*Bar(control).Panel->Dummy, {2, 2});
        system->DoubleClick();
        MEventProcessor::Global().ExecuteEvents();
    }
    MTexturedStyle textured;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(TexturedWindows, TheCaptionBarShowsTheButtonsThatApplyInTheirOrder)
{
    // The pairs separate the option from the condition: 31 without resizability loses just
    // Maximize, option 2 alone on a fixed window leaves no button, and resizability without
    // options adds none either.
    const struct
    {
        uint8_t Options;
        bool Resizable;
        Names Expected;
    } cases[] = {{1 | 2, true, {"Dummy", "Maximize", "Close"}},
                 {31, false, {"Dummy", "Help", "Minimize", "Close"}},
                 {31, true, {"Dummy", "Help", "Minimize", "Maximize", "Close"}},
                 {2, false, {"Dummy"}},
                 {0, true, {"Dummy"}}};
    for (const auto& c : cases) {
        // Options and resizability share one number: 31 and true give 311, 2 and false give 20. A
        // failure message thus names its case.
        SCOPED_TRACE(static_cast<int>(c.Options) * 10 + c.Resizable);
        MWindow& w = Captioned("bar", c.Options, c.Resizable);
        w.MakeWindow();
        w.Show();
        EXPECT_EQ(Shown(w), c.Expected);
        // The bar fills the band inside the caption's content borders; the text's room takes the rest.
        const MTexturedStyle::CaptionDescriptor& d = textured.WindowPainter.Captions[0];
        MControl& panel = *Bar(w).Panel;
        EXPECT_EQ(panel.Position, (MVector2DT<int>{d.ContentLeftBorder, d.ContentTopBorder}));
        EXPECT_EQ(panel.Size.x, w.Size.x - d.ContentLeftBorder - d.ContentRightBorder);
        EXPECT_EQ(panel.Size.y, d.CaptionHeight - d.ContentTopBorder - d.ContentBottomBorder);
        MControl& dummy = *Bar(w).Panel->Dummy;
        // The window's client area is at least 300 wide, more than these buttons need, so the
        // text's room must have grown beyond its minimum to take up the rest.
        EXPECT_GT(dummy.Size.x, dummy.MinimalSize.x);
        EXPECT_LE(dummy.AbsolutePosition.x + dummy.Size.x, panel.AbsolutePosition.x + panel.Size.x);
        // Ends the window before the next round makes another with the same id; w, panel and dummy
        // are invalid from here on.
        windows.clear();
    }
}

// A window whose content is narrower than its caption is as wide as the title and buttons: the
// title's room holds the whole title in capitals, and every button stands inside the window.
TEST_F(TexturedWindows, AWindowIsAtLeastAsWideAsItsCaption)
{
    const char* title = "Harmonics generator";
    MWindow& w = Captioned("narrow", 1 | 2 | 4 | 8, true);
    w.SetCaption(title, MCaptionType::Small);
    // Replaces the 300 x 100 set by Captioned. With so small a content, a wide window can come
    // from the caption alone.
    w.MinClientSize = {20, 20};
    w.MakeWindow();
    w.Show();
    MControl& dummy = *Bar(w).Panel->Dummy;
    const MTexturedStyle::CaptionDescriptor& d = textured.WindowPainter.Captions[0];
    // The style's capitals, as the caption shows its title.
    MFont& font = textured.GetFont(d.Font, nullptr, MControlState::Enabled);
    EXPECT_GE(dummy.Size.x, font.GetTextWidth(title));
    EXPECT_EQ(Shown(w), (Names{"Dummy", "Help", "Minimize", "Maximize", "Close"}));
    for (MControl* c : Bar(w).Panel->Children) {
        if (!c->HasFlag(MControlFlags::Visible))
            continue;
        // The right edge is compared with the window's width directly, which relies on
        // AbsolutePosition counting from the window's left edge.
        EXPECT_LE(c->AbsolutePosition.x + c->Size.x, w.Size.x) << c->ID.GetSTDString();
    }
}

TEST_F(TexturedWindows, CaptionButtonsGoByOrderWithGapsAfterTheFirst)
{
    MWindow& w = Captioned("order", 1, false);
    auto* late = new MCaptionButton("Late", MContent("L", 24), 0, MTypeStorage<char, char>());
    // "Late" is added first but has the higher order, 10 against -100. If the bar went by the
    // order of adding, "Late" would stand before "Early" and the check below would fail.
    late->Order = 10;
    late->CaptionFlags |= MCaptionButton::Separated;
    auto* early = new MCaptionButton("Early", MContent("E", 24), 0, MTypeStorage<char, char>());
    early->Order = -100;
    early->CaptionFlags |= MCaptionButton::Separated;
    early->CaptionFlags &= static_cast<uint16_t>(~MCaptionButton::FullOpacity);
    w.AddUserCaptionButton(late);
    w.AddUserCaptionButton(early);
    w.MakeWindow();
    w.Show();
    // Placed first, "Early" gets no gap; "Late", placed second, an 8-pixel one after it.
    EXPECT_EQ(Shown(w), (Names{"Dummy", "Early", "Late", "Gap", "Close"}));
    // The link is checked both ways: from the caption button to its control, through the style and
    // through ButtonControl, and back through the pointer tag on the control.
    MControl* lateControl = textured.GetCaptionButtonControl(w, *late);
    ASSERT_NE(lateControl, nullptr);
    EXPECT_EQ(lateControl, late->ButtonControl);
    EXPECT_EQ(lateControl->Tags.FindPointer(MCaptionButton::kCaptionButtonTag), late);
    EXPECT_EQ(lateControl->PaintAlpha, 180);
    EXPECT_EQ(static_cast<MTexturedStyle::ControlCaptionInstance::MCaptionButtonControl*>(lateControl)
                  ->Spacer->Size.x,
              8);
    // A click on it reaches the caption button's OnClick through the window.
    int clicks = 0;
    struct Counter : MEventTarget
    {
        int* Count;
        void On(MOnItemParams<MCaptionButton*>&) { ++*Count; }
    } counter;
    // The handler counts through a pointer to the local variable, so the test reads clicks without
    // asking the target.
    counter.Count = &clicks;
    late->OnClick.Add(&counter, &Counter::On);
    system->MoveMouseTo(*lateControl);
    system->Click();
    // The click's handler runs from the event queue; without this the count would still be 0.
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(clicks, 1);

    // Without a caption the whole bar hides and keeps its controls; it comes back as it was.
    w.SetCaptionType(MCaptionType::None);
    // Initialize applies the changed caption type to the bar. Hiding must not rebuild it: the
    // control found afterwards is compared with the pointer taken before.
    w.Initialize();
    EXPECT_FALSE(Bar(w).Panel->HasFlag(MControlFlags::Visible));
    EXPECT_EQ(textured.GetCaptionButtonControl(w, *late), lateControl);
    w.SetCaptionType(MCaptionType::Small);
    w.Initialize();
    EXPECT_EQ(Shown(w), (Names{"Dummy", "Early", "Late", "Gap", "Close"}));
    // The window goes while counter, which is registered as a target for the click, still exists.
    windows.clear();
}

TEST_F(TexturedWindows, StandardButtonsCloseMinimiseAndMaximise)
{
    MWindow& w = Captioned("buttons", 1 | 2 | 4, true);
    w.MakeWindow();
    w.Show();
    const MTexturedStyle::ControlCaptionInstance& bar = Bar(w);
    using CCI = MTexturedStyle::ControlCaptionInstance;
    system->MoveMouseTo(*bar.Standard[CCI::Maximize]);
    system->Click();
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_TRUE(system->IsMaximized(w));
    // The button's on state is read after Initialize, which brings the bar in line with the
    // window's maximised state. The reference to the bar is kept across this call, so the instance
    // must survive it.
    w.Initialize();
    EXPECT_TRUE(bar.Standard[CCI::Maximize]->IsOn());
    // The mouse is aimed again because maximising changed the window's width and moved the button.
    system->MoveMouseTo(*bar.Standard[CCI::Maximize]);
    system->Click();
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_FALSE(system->IsMaximized(w));
    system->MoveMouseTo(*bar.Standard[CCI::Close]);
    system->Click();
    MEventProcessor::Global().ExecuteEvents();
    // Closing hides the window and does not destroy it: w is still a valid control here.
    EXPECT_FALSE(system->IsVisible(w));

    // Minimising gets a window of its own, since the first one is no longer visible and could not
    // be clicked.
    MWindow& other = Captioned("other", 1 | 4, false);
    other.MakeWindow();
    other.Show();
    system->MoveMouseTo(*Bar(other).Standard[CCI::Minimize]);
    system->Click();
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_TRUE(system->IsMinimized(other));
    windows.clear();
}

TEST_F(TexturedWindows, DoubleClicksOnTheCaptionCollapseMaximiseOrShrink)
{
    // A collapsible panel: collapsed, then expanded again.
    MWindow& w = Captioned("holder", 1 | 2, true);
    auto* panel = new MPanel(w, "panel", 1);
    panel->SetCaption("Panel", MCaptionType::Normal);
    panel->SetFlag(MControlFlags::Collapsable, true);
    panel->SetHelpMessage("Help of the panel");
    panel->MinClientSize = {200, 80};
    (new MLayoutTop(w))->Add(*panel);
    w.MakeWindow();
    w.Show();
    // A panel's bar offers Collapse where a window's offers its own buttons; Help appears here
    // because the panel was given a help message.
    EXPECT_EQ(Shown(*panel), (Names{"Dummy", "Help", "Collapse"}));
    DoubleClickOnCaption(*panel);
    EXPECT_TRUE(panel->IsCollapsed());
    DoubleClickOnCaption(*panel);
    EXPECT_FALSE(panel->IsCollapsed());

    // A resizable window with the Maximize option: maximised, then back.
    DoubleClickOnCaption(w);
    EXPECT_TRUE(system->IsMaximized(w));
    DoubleClickOnCaption(w);
    EXPECT_FALSE(system->IsMaximized(w));

    // Without the option it shrinks to its smallest size.
    MWindow& plain = Captioned("plain", 1, true);
    plain.MakeWindow();
    plain.Show();
    // The window is enlarged first, and the next line insists on it: a window already at its
    // smallest size would pass the shrink check without having shrunk.
    plain.SetSize({plain.Size.x + 200, plain.Size.y + 100});
    ASSERT_GT(plain.Size.x, plain.MinimalSize.x);
    DoubleClickOnCaption(plain);
    EXPECT_EQ(plain.Size, plain.MinimalSize);
    EXPECT_FALSE(system->IsMaximized(plain));
    windows.clear();
}

TEST_F(TexturedWindows, AWindowOnAScreenOfFactor2GetsAVariantAtResize2)
{
    MControl& main = Window("main", {100, 100});
    MControl& second = Window("second", {2000, 10});
    // Stops the test if the window did not land on the second screen; the checks on the variant
    // would then say nothing.
    ASSERT_EQ(system->GetDPIFactor(second), 2.0);
    // At the style's own factor no variant is needed, and the style answers with itself.
    EXPECT_EQ(&textured.GetStyleForWindow(main), &textured);
    MStyle& variant = textured.GetStyleForWindow(second);
    ASSERT_NE(&variant, &textured);
    EXPECT_DOUBLE_EQ(variant.GetResizeFactor(), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<MTexturedStyle&>(variant).DPIFactor, 2.0);
    // The variant applies its factor to itself; the shared definition must still say 1, or the
    // main style would grow when it is next built from it.
    EXPECT_DOUBLE_EQ(RootResize(), 1.0);
    // A second window there shares it, and it borrows the shared library.
    MControl& third = Window("third", {2500, 10});
    // Variants are kept by factor, not by window: two windows at factor 2 get the same object.
    EXPECT_EQ(&textured.GetStyleForWindow(third), &variant);
    EXPECT_EQ(&static_cast<MTexturedStyle&>(variant).GetResources(), &textured.GetResources());
    // The variant's caption bands are built at twice the size: 3 + 3 + 2 x (31 - 6).
    EXPECT_EQ(
        static_cast<MTexturedStyle&>(variant).GetCaptionHeight(MControlType::Window, MCaptionType::Small, 1),
        56);
}

TEST_F(TexturedWindows, NoStyleAnswerOutlivesInitialize)
{
    MControl& owner = Window("owner", {2000, 10});
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "owned"));
    MControl& owned = *windows.back();
    owned.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    // The owner is tied to the main style explicitly although it stands on the factor 2 screen, so
    // the checks can tell a control's Style from the style of its window.
    owner.Style = &textured;
    owned.MakeWindow(&owner, MStringT<60>("Owned"), 1, {2100, 20}, {1, 1}, 0, 0);
    system->SetPosition(owned, {2100, 20});
    // The owned window keeps the main style; its window style is asked for anew each time.
    EXPECT_EQ(owned.Style, &textured);
    // This pointer dangles after Initialize below and is not used again. Comparing it with the new
    // answer would prove nothing, as a new variant may get the same address; the factor and
    // caption height are checked instead.
    MStyle* before = &owned.GetWindowStyle();
    EXPECT_NE(before, &textured);
    // Initialize destroys the variants; the next answer is a fresh one at the same factor.
    textured.Initialize(module);
    EXPECT_TRUE(textured.WindowVariants.empty());
    MStyle& after = owned.GetWindowStyle();
    EXPECT_DOUBLE_EQ(after.GetResizeFactor(), 2.0);
    EXPECT_EQ(
        static_cast<MTexturedStyle&>(after).GetCaptionHeight(MControlType::Window, MCaptionType::Small, 1),
        56);
    // Repaints the window with the new variant, so a leftover pointer to the destroyed one would
    // be used here.
    owned.Invalidate();
    system->AdvanceClock(1);
}

TEST_F(TexturedWindows, ReplacingASharedLibraryDropsTheVariantsBuiltOnIt)
{
    Window("main", {100, 100});
    MControl& second = Window("second", {2000, 10});
    ASSERT_NE(&textured.GetStyleForWindow(second), &textured);
    // Two windows but one variant: the window at factor 1 adds none.
    ASSERT_EQ(textured.WindowVariants.size(), 1u);
    // The new library is handed to the style and not deleted here. Its address is compared below
    // to show that the next variant borrows this one.
    auto* library = new MResourceLibrary;
    MBaseStyle::LoadBuiltInLibrary(*library);
    textured.SetResourceLibrary(*library);
    // The variant borrowed the library just deleted: it goes with it.
    EXPECT_TRUE(textured.WindowVariants.empty());
    // The style is built from the new library before a variant is asked for, since the variant is
    // derived from it.
    textured.Initialize(module);
    auto& variant = static_cast<MTexturedStyle&>(textured.GetStyleForWindow(second));
    EXPECT_EQ(&variant.GetResources(), library);
    second.Invalidate();
    system->AdvanceClock(1);
}

TEST_F(TexturedWindows, CapitalsFollowEachControlsOwnFlag)
{
    // The style's own capitals setting must be on; otherwise the control's flag would have nothing
    // to switch and the comparison would be empty.
    ASSERT_NE(textured.UpperCase, 0);
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "texts"));
    MControl& w = *windows.back();
    w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    w.MinClientSize = {120, 30};
    auto* text = new MStatic(w, "text", MContent("FOLDER", 24), 0);
    (new MLayoutTop(w))->Add(*text);
    w.MakeWindow();
    w.Show();
    // Sets text and flag, repaints and returns the window's pixels row by row, so two texts can be
    // compared by what they look like. The clock must advance between Invalidate and the
    // screenshot, or the old picture would be read.
    const auto shoot = [&](const char* shown, bool upper) {
        text->SetContent(MContent(shown, 24));
        text->SetFlag(MControlFlags::UpperCase, upper);
        w.Invalidate();
        system->AdvanceClock(1);
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(w, shot));
        std::vector<uint32_t> pixels;
        for (int y = 0; y < w.Size.y; ++y)
            for (int x = 0; x < w.Size.x; ++x)
                pixels.push_back(shot.GetItem(x, y).GetValue());
        return pixels;
    };
    // Statics clear the flag: their text shows as written; given the flag back, in capitals.
    EXPECT_FALSE(text->HasFlag(MControlFlags::UpperCase));
    // Capitals written out with the flag off are the reference. "Folder" must match them with the
    // flag on and differ with it off; the second check also fails if no text is painted at all,
    // which the first would let pass.
    const auto capitals = shoot("FOLDER", false);
    EXPECT_EQ(shoot("Folder", true), capitals);
    EXPECT_NE(shoot("Folder", false), capitals);
}

TEST_F(TexturedWindows, TheGalleryAtThreeSizesAndInverted)
{
    const struct
    {
        double Resize;
        int Inverted;
        const char* Name;
    } cases[] = {{1.0, 0, "textured_gallery_100"},
                 {1.5, 0, "textured_gallery_150"},
                 {2.0, 0, "textured_gallery_200"},
                 {1.0, 1, "textured_gallery_inverted"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The style is configured before the gallery is made, so the controls are measured and
        // laid out at the new factor from the start.
        Configure(c.Resize, c.Inverted);
        MWindow& w = Gallery();
        ExpectGoldenPicture(*system, w, c.Name);
        // No window may still be using the style when the next round initialises it again.
        windows.clear();
    }
}

TEST_F(TexturedWindows, AStyleConfiguredWithoutAFileFindsTheInstalledCharcoal)
{
    const MStringT<60> path = MTexturedStyle::InstallBuiltInLibrary();
    EXPECT_TRUE(MFile::Exists(path, 1));
    EXPECT_EQ(MTexturedStyle::InstallBuiltInLibrary().GetSTDString(), path.GetSTDString()); // kept
    // A separate style is used because the fixture's already has a library; this one has to find
    // its own through the configuration.
    MTexturedStyle configured;
    MXmlItem config(MStringT<60>("StyleConfiguration"));
    // No style of this name is installed, so loading falls back to the built-in one and StyleName
    // becomes "Charcoal".
    config.SetAttribute(MStringAndHashT<24>(MStringT<60>("Style")),
                        MXmlStore::ToVariant(MStringT<60>("Missing")));
    // The module is set by hand because LoadConfiguration runs before Initialize, the call that is
    // passed the module.
    configured.Module = &module;
    configured.LoadConfiguration(config);
    EXPECT_EQ(configured.StyleName.GetSTDString(), "Charcoal");
    configured.Initialize(module);
    // 31 is the unscaled height behind the 56 of the factor 2 variant: 6 stay as they are and 25
    // double, 6 + 50 = 56.
    EXPECT_EQ(configured.GetCaptionHeight(MControlType::Window, MCaptionType::Small, 1), 31);
    MStringList names;
    configured.GetResourceList(names);
    // Stops the test on an empty list, since the next line reads its first entry.
    ASSERT_GE(names.GetCount(), 1);
    EXPECT_EQ(names[0].GetSTDString(), "Charcoal");
}
