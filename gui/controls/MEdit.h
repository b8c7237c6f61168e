#pragma once

#include "graphics/MAlphaMask.h"
#include "gui/core/MControl.h"
#include "gui/core/MEditCaret.h"
#include "gui/core/MTimer.h"
#include "kernel/MCharFilter.h"
#include "kernel/MList.h"

#include <climits>
#include <cstdint>

class MButton;
class MFont;
class MKeyboardControl;
class MScrollBar;

/// The text field: one line, or several with optional word wrapping and scroll bars. It edits
/// its own text or a string its owner binds (SetTextStorage), with a caret, a selection, a
/// character filter, a maximum length and a display character that masks password text.
/// Changes the user makes queue OnChange; Return and the closing on-screen keyboard queue
/// OnEnter. Caret and selection ends always lie inside 0..length when used. GUI thread only.
class MEdit : public MControl, public MTimer, public MEditCaret
{
public:
    /// One display line: its first character and its length (a closing line feed not counted).
    struct MEditLine
    {
        int32_t Start = 0;
        int32_t Length = 0;
    };

    /// Bits of EditFlags.
    enum : uint8_t
    {
        WrapLines = 1,
        ReadOnly = 2,
        MultiLine = 4,
        CenterText = 8
    };

    /// Ids of the edit menu's rows.
    enum MenuId : int32_t
    {
        MenuCopy,
        MenuPaste,
        MenuCut,
        MenuClear,
        MenuSelectAll
    };

    /// An edit of text under parent, with the on-screen keyboard button when keyboardButton is set.
    MEdit(MControl& parent, const MStringT<60>& name, const MStringT<60>& text = MStringT<60>(),
          char keyboardButton = 1);
    ~MEdit() override;

    // --- Text and binding -----------------------------------------------------------------------

    MStringT<60> GetText() const override { return *TextStorage; }
    /// Takes a text that differs (case-sensitively): caret clamped, lines rebuilt, selection
    /// dropped, repainted. No event.
    void SetText(const MStringT<60>& text);
    /// Shows and changes the caller's string from now on; it must outlive the edit.
    void SetTextStorage(MStringT<60>& storage);

    // --- Caret, selection, limits ----------------------------------------------------------------

    int GetCursorPosition() const override { return Caret; }
    /// Clamps to 0..length; repaints when it moved. The anchor stays.
    void SetTextCursorPos(int position);
    void SetSelection(int anchor, int end);
    /// The selected characters first..last (inclusive), both limited to length - 1 from above;
    /// without a selection first is the caret and last -1.
    void GetSelection(int& first, int& last) const override;
    bool HasSelection() const { return SelectionEnd >= 0; }
    /// Cuts a longer text to maximum and keeps caret and selection inside it.
    void SetMaxLength(int maximum);
    void SetReadOnly(char readOnly);
    void SetCharFilter(const MCharFilter::Interface& filter);
    /// Copies text, font, caret, selection, limits, filter, display character, smallest size and
    /// the multi-line, wrapping and centring flags into other.
    void CloneEditState(MEdit& other);
    bool HasEditFlag(uint8_t bits) const { return (EditFlags & bits) != 0; }
    void SetEditFlag(uint8_t bits, bool on)
    {
        EditFlags = static_cast<uint8_t>(on ? (EditFlags | bits) : (EditFlags & ~bits));
    }
    bool IsMultiLine() const { return HasEditFlag(MultiLine); }

    // --- Editing (MEdit_Input.cpp) --------------------------------------------------------------

    /// Replaces the selection by c at the caret; no check of length or filter. Queues OnChange.
    void InsertCharacter(MChar c);
    /// Deletes the selected characters; no event.
    void DeleteSelection();
    /// Puts the selected characters on the clipboard; a failure is shown in a message box.
    void CopySelection();
    /// Inserts the clipboard's text by the paste rules; queues OnChange.
    void PasteSelection();
    /// Opens the right-click edit menu at the mouse.
    void ShowEditMenu();
    void OnEditMenu(MOnNotifyParams& params);
    void OnShowKeyboard(MOnClickParams& params);
    void OnShowKeyboardClose(MOnNotifyParams& params);
    /// Handler of the keyboard window's edit's OnChange: its text comes over as it is typed.
    void OnKeyboardEditChange(MOnNotifyParams& params);
    /// An on-screen keyboard named "Keyboard" under parent that types into this edit.
    MKeyboardControl* CreateVirtualKeyboard(MControl& parent);

    // --- Layout and painting (MEdit_Layout.cpp) ------------------------------------------------

