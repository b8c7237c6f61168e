// Caption buttons with the button controls a style makes for them: flags applied, clicks routed.

#include "gui/controls/MCaptionButton.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

using Storage = MTypeStorage<char, char>;

MContent Text(const char* text)
{
    return MContent(MStringT<60>(text), MSet<char>(24));
}

struct ClickLog : MEventTarget
{
    // Notes the switch's state as the handler sees it: "Power on" after a first click shows that
    // the switch flips before OnClick runs.
    void OnClick(MOnItemParams<MCaptionButton*>& p)
    {
        Lines.push_back(p.item->ID.GetSTDString() + (p.item->IsSwitchedOn() ? " on" : " off"));
    }
    std::vector<std::string> Lines;
};

class CaptionButtonControl : public ButtonFixture
{
protected:
    /// A caption button on window with the button control a style would make for it.
    MButton& Attach(MControl& window, MCaptionButton* caption)
    {
        // The control is set up from the caption button's fields, so a test must fill those in
        // before it calls Attach. The window also needs a layout already, or the index below would
        // be -1.
        window.AddUserCaptionButton(caption);
        auto* button = new MButton(window, caption->ID, caption->Content);
        window.Layouts[window.Layouts.GetCount() - 1]->Add(*button);
        caption->SetupButtonControl(*button);
        caption->OnClick.Add(&clicks, &ClickLog::OnClick);
        return *button;
    }
    ClickLog clicks;
};

TEST_F(CaptionButtonControl, TheFlagsShapeTheButtonControl)
{
    MWindow& w = MakeDialog("flags");
    MCaptionButton* plain = new MCaptionButton("plain", Text("P"), 0, Storage());
    // The limits and the ratio are all different, so a value copied to the wrong field would show.
    plain->MinClientWidth = 30;
    plain->MaximalWidth = 90;
    plain->LayoutRatioX = 7;
    plain->HelpText = "Plain help";
    MButton& p = Attach(w, plain);
    EXPECT_EQ(plain->ButtonControl, &p);
    // The tags link the pair both ways, so either one can be found from the other.
    EXPECT_EQ(plain->Tags.Find(MCaptionButton::kButtonControlTag)->GetPointer(), &p);
    EXPECT_EQ(p.Tags.Find(MCaptionButton::kCaptionButtonTag)->GetPointer(), plain);
    EXPECT_EQ(p.ControlType, MControlType::CaptionButton);
    EXPECT_FALSE(p.HasButtonFlag(MButton::Switchable));
    EXPECT_EQ(p.ContentOpacity, 180);
    EXPECT_FALSE(p.HasFlag(F::TabStop));
    EXPECT_FALSE(p.HasFlag(F::InControlStructure));
    EXPECT_TRUE(p.HasFlag(F::AutoDetectMinimalSize));
    EXPECT_EQ(p.MinClientSize.x, 30);
    EXPECT_EQ(p.MaximalSize.x, 90);
    EXPECT_EQ(p.LayoutRatio.x, 7);
    EXPECT_EQ(p.HelpMessage.GetSTDString(), "Plain help");
    // Its own help text is in use, so the parent's is not asked for.
    EXPECT_FALSE(p.HasFlag(F::UseParentHelp));

    char on = 1;
    MCaptionButton* other = new MCaptionButton("other", Text("O"), 1, Storage::Binding(&on));
    other->CaptionFlags |= MCaptionButton::NoBackground | MCaptionButton::FullOpacity |
                           MCaptionButton::Unswitchable | MCaptionButton::UseOwnerHelp;
    // The operator ~ works on int, so the cast brings the mask back to 16 bits before it is
    // applied.
    other->CaptionFlags &= static_cast<uint16_t>(~(MCaptionButton::AutoSize | MCaptionButton::Visible));
    other->HelpText = "Its own help, which the owner's replaces";
    MButton& o = Attach(w, other);
    EXPECT_TRUE(o.HasFlag(F::UseParentHelp));
    EXPECT_EQ(o.ControlType, MControlType::NoBackground);
    EXPECT_EQ(o.HighlightOpacity, 0);
    // FullOpacity raises the content from the 180 seen on the plain button to 255.
    EXPECT_EQ(o.ContentOpacity, 255);
    EXPECT_TRUE(o.HasButtonFlag(MButton::Switchable));
    EXPECT_TRUE(o.HasButtonFlag(MButton::Unswitchable));
    EXPECT_FALSE(o.HasFlag(F::AutoDetectMinimalSize));
    EXPECT_FALSE(o.HasFlag(F::Visible));
    // The switch shares the caption button's storage, and so the program's char.
    EXPECT_TRUE(o.IsOn());
    // Only the program's char changes here; no call tells the button, which reads it afresh.
    on = 0;
    EXPECT_FALSE(o.IsOn());

    // A button that follows the owner's sub-controls is disabled with them; the Enable switch is not.
    w.SetFlag2(F2::SubControlsEnabled, false);
    MButton& follows = Attach(w, new MCaptionButton("follows", Text("F"), 0, Storage()));
    char enabled = 0;
    MButton& enable = Attach(w, new MCaptionButtonEnable(Storage::Binding(&enabled), nullptr, 1, Text("E")));
    EXPECT_FALSE(follows.HasFlag(F::Enabled));
    // If the switch were disabled along with the rest, a user could never turn them on again.
    EXPECT_TRUE(enable.HasFlag(F::Enabled));
    // The switches are bound to on and enabled, which are locals, so the windows have to go while
    // those still exist.
    windows.clear();
}

