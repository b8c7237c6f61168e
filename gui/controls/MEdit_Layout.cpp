/*
 * Breaks an edit's text into lines, scrolls and paints them, and maps mouse points back to text
 * positions. ActualiseLineList builds Lines from the text, font and field width; hit testing,
 * caret tracking and multi-line painting read that list, so it has to be rebuilt when one of those
 * inputs changes. HorizontalScroll is shared by both modes but differs in unit: pixels in a
 * multi-line edit, the index of the first shown character in a single-line one. Scroll positions
 * flow to the bars through ActualiseScrollBars and come back through OnScrollBarMove.
 */
#include "gui/controls/MEdit.h"

#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MLineParams.h"
#include "gui/controls/MListBoxItem.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"

#include <algorithm>

namespace F = MControlFlags;

namespace {
// Pixels of text[start, end).
int WidthOf(MFont& font, const MStringT<60>& text, int start, int end)
{
    // An empty or reversed range measures 0, so callers may pass a caret that lies before the
    // start.
    if (end <= start)
        return 0;
    return font.GetTextWidth(text.GetSubString(start, end - start));
}

// GetTextLengthToFit of text from start on, measured on a window of the text that grows until
// the answer cannot depend on what lies beyond it: a long text is never copied per line.
int LengthToFit(MFont& font, const MStringT<60>& text, int start, int width)
{
    const int rest = text.GetLength() - start;
    // With 1000 characters left and room for 300, the first window of 256 fits whole and proves
    // nothing, so 512 are tried; 300 is less than 512 and is returned.
    for (int window = 256;; window *= 2) {
        const int taken = std::min(window, rest);
        const MStringT<60> piece = text.GetSubString(start, taken);
        const int n = font.GetTextLengthToFit(piece, width, nullptr);
        // The scan stopped inside the window (width reached, or a line feed) or saw the whole rest.
        if (taken == rest || n < taken || (n > 0 && piece[n - 1] == 10))
            return n;
    }
}
/// Paints a selection over rect as a list paints its selected row: the style's selected-row fill,
/// then, clipped to it, the text again (drawText with a colour) in the edit's text colour for that
/// fill. The edit's inversion and the drawer's backdrop and clip are put back after.
template <class DrawText>
void PaintSelection(MControl& edit, MDrawer& drawer, MRectT<int> rect, int32_t textColour, DrawText drawText)
{
    const MRectT<int> clip = drawer.GetClipRect();
    const MRectT<int> selection = rect.Intersect(clip);
    // Nothing has been changed yet at this point, so leaving early needs no restoring.
    if (selection.IsEmpty())
        return;
    const bool inverted = edit.HasFlag(MControlFlags::Inverted);
    const MColor backdrop = drawer.GetBackdrop();
    // The clip is what lets drawText repeat the whole line from its usual origin: only the part
    // over the selection shows, with its glyphs exactly over the ones already drawn.
    drawer.SetClipRect(selection);
    MListItemState::Set state = MListItemState::Selected;
    if (edit.IsEnabled())
        state |= MListItemState::Enabled;
    // The style gets the full rect, not the clipped one, so the fill looks the same however much
    // of the selection is scrolled out of sight.
    edit.GetWindowStyle().PaintControlItem(edit, drawer, rect, state, 0);
    // The colour is looked up only after the fill is painted, because it has to suit the state the
    // fill leaves behind.
    drawText(drawer.GetTextColor(static_cast<MStdColor::Enum>(textColour)));
    drawer.SetClipRect(clip);
    drawer.SetBackdrop(backdrop);
    edit.SetFlag(MControlFlags::Inverted, inverted);
}

} // namespace

MFont& MEdit::GetEditFont()
{
    return GetFontObject();
}

// Replaces one character by one DisplayChar, so indices such as Caret and the selection hold for
// both the real and the displayed text. A multi-line edit ignores DisplayChar, which is why Lines,
// built from Text(), also fits the displayed text.
MStringT<60> MEdit::GetDisplayedText() const
{
    MStringT<60> shown = Text();
    if (!IsMultiLine() && DisplayChar != 0 && !shown.IsEmpty()) {
        const int length = shown.GetLength();
        shown = MStringT<60>();
        shown.AppendCharacters(DisplayChar, length);
    }
    return shown;
}

