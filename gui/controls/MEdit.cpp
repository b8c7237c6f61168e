/*
 * Builds the edit control and keeps its text, caret, selection and display lines consistent with
 * one another. The text is reached through TextStorage, which points at OwnText until an owner
 * binds another string. Code here that replaces or cuts the text then brings the stored positions
 * back inside it and rebuilds the line list, since both depend on the new length. Setters,
 * definitions and saved states do this without queuing OnChange; that event belongs to changes the
 * user makes, which end in FinishEdit or QueueChange.
 */
#include "gui/controls/MEdit.h"

#include "graphics/MFont.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MKeyboardControl.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MVariant.h"
#include "kernel/MEventProcessor.h"
#include "xml/MXmlItem.h"

#include <algorithm>

namespace F = MControlFlags;

// A keyboard: an outlined body with two rows of keys and a space bar.
// clang-format off
const unsigned char MEditKeyboardIcon[] = {
    'M', 'A', 'S', 'K',
    19, 0, 0, 0, 11, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,
    0xFF,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0xFF,
    0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0x00,0xFF,
    0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0x00,0xFF,
    0xFF,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0xFF,
    0xFF,0x00,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,
    0xFF,0x00,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,0xFF,0x00,0xFF,
    0xFF,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0xFF,
    0xFF,0x00,0x00,0x00,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0x00,0x00,0x00,0xFF,
    0xFF,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0xFF,
    0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,
};
// clang-format on
const int MEditKeyboardIconSize = sizeof(MEditKeyboardIcon);

namespace {
// Leaves value untouched when the attribute is missing, so a caller's default survives.
// HasAttribute has to run first, because GetAttribute() without arguments reads the attribute it
// has just found.
bool ReadFlag(MXmlItem& item, const char* name, char& value)
{
    if (!item.HasAttribute(MStringAndHashT<24>(MStringT<60>(name))))
        return false;
    value = item.GetAttribute().GetInt8() != 0 ? 1 : 0;
    return true;
}

bool ReadInt(MXmlItem& item, const char* name, int32_t& value)
{
    if (!item.HasAttribute(MStringAndHashT<24>(MStringT<60>(name))))
        return false;
    value = item.GetAttribute().GetInt32();
    return true;
}
} // namespace

// TextStorage is declared before OwnText, so it takes the address of a string that is not
// constructed yet. That is allowed as long as nothing reads through the pointer before the
// constructor body runs.
MEdit::MEdit(MControl& parent, const MStringT<60>& name, const MStringT<60>& text, char keyboardButton)
    : MControl(parent, name), TextStorage(&OwnText), OwnText(text)
{
    ControlType = MControlType::Edit;
    LayoutRatio.y = 0;
    SetFlag(F::HoverSensitive | F::TabStop, true);
    // Typed text shows as written; only the caption follows the style's capitals.
    SetFlag(F::UpperCase, false);

    VScrollBar = new MScrollBar(*this, "VScrollBar", MOrientation::Vertical, 0, 0, 0, 1);
    VScrollBar->LayoutRatio = {0, 100};
    VScrollBar->OnChange.Add(this, &MEdit::OnScrollBarMove);
    VScrollBar->SetFlag(F::Visible, false);
    (new MLayoutRight(*this))->Add(*VScrollBar);

    HScrollBar = new MScrollBar(*this, "HScrollBar", MOrientation::Horizontal, 0, 0, 0, 1);
    HScrollBar->LayoutRatio = {100, 0};
    HScrollBar->OnChange.Add(this, &MEdit::OnScrollBarMove);
    HScrollBar->SetFlag(F::Visible, false);
    (new MLayoutBottom(*this))->Add(*HScrollBar);

    // Without the button KeyboardButton stays null, which is why SetReadOnly tests it. The edit
    // inside the keyboard window is built this way, so it does not offer a further keyboard.
    if (keyboardButton) {
        // The icon is loaded before the button, whose content is built from it.
        KeyboardIcon.Load(MEditKeyboardIcon, MEditKeyboardIconSize, 0);
        KeyboardButton =
            new MButton(*this, "Key", MContent(KeyboardIcon, MStdColor::Shape, MSet<unsigned char>()));
        KeyboardButton->ControlType = MControlType::NoBackground;
        KeyboardButton->SetFlag(F::TabStop, false);
        KeyboardButton->OnButtonClick.Add(this, &MEdit::OnShowKeyboard);
        KeyboardButton->LayoutRatio = {0, 100};
        (new MLayoutRight(*this))->Add(*KeyboardButton);
    }
}

