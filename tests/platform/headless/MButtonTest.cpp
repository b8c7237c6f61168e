/*
 * Drives push buttons through a headless window system: a test makes a dialog, puts buttons in it,
 * sends mouse or key input and checks state, modal results and the lines the log gathers. Change
 * and click events can be queued, so Drain() runs before every comparison of the log, and the
 * order of the lines is part of what is checked. Buttons made with new or AddButton go into the
 * window's tree, while those declared as locals leave it at the end of their scope. Two helper
 * types act inside a click, one deleting a control and one running a dialog, to check that a
 * button survives what its handlers do.
 */
#include "tests/platform/headless/ButtonFixture.h"

#include "gui/controls/MPanel.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

namespace F = MControlFlags;
using V = std::vector<std::string>;

namespace {

using Buttons = ButtonFixture;

TEST_F(Buttons, PresetsShowTheirTextAndIconAndEndWithTheirResult)
{
    MWindow& w = MakeDialog("presets");
    struct Case
    {
        MButton::Preset::Enum preset;
        const char* text;
        int icon;
        int result;
    };
    // Close has its own text and icon but shares the Cancel result, and Process has no result, so
    // a click on it leaves a dialog open.
    const Case cases[] = {
        {MButton::Preset::Ok, "Ok", MStdIcon::Ok, MModalValue::Ok},
        {MButton::Preset::Cancel, "Cancel", MStdIcon::Cancel, MModalValue::Cancel},
        {MButton::Preset::Close, "Close", MStdIcon::Close, MModalValue::Cancel},
        {MButton::Preset::Yes, "Yes", MStdIcon::Ok, MModalValue::Yes},
        {MButton::Preset::No, "No", MStdIcon::Cancel, MModalValue::No},
        {MButton::Preset::Process, "Process", MStdIcon::Process, MModalValue::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Lives for one pass only, so the next preset can use the same name in the same window.
        MButton b(w, "b", c.preset);
        const MContentData& data = *b.Content.GetData();
        EXPECT_EQ(data.Text.GetSTDString(), c.text);
        EXPECT_EQ(data.ImageIndex, c.icon);
        EXPECT_EQ(data.TextSide, MSide::Right);
        EXPECT_EQ(data.Alignment, MAlignment::Center);
        EXPECT_EQ(b.ModalValue, c.result);
        EXPECT_EQ(b.MinClientSize.y, 24);
        EXPECT_EQ(b.ControlType, MControlType::Button);
        EXPECT_TRUE(b.HasFlag(F::HoverSensitive));
    }
    // The number 6 selects neither a text nor a result, so the button comes out blank instead of
    // failing.
    MButton none(w, "none", static_cast<MButton::Preset::Enum>(6));
    EXPECT_FALSE(none.Content.HasText());
    EXPECT_EQ(none.ModalValue, MModalValue::None);

    // The content given to a button becomes its own: the caller's stays as it was.
    MContent shared("Go", 24);
    MButton go(w, "go", shared);
    EXPECT_EQ(shared.GetData()->Alignment, MAlignment::Left | MAlignment::Top);
    // Comparing the pointers catches shared data even where both contents hold equal values.
    EXPECT_NE(go.Content.GetData(), shared.GetData());
}

TEST_F(Buttons, ACloseButtonEndsItsModalDialogAndAProcessButtonOnlyQueuesItsClick)
{
    MWindow& w = MakeDialog("dialog");
    auto* process = new MButton(w, "process", MButton::Preset::Process);
    auto* close = new MButton(w, "close", MButton::Preset::Close);
    w.Layouts[0]->Add(*process);
    w.Layouts[0]->Add(*close);
    log.Watch(*process);
    log.Watch(*close);
    // The two steps run in this order inside DoModal below. Process comes first because the dialog
    // has to stay open for the second step.
    system->DoInModal([&](MWindowSystemHeadless&, MControl&) { ClickOn(*process); }, "process");
    system->DoInModal([&](MWindowSystemHeadless&, MControl&) { ClickOn(*close); }, "close");
    EXPECT_EQ(w.DoModal(), MModalValue::Cancel);
    Drain();
    // The order tells two paths apart. Without a modal result the click is queued and follows the
    // change; with one the click handlers run at once, ahead of the queued change.
    EXPECT_EQ(log.Lines, (V{"process change", "process click", "close click", "close change"}));
}

TEST_F(Buttons, WithoutAPlatformWindowAClickFiresButClosesNothing)
{
    // MakeWindow is not called on this control, so the button's parent has nothing on the platform
    // that could be closed.
    MControl loose(module.GetDesktop(), "loose");
    MButton ok(loose, "ok", MButton::Preset::Ok);
    log.Watch(ok);
    ok.Click({1, 2});
    Drain();
    EXPECT_EQ(log.Lines, (V{"ok click", "ok change"}));
    // The button carries the result Ok, yet its parent's result stays None, since nothing modal is
    // there to end.
    EXPECT_EQ(loose.ModalResult, MModalValue::None);
}

TEST_F(Buttons, RadioGroupsAndToggles)
{
    MWindow& w = MakeDialog("radio");
    int selected = 0;
    MButton a(w, "a", MContent("A", 24), nullptr), b(w, "b", MContent("B", 24), nullptr);
    // Both members share one int, and a member is on while that int equals its own switched value.
    // With selected at 0, a (value 0) is on and b (value 1) is off; b's click writes 1 and so
    // turns a off as well.
    a.SetValueStorage(&selected);
    b.SetValueStorage(&selected);
    a.SetSwitchedValue(0);
    b.SetSwitchedValue(1);
    // The links form a ring, so either member can reach the other.
    a.NextInGroup = &b;
    b.NextInGroup = &a;
    EXPECT_TRUE(a.IsOn());
    b.Click({});
    EXPECT_EQ(selected, 1);
    // A second click on the selected one changes nothing...
    b.Click({});
    EXPECT_EQ(selected, 1);
    // ... unless it is unswitchable.
    b.SetButtonFlag(MButton::Unswitchable, true);
    b.Click({});
    // The value -1 matches neither 0 nor 1, so no member of the group is on now.
    EXPECT_EQ(selected, -1);
    // SetSwitched(false) on a member that is off selects it.
    a.SetSwitched(0);
    EXPECT_EQ(selected, 0);
    // Loading "switched" = 1 into a selected unswitchable member deselects it.
    a.SetButtonFlag(MButton::Unswitchable, true);
    MXmlItem state("state");
    MVariant one;
    one.SetInt32(1);
    state.SetAttribute("switched", one);
    a.LoadState(state);
    EXPECT_EQ(selected, -1);
    // Saving writes whether the member is selected.
    MXmlItem saved("saved");
    // Selected is -1 here, so b is off and this call selects it; that is why the saved attribute
    // reads 1.
    b.SetSwitched(1);
    EXPECT_TRUE(b.SaveState(saved));
    EXPECT_EQ(saved.GetAttribute("switched", "").GetSTDString(), "1");

    // A toggle bound to the caller's char; a plain button saves nothing.
    char on = 0;
    MButton toggle(w, "toggle", MContent("T", 24), &on);
    // Without a group each click flips the char: 0 to 1 here, and back to 0 with the next click.
    toggle.Click({});
    EXPECT_EQ(on, 1);
    // An on button paints pressed.
    EXPECT_NE(toggle.GetControlState() & MControlState::Pressed, 0);
    toggle.Click({});
    EXPECT_EQ(on, 0);
    MButton plain(w, "plain", MContent("P", 24));
    MXmlItem nothing("nothing");
    // With no storage there is no state to keep, so the attribute is left out altogether, not
    // written as 0.
    plain.SaveState(nothing);
    EXPECT_FALSE(nothing.HasAttribute("switched"));
    EXPECT_EQ(plain.GetControlState() & MControlState::Pressed, 0);
}

TEST_F(Buttons, PressesAndReleasesDecideWhetherItClicks)
{
    MWindow& w = MakeDialog("mouse");
    MButton& b = AddButton(w, "b", MContent("Press me", 24));
    w.Show();
    // Command and Option held (Shift not): no push.
    system->MoveMouseTo(b);
    system->SetModifiers(true, true, false);
    system->Click();
    // Cleared again so that the presses below count as plain ones.
    system->SetModifiers(false, false, false);
    Drain();
    EXPECT_TRUE(log.Lines.empty());
    // Released outside the visible area: no click.
    system->PressButton(MEventTranslator::LeftButton);
    // The pointer still stands over b from the move above, so this press pushes it.
    EXPECT_TRUE(b.HasButtonFlag(MButton::PushedByMouse));
    EXPECT_NE(b.GetControlState() & MControlState::Pressed, 0);
    // The point lies outside the button. The release there must still clear the push, or the
    // button would go on painting pressed.
    system->MoveMouse({0, 0});
    system->ReleaseButton(MEventTranslator::LeftButton);
    Drain();
    EXPECT_TRUE(log.Lines.empty());
    EXPECT_FALSE(b.HasButtonFlag(MButton::PushedByMouse));
    // Inside: a click.
    ClickOn(b);
    Drain();
    EXPECT_EQ(log.Lines, (V{"b change", "b click"}));

    // A round button clicks only inside its circle.
    log.Lines.clear();
    b.SetFlag(F::RoundShape, true);
    // Unpush gets its points in the same absolute coordinates. The corner lies in the button's
    // rectangle but outside the circle, the point half a size further in is its centre, so two
    // calls add only one change and one click.
    const MVector2DT<int> corner = b.AbsolutePosition;
    b.Unpush({corner.x, corner.y});
    b.Unpush({corner.x + b.Size.x / 2, corner.y + b.Size.y / 2});
    Drain();
    EXPECT_EQ(log.Lines, (V{"b change", "b click"}));

    // A Return released without its press still clicks.
    log.Lines.clear();
    // Built by hand to send the key-up alone, with no key-down before it.
    MSystemEventParams up;
    up.Type = MSystemEventType::KeyUp;
    up.KeyCode = 13;
    b.Event(up);
    Drain();
    EXPECT_EQ(log.Lines, (V{"b change", "b click"}));
}

TEST_F(Buttons, ADefaultButtonClicksOnReturnAndLeavesTheListWhenItGoes)
{
    MWindow& w = MakeDialog("defaults");
    MButton& first = AddButton(w, "first", MContent("First", 24));
    // The inner button sits one level below the window, so becoming the default has to work
    // through a parent that is not the window itself.
    auto* page = new MControl(w, "page");
    w.Layouts[0]->Add(*page);
    auto* inner = new MButton(*page, "inner", MContent("Inner", 24));
    log.Watch(*inner);
    first.SetDefault();
    EXPECT_EQ(first.Font, MStdFont::Bold);
    EXPECT_TRUE(first.HasButtonFlag(MButton::IsDefaultButton));
    w.Show();
    // No button is clicked with the mouse here: Return finds the button through the window's list
    // of defaults.
    system->PressKey(13);
    Drain();
    EXPECT_EQ(log.Lines, (V{"first change", "first click"}));

    // A deleted default button leaves the list; Return afterwards is safe.
    log.Lines.clear();
    // AddButton returns a reference to a heap object, so it can be deleted directly. The reference
    // must not be used after this line.
    delete &first;
    inner->SetDefault();
    // A count of 1 means inner alone. Had the deleted button stayed listed, it would be 2.
    EXPECT_EQ(w.DefaultButtons.GetCount(), 1);
    system->PressKey(13);
    Drain();
    EXPECT_EQ(log.Lines, (V{"inner change", "inner click"}));
    // So does one whose page is destroyed.
    page->Destroy();
    // Only the page was destroyed, yet the count drops from 1 to 0, so the button below it was
    // taken out too.
    EXPECT_EQ(w.DefaultButtons.GetCount(), 0);
    system->PressKey(13);
    Drain();
    // The log was not cleared since inner's change and click, so a size of 2 means that this
    // Return added nothing.
    EXPECT_EQ(log.Lines.size(), 2u);

    // One moved to another window leaves the old window's list.
    MWindow& other = MakeDialog("other");
    MButton& moving = AddButton(w, "moving", MContent("Moving", 24));
    moving.SetDefault();
    // The parent change itself has to take the button off the list; otherwise Return in w would
    // click a button that now belongs to another window.
    moving.SetParent(&other);
    EXPECT_EQ(w.DefaultButtons.GetCount(), 0);
    system->PressKey(13);
    Drain();
    EXPECT_EQ(log.Lines.size(), 2u);
}

// A click handler that deletes what it is told to.
struct Deleter : MEventTarget
{
    // Deletes the control while its click is still being handled. Victim is then null, so a
    // further call would delete nothing.
    void OnClick(MOnClickParams&)
    {
        delete Victim;
        Victim = nullptr;
    }
    MControl* Victim = nullptr;
};

TEST_F(Buttons, AModalButtonsHandlerMayDeleteTheButtonOrTheWindow)
{
    MWindow& w = MakeDialog("deleting");
    MButton& ok = AddButton(w, "ok", MContent("Ok", 24));
    // AddButton makes a button from plain content, so the result that ends the dialog is set by
    // hand.
    ok.ModalValue = MModalValue::Ok;
    Deleter deleter;
    deleter.Victim = &ok;
    ok.OnButtonClick.Add(&deleter, &Deleter::OnClick);
    system->DoInModal([&](MWindowSystemHeadless&, MControl&) { ClickOn(ok); }, "ok");
    // The button no longer exists when DoModal returns, so its result has to be taken before its
    // handlers run.
    EXPECT_EQ(w.DoModal(), MModalValue::Ok);
    EXPECT_EQ(w.Children.GetCount(), 0);

    // Held in a unique_ptr so that ownership can pass to the handler below.
    auto owned = std::make_unique<MWindow>(module.GetDesktop(), "doomed");
    MWindow& doomed = *owned;
    new MLayoutTop(doomed);
    doomed.MakeWindow();
    MButton& yes = AddButton(doomed, "yes", MContent("Yes", 24));
    yes.ModalValue = MModalValue::Yes;
    Deleter windowDeleter;
    // The pointer gives up the window here, which leaves the handler's delete as the only one.
    // With get() the window would be deleted twice.
    windowDeleter.Victim = owned.release();
    yes.OnButtonClick.Add(&windowDeleter, &Deleter::OnClick);
    system->DoInModal([&](MWindowSystemHeadless&, MControl&) { ClickOn(yes); }, "yes");
    // The handler destroys the window during this call, so the loop ends with Cancel and not with
    // the button's Yes. The reference doomed is dead afterwards and must not be touched.
    EXPECT_EQ(doomed.DoModal(), MModalValue::Cancel);
}

/// Runs a dialog from inside its own click, while the press that clicked it still holds the mouse.
struct DialogOpeningButton : MButton
{
    using MButton::MButton;
    // The base click runs first, so events fire as for an ordinary button. DoModal then blocks,
    // and Click returns only once the dialog has ended.
    void Click(const MVector2DT<int>& position) override
    {
        MButton::Click(position);
        // Counted before the check below, so a click that wrongly came back during the dialog
        // would show up as a second open.
        ++Opens;
        // A click that went back here from inside the dialog: nothing to open again.
        if (Dialog->HasFlag(F::Modal))
            return;
        Result = Dialog->DoModal();
    }
    // Must be set before the first click, since Click uses it without a null check.
    MControl* Dialog = nullptr;
    int Result = MModalValue::None;
    int Opens = 0;
};

TEST_F(Buttons, ADialogRunFromAClickGetsItsFirstClick)
{
    MWindow& w = MakeDialog("opener");
    auto* open = new DialogOpeningButton(w, "open", MContent("Open", 24));
    w.Layouts[0]->Add(*open);
    w.Show();
    MWindow& dialog = MakeDialog("dialog");
    MButton& ok = AddButton(dialog, "ok", MContent("Ok", 24));
    ok.ModalValue = MModalValue::Ok;
    open->Dialog = &dialog;

    int clicksNeeded = 0;
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& shown) {
            EXPECT_EQ(&shown, &dialog);
            // Allows a second try: if the first click were lost, the dialog would still close and
            // clicksNeeded would read 2, which the test reports.
            while (shown.ModalResult == MModalValue::None && clicksNeeded < 2) {
                ClickOn(ok);
                ++clicksNeeded;
            }
            // Ends the dialog when both clicks failed, so the test fails on its expectations and
            // does not hang in DoModal.
            if (shown.ModalResult == MModalValue::None)
                s.EndModal(shown, MModalValue::Cancel);
        },
        "ok");
    ClickOn(*open);
    EXPECT_EQ(clicksNeeded, 1);
    EXPECT_EQ(open->Opens, 1) << "the dialog's click went back to the button";
    EXPECT_EQ(open->Result, MModalValue::Ok);

