// The state walk over the control tree, default states, and control presets (no window system).

#include "gui/controls/MCaptionButton.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "tests/gui/GuiTestSupport.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

/// A control that keeps a number under "n" and logs what the walk does to it.
class Keeper : public MControl
{
public:
    Keeper(MControl& parent, const MStringT<60>& name, std::vector<std::string>& log)
        : MControl(parent, name), mLog(log)
    {}
    // The result says whether anything was stored. With Keeps off it is the base class's answer,
    // so a Keeper can still report true for state that MControl itself writes.
    bool SaveState(MXmlItem& state) override
    {
        const bool written = MControl::SaveState(state);
        if (!Keeps)
            return written;
        MVariant value;
        value.SetInt32(Number);
        state.SetAttribute(MStringAndHashT<24>("n"), value);
        return true;
    }
    void LoadState(MXmlItem& state) override
    {
        MControl::LoadState(state);
        // Throws after the base class has loaded, so children have already been handled and this
        // control neither changes Number nor logs.
        if (Throws)
            throw MException(MStringT<60>(), "broken state", 0);
        // GetAttribute() without a name reads the attribute that HasAttribute has just found, so
        // the two calls must stay together. The -1 marks an element without "n" and differs from
        // the default 0 and the initial 7.
        Number = state.HasAttribute(MStringAndHashT<24>("n")) ? state.GetAttribute().GetInt32() : -1;
        mLog.push_back(ID.GetSTDString() + " load");
    }
    void SetDefaultState() override
    {
        MControl::SetDefaultState();
        Number = 0;
        // Logged after the base call, which walks the children first; the expected logs therefore
        // name a child before its parent.
        mLog.push_back(ID.GetSTDString() + " default");
    }
    bool Keeps = true;
    bool Throws = false;
    int Number = 7;

private:
    // Refers to the fixture's log, which is destroyed before the window and the Keepers in it, so
    // a Keeper must not log from a destructor.
    std::vector<std::string>& mLog;
};

class StateWalk : public ::testing::Test
{
protected:
    StateWalk() : window(gui.Desktop(), "win") {}
    // The new control belongs to its parent, which deletes it; tests keep only the reference.
    Keeper& Add(MControl& parent, const char* id) { return *new Keeper(parent, id, log); }
    GuiTestModule gui;
    MControl window;
    std::vector<std::string> log;
};

// Joins the names of the direct sub-elements in document order. Each name is followed by a space,
// so one element "a" gives "a " and no elements give an empty string.
std::string Names(const MXmlItem& item)
{
    std::string names;
    for (const MXmlItem* child = item.GetChildren().GetFirst(); child != nullptr; child = child->GetNext())
        names += child->GetName().GetSTDString() + " ";
    return names;
}

TEST_F(StateWalk, OnlyChildrenWithAnIdThatTakePartGetSubElements)
{
    Keeper& a = Add(window, "a");
    Keeper& nameless = Add(window, "");
    Keeper& excluded = Add(window, "x");
    excluded.SetFlag2(F2::EnableSaveState, false);
    Keeper& inner = Add(a, "inner");
    inner.Number = 3;
    (void)nameless;

    MXmlItem root("ControlState");
    // Clears both window flags at once, leaving the window no position or size of its own to
    // store.
    window.SetFlag2(F2::SaveWindowPos | F2::SaveWindowSize, false);
    EXPECT_TRUE(window.SaveState(root));
    EXPECT_EQ(Names(root), "a ");
    MXmlItem* sub = root.GetExistingSubItem("a");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Names(*sub), "inner ");

    window.LoadState(root);
    // The control with an empty ID and the one with EnableSaveState off had no element written and
    // are not in the log either: they are neither loaded nor set to their defaults.
    EXPECT_EQ(log, (std::vector<std::string>{"inner load", "a load"}));
    EXPECT_EQ(inner.Number, 3);
}

