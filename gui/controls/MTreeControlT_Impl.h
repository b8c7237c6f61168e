/*
 * Turns a tree of nodes into a flat list of visible rows and serves painting, hit tests, keys and
 * scrolling from that list. Changes to the tree or to open bits lead to ActualiseState, which sets
 * the row height, refills Rows, repairs the selection and sizes the scroll bar; Paint and Event
 * then work by row index. Rows, Selected and PendingScroll are plain pointers into the tree, so
 * whatever frees nodes has to move or clear them as well. Saved state refers to nodes by id,
 * because node addresses do not outlive the tree.
 */
#pragma once

// The member definitions of MTreeControlT, included only by the sources that instantiate the
// template for a node type.

#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "gui/controls/MTreeControlT.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MStyle.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MVariant.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace MTreeControlDetail {
/// Ids are compared folding ASCII case and diacritics.
inline int CompareIDs(const MStringT<60>& a, const MStringT<60>& b)
{
    // When the comparison finds no difference the lengths decide, so the result is 0 only for ids
    // of equal length, and a shorter id sorts before a longer one that begins with it.
    const int order = MStringT<60>::CompareStrings(a, 0, b, 0, INT_MAX);
    return order != 0 ? order : a.GetLength() - b.GetLength();
}

/// An integer attribute, or fallback when it is missing.
inline int32_t IntAttribute(const MXmlItem& element, const char* name, int32_t fallback)
{
    const MStringT<60> text = element.GetAttribute(MStringAndHashT<24>(MStringT<60>(name)), MStringT<60>());
    // An attribute that is present but empty also gives the fallback.
    return text.IsEmpty() ? fallback : static_cast<int32_t>(text.GetInt64(10, nullptr));
}

inline void SetInt8Attribute(MXmlItem& element, const char* name, int8_t value)
{
    MVariant variant;
    variant.SetInt8(value);
    element.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), variant);
}

inline void SetTextAttribute(MXmlItem& element, const char* name, const MStringT<60>& value)
{
    MVariant variant;
    variant.SetString(value);
    element.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), variant);
}
} // namespace MTreeControlDetail

template <class Node>
MTreeControlT<Node>::MTreeControlT(MControl& parent, const MStringT<60>& id) : MListBoxBase(parent, id)
{
    ControlType = MControlType::Control;
    SetFlag(MControlFlags::TabStop | MControlFlags::HoverSensitive, true);
    ItemHeightRequest = GetWindowStyle().GetMetrics(MStyleMetrics::DefaultTreeItemHeight);
    ScrollBar->LayoutRatio = {0, 100};
    ScrollBar->SetFlag(MControlFlags::TabStop, false);
}

template <class Node>
MTreeControlT<Node>::~MTreeControlT()
{
    // A root that is not owned is left alone; deleting an owned one takes its whole subtree along,
    // since nodes own their children.
    if ((TreeFlags & OwnsRoot) != 0)
        delete Root;
    Root = nullptr;
}

template <class Node>
void MTreeControlT<Node>::SetRoot(Node* root)
{
    // Installing the current root again must stop here: the delete below would free the very tree
    // being installed.
    if (root == Root)
        return;
    if ((TreeFlags & OwnsRoot) != 0)
        delete Root;
    Root = root;
    Rows.Clear();
    PendingScroll = nullptr;
    Selected = nullptr;
    // Before the window is initialised only the pointers change; InitializeControl builds the rows
    // later.
    if (WindowReady())
        Actualise();
}

template <class Node>
void MTreeControlT<Node>::Clear()
{
    if ((TreeFlags & OwnsRoot) != 0)
        delete Root;
    Root = nullptr;
    Selected = nullptr;
    PendingScroll = nullptr;
    Rows.Clear();
    Invalidate();
}

template <class Node>
int MTreeControlT<Node>::GetRowOf(const Node* node) const
{
    // A linear search that compares addresses and does not look inside the nodes. Its cost grows
    // with the number of rows, so avoid calling it once per row.
    if (node == nullptr)
        return -1;
    for (int i = 0; i < Rows.GetCount(); ++i)
        if (Rows[i] == node)
            return i;
    return -1;
}

template <class Node>
MRectT<int> MTreeControlT<Node>::GetRowsArea() const
{
    MRectT<int> area = ClientRect;
    if (ScrollBar != nullptr && ScrollBar->HasFlag(MControlFlags::Visible))
        area.right -= ScrollBar->Size.x;
    return area;
}

template <class Node>
void MTreeControlT<Node>::QueueItem(MEvent<ItemParams>& event, Node& node)
{
    ItemParams params;
    params.control = this;
    params.item = &node;
    event.Execute(MEventProcessor::Global(), params);
}

// --- Geometry ------------------------------------------------------------------------------------

template <class Node>
int MTreeControlT<Node>::ContentStartX(const Node& node) const
{
    // With left 0, LeftMargin 2 and Indent 14, a shown root (depth 0) starts at 2 + 1 * 14 = 16
    // and its children at 30. With the root hidden the shift is 0, so the children start at 16
    // instead.
    return GetRowsArea().left + LeftMargin + (node.Depth + FirstLevelShift()) * Indent;
}

