#pragma once

#include "gui/content/MContent.h"
#include "gui/controls/MListBoxBase.h"
#include "gui/controls/MScrollBar.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MList.h"

#include <atomic>
#include <cstdint>

class MXmlItem;

/// Bits of a tree node's state byte, which doubles as its item state when painting.
namespace MTreeNodeState {
enum : uint8_t
{
    CheckMask = 3, ///< 0 off, 1 on, 2 grayed
    Enabled = 4,
    Selected = 8, ///< added only while painting the selected node
    Open = 16,
    HasCheckBox = 32,
};
} // namespace MTreeNodeState

/// The links of a tree node: parent, siblings, depth, owned children and the state byte. A
/// node type derives from MTreeT<itself> and adds, for the tree control: GetChildren() (the
/// children, listed first where a node lists lazily), HasChildren() (whether it gets an open
/// cross), ForgetChildren() (what closing frees), IsListed(), IsLink() (never opened by a whole-tree
/// expansion), GetID() (the key of saved states)
/// and GetContent(control, state).
template <class Node>
class MTreeT
{
public:
    MTreeT() = default;
    MTreeT(const MTreeT&) = delete;
    MTreeT& operator=(const MTreeT&) = delete;

    bool IsOpen() const { return (State & MTreeNodeState::Open) != 0; }
    void SetOpen(bool open) { SetBit(MTreeNodeState::Open, open); }
    bool IsEnabled() const { return (State & MTreeNodeState::Enabled) != 0; }
    bool HasCheckBox() const { return (State & MTreeNodeState::HasCheckBox) != 0; }
    int GetCheck() const { return State & MTreeNodeState::CheckMask; }
    void SetCheck(int check)
    {
        State =
            static_cast<uint8_t>((State & ~MTreeNodeState::CheckMask) | (check & MTreeNodeState::CheckMask));
    }
    void SetBit(uint8_t bit, bool on) { State = static_cast<uint8_t>(on ? (State | bit) : (State & ~bit)); }

    /// Takes child (owned) as the last child: parent, depth and sibling links.
    void AppendChild(Node* child)
    {
        child->Parent = static_cast<Node*>(this);
        child->Depth = Depth + 1;
        child->Next = nullptr;
        child->Prev = Children.GetCount() > 0 ? Children[Children.GetCount() - 1] : nullptr;
        if (child->Prev != nullptr)
            child->Prev->Next = child;
        Children.Add(child);
    }
    /// Sets the sibling links from the order of the children list.
    void RelinkChildren()
    {
        const int count = Children.GetCount();
        for (int i = 0; i < count; ++i) {
            Children[i]->Prev = i > 0 ? Children[i - 1] : nullptr;
            Children[i]->Next = i + 1 < count ? Children[i + 1] : nullptr;
        }
    }
    /// True when ancestor is a proper ancestor of this node.
    bool IsBelow(const Node* ancestor) const
    {
        for (const Node* p = Parent; p != nullptr; p = p->Parent)
            if (p == ancestor)
                return true;
        return false;
    }

    Node* Parent = nullptr;
    Node* Next = nullptr;
    Node* Prev = nullptr;
    int32_t Depth = 0;
    MList<Node, 0> Children;
    uint8_t State = MTreeNodeState::Enabled | MTreeNodeState::Open | MTreeNodeState::HasCheckBox;
};

/// A control showing a tree of nodes as rows: every node whose ancestors are all open gets a
/// row, indented by its depth, with connecting lines, an open cross for nodes with children, an
/// optional check box and the node's content. The scroll bar, row height, check-box metrics and
/// OnSelect (queued also when a node opens or closes) are the list boxes' own. Open, checked
/// and selected state is kept in the window state by node ids. The rows are a flat list rebuilt
/// by ActualiseState; painting and hit tests touch only the rows in view. GUI thread only; the
/// events are queued on the global processor.
template <class Node>
class MTreeControlT : public MListBoxBase
{
public:
    using ItemParams = MOnItemParams<Node*>;
    /// Bits of TreeFlags.
    enum : uint8_t
    {
        OwnsRoot = 1,
        ShowRoot = 2,
        AutoOpen = 4,       ///< a click opens the clicked node's path
        CloseOthers = 8,    ///< with AutoOpen: the other first-level branches close first
        ReturnToWindow = 16 ///< Return is left to the window, whose default button takes it
    };

    MTreeControlT(MControl& parent, const MStringT<60>& id);
    ~MTreeControlT() override;

    /// Installs root (the old one deleted when owned); once the window is initialised the
    /// selection is dropped and the tree re-laid out and repainted.
    void SetRoot(Node* root);
    /// Deletes the owned root and every node; no root, no selection.
    void Clear();
    Node* GetRoot() const { return Root; }
    Node* GetSelected() const { return Selected; }
    int GetRowCount() const { return Rows.GetCount(); }
    /// The node of a row; null outside the rows.
    Node* GetRowItem(int row) const { return row >= 0 && row < Rows.GetCount() ? Rows[row] : nullptr; }
    /// The row of a node; -1 when it has none.
    int GetRowOf(const Node* node) const;
    /// The client area the rows use (the scroll bar's strip left out).
    MRectT<int> GetRowsArea() const;