    // The opener still takes its next click as usual.
    Drain();
    log.Lines.clear();
    // This run ends with Cancel where the first ended with Ok, so Result shows that it was set
    // anew.
    system->DoInModal(
        [](MWindowSystemHeadless& s, MControl& shown) { s.EndModal(shown, MModalValue::Cancel); }, "cancel");
    ClickOn(*open);
    EXPECT_EQ(open->Opens, 2);
    EXPECT_EQ(open->Result, MModalValue::Cancel);
}

TEST_F(Buttons, AFramelessButtonPaintsOnlyItsHighlight)
{
    MWindow& w = MakeDialog("frameless");
    MButton& b = AddButton(w, "tool", MContent("", 24));
    b.SetShowBackground(0);
    b.MinClientSize = {10, 10};
    w.Show();
    // Rectangles here include their last pixel, so 0 to 3 covers all four columns and rows.
    MBitmap canvas({4, 4});
    canvas.FillRectangleFast({0, 0, 3, 3}, MColor(0, 0, 0, 255));
    canvas.ClearClipRect();
    // Fills the canvas with black before painting, so each call starts afresh and whatever differs
    // from black in the returned pixel was painted by the button.
    const auto painted = [&] {
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(b, &canvas);
        drawer.SetClipRect({0, 0, 3, 3});
        canvas.FillRectangleFast({0, 0, 3, 3}, MColor(0, 0, 0, 255));
        b.PaintBackground(drawer);
        return canvas.GetItem(1, 1);
    };
    // Normal, no hover: nothing.
    EXPECT_EQ(painted(), MColor(0, 0, 0, 255));
    // Pushed: the contrast colour of the shape (60, 60, 60) brightened to white, mostly opaque.
    b.SetButtonFlag(MButton::PushedByMouse, true);
    // Black has red 0, so a value above 150 means that white covers most of it; the bound avoids
    // tying the test to the exact opacity.
    EXPECT_GT(painted().Red, 150);
    // The push flag is still set, so opacity 0 alone makes the highlight vanish.
    b.HighlightOpacity = 0;
    EXPECT_EQ(painted(), MColor(0, 0, 0, 255));
}