template <class Node>
int MTreeControlT<Node>::LineX(const Node& node) const
{
    // One indent to the left of the content, plus LineOffset: a child of a shown root has its
    // content at 30 and its line at 2 + 14 + 5 = 21.
    return GetRowsArea().left + LeftMargin + (node.Depth + FirstLevelShift() - 1) * Indent + LineOffset;
}

template <class Node>
MRectT<int> MTreeControlT<Node>::RowRect(int row) const
{
    const MRectT<int> area = GetRowsArea();
    // Both edges are inclusive. With area.top 0, a row height of 20 and a scroll position of 30,
    // row 2 covers 10 to 29.
    const int top = area.top + row * ItemHeight - ScrollBar->Position;
    return {area.left, top, area.right, top + ItemHeight - 1};
}

template <class Node>
int MTreeControlT<Node>::RowAtY(int y) const
{
    // Before the first layout the row height is 0: no row can be hit.
    if (ItemHeight <= 0 || Rows.GetCount() == 0)
        return -1;
    // The inverse of RowRect, computed in 64 bits so the sum cannot overflow. With height 20 and
    // scroll position 30, y 25 gives offset 55 and row 2.
    const long long offset = static_cast<long long>(y) - GetRowsArea().top + ScrollBar->Position;
    // Integer division rounds towards zero, so without this test a point just above the rows would
    // hit row 0.
    if (offset < 0)
        return -1;
    const long long row = offset / ItemHeight;
    return row < Rows.GetCount() ? static_cast<int>(row) : -1;
}

// --- Layout --------------------------------------------------------------------------------------

template <class Node>
void MTreeControlT<Node>::ActualiseItemHeight()
{
    MStyle& style = GetWindowStyle();
    CalculateItemHeight();
    // The style's tree row height is a lower bound; a larger calculated height is kept.
    ItemHeight =
        std::max(ItemHeight, style.ConvertStandardY(style.GetMetrics(MStyleMetrics::DefaultTreeItemHeight)));
    // A metric of zero or less leaves the current check-box size in place.
    const int box = style.ConvertStandardX(style.GetMetrics(MStyleMetrics::TreeItemCheckBoxSize));
    if (box > 0)
        CheckBoxSize = box;
}

template <class Node>
void MTreeControlT<Node>::WalkRows(Node& start)
{
    // An explicit stack: trees of folders may be deep, and rows are rebuilt on every change.
    std::vector<Node*> stack;
    stack.push_back(&start);
    bool first = true;
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        // A hidden start node gets no row but is still walked, so its children appear as long as
        // it is open.
        if (!first || (TreeFlags & ShowRoot) != 0)
            Rows.Add(node);
        first = false;
        if (!node->IsOpen())
            continue;
        // Reached for open nodes only, so a node that lists lazily does not read its children
        // while it is closed.
        MList<Node, 0>& children = node->GetChildren();
        // Pushed from last to first, so the first child is popped next and its subtree is finished
        // before its sibling. With A holding B and C, and B holding D, all open, the rows are A,
        // B, D, C.
        for (int i = children.GetCount() - 1; i >= 0; --i)
            stack.push_back(children[i]);
    }
}

template <class Node>
void MTreeControlT<Node>::ActualiseState()
{
    // The row height comes first, because the pending scroll and the scroll range below are
    // computed from it.
    ActualiseItemHeight();
    Rows.Clear();
    if (Root != nullptr)
        WalkRows(*Root);
    // A selected node hidden by a closed ancestor is dropped and replaced by the first row. The
    // root is exempt, so it can stay selected while it is not shown and has no row.
    if (Selected != nullptr && Selected != Root && GetRowOf(Selected) < 0)
        Selected = nullptr;
    bool picked = false;
    if (Selected == nullptr && Rows.GetCount() > 0) {
        Selected = Rows[0];
        picked = true;
    }
    // Carries out a scroll that was asked for while the row height was still 0. A node that has no
    // row gives -1, which ScrollRowIntoView ignores.
    if (PendingScroll != nullptr) {
        Node* pending = PendingScroll;
        PendingScroll = nullptr;
        ScrollRowIntoView(GetRowOf(pending));
    }
    // The bar counts pixels, not rows. Ten rows of 20 in a client height of 120 give total 200,
    // maximum 199 and page 120, and the bar is enabled. Five rows give total 100 and page 100, so
    // it is disabled. Without rows the page is still 1 and the maximum 0.
    const long long total = static_cast<long long>(Rows.GetCount()) * ItemHeight;
    const MRectT<int> area = GetRowsArea();
    const int clientHeight = std::max(area.bottom - area.top + 1, 0);
    const int page = static_cast<int>(std::max<long long>(std::min<long long>(total, clientHeight), 1));
    const int maximum = static_cast<int>(std::min<long long>(std::max<long long>(total - 1, 0), INT_MAX));
    ScrollBar->SetAll(0, maximum, ScrollBar->Position, page, 0);
    ScrollBar->SetEnabled(page < total ? 1 : 0);
    // In a ready window a rebuild leaves the scroll position to the user, unless the selection was
    // chosen just above.
    if (!WindowReady() || picked) {
        int32_t expected = 0;
        // Guards against re-entry: if scrolling leads back into ActualiseState, the exchange fails
        // there and the inner call skips its scroll. The catch resets the guard, since otherwise
        // one exception would switch this scroll off for good.
        if (ScrollGuard.compare_exchange_strong(expected, 1)) {
            try {
                ScrollRowIntoView(GetRowOf(Selected));
            } catch (...) {
                ScrollGuard.store(0);
                throw;
            }
            ScrollGuard.store(0);
        }
    }
}