    /// Selects the node of a valid row that is not selected yet, scrolls to it and repaints;
    /// with notify OnSelect is queued.
    void SetSelectedItem(int row, char notify);
    /// Makes node the selection (null: none) without scrolling or events.
    void SetSelectedNode(Node* node) { Selected = node; }
    /// Closes an open node (a selection below it moves to it; what the node frees is freed) or
    /// opens a closed one; nothing for a node without children.
    void ToggleOpenItem(Node& node);
    /// An enabled node's check becomes on when it was off, else off; queues OnItemCheck.
    void ToggleCheck(Node& node);
    /// Expanding opens every node below node (the root for null); collapsing closes its direct
    /// children. Then every ancestor takes the same state; notify re-lays out when one changed.
    void ExpandTree(Node* node, char expand, char notify);
    /// Scrolls a node's row into view, opening its closed ancestors when it has none.
    void EnsureVisible(Node* node);
    /// Scrolls a row (clamped to the rows) into view.
    void EnsureVisible(int row);
    /// Rebuilds the rows, the selection and the scroll bar.
    void ActualiseState();
    /// The row height and the check-box size from the style.
    void ActualiseItemHeight();
    /// Clears check and open state of node and below (a lazily listed node lists afresh).
    void SetDefaultItemStates(Node& node);
    /// Removes node with its subtree (the root too); a selection in it moves to the previous
    /// sibling or the parent.
    void DeleteItem(Node& node, char notify);

    /// Writes the path of ids from below the root down to node as "item" children of a new
    /// element key; true when one was written.
    bool SaveTreePath(Node* node, MXmlItem& element, const MStringT<60>& key);
    /// Follows the path stored under key from the root as far as the ids match.
    Node* LoadTreePath(MXmlItem& element, const MStringT<60>& key);
    /// "check" 1 for a checked node while item checks are on; true when written.
    bool SaveTreeCheckState(Node& node, MXmlItem& element);
    /// The index of node's first child whose id equals id (case and diacritics folded); -1.
    static int GetItemByID(Node& node, const MStringT<60>& id);

    // --- Virtual operations of the tree -------------------------------------------------------

    virtual void PaintItem(MDrawer& drawer, MRectT<int> row, const MRectT<int>& client, int index);
    virtual MContent GetItemContent(Node& node, uint8_t state) { return node.GetContent(this, state); }
    virtual bool SaveTreeState(Node& node, MXmlItem& element);
    virtual void LoadTreeState(Node& node, MXmlItem& element);

    // --- MControl ------------------------------------------------------------------------------

    void LoadDefinition(MXmlItem& element) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    void InitializeControl() override;
    void Paint(MDrawer& drawer) override;
    void Actualise() override;
    void GetHelpInfo(MXmlItem& item) override;
    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    // --- Fields ---------------------------------------------------------------------------------

    Node* Root = nullptr;
    Node* Selected = nullptr;
    MPointerList<Node, 0> Rows;
    uint8_t DrawLines = 1;
    int32_t LeftMargin = 2;
    int32_t Indent = 14;
    int32_t LineOffset = 5;
    int32_t LineGap = 2;
    int32_t CrossSize = 9;
    Node* PendingScroll = nullptr;
    MEvent<ItemParams> OnItemCheck;
    MEvent<ItemParams> OnItemOpen;
    uint8_t TreeFlags = OwnsRoot | ShowRoot | CloseOthers;
    std::atomic<int32_t> ScrollGuard{0};

protected:
    /// Where a row's content starts (client coordinates) and its check box, for row index i.
    int ContentStartX(const Node& node) const;
    int LineX(const Node& node) const;
    int FirstLevelShift() const { return (TreeFlags & ShowRoot) != 0 ? 1 : 0; }
    /// The row under a control-local y; -1 when none.
    int RowAtY(int y) const;
    /// The node's row rectangle while it has one.
    MRectT<int> RowRect(int row) const;
    void QueueItem(MEvent<ItemParams>& event, Node& node);
    void ScrollRowIntoView(int row);
    bool OpenAncestors(Node& node);
    void WalkRows(Node& node);
    /// Frees a closed node's children; the selection, a pending scroll and the rows move off them.
    void ForgetChildrenOf(Node& node);
    bool WindowReady() const
    {
        return Window != nullptr && Window->HasFlag(MControlFlags::WindowInitialized);
    }
    int KeyDown(int keyCode);
    void ClickRow(int row, const MVector2DT<int>& local, bool doubleClick);
};
