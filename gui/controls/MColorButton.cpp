/*
 * Shows a colour as a framed swatch and converts it to and from text for definitions and saved
 * states. Definitions, saved states and callers' changes go through SetColorValue, which repaints
 * only if the storage reports a change.
 */
#include "gui/controls/MColorButton.h"

#include "graphics/MDrawer.h"
#include "gui/core/MStyle.h"
#include "gui/core/detail/XmlValues.h"
#include "xml/MXmlItem.h"

namespace {

MColor ParseColorText(const MStringT<60>& text)
{
    MColor c;
    c.ParseString(text);
    return c;
}

} // namespace

MColorButton::MColorButton(MControl& parent, const MStringT<60>& name, const Storage& colour)
    : MButton(parent, name, MContent())
{
    // A value or a binding replaces the own white; an empty argument keeps it.
    Color.Apply(Storage::Value(MColor(255, 255, 255, 255)));
    Color.Apply(colour);
}

MColorButton::~MColorButton() = default;

void MColorButton::SetColorValue(MColor colour)
{
    if (Color.Apply(Storage::Value(colour)))
        Invalidate();
}

void MColorButton::LoadDefinition(MXmlItem& element)
{
    MButton::LoadDefinition(element);
    if (const MVariant* v = MGuiDetail::FindValue(element, "color"))
        SetColorValue(ParseColorText(v->GetString()));
}

void MColorButton::GetMinimalClientAreaSize(int& width, int& height)
{
    // The size is fixed in the style's standard units and takes no account of a button content.
    MStyle& style = GetWindowStyle();
    width = style.ConvertStandardX(32);
    height = style.ConvertStandardY(16);
}

void MColorButton::Paint(MDrawer& drawer)
{
    const MRectT<int>& r = ClientRect;
    const MColor shape = GetColor(MStdColor::Shape);
    // The frame lies 4 pixels inside the client area and the fill 5, which leaves a one-pixel
    // border visible around the colour.
    drawer.Rectangle({r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, shape, MColorOp::AlphaBlend);
    MColor fill = Color.Get();
    // Only the local copy gets the style's alpha. A stored colour with zero alpha therefore still
    // shows its red, green and blue, and Color keeps its own alpha for saving.
    fill.Alpha = shape.Alpha;
    drawer.FillRectangle({r.left + 5, r.top + 5, r.right - 5, r.bottom - 5}, fill, MColorOp::AlphaBlend);
}

bool MColorButton::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    MVariant v;
    v.SetString(Color.Get().GetString());
    state.SetAttribute(MGuiDetail::Key("color"), v);
    return true;
}

void MColorButton::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    // Without a saved attribute the current colour's own text is parsed back, so an older state
    // does not reset the button to a fixed default.
    SetColorValue(ParseColorText(state.GetAttribute(MGuiDetail::Key("color"), Color.Get().GetString())));
}
