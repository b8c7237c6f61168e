/*
 * Opens the context menu for whatever lies under the cursor, first working out which envelope
 * points the menu should act on. The hit tests run from the smallest target to the largest, and
 * the resulting list is handed to a modal menu.
 */
#include "editors/MEnvelopeGraph.h"

#include "editors/MEnvelopeGraphMenu.h"
#include "editors/MGraphEditor.h"

void MEnvelopeGraph::ExecuteMenu(MGraphEditor& editor, const MVector2DT<int>& position,
                                 MPointerList<MEnvelopeItem, 0>& points, char insertOffered)
{
    MEnvelopeGraphMenu menu(editor, *this, position, points, insertOffered);
    // The menu holds references to the caller's position and list arguments or copies of them;
    // either way they outlive it, because it is modal and local to this call.
    menu.DoModal();
}

int MEnvelopeGraph::OpenMenuAt(MGraphEditor& editor, MVector2DT<int> p, char wide)
{
    MPointerList<MEnvelopeItem, 0> points;
    char insertOffered = 1;
    Computer.Initialize(*Envelope, 1, 0);
    int index = -1;
    char leftSide = 0;
    if (Envelope->Mode == MEnvelopeMode::Drawing) {
        GetSelectedItems(points);
    } else if ((index = PointAtPos(editor, wide, p.x, p.y)) >= 0) {
        insertOffered = 0;
        // Clicking one of three selected points gives the menu all three. Clicking an unselected
        // point gives it that point alone and leaves the selection as it is.
        if (Envelope->GetPoint(index).Has(MEnvelopeItem::Selected) && Envelope->GetSelectedCount() > 1)
            GetSelectedItems(points);
        else
            points.Add(&Envelope->GetPoint(index));
    } else if ((index = PointCurvatureAtPos(editor, wide, p.x, p.y)) >= 0) {
        points.Add(&Envelope->GetPoint(index));
    } else if ((index = PointWidthAtPos(editor, wide, p.x, p.y, leftSide)) >= 0) {
        points.Add(&Envelope->GetPoint(index));
    } else if ((index = LineAtPos(editor, wide, p.x, p.y)) >= 0) {
        points.Add(&Envelope->GetPoint(index));
        // LineAtPos returns the left end of the segment, so index 2 stands for the line between
        // points 2 and 3 and both are passed.
        points.Add(&Envelope->GetPoint(index + 1));
    } else {
        GetSelectedItems(points);
    }
    ExecuteMenu(editor, p, points, insertOffered);
    return 1;
}