    /// The rectangle text is laid out, hit-tested and painted in; the client rectangle here.
    virtual MRectT<int> GetFieldRect(MRectT<int> clientRect) { return clientRect; }
    /// Rebuilds the display lines (multi-line) and the scroll bars.
    void ActualiseLineList();
    void ActualiseScrollBars();
    /// The caret's line (the upper one on a wrapped boundary); -1 without lines.
    int GetTextCursorLine() const;
    /// Scrolls a multi-line edit to show the caret.
    void EnsureTextCursorVisible();
    /// The text position under a point in control coordinates, always inside 0..length.
    int GetXYIndex(int x, int y);
    /// The single-line scroll that shows the caret for the displayed text: the first visible
    /// character.
    int ComputeFirstVisible(MFont& font, const MStringT<60>& shown, int fieldWidth);
    void OnScrollBarMove(MOnNotifyParams& params);
    /// Caret blink step.
    void OnTimer() override;
    /// Caret on, repaint, blink restarted.
    void StartCaretBlink();
    /// The font measurements use.
    MFont& GetEditFont();
    /// The text as painted and measured: display characters in a single-line password edit.
    MStringT<60> GetDisplayedText() const;

    // --- MControl ---------------------------------------------------------------------------------

    void LoadDefinition(MXmlItem& item) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    uint8_t DetectResizability() override { return IsMultiLine() ? 3 : 1; }
    void InitializeControl() override;
    void Paint(MDrawer& drawer) override;
    void GetHelpInfo(MXmlItem& item) override;
    bool HasHelpInfo() override { return true; }
    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    // --- Fields -------------------------------------------------------------------------------

    MStringT<60>* TextStorage;
    MStringT<60> OwnText;
    MStaticList<MEditLine> Lines;
    int32_t Caret = 0;
    /// Single-line: the first visible character; multi-line: pixels scrolled to the left.
    int32_t HorizontalScroll = 0;
    int32_t FirstVisibleLine = 0;
    int32_t VisibleLines = 1;
    int32_t WidestLine = 0;
    uint8_t CaretPhase = 0;
    int32_t SelectionAnchor = 0;
    /// Exclusive moving end; -1: no selection.
    int32_t SelectionEnd = -1;
    MScrollBar* VScrollBar = nullptr;
    MScrollBar* HScrollBar = nullptr;
    int32_t MaxLength = INT_MAX;
    const MCharFilter::Interface* CharFilter = &MCharFilter::All;
    /// When not 0, a single-line edit shows and measures every character as this one.
    MChar DisplayChar = 0;
    /// Lines GetMinimalClientAreaSize asks for.
    int32_t MinimalLines = 1;
    MAlphaMask KeyboardIcon;
    MButton* KeyboardButton = nullptr;
    /// Queued when the user commits the text (Return, closing the on-screen keyboard).
    MEvent<MOnNotifyParams> OnEnter;
    int32_t TextColor = 0;
    uint8_t EditFlags = WrapLines;
    /// The on-screen keyboard window while open; watched, as its window may go first.
    MControlWatch KeyboardWindow;
    MEdit* KeyboardEdit = nullptr;

protected:
    MStringT<60>& Text() { return *TextStorage; }
    const MStringT<60>& Text() const { return *TextStorage; }
    int ClampPosition(int position) const;
    /// Clamps caret and selection ends to the text after it changed under them; rebuilds.
    void KeepInsideText();
    /// Selection end -1 and anchor = caret, repainting when a selection existed.
    void DropSelection();
    /// Moves the selection end to the caret.
    void ExtendSelection();
    /// After a caret move: extend with shift, else drop; keep the caret visible.
    int FinishMove(bool shift);
    /// After a change: drop the selection, rebuild, keep visible, repaint, queue OnChange.
    int FinishEdit();
    void QueueChange();
    void QueueEnter();
    /// Selects all (caret to the end with moveCaret).
    void SelectAll(bool moveCaret);
    /// The edit has the keyboard focus of its window.
    bool IsFocused() const;
    /// Paints now when the window is shown (the caret blink and menus do not wait for a frame).
    static void PaintNow(MControl& window);

private:
    int KeyDown(const MSystemEventParams& params);
    int KeyUp(const MSystemEventParams& params);
    int MoveVertically(int lines, bool shift);
    void SelectWordAt(int position);
    void PaintMultiLine(MDrawer& drawer, MFont& font, const MStringT<60>& shown, MColor colour,
                        const MRectT<int>& field, int first, int last);
    void PaintSingleLine(MDrawer& drawer, MFont& font, const MStringT<60>& shown, MColor colour,
                         const MRectT<int>& field, int first, int last);
};

/// The on-screen keyboard button's picture: a 19 x 11 "MASK" block.
extern const unsigned char MEditKeyboardIcon[];
extern const int MEditKeyboardIconSize;