template <class Node>
void MTreeControlT<Node>::Actualise()
{
    ActualiseState();
    Invalidate();
}

template <class Node>
void MTreeControlT<Node>::InitializeControl()
{
    MControl::InitializeControl();
    ActualiseState();
}

template <class Node>
void MTreeControlT<Node>::GetMinimalClientAreaSize(int& width, int& height)
{
    // The height is refreshed here because a size may be asked for before any rows have been
    // built. A width of 0 means the tree asks for no minimum width.
    ActualiseItemHeight();
    width = 0;
    height = MinVisibleRows * ItemHeight;
}

// --- Selection, scrolling, opening ------------------------------------------------------------

template <class Node>
void MTreeControlT<Node>::ScrollRowIntoView(int row)
{
    // Accepts the -1 of GetRowOf, so callers can pass a lookup result unchecked.
    if (row < 0 || ItemHeight <= 0)
        return;
    // The product is formed in 64 bits and both ends are capped at INT_MAX, so a very long tree
    // cannot wrap to a negative position.
    const long long top = static_cast<long long>(row) * ItemHeight;
    ScrollBar->EnsureVisible(static_cast<int>(std::min<long long>(top, INT_MAX)),
                             static_cast<int>(std::min<long long>(top + ItemHeight, INT_MAX)), 0);
}

template <class Node>
void MTreeControlT<Node>::SetSelectedItem(int row, char notify)
{
    // An index outside the rows gives null and changes nothing; End in an empty tree relies on
    // this, as it passes -1. Choosing the selected row again neither scrolls nor queues an event.
    Node* node = GetRowItem(row);
    if (node == nullptr || node == Selected)
        return;
    Selected = node;
    EnsureVisible(row);
    Invalidate();
    if (notify != 0)
        QueueSelect();
}

template <class Node>
bool MTreeControlT<Node>::OpenAncestors(Node& node)
{
    // The node's own open bit is not touched. The result tells the caller whether the rows are out
    // of date, so an unchanged tree is not laid out again.
    bool opened = false;
    for (Node* p = node.Parent; p != nullptr; p = p->Parent)
        if (!p->IsOpen()) {
            p->SetOpen(true);
            opened = true;
        }
    return opened;
}

template <class Node>
void MTreeControlT<Node>::EnsureVisible(Node* node)
{
    if (node == nullptr)
        return;
    if (Rows.GetCount() == 0) {
        if (OpenAncestors(*node))
            Actualise();
        return;
    }
    // Without a row height there is no position to scroll to; the node is remembered and
    // ActualiseState finishes the job.
    if (ItemHeight <= 0) {
        PendingScroll = node;
        return;
    }
    const int row = GetRowOf(node);
    if (row >= 0) {
        ScrollRowIntoView(row);
        Invalidate();
    } else if (OpenAncestors(*node)) {
        Actualise();
    }
}

template <class Node>
void MTreeControlT<Node>::EnsureVisible(int row)
{
    if (Rows.GetCount() == 0)
        return;
    // Clamping needs at least one row, which the test above ensures.
    row = std::clamp(row, 0, Rows.GetCount() - 1);
    if (ItemHeight <= 0) {
        PendingScroll = Rows[row];
        return;
    }
    ScrollRowIntoView(row);
    Invalidate();
}

template <class Node>
void MTreeControlT<Node>::ToggleOpenItem(Node& node)
{
    if (!node.HasChildren())
        return;
    if (node.IsOpen()) {
        // The rows under the node go away in ForgetChildrenOf, before the node frees anything; the
        // full rebuild follows below.
        node.SetOpen(false);
        ForgetChildrenOf(node);
    } else {
        node.SetOpen(true);
        MList<Node, 0>& children = node.GetChildren();
        if (children.GetCount() > 0) {
            EnsureVisible(children[children.GetCount() - 1]);
            EnsureVisible(&node);
        }
    }
    Actualise();
    QueueItem(OnItemOpen, node);
    QueueSelect();
}

template <class Node>
void MTreeControlT<Node>::ToggleCheck(Node& node)
{
    if (!node.IsEnabled())
        return;
    node.SetCheck(node.GetCheck() == 0 ? 1 : 0);
    // A check does not alter the layout, so repainting the one row is enough. A node without a row
    // still changes its check and queues the event.
    const int row = GetRowOf(&node);
    if (row >= 0 && ItemHeight > 0)
        Invalidate(RowRect(row));
    QueueItem(OnItemCheck, node);
}

