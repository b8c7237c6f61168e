// Caption buttons as descriptions: binding, saved state, the Enable switch, colours, order, help.

#include "gui/controls/MCaptionButton.h"
#include "io/MVariant.h"
#include "tests/gui/GuiTestSupport.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <string>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

using Storage = MTypeStorage<char, char>;

// The owner is created on the desktop of gui, so gui must stay declared first: it is then built
// before the owner and destroyed after it.
class CaptionButton : public ::testing::Test
{
protected:
    CaptionButton() : owner(gui.Desktop(), "owner") {}
    MCaptionButton& Add(MCaptionButton* button)
    {
        owner.AddUserCaptionButton(button);
        return *button;
    }
    GuiTestModule gui;
    MControl owner;
};

TEST_F(CaptionButton, ConstructionSetsTheDefaultsAndBindsTheState)
{
    char outside = 1;
    MCaptionButton& bound =
        Add(new MCaptionButton("Power", MContent("P", MSet<char>(24)), 1, Storage::Binding(&outside)));
    // The third argument, 1, adds Switch to the default bits 0x1d3; the button made with 0 further
    // down has just 0x1d3.
    EXPECT_EQ(bound.CaptionFlags, 0x1d3 | MCaptionButton::Switch);
    EXPECT_EQ(bound.Content.GetText().GetSTDString(), "P");
    EXPECT_NE(bound.SwitchedContent.GetData(), nullptr);
    // A count of 1 means that the switched content has data of its own and does not share the
    // block of Content.
    EXPECT_EQ(bound.SwitchedContent.GetShareCount(), 1);
    EXPECT_EQ(bound.Owner, &owner);
    EXPECT_TRUE(bound.IsSwitchedOn());
    // The variable is changed behind the button's back: a bound state is read from outside at each
    // query, not kept as a copy from construction.
    outside = 0;
    EXPECT_FALSE(bound.IsSwitchedOn());
    EXPECT_EQ(bound.Secondary.Get(), 0);
    EXPECT_TRUE(bound.Secondary.IsSet());

    // An own storage takes the given value; an empty one stays unset at 0.
    MCaptionButton& own = Add(new MCaptionButton("Own", MContent(), 1, Storage::Value(1)));
    EXPECT_TRUE(own.IsSwitchedOn());
    EXPECT_FALSE(own.Switched.IsBound());
    MCaptionButton& plain = Add(new MCaptionButton("Copy", MContent(), 0, Storage()));
    EXPECT_EQ(plain.CaptionFlags, 0x1d3);
    EXPECT_FALSE(plain.Switched.IsSet());
}

TEST_F(CaptionButton, OnlySwitchesSaveAndLoadTheirState)
{
    char on = 1;
    MCaptionButton& power = Add(new MCaptionButton("Power", MContent(), 1, Storage::Binding(&on)));
    // Holds 1 but is no switch, so a save that wrote it or a load that changed it would show up
    // below.
    MCaptionButton& copy = Add(new MCaptionButton("Copy", MContent(), 0, Storage::Value(1)));
    MXmlItem state("ControlState");
    EXPECT_TRUE(power.SaveState(state));
    EXPECT_FALSE(copy.SaveState(state));
    ASSERT_TRUE(state.HasAttribute(MStringAndHashT<24>("Power")));
    // These two calls name no attribute, so they stay between the lookup of "Power" and the one
    // for "Copy".
    EXPECT_EQ(state.GetAttribute().GetType(), MVariant::Int8);
    EXPECT_EQ(state.GetAttribute().GetInt32(), 1);
    EXPECT_FALSE(state.HasAttribute(MStringAndHashT<24>("Copy")));

    // Absent: unchanged; present: any non-zero value is on; the outside char is written.
    MXmlItem empty("ControlState");
    power.LoadState(empty);
    EXPECT_EQ(on, 1);
    const struct
    {
        int32_t stored;
        char expected;
    } cases[] = {{0, 0}, {1, 1}, {7, 1}, {256, 0}, {-1, 1}};
    // The number is cut to eight bits before it is compared with zero: 256 is 0x100, whose low
    // byte is 0, so it loads as off. 7 stays 7 and -1 becomes 0xff; both are stored as 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        MVariant value;
        value.SetInt32(c.stored);
        state.SetAttribute(MStringAndHashT<24>("Power"), value);
        power.LoadState(state);
        EXPECT_EQ(on, c.expected);
    }
    MVariant zero;
    zero.SetInt32(0);
    // The item now does hold a "Copy" value, 0, that differs from the button's 1. The button keeps
    // its 1, so the missing Switch flag alone decides, not a missing attribute.
    state.SetAttribute(MStringAndHashT<24>("Copy"), zero);
    copy.LoadState(state);
    EXPECT_EQ(copy.Switched.Get(), 1);
}

