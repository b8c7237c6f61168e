/*
 * Checks the colour field and the colour button by their pixels and their stored values. The
 * fixture provides a style, a module and a parent window; the tests put controls into that window,
 * send them mouse events or paint them onto a canvas, and compare the result with colours built
 * from HSV or RGB components.
 */
#include "gui/controls/MColorEditorField.h"
#include "gui/controls/MColorButton.h"

#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "kernel/MEventProcessor.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

namespace T = MSystemEventType;

namespace {

// The components are meant to be 0 to 255, as the casts would wrap anything larger. Alpha is set
// separately so that whole colours can be compared.
MColor FieldHSV(int h, int s, int v)
{
    MColor c;
    c.SetHSV(static_cast<unsigned char>(h), static_cast<unsigned char>(s), static_cast<unsigned char>(v));
    c.Alpha = 255;
    return c;
}

class ColourFields : public ::testing::Test
{
protected:
    ColourFields()
    {
        module.SetDefaultStyle(&style);
        ClearWindowStates(module);
    }
    // Pending events are run here, while the window, the module and the style still exist; the
    // members are destroyed only after this body.
    ~ColourFields() override { MEventProcessor::Global().ExecuteEvents(); }
    static MSystemEventParams Press(MVector2DT<int> at)
    {
        MSystemEventParams p;
        p.Type = T::LMouseButtonDown;
        p.Position = at;
        p.Buttons = MButtonBits::Left;
        return p;
    }