template <class Node>
void MTreeControlT<Node>::ExpandTree(Node* node, char expand, char notify)
{
    if (node == nullptr)
        node = Root;
    if (node == nullptr)
        return;
    if (expand != 0) {
        // The start node's own open bit stays as it is in both branches. GetChildren makes a
        // lazily listing node read its children, so expanding can visit a whole subtree on the
        // way.
        std::vector<Node*> stack{node};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            MList<Node, 0>& children = n->GetChildren();
            for (int i = 0; i < children.GetCount(); ++i) {
                if (children[i]->IsLink())
                    continue; // it may lead back up: the expansion would never end
                children[i]->SetOpen(true);
                stack.push_back(children[i]);
            }
        }
    } else {
        MList<Node, 0>& children = node->GetChildren();
        for (int i = 0; i < children.GetCount(); ++i) {
            children[i]->SetOpen(false);
            // Goes through ForgetChildrenOf rather than the node's ForgetChildren, so that the
            // selection, the pending scroll and the rows leave the nodes first.
            ForgetChildrenOf(*children[i]);
        }
    }
    bool changed = false;
    // The ancestors follow in both directions: collapsing a nested node also closes everything
    // above it, up to and including the root.
    for (Node* p = node->Parent; p != nullptr; p = p->Parent)
        if (p->IsOpen() != (expand != 0)) {
            p->SetOpen(expand != 0);
            changed = true;
        }
    // An expansion that changes no ancestor leaves Rows as it was. It frees nothing, so the old
    // pointers remain valid, and the new rows appear at the next ActualiseState.
    if (changed && notify != 0)
        Actualise();
    else if (expand == 0)
        ActualiseState(); // the rows may hold nodes just freed
}

template <class Node>
void MTreeControlT<Node>::ForgetChildrenOf(Node& node)
{
    // Closing frees the children of a lazily listed node: nothing may keep pointing at them.
    if (Selected != nullptr && Selected->IsBelow(&node))
        Selected = &node;
    // IsBelow follows parent links, so these tests have to run while the children still exist.
    if (PendingScroll != nullptr && PendingScroll->IsBelow(&node))
        PendingScroll = &node;
    // Runs backwards, so deleting an entry does not shift the ones still to be tested.
    for (int i = Rows.GetCount() - 1; i >= 0; --i)
        if (Rows[i]->IsBelow(&node))
            Rows.Delete(i, /*keep=*/1);
    // Where a node type does nothing here, its children survive, but the rows and the selection
    // have still left the closed branch.
    node.ForgetChildren();
}

template <class Node>
void MTreeControlT<Node>::SetDefaultItemStates(Node& node)
{
    node.SetCheck(0);
    node.SetOpen(false);
    // Chosen at compile time per node type. A lazily listing node drops its descendants instead of
    // resetting them one by one, and GetChildren is called for its side effect of listing again.
    if constexpr (Node::kListsLazily) {
        ForgetChildrenOf(node);
        node.GetChildren();
    } else {
        std::vector<Node*> stack{&node};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            n->SetCheck(0);
            n->SetOpen(false);
            for (int i = 0; i < n->Children.GetCount(); ++i)
                stack.push_back(n->Children[i]);
        }
    }
}

template <class Node>
void MTreeControlT<Node>::DeleteItem(Node& node, char notify)
{
    if (&node == Root) {
        if (Selected != nullptr) {
            // The root has no sibling or parent to take over the selection, so it ends up empty.
            Selected = nullptr;
            Invalidate();
            if (notify != 0)
                QueueSelect();
        }
        PendingScroll = nullptr;
        Rows.Clear();
        if ((TreeFlags & OwnsRoot) != 0)
            delete Root;
        Root = nullptr;
        // With no root this leaves Rows empty and the scroll bar disabled.
        ActualiseState();
        return;
    }
    // Covers a selection on the node itself and one anywhere inside its subtree, since both are
    // about to go.
    if (Selected == &node || (Selected != nullptr && Selected->IsBelow(&node))) {
        // If C is deleted and its previous sibling B is open with last child D, D is selected; if
        // B is closed, B is. A first child passes the selection to its parent.
        Node* next = node.Prev;
        if (next == nullptr) {
            next = node.Parent;
        } else {
            // The row shown just above: descend through the open folders' last children.
            while (next->IsOpen() && next->Children.GetCount() > 0)
                next = next->Children[next->Children.GetCount() - 1];
        }
        Selected = next;
        // Runs before Rows is cleared, because finding the row to scroll to needs the old list.
        EnsureVisible(next);
        Invalidate();
        if (notify != 0)
            QueueSelect();
    }
    if (PendingScroll == &node || (PendingScroll != nullptr && PendingScroll->IsBelow(&node)))
        PendingScroll = nullptr;
    // Read now because the node is gone after the delete below. A node other than the root must
    // have a parent, as it is used without a test.
    Node* parent = node.Parent;
    // Rows may point into the subtree being removed; it is emptied first and refilled by
    // ActualiseState.
    Rows.Clear();
    int index = -1;
    for (int i = 0; i < parent->Children.GetCount() && index < 0; ++i)
        if (parent->Children[i] == &node)
            index = i;
    // The siblings are joined while the node's own links can still be read. The list and these
    // links describe the same order and have to change together.
    if (node.Prev != nullptr)
        node.Prev->Next = node.Next;
    if (node.Next != nullptr)
        node.Next->Prev = node.Prev;
    if (index >= 0)
        parent->Children.Delete(index);
    ActualiseState();
}

// --- Painting ------------------------------------------------------------------------------------

