/*
 * Drives a control that edits a direction, from its XML definition through mouse input and
 * painting to its saved state. The fixture supplies a style, a module and a window, and each test
 * makes its editors inside that window. Wherever a vector comes from, the tests expect it at unit
 * length, or at (0, 0) when it has no direction. The mouse test binds the editor to a local
 * vector, so the same variable shows what presses write and steers what Paint draws.
 */
#include "gui/controls/MVector2DEditor.h"

#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/definition/MControlXmlLoader.h"
#include "kernel/MEventProcessor.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

namespace T = MSystemEventType;

namespace {

class VectorEditors : public ::testing::Test
{
protected:
    VectorEditors()
    {
        module.SetDefaultStyle(&style);
        ClearWindowStates(module);
    }
    // The body of a destructor runs before the members go, so queued events are executed while the
    // window, module and style still exist.
    ~VectorEditors() override { MEventProcessor::Global().ExecuteEvents(); }
    /// An editor whose client area is 0..20 square: centre (10, 10).
    MVector2DEditor& Make(const MVector2DEditor::Storage& storage = MVector2DEditor::Storage())
    {
        auto* editor = new MVector2DEditor(window, "direction", storage);
        editor->ClientRect = {0, 0, 20, 20};
        return *editor;
    }
    static MSystemEventParams Press(int32_t type, MVector2DT<int> at, uint8_t buttons = MButtonBits::Left)
    {
        MSystemEventParams p;
        p.Type = type;
        p.Position = at;
        p.Buttons = buttons;
        return p;
    }

    // The order matters: the module is given a pointer to style and window is built on the
    // module's desktop, and members are destroyed in reverse.
    ContentStyle style;
    MWindowsModule module;
    MControl window{module.GetDesktop(), "window"};
};

TEST_F(VectorEditors, ValuesFromDefinitionsAreNormalised)
{
    struct Case
    {
        const char* value;
        double x, y;
    };
    // Dividing by the length turns 3,4 into 0.6, 0.8, since the length is 5. A zero vector has no
    // length to divide by and stays zero. Comma and semicolon both separate the numbers.
    for (const Case c : {Case{"3,4", 0.6, 0.8}, Case{"1;0", 1, 0}, Case{"0,0", 0, 0}, Case{"0;-2", 0, -1},
                         Case{"-5, 0", -1, 0}}) {
        MVector2DEditor& editor = Make();
        editor.LoadDefinition(*Definition(std::string("<vector2deditor value=\"") + c.value + "\"/>"));
        EXPECT_NEAR(editor.GetVector().x, c.x, 1e-12) << c.value;
        EXPECT_NEAR(editor.GetVector().y, c.y, 1e-12) << c.value;
    }
    // Registered with the loader; an editor nobody set points right.
    MControl& parent = *new MControl(window, "parent");
    MCreateControlXmlLoader().CreateChildren(parent, *Definition("<r><vector2deditor id=\"v\"/></r>"), 0);
    ASSERT_EQ(parent.Children.GetCount(), 1);
    EXPECT_EQ(static_cast<MVector2DEditor*>(parent.Children[0])->GetVector(), (MVector2DT<double>{1, 0}));
    // An own vector given a value starts there.
    EXPECT_EQ(Make(MVector2DEditor::Storage::Value({0, -1})).GetVector(), (MVector2DT<double>{0, -1}));
}

TEST_F(VectorEditors, PressesPointAtTheMouse)
{
    MVector2DT<double> bound{0, 1};
    MVector2DEditor& editor = Make(MVector2DEditor::Storage::Binding(&bound));
    struct Case
    {
        int32_t type;
        MVector2DT<int> at;
        uint8_t buttons;
        MVector2DT<double> vector;
    };
    // The rows run in order on one editor, so each starts from the vector the last one left.
    // Angles are taken from the centre: (7, 6) is off by (-3, -4), which gives (-0.6, -0.8). The
    // move to (0, 10) has no button held and leaves (0, 1) as it was, though Event still returns
    // 1.
    for (const Case c :
         {Case{T::LMouseButtonDown, {18, 10}, MButtonBits::Left, {1, 0}},
          Case{T::MouseMove, {10, 13}, MButtonBits::Left, {0, 1}}, Case{T::MouseMove, {0, 10}, 0, {0, 1}},
          Case{T::LMouseButtonDown, {7, 6}, MButtonBits::Left, {-0.6, -0.8}},
          Case{T::LMouseButtonDown, {10, 10}, MButtonBits::Left, {0, 0}}}) {
        EXPECT_EQ(editor.Event(Press(c.type, c.at, c.buttons)), 1);
        EXPECT_NEAR(bound.x, c.vector.x, 1e-12);
        EXPECT_NEAR(bound.y, c.vector.y, 1e-12);
    }
    EXPECT_EQ(editor.OnChange.GetPendingCount(), 0); // no handlers: nothing queued

    // (0, 0) draws no line: only the dot and the circle.
    MBitmap canvas({21, 21});
    canvas.FillRectangleFast({0, 0, 20, 20}, MColor(255, 255, 255, 255));
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(editor, &canvas);
    editor.Paint(drawer);
    EXPECT_EQ(canvas.GetItem(15, 10), MColor(255, 255, 255, 255));
    // Writing the bound variable is enough; the editor reads it at the next Paint.
    bound = {1, 0};
    // The ring is translucent, so painting over the first picture would blend it twice and darken
    // it.
    canvas.FillRectangleFast({0, 0, 20, 20}, MColor(255, 255, 255, 255));
    editor.Paint(drawer);
    // The line in the opaque shape colour; the circle at alpha 120.
    EXPECT_EQ(canvas.GetItem(15, 10), style.ShapeColour);
    const MColor ring = canvas.GetItem(10, 0);
    // Red 60 at alpha 120 over white: 255 - 195 x 120 / 255 = 164 in whole numbers, with 2 allowed
    // for rounding.
    EXPECT_NEAR(ring.Red, 255 - (255 - 60) * 120 / 255, 2);
}

TEST_F(VectorEditors, StateIsSavedAndLoadedAsUnitVectors)
{
    MVector2DEditor& editor = Make();
    editor.LoadDefinition(*Definition("<v value=\"0,5\"/>"));
    MXmlItem state("v");
    ASSERT_TRUE(editor.SaveState(state));
    EXPECT_EQ(state.GetAttribute(MStringAndHashT<24>(MStringT<60>("y")), "").GetSTDString(), "1");

    MVector2DEditor& other = Make();
    other.LoadState(*Definition("<v x=\"3\" y=\"-4\"/>"));
    EXPECT_NEAR(other.GetVector().x, 0.6, 1e-12);
    EXPECT_NEAR(other.GetVector().y, -0.8, 1e-12);
    // Differences below 1e-10 change nothing.
    other.LoadState(*Definition("<v x=\"0.60000000000001\"/>"));
    EXPECT_EQ(other.GetVector().x, 0.6);
    MXmlItem help("help");
    other.GetHelpInfo(help);
    EXPECT_EQ(help.GetAttribute(MStringAndHashT<24>(MStringT<60>("controlname")), "").GetSTDString(),
              "Vector editor");
}

} // namespace