// --- Lines and scroll bars -----------------------------------------------------------------------

void MEdit::ActualiseLineList()
{
    // Each entry holds a start and a length without the line feed. Unwrapped, "ab\ncd" gives {0,
    // 2} and {3, 2}; a text ending in a line feed gets one more empty line at its end, so the
    // caret has a place after the feed.
    if (IsMultiLine()) {
        Lines.Clear();
        const MRectT<int> field = GetFieldRect(ClientRect);
        const int width = field.right - field.left;
        // A field of negative width leaves the list empty; GetXYIndex and EnsureTextCursorVisible
        // check for that before indexing it.
        if (width < 0)
            return;
        MFont& font = GetEditFont();
        const MStringT<60>& text = Text();
        const int length = text.GetLength();
        // Stays 0 when lines wrap, since nothing then reaches past the field and the horizontal
        // bar is hidden.
        WidestLine = 0;
        if (length > 0 && HasEditFlag(WrapLines)) {
            for (int m = 0; m < length;) {
                // A field narrower than one character still takes one per line.
                const int n = std::max(LengthToFit(font, text, m, width), 1);
                // A feed that ends the line is counted in n, so the next line starts behind it,
                // but it is left out of the stored length. For "ab\n", n is 3 and the entry is {0,
                // 2}, followed by {3, 0} because the text is used up.
                const bool feed = text[m + n - 1] == 10;
                Lines.Add({m, feed ? n - 1 : n});
                if (m + n >= length) {
                    if (feed)
                        Lines.Add({length, 0});
                    break;
                }
                m += n;
            }
        } else if (length > 0) {
            for (int start = 0;;) {
                // Only line feeds end a line here, so each line is measured whole and the widest
                // one becomes the range of the horizontal bar.
                int end = start;
                while (end < length && text[end] != 10)
                    ++end;
                Lines.Add({start, end - start});
                WidestLine = std::max(WidestLine, WidthOf(font, text, start, end));
                if (end >= length)
                    break;
                start = end + 1;
                if (start == length) {
                    Lines.Add({length, 0});
                    break;
                }
            }
        }
        // Even an empty text has one line. This gives the caret a row to stand on and keeps the
        // upper bound of the clamp below from dropping under its lower bound of 0.
        if (Lines.GetCount() == 0)
            Lines.Add({0, 0});
        // The text may have become shorter since the last layout, which would leave the first
        // visible line past the end.
        FirstVisibleLine = std::clamp(FirstVisibleLine, 0, Lines.GetCount() - 1);
        const int lineHeight = std::max(font.GetLineHeight(), 1);
        // The field's bottom row belongs to it, hence the + 1: rows 0 to 99 with a line height of
        // 20 hold 5 whole lines. The minimum height of 1 above prevents a division by zero.
        VisibleLines = (field.bottom - field.top + 1) / lineHeight;
    }
    ActualiseScrollBars();
}

// Pushes ranges and positions into the bars, then reads Position back, so that the fields hold
// whatever the bars settled on. WidestLine, Lines and VisibleLines must be current before the
// call.
void MEdit::ActualiseScrollBars()
{
    if (!IsMultiLine()) {
        VScrollBar->SetVisible(0);
        HScrollBar->SetVisible(0);
        return;
    }
    const MRectT<int> field = GetFieldRect(ClientRect);
    const bool horizontal = !HasEditFlag(WrapLines);
    HScrollBar->SetVisible(horizontal ? 1 : 0);
    if (horizontal) {
        HScrollBar->SetAll(0, WidestLine, HorizontalScroll, field.right - field.left, 0);
        HorizontalScroll = HScrollBar->Position;
    }
    VScrollBar->SetVisible(1);
    // The range ends at the index of the last line, not at the last full page, so the last line
    // can be scrolled up to the top of the field.
    VScrollBar->SetAll(0, std::max(Lines.GetCount() - 1, 0), FirstVisibleLine, VisibleLines, 0);
    FirstVisibleLine = VScrollBar->Position;
}

