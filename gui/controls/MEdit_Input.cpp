/*
 * Turns mouse, keyboard, clipboard and menu input into changes of the text, caret and selection.
 * Event is the entry point: it passes key presses and releases to KeyDown and KeyUp, takes typed
 * characters from the separate Char event, and hands what they leave unused to MControl::Event.
 * Insertions delete the selection first, write at the clamped caret, rebuild the lines, scroll to
 * the caret and then queue OnChange. The on-screen keyboard works on a second MEdit in its own
 * window, whose text is copied back on each change and again, with the rest of its state, on
 * closing.
 */
#include "gui/controls/MEdit.h"

#include "graphics/MFont.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MKeyboardControl.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MClipboard.h"
#include "gui/core/MMenu.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayout.h"
#include "kernel/MException.h"

#include <algorithm>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {
constexpr int32_t kBackspace = 8;
constexpr int32_t kReturnCode = 13;
constexpr int32_t kDelete = 127;
constexpr int kPasteLimit = 65536;

// Diacritics are removed first, so an accented Latin letter counts as its base letter.
// Underscores, punctuation and letters without a Latin base end a word.
bool IsWordCharacter(MChar c)
{
    const char16_t base = MChar(c).GetWithoutDiacritics();
    return (base >= u'A' && base <= u'Z') || (base >= u'a' && base <= u'z') || (base >= u'0' && base <= u'9');
}

// Prefers the window's module and falls back to the control's own. The result may be null, so
// callers test it before use.
MWindowsModule* ModuleOf(MControl& control)
{
    MControl* window = control.Window;
    return window != nullptr && window->Module != nullptr ? window->Module : control.Module;
}
} // namespace

// --- Editing operations ---------------------------------------------------------------------------

void MEdit::InsertCharacter(MChar c)
{
    // Deleting the selection puts the caret at its start, which is where c then goes.
    DeleteSelection();
    // Needed even without a selection: an owner may have shortened the bound string since the
    // caret was last set.
    Caret = ClampPosition(Caret);
    Text().Insert(Caret, c);
    ++Caret;
    // The anchor follows the caret, so that a later Shift move does not start from the position
    // before the insertion.
    SelectionAnchor = Caret;
    ActualiseLineList();
    EnsureTextCursorVisible();
    Invalidate();
    QueueChange();
}

void MEdit::DeleteSelection()
{
    if (SelectionEnd < 0)
        return;
    // Both ends are inclusive, so first 2 and last 4 delete three characters. On an empty text
    // last is below first and nothing is deleted, but the selection is still dropped.
    int first = 0, last = -1;
    GetSelection(first, last);
    if (last >= first)
        Text().Delete(first, last - first + 1);
    Caret = ClampPosition(first);
    DropSelection();
    Invalidate();
    // No OnChange is queued here; the callers do that once their whole operation is done, so
    // replacing a selection is told as one change.
    ActualiseLineList();
}

void MEdit::CopySelection()
{
    if (SelectionEnd < 0)
        return;
    int first = 0, last = -1;
    GetSelection(first, last);
    // Clipboard errors end here as a message box and do not reach the event loop. Reading the
    // selection changes nothing, so copying works in a read-only edit too.
    try {
        MClipboard::Set(Text().GetSubString(first, std::max(last - first + 1, 0)));
    } catch (const MException& e) {
        MShowError(*this, MContent(e.message, MSet<char>(24)));
    }
}