template <class Node>
void MTreeControlT<Node>::Paint(MDrawer& drawer)
{
    if (Root == nullptr || ItemHeight <= 0)
        return;
    const MRectT<int> saved = drawer.GetClipRect();
    const MRectT<int> client = GetRowsArea();
    const MRectT<int> clip = saved.Intersect(client);
    drawer.SetClipRect(clip);
    // Starts at the first row that is at least partly in view: position 30 with height 20 gives
    // row 1, which covers -10 to 9. The loop ends at the first row below the clip, so the cost
    // follows the visible rows and not the size of the tree.
    for (int i = ScrollBar->Position / ItemHeight; i < Rows.GetCount(); ++i) {
        const MRectT<int> row = RowRect(i);
        if (row.top > clip.bottom)
            break;
        const MRectT<int> rowClip = clip.Intersect(row);
        // A row above the clip is skipped rather than ending the loop, as later rows may still
        // meet it.
        if (rowClip.IsEmpty())
            continue;
        drawer.SetClipRect(rowClip);
        PaintItem(drawer, {row.left + 2, row.top, row.right - 2, row.bottom}, client, i);
    }
    // The caller gets its own clip back, since each row narrowed it.
    drawer.SetClipRect(saved);
}

template <class Node>
void MTreeControlT<Node>::PaintItem(MDrawer& drawer, MRectT<int> rect, const MRectT<int>& client, int index)
{
    Node* node = GetRowItem(index);
    if (node == nullptr)
        return;
    MStyle& style = GetWindowStyle();
    MControlState::Set controlState = GetControlState();
    // A disabled node draws its row as disabled even when the control itself is enabled.
    if (!node->IsEnabled())
        controlState = static_cast<MControlState::Set>(controlState & ~MControlState::Enabled);
    const MControlState::Set savedState = drawer.GetControlState();
    // A selected row's painter tells the drawer its fill; the rows after lie on the tree again.
    const MColor savedBackdrop = drawer.GetBackdrop();
    drawer.SetControlState(controlState);
    // A copy, so the Selected bit added below does not reach the node. A disabled node is not
    // painted as selected even if Selected points to it.
    uint8_t state = node->State;
    const bool selected = node == Selected && node->IsEnabled();
    if (selected)
        state |= MTreeNodeState::Selected;
    style.PaintControlItem(*this, drawer, rect, state, selected ? 1 : 0);
    const int middle = rect.top + ItemHeight / 2;
    const int lineX = LineX(*node);
    const int contentX = ContentStartX(*node);
    const bool hasRow = node != Root || (TreeFlags & ShowRoot) != 0;
    if (DrawLines != 0 && hasRow && node->Depth + FirstLevelShift() > 0) {
        auto line = [&](MVector2DT<int> a, MVector2DT<int> b) {
            style.PaintTreeControlLine(*this, drawer, a, b);
        };
        // The vertical line runs through the row when a sibling follows and stops at the middle
        // for the last child, which gives the corner shape.
        line({lineX, rect.top}, {lineX, node->Next != nullptr ? rect.bottom : middle});
        line({lineX, middle}, {contentX - LineGap, middle});
        if (node->HasChildren()) {
            // The cross is centred on the point where the two lines meet: a size of 9 starts 4
            // pixels to the left of and above it.
            const int left = lineX - CrossSize / 2, top = middle - CrossSize / 2;
            const MRectT<int> cross{left, top, left + CrossSize, top + CrossSize};
            style.PaintTreeControlParentCross(*this, drawer, cross, lineX, middle, node->IsOpen() ? 1 : 0);
        }
        int x = lineX;
        // Each ancestor has a column one indent further left, and its line passes through this row
        // only if that ancestor has a later sibling. For a node of depth 2 under a shown root the
        // columns are 35, 21 and 7. A hidden root has no column, so the walk stops there.
        for (Node* a = node->Parent; a != nullptr; a = a->Parent) {
            if (a == Root && (TreeFlags & ShowRoot) == 0)
                break;
            x -= Indent;
            if (a->Next != nullptr)
                line({x, rect.top}, {x, rect.bottom});
        }
    } else if (DrawLines != 0 && node->HasChildren() && hasRow) {
        // The first level of a shown root has no line to hang the cross on: draw it alone.
        const int left = lineX - CrossSize / 2, top = middle - CrossSize / 2;
        const MRectT<int> cross{left, top, left + CrossSize, top + CrossSize};
        style.PaintTreeControlParentCross(*this, drawer, cross, lineX, middle, node->IsOpen() ? 1 : 0);
    }
    int contentLeft = contentX;
    // Right before left marks an empty rectangle; the test further down uses this to tell that no
    // check box is drawn.
    MRectT<int> check{0, 0, -1, -1};
    if (HasItemChecks() && node->HasCheckBox()) {
        // Centred in the row: a height of 20 and a box of 13 give an offset of 10 - 6 = 4, so the
        // box covers 4 to 16.
        const int top = rect.top + ItemHeight / 2 - CheckBoxSize / 2;
        check = {contentX, top, contentX + CheckBoxSize - 1, top + CheckBoxSize - 1};
        contentLeft = check.right + CheckBoxSpacing;
    }
    MContent content = GetItemContent(*node, state);
    // Content without data draws nothing, but the lines and the check box of the row still appear.
    if (MContentData* data = content.GetData()) {
        MAlignment::Set alignment = MAlignment::Left | MAlignment::Center;
        data->Paint(content, drawer, {contentLeft, rect.top, rect.right, rect.bottom}, &alignment, 255);
    }
    if (check.right >= check.left) {
        style.PaintControlCheck(*this, drawer, check, state);
    }
    // Both values are restored so that this row's look does not carry over to the next one.
    drawer.SetControlState(savedState);
    drawer.SetBackdrop(savedBackdrop);
    (void)client;
}