MEdit::~MEdit()
{
    // The watch is cleared before the delete, so that a keyboard handler running during the
    // teardown finds no live window and returns without touching this edit.
    if (MControl* keyboard = KeyboardWindow.Get()) {
        KeyboardWindow = nullptr;
        delete keyboard;
    }
    // Ends the caret blink, so that no timer step reaches a destroyed edit.
    Stop();
}

// --- Text and binding -----------------------------------------------------------------------------

void MEdit::SetText(const MStringT<60>& text)
{
    // An equal text returns here and so leaves the selection as it is; a differing one drops it
    // below.
    if (MStringT<60>::CompareStringsCS(Text(), 0, text, 0, INT_MAX) == 0 &&
        Text().GetLength() == text.GetLength())
        return;
    Text() = text;
    // This is not a no-op: the text has just changed, so the old caret is clamped against the new
    // length. With the caret at 10 and a new text of 4 characters it moves to 4. DropSelection
    // below then takes the anchor from the corrected caret.
    SetTextCursorPos(Caret);
    ActualiseLineList();
    DropSelection();
    Invalidate();
}

void MEdit::SetTextStorage(MStringT<60>& storage)
{
    // From here on OwnText is unused and edits go straight into the caller's string. The new
    // string may be shorter than the old one, hence the clamping.
    TextStorage = &storage;
    KeepInsideText();
}

// --- Caret, selection, limits ----------------------------------------------------------------------

void MEdit::KeepInsideText()
{
    Caret = ClampPosition(Caret);
    SelectionAnchor = ClampPosition(SelectionAnchor);
    // -1 means no selection and must stay negative; clamped, it would become 0 and count as a
    // selection. An end of INT_MAX from the menu's select all becomes the text length.
    if (SelectionEnd >= 0)
        SelectionEnd = ClampPosition(SelectionEnd);
    ActualiseLineList();
    Invalidate();
}

// The length itself is a valid position, the caret behind the last character. For 5 characters -3
// gives 0 and 9 gives 5.
int MEdit::ClampPosition(int position) const
{
    return std::clamp(position, 0, Text().GetLength());
}

void MEdit::SetTextCursorPos(int position)
{
    position = ClampPosition(position);
    // Compared after clamping, so asking for 99 with the caret already at the end of the text
    // causes no repaint.
    if (position == Caret)
        return;
    Caret = position;
    Invalidate();
}

// Stores the ends as given, without clamping and without moving the caret; GetSelection limits
// them when they are used.
void MEdit::SetSelection(int anchor, int end)
{
    if (anchor == SelectionAnchor && end == SelectionEnd)
        return;
    SelectionAnchor = anchor;
    SelectionEnd = end;
    Invalidate();
}

void MEdit::GetSelection(int& first, int& last) const
{
    if (SelectionEnd < 0) {
        first = Caret;
        last = -1;
        return;
    }
    const int length = Text().GetLength();
    // Turns the exclusive end into an inclusive last index, whichever way the selection was made.
    // Anchor 5 and end 2 in ten characters give first 2 and last 4. Select all in four characters,
    // stored as 0 and INT_MAX, gives 0 and 3. An empty text gives 0 and -1, so callers must expect
    // last to be below first.
    first = std::min({SelectionAnchor, SelectionEnd, length - 1});
    last = std::min(std::max(SelectionAnchor, SelectionEnd) - 1, length - 1);
    // Ends stored beyond the text (select all) never reach below 0 either.
    first = std::max(first, 0);
}

// A negative maximum cuts the text to nothing but is stored as given. The cut applies to a bound
// string as well, queues no event, and a later larger maximum does not bring the characters back.
void MEdit::SetMaxLength(int maximum)
{
    if (maximum == MaxLength)
        return;
    MaxLength = maximum;
    if (Text().GetLength() <= std::max(maximum, 0))
        return;
    Text().SetLength(std::max(maximum, 0));
    // The cut text may end before the caret and the selection: keep both inside it.
    KeepInsideText();
}

// Blocks the user's ways of editing only; SetText and the other setters still change the text. The
// on-screen keyboard is one of those ways, so its button disappears too.
void MEdit::SetReadOnly(char readOnly)
{
    SetEditFlag(ReadOnly, readOnly != 0);
    if (KeyboardButton != nullptr)
        KeyboardButton->SetVisible(readOnly ? 0 : 1);
}

