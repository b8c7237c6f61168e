#pragma once

// Styled-text documents in tests: a style with distinct red, green and blue, a drawer painting
// into a bitmap, and a canonical text dump of a document's item tree. Test-only.

#include "graphics/MDrawerToMBitmap.h"
#include "gui/content/MSTML.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "tests/gui/controls/ContentTestSupport.h"

#include <string>

class STMLStyle : public ContentStyle
{
public:
    MColor GetColor(MStdColor::Enum colour, MControl* control, MControlState::Set state) override
    {
        switch (colour) {
        case MStdColor::Red:
            return MColor(200, 0, 0, 255);
        case MStdColor::Green:
            return MColor(0, 150, 0, 255);
        case MStdColor::Blue:
            return MColor(0, 0, 220, 255);
        default:
            return ContentStyle::GetColor(colour, control, state);
        }
    }
};

// One line per item, two spaces of indent per level. A paragraph lists its layout flags and its
// runs: the text in quotes with its style (f font, c colour, # custom colour, a opacity, inv)
// when not the default, or the object.
namespace STMLDump {

inline std::string Number(long long value)
{
    return std::to_string(value);
}

inline std::string Size(const MSTMLSize& size)
{
    if (size.SizeType == MSTMLSize::Metric)
        return "m" + Number(size.MetricIndex);
    return Number(size.Value) + (size.SizeType == MSTMLSize::Percent ? "%" : "");
}

inline std::string Item(const MSTMLItem& item, int depth);

inline std::string Object(const MSTMLObject& object)
{
    if (const auto* image = dynamic_cast<const MSTMLImage*>(&object))
        return "img " +
               std::string(image->ImageKind == MSTMLImage::Icon     ? "icon "
                           : image->ImageKind == MSTMLImage::Bitmap ? "bitmap "
                                                                    : "key ") +
               Number(image->Value);
    if (const auto* line = dynamic_cast<const MSTMLLine*>(&object))
        return "hline " + Number(line->Size) + " c" + Number(line->Color) + " a" + Number(line->Alpha);
    if (const auto* rectangle = dynamic_cast<const MSTMLRectangle*>(&object))
        return "rectangle " + Size(rectangle->WidthAttribute) + "x" + Size(rectangle->HeightAttribute) +
               " #" + rectangle->Color.GetString().GetSTDString();
    if (const auto* indicator = dynamic_cast<const MSTMLIndicator*>(&object))
        return "indicator " + std::to_string(indicator->Value);
    return "object";
}

inline std::string Run(const MSTMLWord& run)
{
    if (run.Object != nullptr)
        return "<" + Object(*run.Object) + ">";
    std::string out = "\"" + run.Text.GetSTDString() + "\"";
    if (run.Font != -1)
        out += " f" + Number(run.Font);
    if (run.Color != -1)
        out += " c" + Number(run.Color);
    if (run.CustomColor.Alpha != 0)
        out += " #" + run.CustomColor.GetString().GetSTDString();
    if (run.Opacity != 255)
        out += " a" + Number(run.Opacity);
    if (run.Inverted != 0)
        out += " inv";
    return out;
}

inline std::string Children(const MSTMLContainer& container, int depth)
{
    std::string out;
    for (const auto& item : container.Items)
        out += Item(*item, depth);
    return out;
}

inline std::string Item(const MSTMLItem& item, int depth)
{
    const std::string indent(2 * depth, ' ');
    if (const auto* paragraph = dynamic_cast<const MSTMLParagraph*>(&item)) {
        std::string out = indent + "p" + Number(paragraph->LayoutFlags.GetBits()) + ":";
        for (const auto& run : paragraph->Runs) {
            if (run->Object == nullptr && run->Text.IsEmpty())
                continue;
            out += " " + Run(*run);
        }
        return out + "\n";
    }
    if (const auto* row = dynamic_cast<const MSTMLTableRow*>(&item)) {
        std::string out = indent + "tr\n";
        for (const auto& cell : row->Cells) {
            out += indent + "  td " + Size(cell->Width) + (cell->AutoSize != 0 ? " auto" : "") + " v" +
                   Number(cell->VAlign) + "\n";
            out += Children(*cell, depth + 2);
        }
        return out;
    }
    if (const auto* object = dynamic_cast<const MSTMLObject*>(&item))
        return indent + Object(*object) + "\n";
    return indent + "?\n";
}

/// The whole tree of the document.
inline std::string Of(const MSTML& document)
{
    return "\n" + Children(document, 0);
}

} // namespace STMLDump
