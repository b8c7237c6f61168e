/*
 * Lets the user pick a colour by its hue, saturation and value from two prerendered bitmaps. A
 * mouse event writes one or two components through the reference accessors, refills the bitmap
 * that depends on them, repaints and queues the change notification. Each picture depends on the
 * components chosen in the other, so code that sets components directly must refill the pictures
 * itself.
 */
#include "gui/controls/MColorEditorField.h"

#include "graphics/MDrawer.h"
#include "graphics/MLineParams.h"
#include "kernel/MEventProcessor.h"

#include <algorithm>

namespace F = MControlFlags;
namespace T = MSystemEventType;

namespace {

// One pixel for each value of a component byte, so positions and components convert without
// scaling.
constexpr int kSquare = 256;
constexpr int kSelectorLeft = kSquare + 16;
constexpr int kSelectorWidth = 24;

MColor OpaqueHSV(int hue, int saturation, int value)
{
    MColor c(0, 0, 0, 255);
    c.SetHSV(static_cast<unsigned char>(hue), static_cast<unsigned char>(saturation),
             static_cast<unsigned char>(value));
    c.Alpha = 255;
    return c;
}

} // namespace

MColorEditorField::MColorEditorField(MControl& parent, const MStringT<60>& name) : MControl(parent, name)
{
    ControlType = MControlType::NoBackground;
    SetFlag(F::TabStop, false);
    FieldBitmap.Create({kSquare, kSquare});
    SelectorBitmap.Create({kSelectorWidth, kSquare});
    FillSelectorBitmap();
    FillFieldBitmap();
}

MColorEditorField::~MColorEditorField() = default;

uint8_t& MColorEditorField::SquareX()
{
    // SquareX, SquareY and SelectorComponent must agree with the axes drawn by FillFieldBitmap and
    // FillSelectorBitmap. Fixed hue gives saturation by value, fixed saturation gives hue by
    // value, and fixed value gives hue by saturation.
    return FixedComponent == 0 ? Saturation : Hue;
}

uint8_t& MColorEditorField::SquareY()
{
    return FixedComponent == 2 ? Saturation : Value;
}

uint8_t& MColorEditorField::SelectorComponent()
{
    return FixedComponent == 0 ? Hue : (FixedComponent == 1 ? Saturation : Value);
}

void MColorEditorField::FillSelectorBitmap()
{
    const MRectT<int> clip = SelectorBitmap.GetClipRect();
    const int right = std::min(kSelectorWidth - 1, clip.right);
    for (int j = 0; j < kSquare; ++j) {
        MColor c;
        // The hue bar is drawn at full saturation and value, so it looks the same whatever is
        // chosen in the square.
        if (FixedComponent == 0)
            c = OpaqueHSV(j, 255, 255);
        else if (FixedComponent == 1)
            c = OpaqueHSV(Hue, j, Value);
        else
            c = OpaqueHSV(Hue, Saturation, j);
        MColor* row = SelectorBitmap.GetRow(kSquare - 1 - j);
        for (int x = std::max(0, clip.left); x <= right; ++x)
            row[x] = c;
    }
    SelectorBitmap.SetChanged();
}

void MColorEditorField::FillFieldBitmap()
{
    for (int r = 0; r < kSquare; ++r) {
        const int v = kSquare - 1 - r;
        MColor* row = FieldBitmap.GetRow(r);
        for (int x = 0; x < kSquare; ++x) {
            if (FixedComponent == 0)
                row[x] = OpaqueHSV(Hue, x, v);
            else if (FixedComponent == 1)
                row[x] = OpaqueHSV(x, Saturation, v);
            else
                row[x] = OpaqueHSV(x, v, Value);
        }
    }
    FieldBitmap.SetChanged();
}

void MColorEditorField::GetMinimalClientAreaSize(int& width, int& height)
{
    width = kSelectorLeft + kSelectorWidth + 16;
    height = kSquare;
}

void MColorEditorField::Paint(MDrawer& drawer)
{
    drawer.BitBlt({0, 0, kSquare - 1, kSquare - 1}, FieldBitmap, {0, 0}, 255, MColorOp::Copy);
    const int cx = SquareX();
    const int cy = kSquare - 1 - SquareY();
    const MColor pixel = FieldBitmap.GetRow(cy)[cx];
    // The weights add up to 65535, so the shift by 23 leaves 1 from about half brightness and 0
    // below it: grey 128 gives 0 and a white marker, grey 129 gives 1 and a black one.
    const unsigned brightness = (19595u * pixel.Red + 38469u * pixel.Green + 7471u * pixel.Blue) >> 23;
    const MColor marker = brightness == 0 ? MColor(255, 255, 255, pixel.Alpha) : MColor(0, 0, 0, pixel.Alpha);
    drawer.Circle({cx, cy}, 4, marker, MColorOp::AlphaBlend);
    drawer.BitBlt({kSelectorLeft, 0, kSelectorLeft + kSelectorWidth - 1, kSquare - 1}, SelectorBitmap, {0, 0},
                  255, MColorOp::Copy);
    const int y = kSquare - 1 - SelectorComponent();
    MLineParams line;
    line.Color = drawer.GetColor(MStdColor::Shape);
    line.Width = 1;
    line.Op = MColorOp::AlphaBlend;
    // The two ticks flank the bar, which covers x 272 to 295, at the height of its current
    // component.
    drawer.Line({264, y}, {271, y}, line);
    drawer.Line({296, y}, {304, y}, line);
}

int MColorEditorField::Event(const MSystemEventParams& params)
{
    if (params.Type != T::LMouseButtonDown && params.Type != T::MouseMove)
        return MControl::Event(params);
    // Moves without the left button are consumed but change nothing.
    if (params.Type == T::MouseMove && (params.Buttons & MButtonBits::Left) == 0)
        return 1;
    const int px = params.Position.x - AbsolutePosition.x;
    const int py = params.Position.y - AbsolutePosition.y;
    // Up means larger, and dragging past an edge holds the limit: a py of -10 gives 255 and a py
    // of 300 gives 0.
    const uint8_t a = static_cast<uint8_t>(std::clamp(kSquare - 1 - py, 0, kSquare - 1));
    // The gap is shared: x 256 to 263 still belongs to the square and clamps to 255, while 264
    // onwards sets the bar. Each event is judged by its own position, so a drag can pass from one
    // part to the other.
    if (px > 263) {
        SelectorComponent() = a;
        FillFieldBitmap();
    } else {
        SquareX() = static_cast<uint8_t>(std::clamp(px, 0, kSquare - 1));
        SquareY() = a;
        FillSelectorBitmap();
    }
    Invalidate();
    MOnNotifyParams notify;
    notify.control = this;
    OnChange.Execute(MEventProcessor::Global(), notify);
    return 1;
}