void MEdit::PasteSelection()
{
    MStringT<60> pasted;
    try {
        pasted = MClipboard::Get();
    } catch (const MException& e) {
        MShowError(*this, MContent(e.message, MSet<char>(24)));
        // Leaves before the selection is deleted, so a failed read costs the user no text.
        return;
    }
    // Cut before the loop below, which bounds its work to 65536 characters however much the
    // clipboard holds.
    if (pasted.GetLength() > kPasteLimit)
        pasted.SetLength(kPasteLimit);
    // The selection goes first: the room it leaves takes the pasted text, and the change is told.
    DeleteSelection();
    if (Text().GetLength() >= MaxLength)
        return;
    // A single line cannot hold line feeds or tabs, so every code up to 32 becomes one space. A
    // carriage return and line feed between two words therefore leave two spaces.
    if (!IsMultiLine()) {
        MStringT<60> flat;
        for (int i = 0; i < pasted.GetLength(); ++i)
            flat.AppendCharacters(pasted[i] <= 32 ? MChar(' ') : pasted[i], 1);
        pasted = flat;
    }
    // Filtering comes before the room is measured, so characters the filter removes do not use any
    // of it.
    pasted.CutOffInsideT(MStringT<60>::CutOffClassificators::Filter{CharFilter});
    // At least 1 here because of the test above. With a maximum of 10 and 7 characters left in the
    // text, the first 3 pasted characters go in. Without a limit the subtraction starts from
    // INT_MAX and cannot overflow.
    const int room = MaxLength - Text().GetLength();
    if (pasted.GetLength() > room)
        pasted.SetLength(room);
    Caret = ClampPosition(Caret);
    Text().InsertT(Caret, pasted);
    Caret += pasted.GetLength();
    SelectionAnchor = Caret;
    ActualiseLineList();
    EnsureTextCursorVisible();
    Invalidate();
    QueueChange();
}

void MEdit::SelectAll(bool moveCaret)
{
    if (moveCaret) {
        SelectionAnchor = 0;
        // The caret moves first because ExtendSelection takes the selection end from it.
        Caret = Text().GetLength();
        ExtendSelection();
        Invalidate();
        return;
    }
    // The menu's choice keeps the caret: the selection reaches past any text.
    if (SelectionAnchor != 0 || SelectionEnd != INT_MAX) {
        SelectionAnchor = 0;
        // The end is stored beyond the text on purpose; GetSelection and the arrow keys bring it
        // back to the real length when they use it.
        SelectionEnd = INT_MAX;
    }
    Invalidate();
}

void MEdit::SelectWordAt(int position)
{
    const MStringT<60>& text = Text();
    // Clamps the position, which keeps the indexes in both loops inside the text.
    SetTextCursorPos(position);
    int anchor = Caret, end = Caret;
    // Grows the range both ways from the caret. In "ab cd" position 4 gives anchor 3 and end 5,
    // the word "cd". The caret itself stays where the click put it.
    while (anchor > 0 && IsWordCharacter(text[anchor - 1]))
        --anchor;
    while (end < text.GetLength() && IsWordCharacter(text[end]))
        ++end;
    SelectionAnchor = anchor;
    SelectionEnd = end;
    EnsureTextCursorVisible();
    Invalidate();
}

// --- Events ---------------------------------------------------------------------------------------------

int MEdit::MoveVertically(int lines, bool shift)
{
    // 0 passes the key on to MControl, while a multi-line edit returns 1 even at its first or last
    // line and so keeps the key.
    if (!IsMultiLine())
        return 0;
    const int line = GetTextCursorLine();
    if (line < 0)
        return 1;
    const int target = std::clamp(line + lines, 0, Lines.GetCount() - 1);
    if (target == line)
        return 1;
    MFont& font = GetEditFont();
    const MEditLine& from = Lines[line];
    const MEditLine& to = Lines[target];
    // The caret keeps its horizontal pixel position, not its character count, as characters differ
    // in width. The position is measured afresh on each move, so after passing through a short
    // line the caret continues from that line's end.
    const int x = font.GetTextWidth(Text().GetSubString(from.Start, Caret - from.Start));
    Caret = ClampPosition(to.Start +
                          font.GetTextLengthToFitNWA(Text().GetSubString(to.Start, to.Length), x, nullptr));
    Invalidate();
    return FinishMove(shift);
}

