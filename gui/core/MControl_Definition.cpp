#include "gui/core/MControl.h"
#include "gui/core/MDefinitionValues.h"
#include "gui/definition/MControlXmlLoader.h"
#include "xml/MXmlItem.h"

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

/// A flag from the lowest bit of an 8-bit integer attribute, when present.
template <class Set>
void ReadBool(MXmlItem& item, const MStringAndHashT<24>& name, Set set)
{
    if (item.HasAttribute(name))
        set((item.GetAttribute().GetInt8() & 1) != 0);
}

/// The member named by the text, or fallback for an empty or unknown name.
int Named(int parsed, int fallback)
{
    return parsed < 0 ? fallback : parsed;
}

} // namespace

void MControl::LoadDefinition(MXmlItem& item)
{
    namespace L = MDefinitionLimits;
    const auto flag = [this](uint64_t bits) { return [this, bits](bool on) { SetFlag(bits, on); }; };
    const auto flag2 = [this](uint32_t bits) { return [this, bits](bool on) { SetFlag2(bits, on); }; };
    const auto coordinate = [&item](int32_t& field, int32_t low, int32_t high) {
        field = MDefinitionInt(item.GetAttribute(), low, high);
    };

    if (item.HasAttribute("id"))
        ID = item.GetAttribute().GetString();
    if (item.HasAttribute("visible"))
        SetVisible(item.GetAttribute().GetInt8());
    if (item.HasAttribute("controltype"))
        ControlType = Named(MControlType::ParseString(item.GetAttribute().GetString()), MControlType::Window);
    if (item.HasAttribute("enabled"))
        SetEnabled(item.GetAttribute().GetInt8());
    ReadBool(item, "tabstop", flag(F::TabStop));
    if (item.HasAttribute("font"))
        Font = Named(MStdFont::ParseString(item.GetAttribute().GetString()), MStdFont::Normal);
    if (item.HasAttribute("colorize"))
        Colorize.ParseString(item.GetAttribute().GetString());
    // Positions and sizes are clamped: layouts add and multiply them in int.
    if (item.HasAttribute("posx"))
        coordinate(Position.x, -L::Coordinate, L::Coordinate);
    if (item.HasAttribute("posy"))
        coordinate(Position.y, -L::Coordinate, L::Coordinate);
    if (item.HasAttribute("sizex"))
        coordinate(Size.x, 0, L::Size);
    if (item.HasAttribute("sizey"))
        coordinate(Size.y, 0, L::Size);
    if (item.HasAttribute("minclientsizex"))
        coordinate(MinClientSize.x, 0, L::Size);
    if (item.HasAttribute("minclientsizey"))
        coordinate(MinClientSize.y, 0, L::Size);
    ReadBool(item, "autodetectminimalsize", flag(F::AutoDetectMinimalSize));
    ReadBool(item, "overlaycontrol", flag(F::OverlayControl));
    ReadBool(item, "plastic", flag(F::Plastic));
    ReadBool(item, "plasticadaptsize", flag(F::PlasticAdaptSize));
    ReadBool(item, "collapsable", flag(F::Collapsable));
    if (item.HasAttribute("collapsed"))
        SetCollapsed(MTypeStorage<char, char>::Value(static_cast<char>(item.GetAttribute().GetInt8())));
    // A negative ratio would divide by zero in the layouts; a huge one overflow their sums.
    if (item.HasAttribute("layoutratiox"))
        coordinate(LayoutRatio.x, 0, L::Ratio);
    if (item.HasAttribute("layoutratioy"))
        coordinate(LayoutRatio.y, 0, L::Ratio);
    if (item.HasAttribute("layoutborderx"))
        coordinate(LayoutBorder.x, 0, L::Border);
    if (item.HasAttribute("layoutbordery"))
        coordinate(LayoutBorder.y, 0, L::Border);
    // A window has no parent to be the client of.
    if (item.HasAttribute("clientlayout") && item.GetAttribute().GetInt32() != 0 && Parent != nullptr &&
        !IsTopLevel())
        Parent->SetClientLayout(this);
    if (item.HasAttribute("layoutplacement"))
        LayoutPlacement = static_cast<uint8_t>(
            Named(MAlignment::ParseString(item.GetAttribute().GetString()), MAlignment::Center));
    ReadBool(item, "layoutsaveratiox", flag(F::LayoutSaveRatioX));
    ReadBool(item, "layoutsaveratioy", flag(F::LayoutSaveRatioY));
    if (item.HasAttribute("caption"))
        SetCaption(item.GetAttribute().GetString(), MCaptionType::Normal);
    if (item.HasAttribute("captiontype"))
        SetCaptionType(static_cast<MCaptionType::Enum>(
            Named(MCaptionType::ParseString(item.GetAttribute().GetString()), MCaptionType::None)));
    if (!item.HasAttribute("showhelp") || item.GetAttribute().GetInt32() != 0)
        CaptionButtons |= 8;
    if (item.HasAttribute("help"))
        SetHelpMessage(item.GetAttribute().GetString());
    ReadBool(item, "useparenthelp", flag(F::UseParentHelp));
    ReadBool(item, "closeonescape", flag(F::CloseOnEscape));
    ReadBool(item, "movetoscreencenter", flag2(F2::MoveToScreenCenter));
    ReadBool(item, "autosavestate", flag2(F2::AutoSaveState));
    ReadBool(item, "savewindowpos", flag2(F2::SaveWindowPos));
    ReadBool(item, "savewindowsize", flag2(F2::SaveWindowSize));
    ReadBool(item, "enablesavestate", flag2(F2::EnableSaveState));
    ReadBool(item, "savesubcontrolstate", flag2(F2::SaveSubControlState));

    MCreateControlXmlLoader().CreateChildren(*this, item, 0);
}
