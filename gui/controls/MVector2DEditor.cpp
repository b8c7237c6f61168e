/*
 * Shows a direction as a line from the centre of a circle and lets the mouse turn it. A definition
 * and a saved state reach the vector through SetIfDifferent, which skips tiny changes and fires no
 * event. A press or drag writes it directly and then fires OnChange. Both ways end in Normalise,
 * and Paint relies on that: it multiplies the components by the circle's radius, so a unit vector
 * ends on the circle.
 */
#include "gui/controls/MVector2DEditor.h"

#include "graphics/MDrawer.h"
#include "graphics/MLineParams.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/core/MStyle.h"
#include "gui/core/detail/XmlValues.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MStringScanner.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <cmath>

namespace F = MControlFlags;
namespace T = MSystemEventType;

namespace {

void WriteVectorComponent(MXmlItem& item, const char* name, double value)
{
    MVariant v;
    v.SetDouble(value);
    item.SetAttribute(MGuiDetail::Key(name), v);
}

} // namespace

MVector2DEditor::MVector2DEditor(MControl& parent, const MStringT<60>& name, const Storage& vector)
    : MControl(parent, name)
{
    // An own vector nobody set points right; a value or a binding replaces it.
    Vector.Apply(Storage::Value({1.0, 0.0}));
    Vector.Apply(vector);
    ControlType = MControlType::Display;
    SetFlag(F::TabStop, true);
    LayoutRatio = {0, 0};
}

MVector2DEditor::~MVector2DEditor() = default;

// (3, 4) has the squared length 25 and gives (0.6, 0.8). The zero test comes before the division,
// because 0 / 0 would yield NaN and Paint casts the components to int.
MVector2DT<double> MVector2DEditor::Normalise(MVector2DT<double> v)
{
    const double l = v.x * v.x + v.y * v.y;
    if (l == 0)
        return {0.0, 0.0};
    const double s = std::sqrt(l);
    return {v.x / s, v.y / s};
}

void MVector2DEditor::SetIfDifferent(double x, double y)
{
    const MVector2DT<double> current = Vector.Get();
    // The raw input is compared, not its normalised form: (2, 0) against a stored (1, 0) counts as
    // different, is stored as (1, 0) again and repaints.
    if (std::fabs(x - current.x) < 1e-10 && std::fabs(y - current.y) < 1e-10)
        return;
    *Vector.Used() = Normalise({x, y});
    Invalidate();
}

void MVector2DEditor::LoadDefinition(MXmlItem& element)
{
    MControl::LoadDefinition(element);
    const MVariant* value = MGuiDetail::FindValue(element, "value");
    if (value == nullptr)
        return;
    const MStringT<60> text = value->GetString();
    double x = 0, y = 0;
    MStringScanner comma("{0},{1}", text);
    comma.arg(x).arg(y);
    // Text such as "3;4" does not fill both places of the comma pattern, so the semicolon form is
    // tried. The failed scan may already have filled x, hence the reset of both.
    if (comma.Count < 2) {
        x = 0;
        y = 0;
        MStringScanner semicolon("{0};{1}", text);
        semicolon.arg(x).arg(y);
    }
    SetIfDifferent(x, y);
}

void MVector2DEditor::GetMinimalClientAreaSize(int& width, int& height)
{
    MStyle& style = GetWindowStyle();
    width = style.ConvertStandardX(64);
    height = style.ConvertStandardY(64);
}

// In client coordinates. Paint draws from this point and Event measures the mouse from it, so both
// must keep using the same centre.
MVector2DT<int> MVector2DEditor::GetCentre() const
{
    return {(ClientRect.left + ClientRect.right) / 2, (ClientRect.top + ClientRect.bottom) / 2};
}

void MVector2DEditor::Paint(MDrawer& drawer)
{
    const MColor line = drawer.GetColor(MStdColor::Shape);
    MColor circle = line;
    // Scales the line's alpha to a little under half: 255 gives 256 * 120 / 256 = 120, and 0 stays
    // 0.
    circle.Alpha = static_cast<uint8_t>(((line.Alpha + 1) * 120) / 256);
    const MVector2DT<int> c = GetCentre();
    drawer.FillCircle(c, 3, circle, MColorOp::AlphaBlend);
    // Half the shorter side, so the circle fits both ways. The + 1 counts the right and bottom
    // edges as part of the area: 0 to 63 is 64 pixels, radius 32.
    const int m =
        std::min(ClientRect.right - ClientRect.left + 1, ClientRect.bottom - ClientRect.top + 1) / 2;
    drawer.Circle(c, m, circle, MColorOp::AlphaBlend);
    const MVector2DT<double> v = Vector.Get();
    // With centre 31 and radius 32, (0.6, 0.8) ends at (50, 56) after truncation. The vector (0,
    // 0) ends on the centre itself.
    const MVector2DT<int> end{static_cast<int>(c.x + v.x * m), static_cast<int>(c.y + v.y * m)};
    MLineParams params;
    params.Color = line;
    params.Width = 1;
    params.Op = MColorOp::AlphaBlend;
    drawer.Line(c, end, params);
}

int MVector2DEditor::Event(const MSystemEventParams& params)
{
    if (params.Type != T::LMouseButtonDown && params.Type != T::MouseMove)
        return MControl::Event(params);
    Invalidate();
    // A move without the left button counts as handled but leaves the vector alone. A press goes
    // on even if Buttons does not carry the left bit.
    if ((params.Buttons & MButtonBits::Left) == 0 && params.Type != T::LMouseButtonDown)
        return 1;
    const MVector2DT<int> c = GetCentre();
    // Only the direction from the centre counts, not the distance: an offset of (30, 40) gives
    // (0.6, 0.8), and a press exactly on the centre gives (0, 0).
    const double dx = params.Position.x - AbsolutePosition.x - c.x;
    const double dy = params.Position.y - AbsolutePosition.y - c.y;
    *Vector.Used() = Normalise({dx, dy});
    Invalidate();
    MOnNotifyParams notify;
    notify.control = this;
    // Runs after the vector is written, so handlers read the new direction. It fires for each
    // press or drag move, even if the direction came out the same.
    OnChange.Execute(MEventProcessor::Global(), notify);
    return 1;
}

bool MVector2DEditor::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    const MVector2DT<double> v = Vector.Get();
    WriteVectorComponent(state, "x", v.x);
    WriteVectorComponent(state, "y", v.y);
    return true;
}

void MVector2DEditor::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    const MVector2DT<double> v = Vector.Get();
    const MVariant* x = MGuiDetail::FindValue(state, "x");
    const MVariant* y = MGuiDetail::FindValue(state, "y");
    // A missing component keeps its present value, and the pair is then normalised together: (1,
    // 0) loaded with only y = 1 becomes about (0.707, 0.707).
    SetIfDifferent(x != nullptr ? x->GetDouble() : v.x, y != nullptr ? y->GetDouble() : v.y);
}

void MVector2DEditor::GetHelpInfo(MXmlItem& help)
{
    MControl::GetHelpInfo(help);
    MSetHelpInfoText(help, HelpInfoControlName, "Vector editor");
    MSetHelpInfoText(help, HelpInfoControlAttribute,
                     "Vector editor is a simple control used to specify a 2D vector.");
    MAddHelpInfoLine(
        help, "<control>Click and drag using the left mouse button</control> to set the vector direction.");
}
