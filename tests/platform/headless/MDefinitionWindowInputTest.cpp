// A window described in definition XML, driven by scripted input, its state file round-tripped.

#include "tests/gui/DefinitionTestSupport.h"
#include "tests/platform/headless/ButtonFixture.h"

#include "gui/controls/MCollapsableContainer.h"
#include "gui/controls/MControlValue.h"
#include "gui/values/MValueNumber.h"
#include "io/MFile.h"

namespace F = MControlFlags;

namespace {

const char* const kWindow = R"(
<window id="Defined" movetoscreencenter="0" posx="40" posy="30">
  <bottom>
    <button id="toggle" text="Toggle" switchable="1" layoutratiox="0"/>
    <button id="apply" text="Apply" layoutratiox="0"/>
  </bottom>
  <panel id="body" clientlayout="1">
    <vertical>
      <label id="title" text="Settings"/>
      <container id="area" minclientsizex="120" minclientsizey="30"/>
      <knob id="gain" text="Gain"><value type="int" max="10" value="4"/></knob>
    </vertical>
  </panel>
</window>)";

class DefinedWindow : public ButtonFixture
{
protected:
    /// The window of kWindow with a collapsable panel added to the body's column, its controls
    /// described by a definition too (the panel has no element of its own).
    MWindow& Build()
    {
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), "window"));
        MWindow& w = static_cast<MWindow&>(*windows.back());
        w.LoadDefinition(*Definition(kWindow));
        MControl& body = Find(w, "body");
        panel = new MCollapsableContainer(body, "tools", "Tools", MSide::Left, MSide::Top, nullptr, nullptr,
                                          0, 0);
        body.Layouts[0]->Add(*panel);
        panel->ClientContainer->LoadDefinition(
            *Definition("<c><vertical><button id=\"inner\" text=\"Inner\"/></vertical></c>"));
        w.MakeWindow();
        return w;
    }
    static MControl& Find(MControl& root, const char* id)
    {
        for (MControl* c : root.Children) {
            if (c->ID.GetSTDString() == id)
                return *c;
            for (MControl* d : c->Children)
                if (d->ID.GetSTDString() == id)
                    return *d;
        }
        ADD_FAILURE() << "no control " << id;
        return root;
    }
    MCollapsableContainer* panel = nullptr;
};

} // namespace

TEST_F(DefinedWindow, LaysOutReactsToClicksAndKeepsItsState)
{
    MWindow& w = Build();
    if (MFile::Exists(w.GetStateFileName()))
        MFile::Delete(w.GetStateFileName());
    w.Show();
    auto& toggle = static_cast<MButton&>(Find(w, "toggle"));
    auto& apply = static_cast<MButton&>(Find(w, "apply"));
    MControl& body = Find(w, "body");
    log.Watch(toggle);
    log.Watch(apply);

    // The buttons stand side by side along the bottom, 4 apart; the body fills the rest above
    // them, 4 pixels of layout space away, and stacks the label, the area and the panel.
    EXPECT_EQ(toggle.Position.y + toggle.Size.y, w.Size.y);
    EXPECT_EQ(apply.Position.y, toggle.Position.y);
    EXPECT_EQ(apply.Position.x, toggle.Position.x + toggle.Size.x + 4);
    EXPECT_TRUE(Placed(body, 0, 0, w.Size.x, toggle.Position.y - 4));
    MControl& title = Find(body, "title");
    MControl& area = Find(body, "area");
    EXPECT_EQ(area.Position.y, title.Position.y + title.Size.y + 4);
    MControl& knob = Find(body, "gain");
    EXPECT_EQ(knob.Position.y, area.Position.y + area.Size.y + 4);
    EXPECT_EQ(panel->Position.y, knob.Position.y + knob.Size.y + 4);
    EXPECT_EQ(panel->Position.y + panel->Size.y, body.Size.y);
    EXPECT_GE(area.Size.x, 120);
    EXPECT_TRUE(panel->ClientContainer->HasFlag(F::Visible));

    auto& gain = static_cast<MControlValue&>(Find(body, "gain"));
    ASSERT_NE(gain.Value, nullptr);
    EXPECT_EQ(dynamic_cast<MValueInt&>(*gain.Value).Get(), 4);

    ClickOn(toggle);
    ClickOn(apply);
    Drain();
    EXPECT_EQ(log.Lines,
              (std::vector<std::string>{"toggle change", "toggle click", "apply change", "apply click"}));
    EXPECT_TRUE(toggle.IsOn());
    const int openHeight = w.Size.y;
    ClickOn(*panel->CollapseButton);
    Drain();
    EXPECT_EQ(panel->AppliedCollapsed, 1);
    EXPECT_LT(w.Size.y, openHeight);

    // Hiding writes the state file; a window built anew from the same definition reads it.
    w.Hide();
    windows.clear();
    Drain();
    MWindow& again = Build();
    again.Show();
    EXPECT_TRUE(static_cast<MButton&>(Find(again, "toggle")).IsOn());
    EXPECT_FALSE(static_cast<MButton&>(Find(again, "apply")).IsOn());
    EXPECT_EQ(panel->PanelCollapsed.Get(), 1);
    EXPECT_EQ(panel->AppliedCollapsed, 1);
    EXPECT_FALSE(panel->ClientContainer->HasFlag(F::Visible));
    MFile::Delete(again.GetStateFileName());
}

// A knob from a definition takes the wheel over it and the arrow keys once focused. Knobs get
// their size from the style alone; the test style gives them one, as a real style does.
TEST_F(DefinedWindow, DefinedKnobTakesWheelAndKeys)
{
    MWindow& w = Build();
    w.Show();
    auto& gain = static_cast<MControlValue&>(Find(Find(w, "body"), "gain"));
    ASSERT_NE(gain.Value, nullptr);
    auto& value = dynamic_cast<MValueInt&>(*gain.Value);
    EXPECT_EQ(gain.Size.y, style.KnobSide);
    system->MoveMouseTo(gain);
    ASSERT_EQ(w.GetControlAt(system->GetWindowMouseCursorPos(w)), &gain);
    system->TurnWheel(1);
    EXPECT_EQ(value.Get(), 5);
    system->TurnWheel(-2);
    EXPECT_EQ(value.Get(), 3);
    gain.SetFocus();
    ASSERT_EQ(w.FocusedControl, &gain);
    system->PressKey(MKeyCode::Up);
    EXPECT_EQ(value.Get(), 5);
    system->PressKey(4); // End
    EXPECT_EQ(value.Get(), 10);
    system->PressKey(1); // Home
    EXPECT_EQ(value.Get(), 0);
    EXPECT_EQ(gain.GetContentRef().GetText().GetSTDString(), "0");
    if (MFile::Exists(w.GetStateFileName()))
        MFile::Delete(w.GetStateFileName());
}
