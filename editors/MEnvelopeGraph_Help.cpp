/*
 * Supplies the envelope graph's help entry and documentation pass, and saves and restores its
 * envelope as XML. Help goes out as attributes and sub-items of the caller's item. State goes
 * through an MXmlStore wrapped around the item, and the envelope reads or writes itself there.
 * Without an envelope, saving and loading leave the item alone, and loading leaves the graph as it
 * was.
 */
#include "editors/MEnvelopeGraph.h"

#include "editors/MGraphEditor.h"
#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

// Starts out null, which turns ForwardGenerateDoc into a no-op until a function is assigned. Being
// static, one assignment serves all graphs.
MEnvelopeGraph::MenuDocFunction MEnvelopeGraph::DocumentMenu = nullptr;

namespace {

MVariant HelpText(const char* text)
{
    MVariant value;
    value.SetString(MStringT<60>(text));
    return value;
}

constexpr const char* kEnvelopeHelpDescription =
    "Envelope graph provides an extremely advanced way to edit any kind of shape that you can imagine. An "
    "envelope has a potentially unlimited number of points, connected by several types of curves with "
    "adjustable curvature (drag the dot in the middle of each arc) and the surroundings of each point can "
    "also be automatically smoothed using the smoothness (horizontal pull rod) control. You can also "
    "literally draw the shape in drawing mode (available via the main context menu).";

// Each entry becomes one sub-item, in this order. Neighbouring literals join into one string, so
// the comma after an entry is what separates two bullets; dropping it would silently merge them.
// The texts describe mouse behaviour coded elsewhere in the class, such as DoubleClick, and have
// to change along with it.
constexpr const char* kEnvelopeHelpBullets[] = {
    "<control>Left mouse button</control> can be used to select points. If there is a <i>point</i>, you can "
    "move it (or the entire selection) by dragging it. If there is a <i>curvature circle</i>, you can set up "
    "its tension by dragging it. If there is a <i>line</i>, you can drag both edge points of it. If there is "
    "a <i>smoothing controller</i>, you can drag its size. Hold <control>Shift</control> to drag more "
    "precisely. Hold <control>Ctrl</control> to create a new point and to remove any points above or below.",
    "<control>Left mouse button double click</control> can be used to create a new point. If there is a "
    "<i>point</i>, it will be removed instead. If there is a <i>curvature circle</i>, zero tension will be "
    "set. If there is a <i>smoothing controller</i>, zero size will be set.",
    "<control>Right mouse button</control> shows a context menu relevant to the object under the cursor or "
    "to the entire selection. Hold <control>Ctrl</control> to create or remove any points above or below.",
    "<control>Middle mouse button</control> drag creates a new point and removes any points above or below. "
    "It is the same as holding Ctrl and dragging using left mouse button.",
    "<control>Mouse wheel</control> over a point modifies its smoothing controller. If no point is selected, "
    "then all points are modified.",
    "<control>Ctrl+A</control> selects all points. <control>Delete</control> deletes all selected points.",
};

} // namespace

void MEnvelopeGraph::GetHelpInfo(MXmlItem& item)
{
    // A disabled graph adds nothing, so the item stays exactly as the caller passed it.
    if (!HasFlags(EnabledFlag))
        return;
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(MControl::HelpInfoControlName)),
                      HelpText("Envelope graph"));
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(MControl::HelpInfoControlAttribute)),
                      HelpText(kEnvelopeHelpDescription));
    for (const char* bullet : kEnvelopeHelpBullets)
        item.AddSubItem(MStringT<60>(MControl::HelpInfoControlItemElement)).GetValue() = HelpText(bullet);
}

void MEnvelopeGraph::ForwardGenerateDoc(MGraphEditor& editor, MDocumentationContext& context)
{
    // Both conditions are tested before the selection is collected: the value 2 turns this pass
    // off, and a null hook leaves nothing to call.
    if (MWindows::EnableDocumentation == 2 || DocumentMenu == nullptr)
        return;
    // The list is local, so the hook can use it during the call but must not keep a reference to
    // it.
    MPointerList<MEnvelopeItem, 0> points;
    GetSelectedItems(points);
    DocumentMenu(*this, editor, points, context);
}

bool MEnvelopeGraph::SaveState(MXmlItem& item)
{
    // Having nothing to save counts as success, so the caller can't tell this case from a written
    // envelope.
    if (Envelope == nullptr)
        return true;
    // kStoring makes the store write into the item; LoadState passes 0 to the same Store call to
    // read it back. The second argument of Store, 1, is the same in both directions.
    MXmlStore store(item, MXmlStore::kStoring);
    Envelope->Store(store, 1);
    return true;
}

void MEnvelopeGraph::LoadState(MXmlItem& item)
{
    if (Envelope == nullptr)
        return;
    // Store enters the envelope's lock in write mode itself: other threads evaluate the
    // envelope under it while the points are replaced.
    MXmlStore store(item, 0);
    Envelope->Store(store, 1);
}