TEST_F(CaptionButton, TheEnableSwitchGovernsItsTarget)
{
    MControl target(owner, "panel");
    MControl child(target, "child");
    char enabled = 0;
    // The state is 0 from the start, so the target must already be brought in line by the time the
    // button has been added, without any click.
    auto* flagMode = new MCaptionButtonEnable(Storage::Binding(&enabled), &target, 1, MContent());
    Add(flagMode);
    EXPECT_EQ(flagMode->ID.GetSTDString(), "Enable");
    EXPECT_EQ(flagMode->Order, 10);
    EXPECT_EQ(flagMode->CaptionFlags & MCaptionButton::FollowsSubControlsEnabled, 0);
    EXPECT_NE(flagMode->CaptionFlags & MCaptionButton::FullOpacity, 0);
    EXPECT_NE(flagMode->CaptionFlags & MCaptionButton::Switch, 0);
    // In flag mode only the sub-controls go: the target stays enabled, its child does not.
    EXPECT_FALSE(target.HasFlag2(F2::SubControlsEnabled));
    EXPECT_TRUE(target.HasFlag(F::Enabled));
    EXPECT_FALSE(child.IsEnabled());

    // A click has stored the new state before the handler runs.
    enabled = 1;
    // The handler is called directly, with no mouse event that would flip the state. That is why
    // enabled is set by hand first.
    MOnItemParams<MCaptionButton*> params;
    params.item = flagMode;
    flagMode->OnClick.ExecuteImmediately(params);
    EXPECT_TRUE(target.HasFlag2(F2::SubControlsEnabled));
    EXPECT_TRUE(child.IsEnabled());

    // Without flag mode the target itself is enabled and disabled.
    MControl other(owner, "other");
    auto* direct = new MCaptionButtonEnable(Storage::Value(0), &other, 0, MContent());
    Add(direct);
    EXPECT_FALSE(other.HasFlag(F::Enabled));
    EXPECT_TRUE(other.HasFlag2(F2::SubControlsEnabled));
    // Replaces the state without a click; InitializeControl() then carries it over to the target.
    direct->Switched.Apply(Storage::Value(1));
    direct->InitializeControl();
    EXPECT_TRUE(other.HasFlag(F::Enabled));

    // No target: nothing happens.
    auto* loose = new MCaptionButtonEnable(Storage::Value(0), nullptr, 0, MContent());
    // There is nothing to compare here: the test passes if both adding and clicking get by without
    // a target.
    Add(loose);
    params.item = loose;
    loose->OnClick.ExecuteImmediately(params);
}

TEST_F(CaptionButton, AnUnsetColourTakesTheOwnersAndTheCaptionOrdersByOrder)
{
    owner.Colorize = MColor(10, 20, 30, 200);
    MCaptionButton& a = Add(new MCaptionButton("a", MContent(), 0, Storage()));
    MCaptionButton* b = new MCaptionButton("b", MContent(), 0, Storage());
    // Set before the button is added, so that the owner's colour finds it taken and leaves it
    // alone.
    b->Colorize = MColor(1, 2, 3, 4);
    Add(b);
    EXPECT_EQ(a.Colorize.GetValue(), MColor(10, 20, 30, 200).GetValue());
    EXPECT_EQ(b->Colorize.GetValue(), MColor(1, 2, 3, 4).GetValue());

    // The orders change after the buttons were added, so the list has to follow the current
    // values. b comes first with 0; a and c tie at 10 and keep the order in which they were added,
    // which gives "bac".
    a.Order = 10;
    b->Order = 0;
    MCaptionButton& c = Add(new MCaptionButton("c", MContent(), 0, Storage()));
    c.Order = 10;
    std::string order;
    for (const MCaptionButton* button : MCaptionButton::GetInShownOrder(owner))
        order += button->ID.GetSTDString();
    EXPECT_EQ(order, "bac");
}

TEST_F(CaptionButton, AVisibleButtonWithHelpGivesItsOwnerHelp)
{
    // Cleared first, so that the answer for a part can later be traced to this flag alone.
    owner.SetFlag(F::HelpIncludesParts, false);
    MCaptionButton& button = Add(new MCaptionButton("a", MContent(), 0, Storage()));
    EXPECT_FALSE(owner.IsHelpAvailable(1));
    button.HelpText = "Copies the settings.";
    EXPECT_TRUE(owner.IsHelpAvailable(1));
    // Asked as a part, the owner counts only with HelpIncludesParts.
    EXPECT_FALSE(owner.IsHelpAvailable(0));
    owner.SetFlag(F::HelpIncludesParts, true);
    EXPECT_TRUE(owner.IsHelpAvailable(0));
    // The cast cuts the complement to 16 bits; the other caption flags keep their values.
    button.CaptionFlags &= static_cast<uint16_t>(~MCaptionButton::HelpToParent);
    EXPECT_FALSE(owner.IsHelpAvailable(1));
    button.CaptionFlags |= MCaptionButton::HelpToParent;
    // HelpToParent was put back just before, so only the missing Visible can explain the refusal.
    button.CaptionFlags &= static_cast<uint16_t>(~MCaptionButton::Visible);
    EXPECT_FALSE(owner.IsHelpAvailable(1));
}

} // namespace
