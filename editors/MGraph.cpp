/*
 * Gives a graph its default colour and range, takes it out of its editor's list when it dies, and
 * paints it through an overlay control that shifts the editor's coordinates onto its own.
 */
#include "editors/MGraph.h"

#include "editors/MGraphEditor.h"
#include "graphics/MDrawer.h"

#include <algorithm>

namespace {

uint8_t ScaledAlpha(double alpha)
{
    return static_cast<uint8_t>(std::clamp(alpha, 0.0, 255.0));
}

} // namespace

MGraph::~MGraph()
{
    // RemoveGraph also deletes the overlay painter, which would otherwise keep pointing at a dead
    // graph.
    if (Editor != nullptr)
        Editor->RemoveGraph(*this);
}

MColor MGraph::GetColorValue(MGraphEditor&, MDrawer& drawer)
{
    const MColor style = drawer.GetColor(StandardColor);
    MColor result = style;
    if (OwnColor.Alpha != 0) {
        result = OwnColor;
        // The +1 lets a full alpha of 255 keep the style's alpha exactly. An own alpha of 200 with
        // a factor of 0.5 gives 100, and a style alpha of 128 then gives 101 * 128 >> 8 = 50.
        const int a = ScaledAlpha(OwnColor.Alpha * static_cast<double>(AlphaFactor));
        result.Alpha = static_cast<uint8_t>(((a + 1) * style.Alpha) >> 8);
    } else {
        result.Alpha = ScaledAlpha(style.Alpha * static_cast<double>(AlphaFactor));
    }
    // Never fully transparent: a graph always shows.
    if (result.Alpha < 2)
        result.Alpha = 1;
    return result;
}

void MGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY)
{
    minX = 0;
    maxX = 1;
    minY = 0;
    maxY = 1;
}

MGraph::MOverlayPainter::MOverlayPainter(MGraphEditor& editor, MGraph& graph)
    : MControl(editor, MStringT<60>()), Graph(&graph), Editor(&editor)
{
    namespace F = MControlFlags;
    ControlType = MControlType::NoBackground;
    SetFlag(F::OverlayControl | F::Inert, true);
    SetFlag(F::TabStop | F::HoverSensitive | F::AutoDetectMinimalSize, false);
    SetFlag2(MControlFlags2::MouseEnabled, false);
}

void MGraph::MOverlayPainter::Paint(MDrawer& drawer)
{
    const MRectT<int>& area = Editor->OverlayArea;
    MDrawer shifted(&drawer, {-area.left, -area.top},
                    {area.left + area.right + 1, area.top + area.bottom + 1});
    Graph->Paint(*Editor, shifted);
}