int MEdit::GetTextCursorLine() const
{
    for (int i = 0; i < Lines.GetCount(); ++i)
        if (Lines[i].Start <= Caret && Caret - Lines[i].Start <= Lines[i].Length)
            return i;
    return Lines.GetCount() - 1;
}

// Scrolls no further than needed, first by lines and then, without wrapping, by pixels.
void MEdit::EnsureTextCursorVisible()
{
    if (!IsMultiLine())
        return;
    const int line = GetTextCursorLine();
    if (line < 0)
        return;
    if (line < FirstVisibleLine || line >= FirstVisibleLine + VisibleLines) {
        FirstVisibleLine = line < FirstVisibleLine ? line : line - VisibleLines + 1;
        ActualiseScrollBars();
        Invalidate();
    }
    if (HasEditFlag(WrapLines))
        return;
    const MRectT<int> field = GetFieldRect(ClientRect);
    const int fieldWidth = field.right - field.left;
    const int x = WidthOf(GetEditFont(), Text(), Lines[line].Start, Caret);
    // Read only now, because the vertical step may have gone through ActualiseScrollBars, which
    // can change HorizontalScroll.
    int scroll = HorizontalScroll;
    // With a field width of 100 and no scroll, a caret at 100 still counts as visible, while one
    // at 130 scrolls by 30 and so stands on the right edge.
    if (x >= scroll + fieldWidth + 1)
        scroll = x - fieldWidth;
    else if (x < scroll)
        scroll = x;
    if (scroll != HorizontalScroll) {
        HorizontalScroll = scroll;
        ActualiseScrollBars();
        Invalidate();
    }
}

// The opposite direction of ActualiseScrollBars: here the bars lead and the fields follow.
void MEdit::OnScrollBarMove(MOnNotifyParams&)
{
    FirstVisibleLine = VScrollBar->Position;
    HorizontalScroll = HScrollBar->Position;
    Invalidate();
}

// --- Hit testing ----------------------------------------------------------------------------------

int MEdit::GetXYIndex(int x, int y)
{
    // Centred text is not hit tested; returning Caret makes a click leave the position as it is.
    if (HasEditFlag(CenterText))
        return Caret;
    MFont& font = GetEditFont();
    const MRectT<int> field = GetFieldRect(ClientRect);
    x -= field.left;
    const MStringT<60>& text = Text();
    int index = 0;
    if (IsMultiLine()) {
        if (Lines.GetCount() == 0)
            return 0;
        const int lineHeight = std::max(font.GetLineHeight(), 1);
        // With the field's top at 4, a line height of 20 and 3 lines scrolled away, y = 30 gives
        // (30 + 60 - 4) / 20 = 4, the second line shown. Points above or below the text go to the
        // first or last line.
        const int line =
            std::clamp((y + lineHeight * FirstVisibleLine - field.top) / lineHeight, 0, Lines.GetCount() - 1);
        const MEditLine& l = Lines[line];
        // HorizontalScroll is in pixels here and is simply added to x; a negative answer counts as
        // the line's start.
        index = l.Start + std::max(font.GetTextLengthToFitNWA(text.GetSubString(l.Start, l.Length),
                                                              x + HorizontalScroll, nullptr),
                                   0);
    } else {
        const MStringT<60> shown = GetDisplayedText();
        // Here HorizontalScroll is a character index, so measuring starts at that character
        // instead of shifting x.
        const int first = std::clamp(HorizontalScroll, 0, shown.GetLength());
        if (x >= 0) {
            index = first + font.GetTextLengthToFitNWA(shown.GetSubString(first, shown.GetLength() - first),
                                                       x, nullptr);
        } else {
            // Left of the field: the last hidden character whose run up to the first shown one
            // reaches the point, measured as drawing places it (the first when none does). The
            // run only widens as it starts further left: found by bisection.
            int low = 0, high = std::max(first - 1, 0);
            while (low < high) {
                // Rounding up is needed because low may be set to middle; rounding down would loop
                // forever once high is low + 1. With characters 10 pixels wide, first = 4 and x =
                // -15, the run from 2 is 20 wide and reaches the point, the run from 3 is only 10,
                // so the answer is 2.
                const int middle = low + (high - low + 1) / 2;
                if (WidthOf(font, shown, middle, first) >= -x)
                    low = middle;
                else
                    high = middle - 1;
            }
            index = low;
        }
    }
    // Every caller takes the answer as a text position: keep it inside the text.
    return ClampPosition(index);
}

