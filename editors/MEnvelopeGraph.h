#pragma once

#include "audio/envelopes/MEnvelope.h"
#include "audio/envelopes/MEnvelopeComputer.h"
#include "editors/MAxisRenderer.h"
#include "editors/MEnvelopePreset.h"
#include "editors/MGraph.h"
#include "editors/MGraphWithRanges.h"
#include "graphics/MPolygon.h"
#include "kernel/MList.h"
#include "kernel/MLock.h"
#include "kernel/MRectT.h"

#include <cstdint>

/// A graph whose range is that of the envelope it edits.
class MEnvelopeGraphBase : public MGraph
{
public:
    /// The envelope's MinX .. MaxX and MinY .. MaxY; 0, 1, 0, 1 without an envelope.
    void GetFullRange(double& minX, double& maxX, double& minY, double& maxY) const;

    /// The edited envelope; owned when the graph's OwnsEnvelope option is set.
    MEnvelope* Envelope = nullptr;
};

/// The graph that shows and edits one breakpoint envelope in a graph editor: the pixel mapping,
/// the change events, the integer unit axes it lends its editor and the hit tests of points,
/// curvature handles, smoothing rods and the curve. The envelope is the graph's own or borrowed
/// (SetEnvelope); other threads may evaluate it under its Lock, which the graph enters in read
/// mode to look and in write mode to change. Its presets are its envelope. GUI thread only.
class MEnvelopeGraph : public MEnvelopePresetBaseT<MGraphWithRanges<MEnvelopeGraphBase>>
{
public:
    /// The state of one input contact (0 the mouse, 1 .. 15 touch contacts).
    struct Contact
    {
        /// Back to idle: index -1, kind 1, nothing changed, not fine.
        void Reset();

        /// The point, segment or marker the drag works on; -1 when idle.
        int Index = -1;
        /// 0 selection rectangle, 1 one point, 2 the selected points, 3 curvature handle,
        /// 4 segment, 5 left smoothing width, 6 right smoothing width.
        int Kind = 1;
        /// A change waits for its notification at the release.
        bool Changed = false;
        /// Control-local pixels.
        MVector2DT<int> LastPosition;
        bool Fine = false;
    };
    static constexpr int kContactCount = 16;

    /// Bits of Options.
    enum : uint8_t
    {
        OwnsEnvelope = 0x01,
        /// Change events fire during a drag rather than at the release.
        LiveChanges = 0x04,
        /// The area under the curve is filled.
        FillArea = 0x10
    };

    /// The text shown for a point; null shows the position's unit text.
    using PointTextFunction = MStringT<60> (*)(MEnvelopeGraph* graph, MEnvelopeItem* point);
    /// Documents the context window the graph opens on points; set by the window's code.
    using MenuDocFunction = void (*)(MEnvelopeGraph& graph, MGraphEditor& editor,
                                     MPointerList<MEnvelopeItem, 0>& points, MDocumentationContext& context);
    static MenuDocFunction DocumentMenu;

    /// Shown, enabled, following both zooms, with an envelope of its own.
    MEnvelopeGraph();
    /// Leaves its editor, taking back the lock and axes it lent, and deletes an owned envelope.
    ~MEnvelopeGraph() override;

    // --- The envelope ----------------------------------------------------------------------------

    /// Deletes an owned envelope and makes a new one with its defaults, owned.
    void CreateEnvelope();
    /// Edits envelope, deleting an owned previous one; own says whether the graph deletes it.
    /// Passing the current envelope changes only its ownership.
    void SetEnvelope(MEnvelope& envelope, char own);
    /// Advances the version and fires the point-change (item; -1 the whole envelope), the
    /// queued and the immediate change events; nothing without an envelope.
    void ExecuteOnChangeEvents(int item = -1);
    /// Publishes a change made through contact, or with LiveChanges off only advances the
    /// version and leaves the events to the release.
    void SetChanged(Contact& contact, char);
    /// The record of the event's contact; null for a contact number outside 0 .. 15.
    [[nodiscard]] Contact* FindContact(const MSystemEventParams& params);
    /// The selected points in list order, or every point when none is selected.
    void GetSelectedItems(MPointerList<MEnvelopeItem, 0>& list);

    // --- Pixels and units --------------------------------------------------------------------------

    /// Rebuilds the mapping from the envelope's range and repaints the editor.
    void Actualise(MGraphEditor& editor) override;
    /// Actualise, then UpdateUnits.
    void Zoomed(MGraphEditor& editor) override;
    /// Lends the editor the integer unit axes of the envelope's OverrideUnitsX and
    /// OverrideUnitsY (3 .. 100 units) and, when it has none, the graph's lock.
    void UpdateUnits(MGraphEditor& editor);
    /// The visible part of the range, in envelope units.
    MRectT<double> GetZoomRect(MGraphEditor& editor) const;
    void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;

