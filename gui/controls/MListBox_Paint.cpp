/*
 * Draws a list box row by row, picks its cursor and help text, fills a list from XML and builds a
 * modal window around a list. Paint refreshes the provider, walks the rows down from the scroll
 * position and hands those that show to PaintItem, which draws colours or style, then the check
 * box, then the content through PaintItemContent. The drawer's clip rectangle and control state
 * are shared by the whole pass, so these methods put back what they change. Rectangles are
 * inclusive: the right and bottom edges belong to them.
 */
#include "gui/controls/MListBox.h"

#include "graphics/MDrawer.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/XmlValues.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <climits>

// --- Painting ---------------------------------------------------------------------------------------------

void MListBox::Paint(MDrawer& drawer)
{
    // ItemHeight is the divisor of the first-row calculation below, so a height under 1 has to
    // leave here.
    if (Provider == nullptr || ItemHeight < 1)
        return;
    // The provider is updated before its count is read, so that the loop's bound fits the
    // refreshed data.
    Provider->UpdateProvider();
    const MRectT<int> saved = drawer.GetClipRect();
    const MRectT<int> client = saved.Intersect(ClientRect);
    drawer.SetClipRect(client);
    const int count = Provider->GetCount();
    const int columns = GetColumnCount();
    // Starts at the first item of the topmost row still in view: with Position 45, ItemHeight 20
    // and 3 columns, 45 / 20 gives row 2 and so item 6. The product is taken in long long so that
    // it can't overflow; the cast to int below is in range because i is under count.
    for (long long i = static_cast<long long>(ScrollBar->Position / ItemHeight) * columns; i < count; ++i) {
        const int row = static_cast<int>(i);
        const MRectT<int> rect = GetItemRect(row);
        // A dragged row follows the mouse and may stand anywhere; the others run in order.
        if (rect.top > ClientRect.bottom && !(row == Current.Get() && IsDraggingRow()))
            break;
        // With inclusive edges an intersection is empty when right lies before left or bottom
        // before top; equal edges still hold one pixel. Cutting to client keeps a half-scrolled
        // row from painting outside the list.
        const MRectT<int> clip = rect.Intersect(client);
        if (clip.right < clip.left || clip.bottom < clip.top)
            continue;
        drawer.SetClipRect(clip);
        PaintItem(drawer, rect, row);
    }
    // The loop leaves the last painted row's clip in the drawer, so the caller's own is put back.
    drawer.SetClipRect(saved);
}

void MListBox::PaintItem(MDrawer& drawer, MRectT<int> rect, int index)
{
    MListBoxItem* item = GetItem(index);
    if (item == nullptr)
        return;
    MStyle& style = GetWindowStyle();
    MListItemState::Set state = item->GetState();
    // Without MultiSelect the item's own Selected bit is ignored: it is cleared and set again from
    // Current alone, so at most one row looks selected.
    if (!HasListFlag(MultiSelect)) {
        state = static_cast<MListItemState::Set>(state & ~MListItemState::Selected);
        if (index == Current.Get())
            state |= MListItemState::Selected;
    }
    MControlState::Set controlState = GetControlState();
    if (!item->IsEnabled())
        controlState = static_cast<MControlState::Set>(controlState & ~MControlState::Enabled);
    // A true result means the item has drawn itself and nothing is added. The call comes before
    // the drawer's state changes, so this return has nothing to restore.
    if (item->Paint(*this, drawer, rect, controlState, index))
        return;
    const MControlState::Set previous = drawer.GetControlState();
    const MColor backdrop = drawer.GetBackdrop();
    drawer.SetControlState(controlState);
    MColor fill(0, 0, 0, 0);
    MColor frame(0, 0, 0, 0);
    MRectT<int> colours = rect;
    // Starts from the row's rectangle and transparent colours; a fill or frame left at alpha 0 is
    // not drawn. The result is a separate matter: when it is false the style paints the row as
    // well, after any fill and frame.
    const bool own = item->GetColors(*this, state, colours, fill, frame);
    if (fill.Alpha != 0)
        drawer.FillRectangle(colours, fill, MColorOp::AlphaBlend);
    if (frame.Alpha != 0)
        drawer.Rectangle(colours, frame, MColorOp::AlphaBlend);
    // A pop-up menu's rows take the style's menu painters (the style tells by the control type).
    if (!own)
        style.PaintControlItem(*this, drawer, rect, state, index == Current.Get() ? 1 : 0);
    MRectT<int> contentRect = rect;
    if (HasItemChecks() && item->HasCheckBox()) {
        const MRectT<int> check = GetCheckBoxRect(index);
        style.PaintControlCheck(*this, drawer, check, state);
        // check.right is the last pixel of the box, hence the extra 1: a box ending at 17 with a
        // CheckBoxSpacing of 4 starts the content at 22. An item without a check box keeps the
        // full width even in a list with checks.
        contentRect.left = check.right + 1 + CheckBoxSpacing;
    }
    MContent content = item->GetContent(*this, state);
    PaintItemContent(drawer, content, contentRect, controlState, index);
    drawer.SetControlState(previous);
    drawer.SetBackdrop(backdrop);
}