// --- Painting --------------------------------------------------------------------------------------

int MEdit::ComputeFirstVisible(MFont& font, const MStringT<60>& shown, int fieldWidth)
{
    // Returns the character index at which drawing should start, changing the current one only if
    // the caret would be out of view. A text narrower than the field always starts at 0, which
    // also undoes an old scroll after deletions.
    const int length = shown.GetLength();
    if (font.GetTextWidth(shown) < fieldWidth)
        return 0;
    const int caret = std::clamp(Caret, 0, length);
    int first = std::clamp(HorizontalScroll, 0, length);
    if (caret < first)
        return caret;
    // The width from the first visible character to the caret only falls as the first moves
    // right: the least first that fits is found by bisection, not one step at a time.
    if (WidthOf(font, shown, first, caret) <= fieldWidth)
        return first;
    // The caret itself is a valid upper bound, as the run from it to itself is empty. With
    // characters 10 pixels wide, a field of 55, first at 0 and the caret at 12, the search ends at
    // 7: five characters take 50 pixels, six would take 60.
    int low = first + 1, high = caret;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (WidthOf(font, shown, middle, caret) <= fieldWidth)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Draws only inside the field and restores the drawer's clip afterwards. An empty text cannot hold
// a selection, so a leftover one is dropped before the range is read.
void MEdit::Paint(MDrawer& drawer)
{
    const MStringT<60> shown = GetDisplayedText();
    if (shown.IsEmpty() && SelectionEnd >= 0)
        DropSelection();
    MFont& font = drawer.GetFont(static_cast<MStdFont::Enum>(Font));
    const MColor colour = drawer.GetColor(static_cast<MStdColor::Enum>(TextColor));
    int first = 0, last = -1;
    // The range includes last, so the initial 0 and -1 describe an empty one.
    GetSelection(first, last);

    const MRectT<int> field = GetFieldRect(ClientRect);
    const MRectT<int> previousClip = drawer.GetClipRect();
    const MRectT<int> clip = field.Intersect(previousClip);
    if (clip.IsEmpty())
        return;
    drawer.SetClipRect(clip);
    // An empty edit still has to be painted while focused, because its caret is drawn by the same
    // methods.
    if (!shown.IsEmpty() || IsFocused()) {
        if (IsMultiLine())
            PaintMultiLine(drawer, font, shown, colour, field, first, last);
        else
            PaintSingleLine(drawer, font, shown, colour, field, first, last);
    }
    drawer.SetClipRect(previousClip);
}

// Expects Lines to match shown. The order within a line matters: text, then selection over it,
// then the caret, which inverts what is already there.
void MEdit::PaintMultiLine(MDrawer& drawer, MFont& font, const MStringT<60>& shown, MColor colour,
                           const MRectT<int>& field, int first, int last)
{
    const int lineHeight = font.GetLineHeight();
    const int x0 = field.left - HorizontalScroll;
    const MSet<char> flags(static_cast<char>(16 | (HasEditFlag(CenterText) ? 1 : 0)));
    MLineParams caretLine;
    caretLine.Color = MColor(255, 255, 255, 255);
    caretLine.Op = MColorOp::Invert;
    int y = field.top;
    // Lines below the field would be clipped whole: painting stops at its bottom.
    for (int i = std::max(FirstVisibleLine, 0); i < Lines.GetCount() && y <= field.bottom; ++i) {
        const MEditLine& line = Lines[i];
        const MStringT<60> text = shown.GetSubString(line.Start, line.Length);
        const MRectT<int> lineRect{x0, y, field.right, field.bottom};
        drawer.AlignedTextOut(font, lineRect, text, flags, colour, MColorOp::AlphaBlend);
        if (SelectionEnd >= 0) {
            // Turns the selection into offsets within this line. For a line {10, 5} and a
            // selection from 12 to 20, g is 2 and h is 4; a selection that misses the line gives h
            // < g and paints nothing.
            const int g = std::max(0, first - line.Start);
            const int h = std::min(last - line.Start, line.Length - 1);
            if (h >= g) {
                // Both edges measured from the line's start, where the text is drawn from.
                const int left = x0 + WidthOf(font, text, 0, g);
                const int width = x0 + WidthOf(font, text, 0, h + 1) - left;
                PaintSelection(*this, drawer, {left, y, left + width - 1, y + lineHeight - 1}, TextColor,
                               [&](MColor selected) {
                                   drawer.AlignedTextOut(font, lineRect, text, flags, selected,
                                                         MColorOp::AlphaBlend);
                               });
            }
        }
        const int offset = Caret - line.Start;
        // The last line also takes a caret that lies beyond its end, and the offset is then cut to
        // the line's length.
        if (offset >= 0 && (offset <= line.Length || i == Lines.GetCount() - 1) && CaretPhase &&
            !HasEditFlag(ReadOnly)) {
            const int x = x0 + WidthOf(font, text, 0, std::min(offset, line.Length));
            drawer.Line({x, y}, {x, y + lineHeight - 1}, caretLine);
        }
        y += lineHeight;
    }
}

void MEdit::PaintSingleLine(MDrawer& drawer, MFont& font, const MStringT<60>& shown, MColor colour,
                            const MRectT<int>& field, int first, int last)
{
    const int fieldWidth = field.right - field.left;
    const int visible = ComputeFirstVisible(font, shown, fieldWidth);
    // The new first character is stored because GetXYIndex starts measuring from it; otherwise
    // clicks would land on other characters than those drawn.
    if (visible != HorizontalScroll) {
        HorizontalScroll = visible;
        ActualiseScrollBars();
    }
    const int length = shown.GetLength();
    int count = length - visible;
    // Characters past the field's right edge are clipped whole: draw only what can show (a
    // centred text needs its whole width to be placed).
    if (!HasEditFlag(CenterText) && count > 0)
        count = std::min(
            count,
            font.GetTextLengthToFitNWA(shown.GetSubString(visible, count), fieldWidth + 1, nullptr) + 2);
    const MStringT<60> text = shown.GetSubString(visible, count);
    const MSet<char> flags(static_cast<char>(16 | 8 | (HasEditFlag(CenterText) ? 1 : 0)));
    drawer.AlignedTextOut(font, field, text, flags, colour, MColorOp::AlphaBlend);
    if (SelectionEnd >= 0) {
        const int g = std::max(0, first - visible);
        const int h = std::max(0, last - visible);
        // Measured on shown rather than on the shortened text, since the selection may run on past
        // the characters that were kept; the clip cuts off the excess.
        const int left = field.left + WidthOf(font, shown, visible, visible + g);
        const int width =
            field.left + WidthOf(font, shown, visible, std::min(visible + h + 1, length)) - left;
        PaintSelection(*this, drawer, {left, field.top, left + width - 1, field.bottom}, TextColor,
                       [&](MColor selected) {
                           drawer.AlignedTextOut(font, field, text, flags, selected, MColorOp::AlphaBlend);
                       });
    }
    if (CaretPhase && !HasEditFlag(ReadOnly)) {
        MLineParams caretLine;
        caretLine.Color = MColor(255, 255, 255, 255);
        caretLine.Op = MColorOp::Invert;
        const int x = field.left + WidthOf(font, shown, visible, std::clamp(Caret, visible, length));
        drawer.Line({x, field.top}, {x, field.bottom}, caretLine);
    }
}

// --- Caret blink -----------------------------------------------------------------------------------

void MEdit::StartCaretBlink()
{
    // The phase is set before the timer starts, so the caret shows at once and the first tick
    // hides it.
    CaretPhase = 1;
    Invalidate();
    Start(200);
}

// Each tick flips the phase; the painting methods draw the caret only while it is not 0.
void MEdit::OnTimer()
{
    CaretPhase = CaretPhase ? 0 : 1;
    Invalidate();
    if (Window != nullptr)
        PaintNow(*Window);
}