    // --- Hit tests (control-local pixels; -1 for none; wide doubles the tolerance) ------------

    int PointAtPos(MGraphEditor& editor, char wide, int x, int y);
    /// The segment whose curvature handle is at the position.
    int PointCurvatureAtPos(MGraphEditor& editor, char wide, int x, int y);
    /// The segment whose curve passes the position's column within 2 pixels.
    int LineAtPos(MGraphEditor& editor, char wide, int x, int y);
    /// The point whose smoothing rod is at the position; leftSide tells the side.
    int PointWidthAtPos(MGraphEditor& editor, char wide, int x, int y, char& leftSide);
    /// The curvature handle of segment in envelope units.
    void GetCurvaturePos(int segment, double& x, double& y);
    static void GetCurvaturePos(MEnvelope& envelope, MEnvelopeComputer& computer, int segment, double& x,
                                double& y);

    // --- MGraph ------------------------------------------------------------------------------------

    /// Fill, curve, selection rectangle, rods, points, curvature handles and the cursor text.
    void Paint(MGraphEditor& editor, MDrawer& drawer) override;
    int Event(MGraphEditor& editor, const MSystemEventParams& params) override;
    /// The MStdCursor of what lies at the position (control-local), or of contact 0's drag.
    int GetCursor(MGraphEditor& editor, MVector2DT<int> position, MCursor** cursor) override;
    void LeftEditor(MGraphEditor& editor) override;
    /// The graph's name, description and mouse bullets; nothing while disabled.
    void GetHelpInfo(MXmlItem& item) override;
    /// Documents the context window on the selection through DocumentMenu, unless
    /// documentation is switched to 2.
    void ForwardGenerateDoc(MGraphEditor& editor, MDocumentationContext& context) override;
    /// The envelope's XML; always true.
    bool SaveState(MXmlItem& item) override;
    /// The envelope from its XML, under its write lock.
    void LoadState(MXmlItem& item) override;

    // --- Presets -------------------------------------------------------------------------------------

    MEnvelope* GetPresetEnvelope() override { return Envelope; }
    MSynchronizer* GetPresetEnvelopeLock() override { return Envelope != nullptr ? Envelope->Lock : nullptr; }
    /// Publishes the change as ExecuteOnChangeEvents().
    void PresetEnvelopeLoaded() override { ExecuteOnChangeEvents(); }

    Contact Contacts[kContactCount];
    /// The selection rectangle's corners in envelope units, in the order they were dragged.
    double SelectionX1 = 0;
    double SelectionY1 = 0;
    double SelectionX2 = 0;
    double SelectionY2 = 0;
    int MinPointCount = 0;
    int MaxPointCount = 0x7FFFFFFF;
    PointTextFunction PointTextCallback = nullptr;
    uint8_t Options = LiveChanges | FillArea;
    MEnvelopeComputer Computer;
    /// The context window's step sequencer: the count (-1 until first used) and the values.
    int StepCount = -1;
    double StepValues[32] = {};

private:
    MEnvelope& FirstEnvelope();
    /// The tolerance of a hit test for the editor's window.
    int Tolerance(MGraphEditor& editor, int standardPixels, char wide) const;
    void TakeBackLoans(MGraphEditor& editor);
    /// Fires the changes a contact deferred; 1 when there were any.
    int NotifyRelease(const Contact& contact);
    /// Selects the points inside the ordered selection rectangle, after clearing unless add.
    void SelectInRectangle(bool add);
    MStringT<60> GetPointText(MGraphEditor& editor, MEnvelopeItem& point);
    /// The wheel over a rod widens or narrows the smoothing of its point, or of the selection.
    int Wheel(MGraphEditor& editor, const MSystemEventParams& params, MVector2DT<int> p, char wide);
    int SelectAllByKey(MGraphEditor& editor, const MSystemEventParams& params);
    /// One step of the drag contact is making; p is control-local.
    int DragContact(MGraphEditor& editor, Contact& contact, const MSystemEventParams& params,
                    MVector2DT<int> p);
    // The drag kinds, under the envelope's write lock.
    void DragPoints(MGraphEditor& editor, Contact& contact, const MSystemEventParams& params, int dx, int dy,
                    bool fine);
    void DragCurvature(MGraphEditor& editor, Contact& contact, MVector2DT<int> p, int dy, bool fine);
    void DragSegment(MGraphEditor& editor, Contact& contact, MVector2DT<int> p, int dy, bool ctrl);
    void DragSmoothing(MGraphEditor& editor, Contact& contact, MVector2DT<int> p);
    /// The text at the mouse for contact 0's drag, or for the point under an idle mouse.
    MStringT<60> GetCursorText(MGraphEditor& editor, MEnvelope& copy);

    MLock mLock;
    MAxisRendererIntegers mUnitsX;
    MAxisRendererIntegers mUnitsY;
    /// Reused by every paint.
    MPolygonT<MVector2DT<double>> mFillPolygon;
};