// Returns 0 for a key the edit does not use, which Event then gives to MControl. Cases that move
// the caret end in FinishMove, and deletions end in FinishEdit.
int MEdit::KeyDown(const MSystemEventParams& params)
{
    const bool command = (params.Buttons & MButtonBits::Command) != 0;
    const bool shift = (params.Buttons & MButtonBits::Shift) != 0;
    const bool readOnly = HasEditFlag(ReadOnly);
    const MStringT<60>& text = Text();
    const int length = text.GetLength();
    switch (params.KeyCode) {
    case MKeyCode::Home: {
        // -1 stands for a single-line edit or a missing line list, and Home then goes to the start
        // of the whole text. Otherwise it goes to the start of the display line, which may be a
        // wrapped part of a longer one.
        const int line = IsMultiLine() ? GetTextCursorLine() : -1;
        Caret = line >= 0 ? Lines[line].Start : 0;
        Invalidate();
        return FinishMove(shift);
    }
    case MKeyCode::End: {
        const int line = IsMultiLine() ? GetTextCursorLine() : -1;
        // Length does not count the closing line feed, so the caret stops in front of it.
        Caret = line >= 0 ? Lines[line].Start + Lines[line].Length : length;
        Invalidate();
        return FinishMove(shift);
    }
    case MKeyCode::Left: {
        int position = ClampPosition(Caret);
        if (command) {
            // Steps back at least once, then on to the start of the run of characters above 32. In
            // "ab cd" the caret goes from 5 to 3 and then to 0.
            position = std::max(position - 1, 0);
            while (position > 0 && text[position - 1] > 32)
                --position;
        } else {
            position = std::max(position - 1, 0);
        }
        // Without Shift an existing selection collapses to its left end, whatever position was
        // worked out above. Right does the same with the right end.
        if (!shift && SelectionEnd >= 0)
            position = std::min(SelectionAnchor, SelectionEnd);
        // Every stored position is taken back into the text.
        Caret = ClampPosition(position);
        Invalidate();
        return FinishMove(shift);
    }
    case MKeyCode::Right: {
        int position = ClampPosition(Caret);
        if (command) {
            // May go one past the text: from 5 in "ab cd" it becomes 6, the loop does not run, and
            // the minimum below brings it back to 5. From 0 the caret stops at 2, the end of the
            // word.
            ++position;
            while (position < length && text[position] > 32)
                ++position;
            position = std::min(position, length);
        } else {
            position = std::min(position + 1, length);
        }
        if (!shift && SelectionEnd >= 0)
            position = std::max(SelectionAnchor, SelectionEnd);
        Caret = ClampPosition(position);
        Invalidate();
        return FinishMove(shift);
    }
    case MKeyCode::Up:
        return MoveVertically(-1, shift);
    case MKeyCode::Down:
        return MoveVertically(1, shift);
    case MKeyCode::PageUp:
        // At least one line, so the page keys still move when no visible line has been counted.
        return MoveVertically(-std::max(VisibleLines, 1), shift);
    case MKeyCode::PageDown:
        return MoveVertically(std::max(VisibleLines, 1), shift);
    case kBackspace:
        if (readOnly)
            return 0;
        if (SelectionEnd >= 0) {
            DeleteSelection();
        } else if (Caret >= 1) {
            // The caret steps back first, so the character to delete is the one now behind the
            // caret position.
            Caret = ClampPosition(Caret - 1);
            Text().Delete(Caret, 1);
        }
        return FinishEdit();
    case kDelete:
        if (readOnly)
            return 0;
        if (SelectionEnd >= 0)
            DeleteSelection();
        else if (Caret < length)
            Text().Delete(Caret, 1);
        return FinishEdit();
    case MKeyCode::Tab:
        // A plain Tab is left to MControl for moving the focus. With the command key the character
        // is inserted directly, because the Char event refuses codes up to 31; the line feed below
        // is inserted directly for the same reason.
        if (readOnly || !command)
            return 0;
        InsertCharacter(9);
        return 1;
    case kReturnCode:
        if (readOnly)
            return 0;
        if (IsMultiLine()) {
            InsertCharacter(10);
            return 1;
        }
        // With no handler for OnEnter the key is unused here and goes on to MControl.
        if (OnEnter.GetHandlerCount() == 0)
            return 0;
        QueueEnter();
        return 1;
    case MKeyCode::Escape:
        return 0;
    // Letter keys count as used even without the command key; their text arrives through the Char
    // event, not here.
    case 'A':
        if (command)
            SelectAll(true);
        return 1;
    case 'C':
        if (command)
            CopySelection();
        return 1;
    case 'V':
        if (command && !readOnly)
            PasteSelection();
        return 1;
    default:
        return readOnly ? 0 : 1;
    }
}

int MEdit::KeyUp(const MSystemEventParams& params)
{
    if (HasEditFlag(ReadOnly))
        return 0;
    switch (params.KeyCode) {
    case kReturnCode:
        return IsMultiLine() || OnEnter.GetHandlerCount() > 0 ? 1 : 0;
    case MKeyCode::Escape:
        return 0;
    // Only the arrows' releases go on from a single-line edit, as their presses do (the focus
    // moved); the page keys' releases stay with the edit like any other key's.
    case MKeyCode::Up:
    case MKeyCode::Down:
        return IsMultiLine() ? 1 : 0;
    case MKeyCode::F1: {
        MControl* top = Window != nullptr ? Window : this;
        if (MWindowsModule* module = ModuleOf(*top))
            module->DoHelp(MHelpReason::Key, this);
        return 1;
    }
    default:
        return 1;
    }
}