TEST_F(StateWalk, AChildThatStoresNothingLeavesNoElementEvenWhenOneExisted)
{
    Keeper& a = Add(window, "a");
    a.Keeps = false;
    MXmlItem root("ControlState");
    // Plants an element from an earlier save, with content of its own, so the next save has
    // something to remove.
    root.GetSubItem("a").GetSubItem("old");
    window.SetFlag2(F2::SaveWindowPos | F2::SaveWindowSize, false);
    // Neither the window nor its child has anything to store, so the result is false and the
    // planted element is gone.
    EXPECT_FALSE(window.SaveState(root));
    EXPECT_EQ(Names(root), "");

    // A collapsable child stores its collapsed value and keeps its element.
    a.SetFlag(F::Collapsable, true);
    a.SetCollapsed(MTypeStorage<char, char>::Value(1));
    // Keeps is still off, so the true result comes only from the collapsed value that the base
    // class writes.
    EXPECT_TRUE(window.SaveState(root));
    ASSERT_TRUE(root.GetSubItem("a").HasAttribute(MStringAndHashT<24>("collapsed")));
    EXPECT_EQ(root.GetSubItem("a").GetAttribute().GetType(), MVariant::Int8);
    EXPECT_EQ(root.GetSubItem("a").GetAttribute().GetInt32(), 1);

    // Absent "collapsed" expands.
    MXmlItem empty("ControlState");
    // The element exists but is bare, so the child goes through LoadState rather than
    // SetDefaultState, and the missing attribute itself has to expand it.
    empty.GetSubItem("a");
    window.LoadState(empty);
    EXPECT_FALSE(a.IsCollapsed());
}

TEST_F(StateWalk, ChildrenTheFileDoesNotMentionGetTheirDefaultState)
{
    Keeper& a = Add(window, "a");
    Keeper& b = Add(window, "b");
    Add(b, "c");
    MXmlItem root("ControlState");
    root.GetSubItem("a");
    window.LoadState(root);
    // The bare element for "a" counts as mentioned, so a is loaded and gets -1. Nothing names b,
    // so the default state goes down through it, c first.
    EXPECT_EQ(log, (std::vector<std::string>{"a load", "c default", "b default"}));
    EXPECT_EQ(a.Number, -1);

    // Without SaveSubControlState the walk stops at the window.
    log.clear();
    window.SetFlag2(F2::SaveSubControlState, false);
    window.LoadState(root);
    EXPECT_TRUE(log.empty());
    MXmlItem saved("ControlState");
    window.SaveState(saved);
    EXPECT_EQ(Names(saved), "");
}

TEST_F(StateWalk, SavePresetReachesTheChildrenAndRestoresTheFlag)
{
    Keeper& a = Add(window, "a");
    a.Number = 12;
    // Switched off to show that a preset covers the children regardless of this flag, and that the
    // flag is off again afterwards.
    window.SetFlag2(F2::SaveSubControlState, false);
    MXmlItem preset("preset");
    EXPECT_TRUE(window.SavePreset(preset, 0, &window, 1, "x"));
    EXPECT_FALSE(window.HasFlag2(F2::SaveSubControlState));
    MXmlItem* state = preset.GetExistingSubItem("state");
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->GetExistingSubItem("a"), nullptr);
    // The number was stored as an integer; this overload returns it as text, hence the comparison
    // with "12".
    EXPECT_EQ(state->GetExistingSubItem("a")->GetAttribute(MStringAndHashT<24>("n"), "").GetSTDString(),
              "12");
}