TEST_F(Buttons, FilesGoToAnEnabledButtonOnly)
{
    MWindow& w = MakeDialog("files");
    // Creating the control is enough to mark its window as a drop target.
    MButtonAcceptFiles drop(w, "drop");
    EXPECT_TRUE(w.HasFlag2(MControlFlags2::AcceptsFiles));
    struct Taker : MEventTarget
    {
        void OnFiles(MOnItemParams<MStringList*>& p) { Count += p.item->GetCount(); }
        int Count = 0;
    } taker;
    drop.OnAcceptFiles.Add(&taker, &Taker::OnFiles);
    MStringList files;
    // An empty list is refused even though the button is enabled and has a handler.
    EXPECT_FALSE(drop.AcceptFiles(files));
    files.Add(MStringT<60>("/tmp/a"));
    EXPECT_TRUE(drop.AcceptFiles(files));
    EXPECT_EQ(taker.Count, 1);
    drop.SetEnabled(0);
    EXPECT_FALSE(drop.AcceptFiles(files));
    // Still 1: a disabled button refuses the files before its handlers see them.
    EXPECT_EQ(taker.Count, 1);
    // A handler that throws means the files were not taken, though another took them.
    struct Refuser : MEventTarget
    {
        void OnFiles(MOnItemParams<MStringList*>&) { throw MException("", "Cannot read the files.", 0); }
    } refuser;
    drop.SetEnabled(1);
    drop.OnAcceptFiles.Add(&refuser, &Refuser::OnFiles);
    EXPECT_FALSE(drop.AcceptFiles(files));
    // The count rose from 1 to 2, so the first handler had run before the second one threw.
    EXPECT_EQ(taker.Count, 2);
    // Moved into another window, it makes that one a drop target too.
    MWindow& other = MakeDialog("other");
    // Stops the test if the flag is already set, as the check after the move would then prove
    // nothing.
    ASSERT_FALSE(other.HasFlag2(MControlFlags2::AcceptsFiles));
    // The button goes below a panel, so the window has to be found through its ancestors.
    auto* panel = new MPanel(other, "panel", 0);
    drop.SetParent(panel);
    EXPECT_TRUE(other.HasFlag2(MControlFlags2::AcceptsFiles));
    drop.SetParent(&w); // back, so each window deletes only its own
}

