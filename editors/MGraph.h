#pragma once

#include "graphics/MStyleEnums.h"
#include "gui/core/MControl.h"
#include "gui/core/MPresetBase.h"
#include "kernel/MColor.h"
#include "kernel/MString.h"
#include "kernel/MVector2DT.h"

#include <cstdint>

class MCursor;
class MDocumentationContext;
class MDrawer;
class MGraphEditor;
class MXmlItem;
struct MSystemEventParams;

/// A graph shown in a graph editor: not a control, but an object the editor asks to paint, to
/// give its range and colour, to handle the mouse, to give a cursor and help and to keep its
/// state. Its owner creates and destroys it; the editor only refers to it, and a graph that dies
/// first leaves its editor's list. GUI thread only.
class MGraph : public MPresetBase
{
public:
    /// A child control of the editor over its overlay area that paints one graph above the
    /// editor's other children. Made by the editor, owned by it as a child.
    class MOverlayPainter : public MControl
    {
    public:
        MOverlayPainter(MGraphEditor& editor, MGraph& graph);

        /// Paints the graph in the editor's coordinates.
        void Paint(MDrawer& drawer) override;

        MGraph* Graph;
        MGraphEditor* Editor;
    };

    /// Bits of Flags.
    enum : uint8_t
    {
        /// With Shown: the editor hands the graph mouse events and cursor queries.
        EnabledFlag = 0x01,
        /// Painted and asked for help.
        ShownFlag = 0x02,
        /// Painted by an overlay painter of its own when the software drawer paints.
        WantsOverlayFlag = 0x04,
        /// Painted in a second pass, after all others.
        SecondPassFlag = 0x08,
        /// Line graphs paint their name.
        ShowNameFlag = 0x10,
        /// The X range follows the editor's X zoom.
        FollowZoomXFlag = 0x20,
        /// The Y range follows the editor's Y zoom.
        FollowZoomYFlag = 0x40
    };

    MGraph() = default;
    /// Leaves the editor's list and deletes the overlay painter.
    ~MGraph() override;
    MGraph(const MGraph&) = delete;
    MGraph& operator=(const MGraph&) = delete;

    /// The own colour (alpha scaled by AlphaFactor and the style colour's alpha), or the style
    /// colour of StandardColor with its alpha scaled; never fully transparent.
    virtual MColor GetColorValue(MGraphEditor& editor, MDrawer& drawer);
    /// The full range of the graph's values; 0, 1, 0, 1.
    virtual void GetRange(double& minX, double& maxX, double& minY, double& maxY);
    virtual void Paint(MGraphEditor&, MDrawer&) {}
    /// The least client size the graph needs; the editor takes the largest over its graphs.
    virtual MVector2DT<int> GetMinClientSize(MGraphEditor&) { return {}; }
    /// Non-zero when the graph handled the event.
    virtual int Event(MGraphEditor&, const MSystemEventParams&) { return 0; }
    /// An MStdCursor index; -1 lets the editor ask the next graph.
    virtual int GetCursor(MGraphEditor&, MVector2DT<int>, MCursor**) { return -1; }
    /// Fills a help description ("controlname", "control", "controlitem" children).
    virtual void GetHelpInfo(MXmlItem&) {}
    virtual void PrepareGenerateDoc(MGraphEditor&) {}
    virtual void ForwardGenerateDoc(MGraphEditor&, MDocumentationContext&) {}
    /// The editor's zoom or plot area changed.
    virtual void Zoomed(MGraphEditor&) {}
    /// The editor is letting the graph go (removal, a move to another editor, either's death);
    /// Editor still names it. A graph takes back here what it lent the editor.
    virtual void LeftEditor(MGraphEditor&) {}
    /// True when anything was stored.
    virtual bool SaveState(MXmlItem&) { return false; }
    virtual void LoadState(MXmlItem&) {}

    bool HasFlags(uint8_t bits) const { return (Flags & bits) == bits; }
    void SetFlags(uint8_t bits, bool on) { Flags = on ? (Flags | bits) : (Flags & ~bits); }

    /// Owned; null unless the editor made one.
    MOverlayPainter* OverlayPainter = nullptr;
    /// The editor the graph was added to; not owned.
    MGraphEditor* Editor = nullptr;
    MStdColor::Enum StandardColor = MStdColor::Shape;
    /// Alpha 0: StandardColor is used.
    MColor OwnColor{255, 255, 255, 0};
    float AlphaFactor = 1.0f;
    MStringT<60> Name;
    uint8_t Flags = 0x73;
};

/// A graph with a range of its own: MinX .. MaxX and MinY .. MaxY.
class MGraphWithRangesBase : public MGraph
{
public:
    /// The range the value-to-pixel mapping spans.
    void GetFullRange(double& minX, double& maxX, double& minY, double& maxY) const
    {
        minX = MinX;
        maxX = MaxX;
        minY = MinY;
        maxY = MaxY;
    }

    double MinX = 0;
    double MaxX = 1;
    double MinY = 0;
    double MaxY = 1;
};