int MEdit::Event(const MSystemEventParams& params)
{
    // Events carry absolute positions, while GetXYIndex expects them relative to this control.
    const MVector2DT<int> local{params.Position.x - AbsolutePosition.x,
                                params.Position.y - AbsolutePosition.y};
    switch (params.Type) {
    case MSystemEventType::LMouseButtonDown:
        StartCaretBlink();
        // The caret moves before the selection is touched, since both ExtendSelection and
        // DropSelection read it. A plain click thus sets the anchor for a following drag: pressed
        // at 3 and dragged to 7, the selection is 3 to 6.
        SetTextCursorPos(GetXYIndex(local.x, local.y));
        if ((params.Buttons & MButtonBits::Shift) != 0)
            ExtendSelection();
        else
            DropSelection();
        EnsureTextCursorVisible();
        return 1;
    case MSystemEventType::LMouseButtonDblClick:
        SelectWordAt(GetXYIndex(local.x, local.y));
        return 1;
    case MSystemEventType::MouseMove:
        if (!HasFlag(F::LeftPressed))
            break;
        SetTextCursorPos(GetXYIndex(local.x, local.y));
        ExtendSelection();
        EnsureTextCursorVisible();
        return 1;
    case MSystemEventType::MouseWheel:
        // The scroll bar takes the wheel without modifier keys; other wheel events go to MControl.
        if (IsMultiLine() &&
            (params.Buttons & (MButtonBits::Command | MButtonBits::Option | MButtonBits::Shift)) == 0)
            return VScrollBar->Event(params);
        break;
    case MSystemEventType::RMouseButtonDown:
        // The press is used up without moving the caret, so the selection is still there for the
        // menu that opens on release.
        return 1;
    case MSystemEventType::RMouseButtonUp:
        ShowEditMenu();
        return 1;
    case MSystemEventType::FocusIn:
        StartCaretBlink();
        break;
    case MSystemEventType::FocusOut:
        // Hides the caret and stops its timer, then still lets MControl see the event.
        CaretPhase = 0;
        Invalidate();
        Stop();
        break;
    case MSystemEventType::KeyDown:
        if (const int used = KeyDown(params); used != 0)
            return used;
        break;
    case MSystemEventType::KeyUp:
        if (const int used = KeyUp(params); used != 0)
            return used;
        break;
    case MSystemEventType::Char: {
        const MChar c = params.Character;
        if (!HasEditFlag(ReadOnly) && c > 31 && Text().GetLength() < MaxLength &&
            CharFilter->IsGoodCharacter(c))
            InsertCharacter(c);
        // A refused character counts as used as well, so it does not go on to MControl.
        return 1;
    }
    default:
        break;
    }
    return MControl::Event(params);
}

// --- Edit menu -------------------------------------------------------------------------------------------

void MEdit::ShowEditMenu()
{
    MWindowsModule* module = ModuleOf(*this);
    if (module == nullptr)
        return;
    auto* menu = new MMenu(*this, "Menu");
    module->SetCurrentPopup(menu);
    const bool selection = SelectionEnd >= 0;
    const bool readOnly = HasEditFlag(ReadOnly);
    menu->AddItem("Copy", MStdIcon::ClipboardCopy, MenuCopy).SetEnabled(selection);
    // OnEditMenu does not test ReadOnly itself, so the rows that change text must stay out of a
    // read-only edit's menu.
    if (!readOnly) {
        menu->AddItem("Paste", MStdIcon::ClipboardPaste, MenuPaste);
        menu->AddItem("Cut", MStdIcon::Delete, MenuCut).SetEnabled(selection);
        menu->AddItem("Clear", MStdIcon::Eraser, MenuClear).SetEnabled(!Text().IsEmpty());
    }
    menu->AddItem("Select all", MStdIcon::Selector, MenuSelectAll);
    menu->OnItemChosen.Add(this, &MEdit::OnEditMenu);
    menu->Popup();
}