void MEdit::SetCharFilter(const MCharFilter::Interface& filter)
{
    // Filters are compared by address and kept as a pointer, so the filter must outlive the edit.
    // Text already present is not checked against the new one.
    if (CharFilter == &filter)
        return;
    CharFilter = &filter;
    // Before the window is initialized storing the pointer is enough; afterwards the controls have
    // to be initialized again.
    if (Window == nullptr || !Window->HasFlag(F::WindowInitialized))
        return;
    if (IsTopLevel()) {
        FirstInitialize();
    } else {
        Invalidate();
        InitializeAllControls();
    }
}

// Used in both directions: OnShowKeyboard copies this edit into the keyboard's edit, and closing
// the keyboard copies it back. SetText must come first, because it may drop the selection of the
// target, which is then filled in from here. The target keeps its own ReadOnly bit.
void MEdit::CloneEditState(MEdit& other)
{
    other.SetText(Text());
    other.Font = Font;
    other.Caret = other.ClampPosition(Caret);
    other.SelectionAnchor = SelectionAnchor;
    other.SelectionEnd = SelectionEnd;
    other.MaxLength = MaxLength;
    other.CharFilter = CharFilter;
    other.DisplayChar = DisplayChar;
    other.MinClientSize = MinClientSize;
    other.MinimalLines = MinimalLines;
    // Taken before the merge below, after which the two flags are equal.
    const bool wrapChanged = other.HasEditFlag(WrapLines) != HasEditFlag(WrapLines);
    // Replaces just the three copied bits. A read-only target (2) receiving WrapLines and
    // MultiLine (5) ends up with 7.
    other.EditFlags = static_cast<uint8_t>((other.EditFlags & ~(MultiLine | WrapLines | CenterText)) |
                                           (EditFlags & (MultiLine | WrapLines | CenterText)));
    // SetText built the lines under the old wrapping, so they are rebuilt. A target not yet
    // initialized gets its lines from InitializeControl.
    if (wrapChanged && other.HasFlag(F::ControlsInitialized)) {
        other.ActualiseLineList();
        other.Invalidate();
    }
}

// --- Common endings -----------------------------------------------------------------------------------

void MEdit::DropSelection()
{
    if (SelectionEnd >= 0)
        Invalidate();
    SelectionEnd = -1;
    // The next Shift move selects from here. With the caret at 3, two Shift+Right steps leave the
    // anchor at 3 and the end at 5, which GetSelection reports as 3 to 4.
    SelectionAnchor = Caret;
}

void MEdit::ExtendSelection()
{
    if (SelectionEnd != Caret) {
        SelectionEnd = Caret;
        Invalidate();
    }
}

// Expects the caller to have moved Caret already, since both branches read it. The result 1 tells
// Event that the key was used.
int MEdit::FinishMove(bool shift)
{
    if (shift)
        ExtendSelection();
    else
        DropSelection();
    EnsureTextCursorVisible();
    return 1;
}

int MEdit::FinishEdit()
{
    // The order matters: the anchor is taken from the new caret, and the lines must match the new
    // text before the caret's line is looked up for scrolling.
    DropSelection();
    ActualiseLineList();
    EnsureTextCursorVisible();
    Invalidate();
    QueueChange();
    return 1;
}

void MEdit::QueueChange()
{
    MOnNotifyParams params;
    // The event carries the edit and not the text, so a handler that reads the text sees it as it
    // is when the handler runs.
    params.control = this;
    OnChange.Execute(MEventProcessor::Global(), params);
}

void MEdit::QueueEnter()
{
    MOnNotifyParams params;
    params.control = this;
    OnEnter.Execute(MEventProcessor::Global(), params);
}

bool MEdit::IsFocused() const
{
    return Window != nullptr && Window->FocusedControl == this;
}

void MEdit::PaintNow(MControl& window)
{
    MWindowSystem* system = GetWindowSystem();
    // Returns unless the control has a system window that is initialized and visible, so callers
    // need not check this themselves.
    if (system == nullptr || !window.HasFlag(F::HasSystemWindow) || !window.HasFlag(F::WindowInitialized) ||
        !system->IsVisible(window))
        return;
    window.PerformInvalidate();
    system->Update(window);
}

// --- MControl --------------------------------------------------------------------------------------

void MEdit::InitializeControl()
{
    MControl::InitializeControl();
    ActualiseLineList();
}

void MEdit::GetMinimalClientAreaSize(int& width, int& height)
{
    (void)width;
    // Sets the height alone and leaves width as the caller passed it. Five lines of 16 pixels ask
    // for 80.
    height = MinimalLines * GetEditFont().GetLineHeight();
}