TEST_F(Buttons, DefinitionsSetTheButtonUp)
{
    MWindow& w = MakeDialog("definition");
    MButton b(w, "b", MContent());
    MXmlItem element("button");
    // Stores each value as a string, as it would stand in a definition, and setting a name again
    // replaces its earlier value.
    const auto set = [&](const char* name, const char* text) {
        MVariant value;
        value.SetString(MStringT<60>(text));
        element.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), value);
    };
    set("text", "Save");
    set("switchable", "3");
    set("switched", "1");
    set("unswitchedvalue", "7");
    set("modalvalue", "YES");
    set("showbackground", "0");
    set(MButton::kDefaultAttribute, "1");
    b.LoadDefinition(element);
    EXPECT_EQ(b.Content.GetText().GetSTDString(), "Save");
    EXPECT_EQ(b.Content.GetData()->Alignment, MAlignment::Center);
    EXPECT_TRUE(b.HasButtonFlag(MButton::Switchable));
    EXPECT_TRUE(b.IsOn());
    EXPECT_EQ(b.UnswitchedValue, 7);
    // The definition says YES, so names of results are matched without regard to case.
    EXPECT_EQ(b.ModalValue, MModalValue::Yes);
    EXPECT_EQ(b.ControlType, MControlType::NoBackground);
    EXPECT_EQ(w.DefaultButtons.GetCount(), 1);
    set("modalvalue", "maybe");
    b.LoadDefinition(element);
    // An unknown name resets the result to None; the Yes from the first load is not kept.
    EXPECT_EQ(b.ModalValue, MModalValue::None);
}

} // namespace