void MEdit::OnEditMenu(MOnNotifyParams& params)
{
    // The value is the id given to AddItem.
    switch (params.value) {
    case MenuCopy:
        CopySelection();
        break;
    case MenuPaste:
        PasteSelection();
        break;
    case MenuCut:
        CopySelection();
        DeleteSelection();
        DropSelection();
        Invalidate();
        // DeleteSelection and SetText queue nothing, so Cut and Clear report the change
        // themselves, whereas PasteSelection queues its own.
        QueueChange();
        break;
    case MenuClear:
        SetText(MStringT<60>());
        Invalidate();
        QueueChange();
        break;
    case MenuSelectAll:
        SelectAll(false);
        break;
    default:
        break;
    }
}

// --- On-screen keyboard ---------------------------------------------------------------------------------

MKeyboardControl* MEdit::CreateVirtualKeyboard(MControl& parent)
{
    auto* keyboard = new MKeyboardControl(parent, "Keyboard", CharFilter, IsMultiLine() ? 1 : 0);
    // Keys go straight into this edit here, unlike in OnShowKeyboard, which puts a second edit in
    // between.
    keyboard->EditTarget = this;
    return keyboard;
}

void MEdit::OnShowKeyboard(MOnClickParams&)
{
    MWindowsModule* module = ModuleOf(*this);
    if (module == nullptr)
        return;
    // Cleared before the old window is destroyed, so that if its close handler runs it returns at
    // once instead of copying old text back.
    KeyboardEdit = nullptr;
    if (MControl* previous = KeyboardWindow.Get()) {
        KeyboardWindow = nullptr;
        previous->Destroy();
    }
    auto* keyboard =
        new MKeyboardControl(module->GetDesktop(), "Keyboard", CharFilter, IsMultiLine() ? 1 : 0);
    KeyboardWindow = keyboard;
    keyboard->ControlType = MControlType::Window;
    // The new edit owns a copy of the text and has no keyboard button of its own. CloneEditState
    // adds the remaining state, but not the layout ratio, which is set separately.
    auto* edit = new MEdit(*keyboard, "Edit", Text(), 0);
    CloneEditState(*edit);
    edit->LayoutRatio.y = IsMultiLine() ? 100 : 0;
    if (keyboard->EditLayout != nullptr)
        keyboard->EditLayout->Add(*edit);
    keyboard->EditTarget = edit;
    KeyboardEdit = edit;
    auto* close = new MButton(*keyboard, "Close", MButton::Preset::Close);
    close->SetFlag(F::TabStop, false);
    if (keyboard->HostLayout != nullptr)
        keyboard->HostLayout->Add(*close);
    keyboard->MakeWindow(Window, "Keyboard", 1, {0, 0}, {1, 1}, 0, 0);
    keyboard->CaptionType = MCaptionType::None;
    keyboard->Initialize();
    keyboard->SetFlag2(F2::AutoSaveState, false);
    keyboard->PlaceWindowOverControl(*this, 0);
    // Both handlers are attached before the window is shown, so the first key and the closing are
    // already reported to this edit.
    keyboard->OnClose.Add(this, &MEdit::OnShowKeyboardClose);
    edit->OnChange.Add(this, &MEdit::OnKeyboardEditChange);
    edit->SetFocus();
    keyboard->ShowModal();
}

void MEdit::OnKeyboardEditChange(MOnNotifyParams&)
{
    // Each key of the on-screen keyboard reaches this edit at once, as a typed key would.
    if (KeyboardEdit == nullptr || !KeyboardWindow.IsAlive())
        return;
    SetText(KeyboardEdit->Text());
    // SetText keeps this edit's old caret, so the keyboard's is copied afterwards: when "ab"
    // becomes "abc", the caret goes from 2 to 3. The text has to come first, as the clamp uses its
    // new length.
    Caret = ClampPosition(KeyboardEdit->Caret);
    QueueChange();
}

void MEdit::OnShowKeyboardClose(MOnNotifyParams&)
{
    if (KeyboardEdit == nullptr || !KeyboardWindow.IsAlive())
        return;
    // Brings back the caret and selection along with the text. OnChange is queued before OnEnter,
    // so the change is announced before the commit.
    KeyboardEdit->CloneEditState(*this);
    QueueChange();
    QueueEnter();
}