int MEdit::GetCursor(MVector2DT<int>, MCursor**)
{
    return MStdCursor::IBeam;
}

void MEdit::LoadDefinition(MXmlItem& item)
{
    MControl::LoadDefinition(item);
    char flag = 0;
    if (ReadFlag(item, "wraplines", flag)) {
        // An edit already on screen needs its lines rebuilt when wrapping changes; an earlier one
        // builds them in InitializeControl.
        const bool changed = HasEditFlag(WrapLines) != (flag != 0);
        SetEditFlag(WrapLines, flag != 0);
        if (changed && Window != nullptr && Window->HasFlag(F::WindowInitialized)) {
            ActualiseLineList();
            Invalidate();
        }
    }
    if (ReadFlag(item, "readonly", flag))
        SetReadOnly(flag);
    if (ReadFlag(item, "multiline", flag))
        SetEditFlag(MultiLine, flag != 0);
    if (ReadFlag(item, "centertext", flag))
        SetEditFlag(CenterText, flag != 0);
    int32_t number = 0;
    if (ReadInt(item, "maxlength", number))
        SetMaxLength(number);
    if (item.HasAttribute(MStringAndHashT<24>(MStringT<60>("text"))))
        SetText(item.GetAttribute().GetString());
    // Read after the text, because the position is clamped against the text in place at this
    // moment.
    if (ReadInt(item, "cursorpos", number))
        SetTextCursorPos(number);
    const MStringT<60> show =
        item.GetAttribute(MStringAndHashT<24>(MStringT<60>("showchar")), MStringT<60>());
    if (!show.IsEmpty())
        DisplayChar = show[0];
    // Starting from the current ends lets a definition give just one of them. They come after the
    // text, since SetText drops the selection.
    int32_t anchor = SelectionAnchor, end = SelectionEnd;
    ReadInt(item, "selectionstart", anchor);
    ReadInt(item, "selectionend", end);
    // Stored ends are kept inside the text like every other caret position.
    anchor = ClampPosition(anchor);
    if (end >= 0)
        end = ClampPosition(end);
    SetSelection(anchor, end);
    if (item.HasAttribute(MStringAndHashT<24>(MStringT<60>("filter")))) {
        const MStringT<60> name = item.GetAttribute().GetString();
        const auto same = [&](const char* text) {
            return MStringT<60>::CompareStrings(name, 0, MStringT<60>(text), 0, INT_MAX) == 0;
        };
        // A name other than int or float selects the filter that All stands for, so an unknown
        // name raises no error.
        SetCharFilter(same("int")     ? static_cast<const MCharFilter::Interface&>(MCharFilter::Integer)
                      : same("float") ? static_cast<const MCharFilter::Interface&>(MCharFilter::Float)
                                      : static_cast<const MCharFilter::Interface&>(MCharFilter::All));
    }
}

bool MEdit::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    MVariant value;
    // Besides what the base class stores, the text alone is saved; caret, selection and scrolling
    // are not.
    value.SetString(Text());
    state.SetAttribute(MStringAndHashT<24>(MStringT<60>("text")), value);
    return true;
}

void MEdit::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    // The current text is the default, so a state without this attribute changes nothing.
    // Assigning directly instead of calling SetText keeps the selection, which is then clamped.
    Text() = state.GetAttribute(MStringAndHashT<24>(MStringT<60>("text")), Text());
    // The stored text may be shorter than the old one: caret, selection and lines follow it.
    KeepInsideText();
    ExecuteOnStateLoaded();
}

void MEdit::GetHelpInfo(MXmlItem& item)
{
    MControl::GetHelpInfo(item);
    MSetHelpInfoText(item, HelpInfoControlName, "Edit");
    MSetHelpInfoText(
        item, HelpInfoControlAttribute,
        "Edit control provides a standard way to specify any kind of text or numeric string. It can "
        "have a limited length or a limited set of allowed characters.");
    MAddHelpInfoLine(item, "<control>Shift+arrows/Home/End</control> modifies selection.");
    MAddHelpInfoLine(item, "<control>Ctrl+C</control> copies the selected text to the system clipboard.");
    MAddHelpInfoLine(item, "<control>Ctrl+V</control> pastes text from the system clipboard replacing the "
                           "selected text or inserting it at the current cursor position.");
    MAddHelpInfoLine(item, "<control>Ctrl+A</control> selects the whole text.");
    MAddHelpInfoLine(item,
                     "<control>Ctrl+Tab</control> inserts a tabulation character. This combination is "
                     "provided because the Tab key alone moves the keyboard focus to the next control.");
}