TEST_F(StateWalk, LoadPresetKeepsPlaceSizeAndCollapsedState)
{
    Keeper& a = Add(window, "a");
    window.Position = {30, 40};
    window.Size = {200, 100};
    window.SetFlag(F::Collapsable, true);
    MXmlItem preset("preset");
    MXmlItem& state = preset.GetSubItem("state");
    // Both values differ from the window's 30, 40 and 200 x 100, so applying either of them would
    // fail the placement check below.
    for (const auto& [name, text] : {std::pair{"WindowPos", "500,600"}, std::pair{"WindowSize", "90,90"}}) {
        MVariant value;
        value.SetString(text);
        state.SetAttribute(MStringAndHashT<24>(name), value);
    }
    MVariant one;
    one.SetInt8(1);
    state.SetAttribute(MStringAndHashT<24>("collapsed"), one);
    MVariant number;
    number.SetInt32(5);
    state.GetSubItem("a").SetAttribute(MStringAndHashT<24>("n"), number);

    // Taken before the load so the whole flag word can be compared, not just the save flags.
    const uint32_t flags = window.Flags2;
    EXPECT_TRUE(window.LoadPreset(preset, nullptr));
    EXPECT_TRUE(Placed(window, 30, 40, 200, 100));
    // The preset stores collapsed as 1 and the window is collapsable, so staying expanded shows
    // that the stored value was passed over.
    EXPECT_FALSE(window.IsCollapsed());
    EXPECT_EQ(a.Number, 5);
    EXPECT_EQ(window.Flags2, flags);

    // A preset without "state" gives every child its default state.
    log.clear();
    MXmlItem bare("preset");
    window.LoadPreset(bare, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a default"}));
}

TEST_F(StateWalk, ALoadPresetThatThrowsStillRestoresTheSaveFlags)
{
    Keeper& a = Add(window, "a");
    a.Throws = true;
    window.SetFlag2(F2::SaveSubControlState, false);
    // Set by hand because no initialisation runs here; the failed load must leave it set as well.
    window.SetFlag(F::WindowInitialized, true);
    const uint32_t flags = window.Flags2;
    MXmlItem preset("preset");
    preset.GetSubItem("state").GetSubItem("a");
    // The exception comes from the child, although SaveSubControlState is off: the load has to
    // reach the children and then let the error out to the caller.
    EXPECT_THROW(window.LoadPreset(preset, nullptr), MException);
    EXPECT_EQ(window.Flags2, flags);
    EXPECT_TRUE(window.HasFlag(F::WindowInitialized));
}

TEST_F(StateWalk, TheStateFileIsNamedAfterTheWindowInTheModulesUserFolder)
{
    Keeper& a = Add(window, "a");
    // Asked of a child, yet the file name carries the window's ID "win", not "a".
    const std::string name = a.GetStateFileName().GetSTDString();
    EXPECT_TRUE(name.ends_with("/Window_win.winstate")) << name;
    // Searching backwards from position 0 can only match at the start, so a result of 0 means the
    // name begins with the user folder.
    EXPECT_EQ(name.rfind(gui.Module.GetDataPath_User(gui.Module.ModuleName, 0).GetSTDString(), 0), 0u)
        << name;
}

} // namespace

// Definitions may give siblings one id: each keeps an element of its own, and one that stores
// nothing no longer deletes the element of the one before it.
TEST_F(StateWalk, SiblingsSharingAnIdKeepTheirOwnElements)
{
    Keeper& first = Add(window, "dup");
    Keeper& other = Add(window, "other");
    // IDs are compared without regard to case, so this is the second "dup". Its element keeps its
    // own spelling and gains the number: "DUP.2".
    Keeper& second = Add(window, "DUP");
    Keeper& third = Add(window, "dup");
    first.Number = 1;
    second.Number = 2;
    third.Number = 3;
    third.Keeps = false;
    (void)other;
    MXmlItem root("ControlState");
    window.SetFlag2(F2::SaveWindowPos | F2::SaveWindowSize, false);
    EXPECT_TRUE(window.SaveState(root));
    EXPECT_EQ(Names(root), "dup other DUP.2 ");

    // After the load, third tells the cases apart: 1 or 2 would mean it read a sibling's element,
    // -1 an element without a number, and 0 its default state.
    first.Number = second.Number = third.Number = 0;
    window.LoadState(root);
    EXPECT_EQ(first.Number, 1);
    EXPECT_EQ(second.Number, 2);
    EXPECT_EQ(third.Number, 0) << "nothing stored: its default state";
}