// --- Input ---------------------------------------------------------------------------------------

template <class Node>
void MTreeControlT<Node>::ClickRow(int row, const MVector2DT<int>& local, bool doubleClick)
{
    Node* node = Rows[row];
    const int contentX = ContentStartX(*node);
    // The check box is tested before the cross because the two zones share the pixel at contentX.
    // A click here leaves the selection unchanged, and a double click toggles like a single one.
    if (HasItemChecks() && node->HasCheckBox() && local.x >= contentX && local.x <= contentX + CheckBoxSize) {
        ToggleCheck(*node);
        return;
    }
    // The cross zone is the whole indent before the content, wider than the cross itself: with the
    // content at 30 and an indent of 14 it spans 16 to 30.
    const int crossLeft = contentX - Indent;
    if (node->HasChildren() && local.x >= crossLeft && local.x <= contentX) {
        ToggleOpenItem(*node);
        return;
    }
    if ((TreeFlags & AutoOpen) != 0) {
        if ((TreeFlags & CloseOthers) != 0)
            ExpandTree(Root, 0, 0);
        node->SetOpen(true);
        OpenAncestors(*node);
        if (node != Selected) {
            Selected = node;
            QueueSelect();
        }
        Actualise();
        // The row is looked up again, because opening and closing branches may have renumbered the
        // rows since the click.
        EnsureVisible(GetRowOf(node));
        return;
    }
    SetSelectedItem(row, 1);
    // On a node without children ToggleOpenItem does nothing, so there a double click merely
    // selects.
    if (doubleClick)
        ToggleOpenItem(*node);
}

template <class Node>
int MTreeControlT<Node>::KeyDown(int keyCode)
{
    const int last = Rows.GetCount() - 1;
    // -1 when the selected node has no row, as with a selected hidden root: Down then goes to row
    // 0 and Up does nothing.
    const int current = GetRowOf(Selected);
    // PageSize is in pixels: 120 with a row height of 20 moves by 6 rows.
    const int pageRows = ItemHeight > 0 ? ScrollBar->PageSize / ItemHeight : 0;
    switch (keyCode) {
    case MKeyCode::Home:
        SetSelectedItem(0, 1);
        return 1;
    case MKeyCode::End:
        SetSelectedItem(last, 1);
        return 1;
    case MKeyCode::PageUp:
        // std::clamp requires its lower bound not to exceed the upper one, so an empty list has to
        // be kept out.
        if (last >= 0)
            SetSelectedItem(std::clamp(current - pageRows, 0, last), 1);
        return 1;
    case MKeyCode::PageDown:
        if (last >= 0)
            SetSelectedItem(std::clamp(current + pageRows, 0, last), 1);
        return 1;
    case 13:
        // Selected is used without a test here and for Space; Event calls KeyDown only when there
        // is a selection.
        ToggleOpenItem(*Selected);
        return 1;
    case MKeyCode::Up:
        // The key counts as handled even at the end of the list, so it does not go on to the base
        // class.
        if (current > 0)
            SetSelectedItem(current - 1, 1);
        return 1;
    case MKeyCode::Down:
        if (current < last)
            SetSelectedItem(current + 1, 1);
        return 1;
    case 32:
        if (HasItemChecks() && Selected->HasCheckBox())
            ToggleCheck(*Selected);
        else
            ToggleOpenItem(*Selected);
        return 1;
    default:
        return 0;
    }
}

template <class Node>
int MTreeControlT<Node>::Event(const MSystemEventParams& params)
{
    namespace T = MSystemEventType;
    if (Root == nullptr)
        return MControl::Event(params);
    // Mouse positions arrive relative to a wider origin; the areas and rows here are relative to
    // this control.
    const MVector2DT<int> local{params.Position.x - AbsolutePosition.x,
                                params.Position.y - AbsolutePosition.y};
    switch (params.Type) {
    case T::LMouseButtonDown:
    case T::LMouseButtonDblClick: {
        // A press outside the rows, such as on the scroll bar's strip, is left to the base class.
        if (!GetRowsArea().Contains(local))
            return MControl::Event(params);
        // Focus is taken even when the press lands below the last row, where nothing is selected.
        SetFocus();
        const int row = RowAtY(local.y);
        if (row >= 0)
            ClickRow(row, local, params.Type == T::LMouseButtonDblClick);
        return 1;
    }
    case T::MouseWheel:
        if ((params.Buttons & 0x70) != 0)
            return MControl::Event(params);
        return ScrollBar->Event(params);
    case T::KeyDown:
        if (Selected == nullptr || (params.KeyCode == 13 && (TreeFlags & ReturnToWindow) != 0))
            return MControl::Event(params);
        return KeyDown(params.KeyCode) != 0 ? 1 : MControl::Event(params);
    case T::KeyUp:
        if (params.KeyCode == 13 && (TreeFlags & ReturnToWindow) != 0)
            return MControl::Event(params);
        // These are the keys KeyDown handles; their releases are consumed too, so that the base
        // class does not see half of a key press. A key added to KeyDown belongs in this list as
        // well.
        switch (params.KeyCode) {
        case MKeyCode::Home:
        case MKeyCode::End:
        case MKeyCode::PageUp:
        case MKeyCode::PageDown:
        case 13:
        case MKeyCode::Up:
        case MKeyCode::Down:
        case 32:
            return 1;
        default:
            return MControl::Event(params);
        }
    default:
        return MControl::Event(params);
    }
}

