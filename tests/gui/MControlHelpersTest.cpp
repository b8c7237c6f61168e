/*
 * Checks the two helpers by which a parent control builds labelled children: one makes a label for
 * an existing control, the other makes a knob that carries its own label. Both tests create a
 * window under the test desktop, read the result back from the window's first layout, then add a
 * second control to see that this layout is reused.
 */
#include "gui/core/MControlHelpers.h"

#include "gui/content/MContent.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/values/MValueNumber.h"

#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace F = MControlFlags;

namespace {
// A stand-in label: a fixed control built from a text.
class Label : public FixedControl
{
public:
    Label(MControl& parent, const MStringT<60>& id, const MStringT<60>& text)
        : FixedControl(parent, id, 30, 10), Text(text)
    {}
    MStringT<60> Text;
};
} // namespace

TEST(ControlHelpers, ALabelGoesFirstInATwoColumnGridAndFollowsItsControl)
{
    GuiTestModule gui;
    MControl window(gui.Desktop(), "w");
    FixedControl knob(window, "Volume", 40, 40);
    // The label is created after the knob, yet the layout lists it first. Its ID comes from the
    // control's ID plus "Label", not from the label text.
    Label& label = window.CreateLabelForControl<Label>(MStringT<60>("Volume:"), knob);
    EXPECT_EQ(label.ID.GetSTDString(), "VolumeLabel");
    ASSERT_EQ(window.Layouts.GetCount(), 1);
    EXPECT_EQ(window.Layouts[0]->Controls.GetCount(), 2);
    EXPECT_EQ(window.Layouts[0]->Controls[0], &label);
    EXPECT_EQ(window.Layouts[0]->Controls[1], &knob);
    EXPECT_EQ(label.LayoutRatio, (MVector2DT<int>{0, 0}));
    EXPECT_EQ(knob.LayoutRatio.x, 100);

    knob.SetEnabled(0);
    EXPECT_FALSE(label.HasFlag(F::Enabled));
    knob.SetVisible(0);
    EXPECT_FALSE(label.HasFlag(F::Visible));

    // A second pair joins the same layout.
    FixedControl pan(window, "Pan", 40, 40);
    window.CreateLabelForControl<Label>(MStringT<60>("Pan:"), pan);
    EXPECT_EQ(window.Layouts.GetCount(), 1);
    EXPECT_EQ(window.Layouts[0]->Controls.GetCount(), 4);
}

TEST(ControlHelpers, ALabelKnobSpansBothColumnsOfTheGridItMakesOrFinds)
{
    GuiTestModule gui;
    MControl window(gui.Desktop(), "w");
    // Allocated here and not deleted here: the final argument 1 hands the value to the knob, while
    // the second call passes 0 for a value on the stack.
    auto* value = new MValueInt(MValueInt::Storage::Value(3), 0, 10);
    MKnob* knob = window.CreateLabelKnob(MContent("Gain", 24), "gain", value, 1);
    ASSERT_EQ(window.Layouts.GetCount(), 1);
    ASSERT_NE(dynamic_cast<MLayoutGrid*>(window.Layouts[0]), nullptr);
    EXPECT_EQ(window.Layouts[0]->Controls[0], knob);
    EXPECT_EQ(MLayoutGrid::GetHSpan(*knob), 2);
    EXPECT_EQ(knob->ID.GetSTDString(), "gain");
    EXPECT_EQ(knob->GetLabelContent().GetText().GetSTDString(), "Gain");
    EXPECT_EQ(knob->Value, value);

    // A second knob joins the same grid; a value it does not own stays the caller's.
    MValueInt shared(MValueInt::Storage::Value(5), 0, 10);
    MKnob* second = window.CreateLabelKnob(MContent("Pan", 24), "pan", &shared, 0);
    EXPECT_EQ(window.Layouts.GetCount(), 1);
    EXPECT_EQ(window.Layouts[0]->Controls[1], second);
    // The knob must go before shared does. Locals are destroyed before the fixture window declared
    // above them, so a knob left to the window would outlive its value.
    delete second;
}