TEST_F(CaptionButtonControl, AClickTogglesTheSwitchRunsOnClickAndIsSavedWithTheWindow)
{
    char power = 0;
    MWindow& w = MakeDialog("panel");
    MButton& button = Attach(w, new MCaptionButton("Power", Text("Power"), 1, Storage::Binding(&power)));
    MButton& copy = Attach(w, new MCaptionButton("Copy", Text("Copy"), 0, Storage()));
    w.Show();
    ClickOn(button);
    Drain();
    EXPECT_EQ(power, 1);
    ClickOn(copy);
    Drain();
    // Copy is not switchable, so its click is reported but its state stays off.
    EXPECT_EQ(clicks.Lines, (std::vector<std::string>{"Power on", "Copy off"}));

    // Hiding the window writes its state file, which is then loaded on its own to see what was
    // stored.
    w.Hide();
    MXmlItem saved;
    saved.Load(w.GetStateFileName());
    EXPECT_EQ(saved.GetAttribute(MStringAndHashT<24>("Power"), "-").GetSTDString(), "1");
    // The dash is the fallback for a missing attribute: a button that is not switchable saves
    // nothing.
    EXPECT_EQ(saved.GetAttribute(MStringAndHashT<24>("Copy"), "-").GetSTDString(), "-");
    windows.clear();
}

TEST_F(CaptionButtonControl, TheEnableSwitchTurnsItsPanelOnAndOff)
{
    char enabled = 1;
    MWindow& w = MakeDialog("enable");
    MControl* panel = new MControl(w, "panel");
    MControl* inside = new MControl(*panel, "inside");
    // The switch controls panel but is itself a child of w, so turning the panel off cannot reach
    // it.
    MButton& button = Attach(w, new MCaptionButtonEnable(Storage::Binding(&enabled), panel, 1, Text("On")));
    w.Show();
    EXPECT_TRUE(inside->IsEnabled());
    ClickOn(button);
    Drain();
    EXPECT_EQ(enabled, 0);
    EXPECT_FALSE(panel->HasFlag2(F2::SubControlsEnabled));
    // The panel's own flag stays set; only its sub-controls are switched off, so inside is
    // disabled through its parent.
    EXPECT_TRUE(panel->HasFlag(F::Enabled));
    EXPECT_FALSE(inside->IsEnabled());
    EXPECT_TRUE(button.HasFlag(F::Enabled));
    // The window saves the switch's char when it goes: before the char does.
    windows.clear();
}

} // namespace