// Insets the content by 2 pixels at the left and right, so a row from 0 to 99 leaves it 2 to 97.
// Content without data draws nothing. The control state is set and restored here too, so the
// method doesn't depend on the caller having set it.
void MListBox::PaintItemContent(MDrawer& drawer, MContent& content, MRectT<int> rect, uint8_t controlState,
                                int)
{
    MContentData* data = content.GetData();
    if (data == nullptr)
        return;
    const MControlState::Set previous = drawer.GetControlState();
    drawer.SetControlState(controlState);
    MAlignment::Set alignment = MAlignment::Left | MAlignment::Center;
    data->Paint(content, drawer, {rect.left + 2, rect.top, rect.right - 2, rect.bottom}, &alignment, 255);
    drawer.SetControlState(previous);
}

// --- Cursor and help ---------------------------------------------------------------------------------------

int MListBox::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    // Tested before any hit test, so a drag keeps the move cursor wherever the mouse is.
    if (IsDraggingRow())
        return MStdCursor::Move;
    if (HasItemChecks()) {
        const int row = GetItemAtPos(position);
        MListBoxItem* item = GetItem(row);
        // The item is tested before GetCheckBoxRect is asked about its row. All four edges of the
        // box count as hits, and a disabled item's box gives No instead of Link.
        if (item != nullptr && item->HasCheckBox()) {
            const MRectT<int> r = GetCheckBoxRect(row);
            if (position.x >= r.left && position.x <= r.right && position.y >= r.top &&
                position.y <= r.bottom)
                return item->IsEnabled() ? MStdCursor::Link : MStdCursor::No;
        }
    }
    return MControl::GetCursor(position, cursor);
}

void MListBox::GetHelpInfo(MXmlItem& help)
{
    MControl::GetHelpInfo(help);
    const bool multi = HasListFlag(MultiSelect);
    MSetHelpInfoText(help, HelpInfoControlName, multi ? "Multi-selection listbox" : "Listbox");
    MAddHelpInfoLine(help,
                     "<control>Left mouse button</control> selects an item. If you click on a check-box, "
                     "the item will be checked/unchecked.");
    if (HasListFlag(ItemMovable))
        MAddHelpInfoLine(help,
                         "<control>Left mouse button drag</control> changes the order of items by moving "
                         "the selected item(s).");
    MAddHelpInfoLine(help, "<control>Mouse-wheel</control> scrolls the view.");
    MAddHelpInfoLine(help, "<control>Arrow keys</control>, <control>Page Up</control> and <control> Page "
                           "Down</control> move the selection.");
    MAddHelpInfoLine(help, "<control>Space</control> checks or unchecks the selected item(s).");
    MAddHelpInfoLine(help,
                     "<control>Home</control> key selects the first item, <control>End</control> selects "
                     "the last one.");
    if (multi) {
        MAddHelpInfoLine(help, "<control>Click with Ctrl</control> inverts the items selection state.");
        MAddHelpInfoLine(help,
                         "<control>Click with Shift</control> selects all items from the clicked one to the "
                         "selected one.");
    }
}