template <class Node>
int MTreeControlT<Node>::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    // The zones repeat the tests of ClickRow, so the link cursor shows exactly where a click
    // toggles something. Change both together.
    const int row = RowAtY(position.y);
    if (row >= 0 && GetRowsArea().Contains(position)) {
        Node* node = Rows[row];
        const int contentX = ContentStartX(*node);
        if (HasItemChecks() && node->HasCheckBox() && position.x >= contentX &&
            position.x <= contentX + CheckBoxSize)
            return MStdCursor::Link;
        if (node->HasChildren() && position.x >= contentX - Indent && position.x <= contentX)
            return MStdCursor::Link;
    }
    return MControl::GetCursor(position, cursor);
}

template <class Node>
void MTreeControlT<Node>::GetHelpInfo(MXmlItem& item)
{
    MControl::GetHelpInfo(item);
    MSetHelpInfoText(item, HelpInfoControlName, "Tree-control");
    MAddHelpInfoLine(item,
                     "<control>Left mouse button</control> selects an item. If you click on a check-box, the "
                     "item will be checked/unchecked.");
    MAddHelpInfoLine(
        item, "<control>Mouse-wheel</control>, <control>Up</control> and <control>Down</control> arrow "
              "keys, <control>Page Up</control> and <control> Page Down</control> move the selection.");
    if ((TreeFlags & ReturnToWindow) != 0)
        MAddHelpInfoLine(item,
                         "<control>Space</control> opens/closes the selected item, <control>Enter</control> "
                         "confirms the choice.");
    else
        MAddHelpInfoLine(item, "<control>Enter</control> opens/closes the selected item.");
    MAddHelpInfoLine(item, "<control>Space</control> checks or unchecks the selected item.");
    MAddHelpInfoLine(
        item,
        "<control>Home</control> key selects the topmost item, <control>End</control> selects the last one.");
}

template <class Node>
void MTreeControlT<Node>::LoadDefinition(MXmlItem& element)
{
    MListBoxBase::LoadDefinition(element);
    using namespace MTreeControlDetail;
    if (element.HasAttribute("showroot")) {
        // An empty attribute counts as 1. The rows are not rebuilt here, so the flag takes effect
        // at the next ActualiseState.
        const bool show = static_cast<uint8_t>(IntAttribute(element, "showroot", 1)) != 0;
        TreeFlags = static_cast<uint8_t>(show ? (TreeFlags | ShowRoot) : (TreeFlags & ~ShowRoot));
    }
}

// --- Saved state ---------------------------------------------------------------------------------

template <class Node>
int MTreeControlT<Node>::GetItemByID(Node& node, const MStringT<60>& id)
{
    // An empty id matches no child, even one whose own id is empty.
    if (id.IsEmpty())
        return -1;
    MList<Node, 0>& children = node.GetChildren();
    for (int i = 0; i < children.GetCount(); ++i)
        if (MTreeControlDetail::CompareIDs(children[i]->GetID(), id) == 0)
            return i;
    return -1;
}

template <class Node>
bool MTreeControlT<Node>::SaveTreeCheckState(Node& node, MXmlItem& element)
{
    if (!HasItemChecks() || node.GetCheck() == 0)
        return false;
    // Any check other than off is stored as 1, so a grayed node is loaded as checked.
    MTreeControlDetail::SetInt8Attribute(element, "check", 1);
    return true;
}

template <class Node>
bool MTreeControlT<Node>::SaveTreeState(Node& node, MXmlItem& element)
{
    bool written = SaveTreeCheckState(node, element);
    // Only the open state is written; a missing attribute is read back as closed.
    if (node.IsOpen()) {
        MTreeControlDetail::SetInt8Attribute(element, "open", 1);
        written = true;
    } else if (!HasItemChecks()) {
        // With the node closed and no checks in use, nothing below it is worth saving.
        return written;
    }
    // A closed node's children are only visited for their checks, and only where they are
    // listed already; listing closed folders here would read the whole disk.
    if (!node.IsOpen() && !node.IsListed())
        return written;
    MList<Node, 0>& children = node.GetChildren();
    for (int i = 0; i < children.GetCount(); ++i) {
        Node& child = *children[i];
        const MStringT<60> id = child.GetID();
        // A child without an id could not be found again on loading, so its whole branch is left
        // out.
        if (id.IsEmpty())
            continue;
        // The element is added first so that the recursion can fill it, and removed again if
        // nothing was written. A closed, unchecked leaf therefore leaves no trace, while one
        // checked descendant keeps each element on the path to it.
        MXmlItem& sub = element.AddSubItem("item");
        const bool wrote = child.IsListed() ? SaveTreeState(child, sub) : SaveTreeCheckState(child, sub);
        if (wrote) {
            MTreeControlDetail::SetTextAttribute(sub, "id", id);
            written = true;
        } else {
            // Detaching hands over ownership, and the pointer deletes the element at the end of
            // this block.
            const std::unique_ptr<MXmlItem> dropped = element.DetachChild(sub);
        }
    }
    return written;
}