    // The module is given the address of this style, so it is declared first and outlives both the
    // module and the window.
    ContentStyle style;
    MWindowsModule module;
    MControl window{module.GetDesktop(), "window"};
};

TEST_F(ColourFields, PicturesOfEachFixedComponent)
{
    auto* field = new MColorEditorField(window, "field");
    // Hue fixed at 0: saturation to the right, value upward; the bar is the hue circle.
    EXPECT_EQ(field->FieldBitmap.GetRow(0)[255], MColor(255, 0, 0, 255));
    EXPECT_EQ(field->FieldBitmap.GetRow(0)[0], MColor(255, 255, 255, 255));
    EXPECT_EQ(field->FieldBitmap.GetRow(255)[128], MColor(0, 0, 0, 255));
    EXPECT_EQ(field->SelectorBitmap.GetRow(255)[0], MColor(255, 0, 0, 255));
    // Row r of the bar shows the component 255 - r, so hue 85 is found in row 170.
    EXPECT_EQ(field->SelectorBitmap.GetRow(255 - 85)[23], FieldHSV(85, 255, 255));
    struct Case
    {
        int fixed, hue, saturation, value;
        int x, row;
        MColor field, bar;
    };
    // The square has one free component across and the other upward. With hue fixed at 170, x 30
    // and row 100 give saturation 30 and value 155, while the bar shows hue 155 at full saturation
    // and value. With saturation or value fixed, x is the hue and the bar keeps the two other
    // current components.
    for (const Case c : {Case{0, 170, 40, 200, 30, 100, FieldHSV(170, 30, 155), FieldHSV(155, 255, 255)},
                         Case{1, 43, 90, 210, 200, 10, FieldHSV(200, 90, 245), FieldHSV(43, 245, 210)},
                         Case{2, 128, 60, 77, 64, 250, FieldHSV(64, 5, 77), FieldHSV(128, 60, 5)}}) {
        field->FixedComponent = c.fixed;
        field->Hue = static_cast<uint8_t>(c.hue);
        field->Saturation = static_cast<uint8_t>(c.saturation);
        field->Value = static_cast<uint8_t>(c.value);
        // The components were assigned directly, so both pictures have to be refilled before they
        // are read.
        field->FillFieldBitmap();
        field->FillSelectorBitmap();
        EXPECT_EQ(field->FieldBitmap.GetRow(c.row)[c.x], c.field) << c.fixed;
        EXPECT_EQ(field->SelectorBitmap.GetRow(c.row)[12], c.bar) << c.fixed;
    }
}

TEST_F(ColourFields, PressesSetTheComponentsAtTheEdges)
{
    auto* field = new MColorEditorField(window, "field");
    struct Case
    {
        MVector2DT<int> at;
        int hue, saturation, value;
    };
    // One field takes all four presses, so hue 255 from the first, on the bar, stays through the
    // rest. Positions outside are clamped: x 260 still counts for the square and gives saturation
    // 255, and y 55 gives value 255 - 55 = 200.
    for (const Case c : {Case{{300, -20}, 255, 128, 128}, Case{{-5, 300}, 255, 0, 0},
                         Case{{260, 55}, 255, 255, 200}, Case{{100, 155}, 255, 100, 100}}) {
        EXPECT_EQ(field->Event(Press(c.at)), 1);
        EXPECT_EQ(field->Hue, c.hue);
        EXPECT_EQ(field->Saturation, c.saturation);
        EXPECT_EQ(field->Value, c.value);
    }
    // A move without the button is used and ignored.
    MSystemEventParams move = Press({0, 0});
    move.Type = T::MouseMove;
    move.Buttons = 0;
    EXPECT_EQ(field->Event(move), 1);
    EXPECT_EQ(field->Saturation, 100);

    // The marker is black over a bright pixel and white over a dark one.
    MBitmap canvas({312, 256});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(*field, &canvas);
    // Saturation 0 is the left edge, white at the top and black at the bottom whatever the hue.
    // The pixel at x 4 lies on the marker's outline.
    field->Saturation = 0;
    field->Value = 255;
    field->Paint(drawer);
    EXPECT_EQ(canvas.GetItem(4, 0), MColor(0, 0, 0, 255));
    field->Value = 0;
    field->Paint(drawer);
    EXPECT_EQ(canvas.GetItem(4, 255), MColor(255, 255, 255, 255));
    // The selector's marks at 255 - hue in the shape colour, the bar copied beside the square.
    EXPECT_EQ(canvas.GetItem(266, 0), style.ShapeColour);
    EXPECT_EQ(canvas.GetItem(300, 0), style.ShapeColour);
    EXPECT_EQ(canvas.GetItem(280, 255), MColor(255, 0, 0, 255));
}

TEST_F(ColourFields, ColourButtonsDrawTheirSwatchWithTheShapeAlpha)
{
    MColor bound(10, 20, 30, 40);
    auto* button = new MColorButton(window, "swatch", MColorButton::Storage::Binding(&bound));
    button->ClientRect = {0, 0, 11, 11};
    style.ShapeColour = MColor(0, 0, 0, 128);
    MBitmap canvas({12, 12});
    canvas.FillRectangleFast({0, 0, 11, 11}, MColor(255, 255, 255, 255));
    {
        // The drawer lives in a block of its own and is gone before the canvas is read.
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(*button, &canvas);
        button->Paint(drawer);
    }
    EXPECT_EQ(canvas.GetItem(2, 2), MColor(255, 255, 255, 255));
    const MColor swatch = canvas.GetItem(6, 6);
    // Over white, red 10 at half opacity gives about 132. The colour's own alpha of 40 would leave
    // it near 217, far outside the tolerance.
    EXPECT_NEAR(swatch.Red, (10 + 255) / 2, 2); // half transparent whatever the colour's own alpha
    EXPECT_NEAR(canvas.GetItem(4, 4).Red, 255 / 2, 2);

    // Six digits mean full opacity, so the old alpha of 40 is replaced by 255. Saving writes eight
    // digits with alpha last, and loading reads 80 as 128.
    button->LoadDefinition(*Definition(R"(<colorbutton color="00FF00"/>)"));
    EXPECT_EQ(bound, MColor(0, 255, 0, 255));
    MXmlItem state("swatch");
    button->SaveState(state);
    EXPECT_EQ(state.GetAttribute(MStringAndHashT<24>(MStringT<60>("color")), "").GetSTDString(), "00FF00FF");
    button->LoadState(*Definition(R"(<swatch color="ff000080"/>)"));
    EXPECT_EQ(bound, MColor(255, 0, 0, 128));

    // An own colour: the argument's value, else white.
    const MColor grey(127, 127, 127, 255);
    EXPECT_EQ(MColorButton(window, "own", MColorButton::Storage::Value(grey)).GetColorValue(), grey);
    EXPECT_EQ(MColorButton(window, "white", MColorButton::Storage()).GetColorValue(),
              MColor(255, 255, 255, 255));
}

} // namespace