// --- Lists of definitions
// ------------------------------------------------------------------------------------

void MListBoxContent::LoadDefinition(MXmlItem& element)
{
    MListBox::LoadDefinition(element);
    SetListFlag(OwnsProvider, true);
    auto& list = GetList();
    MXmlItem::IteratorName child;
    for (child.Reset(element, MStringT<60>("item")); ++child;) {
        auto* item = new MListBoxContentItem();
        // The item is in the list before its definition loads, so an exception from the load
        // doesn't leave it held by the local pointer alone.
        list.Add(item);
        item->LoadDefinition(*child.GetCurrent());
    }
    // Has to follow the loop: until then the list lacks the items a selection could refer to.
    ApplyDefinitionSelection(element);
    // Bit 0 decides: 1 or 3 turns the check boxes on, 0 or 2 turns them off. Without the value the
    // setting stays as it was.
    if (const MVariant* v = MGuiDetail::FindValue(element, "checkboxes"))
        SetItemChecks((v->GetInt32() & 1) != 0);
}

// --- The list window ---------------------------------------------------------------------------------------

namespace {

/// The window's list: at least as wide as its widest row with its check box and the content's
/// margins, and no wider than the screen leaves room for.
template <class ListBox>
class MFittedListBox final : public ListBox
{
public:
    using ListBox::ListBox;
    // Raises the inherited width and leaves the height alone. A widest content of 200 with
    // CheckBoxSpacing 4 and CheckBoxSize 13 asks for 200 + 4 + 8 + 13 = 225. On a screen 1920 wide
    // the request is capped at 1800; the inherited width is a floor that the cap doesn't lower.
    void GetMinimalClientAreaSize(int& width, int& height) override
    {
        ListBox::GetMinimalClientAreaSize(width, height);
        int rows = this->GetWidestContentWidth() + 2 * kContentMargin;
        if (this->HasItemChecks())
            rows += 2 * this->CheckBoxSpacing + this->CheckBoxSize;
        int screen = 1920;
        if (MWindowSystem* system = MControl::GetWindowSystem()) {
            // The style is built at the window's factor, so rows count device pixels as the
            // screen does: no division by the factor.
            MControl& window = *this->Window;
            // Until the window has a system window it has no screen position to go by, so the
            // query without a window is used instead.
            const bool placed = window.HasFlag(MControlFlags::HasSystemWindow);
            screen =
                (placed ? system->GetControlScreenRect(window) : system->GetScreenRect(nullptr)).GetWidth();
        }
        width = std::max(width, std::min(rows, screen - kScreenMargin));
    }

private:
    /// PaintItemContent narrows a row by this on each side.
    static constexpr int kContentMargin = 2;
    /// Room left on the screen for the window's frame, borders and scroll bar.
    static constexpr int kScreenMargin = 120;
};

} // namespace

// The list must exist before it becomes the client layout and its double click is connected.
// withCancel chooses between OK with Cancel and a lone OK button.
template <class ListBox>
MListBoxWindowT<ListBox>::MListBoxWindowT(MControl& parent, const MStringT<60>& name,
                                          const MStringT<60>& caption, char withCancel)
    : MControl(ModuleRootOf(parent), name)
{
    MakeWindow(&parent, caption, 0, {0, 0}, {1, 1}, 0, 0);
    List = new MFittedListBox<ListBox>(*this, "List");
    List->MinVisibleRows = 16;
    SetClientLayout(List);
    List->OnDblClick.Add(this, &MListBoxWindowT::OnListDoubleClick);
    if (withCancel != 0)
        CreateOkCancelButtons(0, nullptr, MContent(), MContent());
    else
        CreateOkButton(MContent());
}

// Ends the modal run with Ok, so a double click in the list accepts without a button.
template <class ListBox>
void MListBoxWindowT<ListBox>::OnListDoubleClick(MOnClickParams&)
{
    EndModal(MModalValue::Ok);
}

// The members are defined in this source file and use a class from its unnamed namespace, so a
// window over another list type needs its own instantiation here.
template class MListBoxWindowT<MListBoxStrings>;