template <class Node>
void MTreeControlT<Node>::LoadTreeState(Node& node, MXmlItem& element)
{
    using namespace MTreeControlDetail;
    // The mask keeps the two check bits, whatever number the attribute holds.
    if (HasItemChecks())
        node.SetCheck(IntAttribute(element, "check", 0) & 3);
    const bool open = element.HasAttribute("open") && (IntAttribute(element, "open", 0) & 0xFF) != 0;
    node.SetOpen(open);
    if (!open)
        ForgetChildrenOf(node);
    // One sorted index per node instead of a scan per "item": the first child of equal ids
    // wins, as a scan in order would give.
    std::vector<int> order;
    bool indexed = false;
    MXmlItem::IteratorName item;
    for (item.Reset(element, MStringT<60>("item")); ++item;) {
        MXmlItem* sub = item.GetCurrent();
        const MStringT<60> id = sub->GetAttribute(MStringAndHashT<24>(MStringT<60>("id")), MStringT<60>());
        if (id.IsEmpty())
            continue;
        // Listing waits for the first stored item with an id, so a lazily listing node with
        // nothing stored below it is not read.
        MList<Node, 0>& children = node.GetChildren();
        if (!indexed) {
            order.resize(static_cast<size_t>(children.GetCount()));
            for (int i = 0; i < children.GetCount(); ++i)
                order[static_cast<size_t>(i)] = i;
            // Sorts positions, not nodes, and the stable sort keeps equal ids in child order. The
            // ids b, a, A give the order 1, 2, 0, and a search for "A" finds position 1, the first
            // match.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return CompareIDs(children[a]->GetID(), children[b]->GetID()) < 0;
            });
            indexed = true;
        }
        const auto found =
            std::lower_bound(order.begin(), order.end(), id, [&](int index, const MStringT<60>& key) {
                return CompareIDs(children[index]->GetID(), key) < 0;
            });
        // lower_bound returns the first id that is not smaller, which may be a different one, so
        // equality is tested separately. Stored items whose node no longer exists are skipped.
        if (found != order.end() && CompareIDs(children[*found]->GetID(), id) == 0)
            LoadTreeState(*children[*found], *sub);
    }
    // Runs after the recursion, so it overrides the open state just loaded for the first level;
    // deeper nodes keep theirs.
    if ((TreeFlags & AutoOpen) != 0 && &node == Root)
        for (int i = 0; i < node.Children.GetCount(); ++i)
            node.Children[i]->SetOpen(false);
}

template <class Node>
bool MTreeControlT<Node>::SaveTreePath(Node* node, MXmlItem& element, const MStringT<60>& key)
{
    if (node == nullptr)
        return false;
    std::vector<MStringT<60>> ids;
    // Collected from the node upwards and written in reverse: for B inside A inside the root, the
    // ids gathered are B, A and the items written are A, B.
    for (Node* n = node; n != nullptr && n != Root; n = n->Parent) {
        MStringT<60> id = n->GetID();
        if (!id.IsEmpty())
            ids.push_back(id);
    }
    // The element is added even if no id follows, as when the root itself is selected; in that
    // case the result is false.
    MXmlItem& path = element.AddSubItem(key);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        MTreeControlDetail::SetTextAttribute(path.AddSubItem("item"), "id", *it);
    return !ids.empty();
}

template <class Node>
Node* MTreeControlT<Node>::LoadTreePath(MXmlItem& element, const MStringT<60>& key)
{
    if (Root == nullptr)
        return nullptr;
    MXmlItem& path = element.GetSubItem(key);
    Node* node = Root;
    for (MXmlItem* sub = path.GetChildren().GetFirst(); sub != nullptr; sub = sub->GetNext()) {
        const int index =
            GetItemByID(*node, sub->GetAttribute(MStringAndHashT<24>(MStringT<60>("id")), MStringT<60>()));
        // The first id that does not match ends the walk, and the deepest node reached is
        // returned. A path without items gives the root.
        if (index < 0)
            break;
        // GetItemByID has already called GetChildren on this node, so the index refers to the
        // listed children.
        node = node->GetChildren()[index];
    }
    return node;
}

template <class Node>
bool MTreeControlT<Node>::SaveState(MXmlItem& state)
{
    state.Clear();
    bool written = MControl::SaveState(state);
    // The call stands before the || so that it runs even when something has already been written.
    written = SaveTreePath(Selected, state, "selected") || written;
    if (Root != nullptr) {
        // A closed hidden root would show no rows and offer nothing to click to open it again, so
        // it is saved as open.
        if ((TreeFlags & ShowRoot) == 0)
            Root->SetOpen(true);
        SaveTreeState(*Root, state);
    }
    return written;
}

template <class Node>
void MTreeControlT<Node>::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    if (Root != nullptr) {
        // The pointers are cleared before the reset below, which may free the nodes they refer to.
        Selected = nullptr;
        PendingScroll = nullptr;
        Rows.Clear();
        // Nodes that the saved state does not mention must not keep their earlier checks and open
        // bits, so everything is reset before loading.
        SetDefaultItemStates(*Root);
        LoadTreeState(*Root, state);
        Actualise();
    }
    Node* node = LoadTreePath(state, "selected");
    // Actualise has already picked the first row when nothing was selected, so the event is queued
    // only if the stored path leads to a different node.
    if (node != nullptr && node != Selected) {
        Selected = node;
        EnsureVisible(node);
        Invalidate();
        QueueSelect();
    }
}
