// Text edits on the headless window system: the key and mouse rules, typing through filters and
// limits, the clipboard between two edits, the edit menu, line wrapping, scrolling and hit
// testing, the password, multi-line and combo kinds, and random editing that must keep caret and
// selection inside the text.

#include "graphics/MFont.h"
#include "gui/controls/MComboEdit.h"
#include "gui/controls/MEditKinds.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MClipboard.h"
#include "gui/core/MMenu.h"
#include "gui/definition/MControlXmlLoader.h"
#include "kernel/MException.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/ShownBox.h"
#include "xml/MXmlItem.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct ChangeLog : MEventTarget
{
    void OnChange(MOnNotifyParams& p) { Lines.push_back(p.GetControl()->ID.GetSTDString() + " change"); }
    void OnEnter(MOnNotifyParams& p) { Lines.push_back(p.GetControl()->ID.GetSTDString() + " enter"); }
    std::vector<std::string> Lines;
};

std::string Str(const MStringT<60>& s)
{
    return s.GetSTDString();
}

class EditTest : public ButtonFixture
{
protected:
    /// A shown window of the given edits (200 pixels wide, one under the other), the first focused.
    MWindow& Show(std::vector<MEdit*> edits, int width = 200)
    {
        MWindow& w = *static_cast<MWindow*>(windows.back().get());
        for (MEdit* e : edits) {
            w.Layouts[0]->Add(*e);
            e->OnChange.Add(&changes, &ChangeLog::OnChange);
        }
        w.MinClientSize = {width, 0};
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.Position = {100, 100};
        w.Show();
        edits[0]->SetFocus();
        Drain();
        return w;
    }
    MWindow& Window()
    {
        if (windows.empty())
            MakeDialog("w");
        return *static_cast<MWindow*>(windows.back().get());
    }
    MEdit& NewEdit(const char* id, const char* text) { return *new MEdit(Window(), id, text, 0); }
    void Press(int32_t code, bool ctrl = false, bool shift = false)
    {
        system->SetModifiers(ctrl, false, shift);
        system->PressKey(code);
        system->SetModifiers(false, false, false);
    }
    static std::string Selection(MEdit& e)
    {
        if (!e.HasSelection())
            return "none";
        int first = 0, last = 0;
        e.GetSelection(first, last);
        return std::to_string(first) + ".." + std::to_string(last);
    }
    ChangeLog changes;
};

} // namespace

// One key at a time from a given text, caret and selection: the text, caret and selection after it.
TEST_F(EditTest, KeyTable)
{
    struct Case
    {
        const char* name;
        const char* text;
        int caret, anchor, end;
        int32_t key;
        bool ctrl, shift;
        const char* wantText;
        int wantCaret;
        const char* wantSelection;
        bool changed;
    };
    const Case cases[] = {
        {"Home", "hello world", 5, 5, -1, MKeyCode::Home, false, false, "hello world", 0, "none", false},
        {"shift End", "hello world", 5, 5, -1, MKeyCode::End, false, true, "hello world", 11, "5..10", false},
        {"Left", "hello", 3, 3, -1, MKeyCode::Left, false, false, "hello", 2, "none", false},
        {"Left at 0", "hello", 0, 0, -1, MKeyCode::Left, false, false, "hello", 0, "none", false},
        {"Left drops to the left end", "hello", 4, 1, 4, MKeyCode::Left, false, false, "hello", 1, "none",
         false},
        {"Right drops to the right end", "hello", 1, 1, 4, MKeyCode::Right, false, false, "hello", 4, "none",
         false},
        {"shift Right extends", "hello", 1, 1, -1, MKeyCode::Right, false, true, "hello", 2, "1..1", false},
        {"ctrl Left: word start", "ab cd ef", 7, 7, -1, MKeyCode::Left, true, false, "ab cd ef", 6, "none",
         false},
        {"ctrl Left over a blank", "ab cd ef", 6, 6, -1, MKeyCode::Left, true, false, "ab cd ef", 3, "none",
         false},
        {"ctrl Right: next blank", "ab cd ef", 0, 0, -1, MKeyCode::Right, true, false, "ab cd ef", 2, "none",
         false},
        {"ctrl Right at the end", "ab cd", 4, 4, -1, MKeyCode::Right, true, false, "ab cd", 5, "none", false},
        {"Backspace", "hello", 3, 3, -1, 8, false, false, "helo", 2, "none", true},
        {"Backspace at 0 still notifies", "hello", 0, 0, -1, 8, false, false, "hello", 0, "none", true},
        {"Backspace deletes the selection", "hello", 1, 1, 4, 8, false, false, "ho", 1, "none", true},
        {"Delete", "hello", 1, 1, -1, 127, false, false, "hllo", 1, "none", true},
        {"Delete at the end", "hello", 5, 5, -1, 127, false, false, "hello", 5, "none", true},
        {"ctrl Tab inserts a tab", "ab", 1, 1, -1, MKeyCode::Tab, true, false, "a\tb", 2, "none", true},
        {"ctrl A selects all", "hello", 2, 2, -1, 'A', true, false, "hello", 5, "0..4", false},
        {"a plain letter key", "hello", 2, 2, -1, 'Q', false, false, "hello", 2, "none", false},
    };
    MEdit& e = NewEdit("e", "");
    Show({&e});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.SetText(c.text);
        e.Caret = c.caret;
        e.SelectionAnchor = c.anchor;
        e.SelectionEnd = c.end;
        Drain();
        changes.Lines.clear();
        Press(c.key, c.ctrl, c.shift);
        Drain();
        EXPECT_EQ(Str(e.GetText()), c.wantText);
        EXPECT_EQ(e.Caret, c.wantCaret);
        EXPECT_EQ(Selection(e), c.wantSelection);
        EXPECT_EQ(changes.Lines.size(), c.changed ? 1u : 0u);
    }
}

TEST_F(EditTest, TypingFiltersLimitsAndReadOnly)
{
    MEdit& e = NewEdit("e", "");
    Show({&e});
    system->TypeText("a1-b.2");
    EXPECT_EQ(Str(e.GetText()), "a1-b.2");
    e.SetText("");
    e.SetCharFilter(MCharFilter::Integer);
    system->TypeText("a1-b.2");
    EXPECT_EQ(Str(e.GetText()), "1-2");

    // At the limit a character is refused even over a selection; ctrl+Tab is not limited.
    e.SetCharFilter(MCharFilter::All);
    e.SetText("abc");
    e.SetMaxLength(3);
    e.SetSelection(0, 3);
    system->TypeText("x");
    EXPECT_EQ(Str(e.GetText()), "abc");
    e.SetSelection(0, -1);
    e.SetTextCursorPos(3);
    Press(MKeyCode::Tab, true);
    EXPECT_EQ(Str(e.GetText()), "abc\t");

    // A shorter limit cuts the text and keeps the caret inside it.
    e.SetMaxLength(2);
    EXPECT_EQ(Str(e.GetText()), "ab");
    EXPECT_EQ(e.Caret, 2);

    e.SetReadOnly(1);
    e.SetMaxLength(100);
    system->TypeText("zz");
    Press(8);
    EXPECT_EQ(Str(e.GetText()), "ab");
}

TEST_F(EditTest, ReturnUpDownAndEscapeInASingleLineEdit)
{
    MWindow& w = Window();
    MEdit& e = NewEdit("e", "x");
    MEdit& f = NewEdit("f", "y");
    auto* ok = new MButton(w, "ok", MButton::Preset::Ok);
    w.Layouts[0]->Add(*ok);
    ok->SetDefault();
    log.Watch(*ok);
    Show({&e, &f});
    EXPECT_EQ(w.FocusedControl, &e);
    // Down is not used: the focus moves on.
    Press(MKeyCode::Down);
    EXPECT_EQ(w.FocusedControl, &f);
    Press(MKeyCode::Up);
    EXPECT_EQ(w.FocusedControl, &e);

    // Without OnEnter handlers Return reaches the default button.
    Press(13);
    Drain();
    EXPECT_TRUE(changes.Lines.empty());
    ASSERT_FALSE(log.Lines.empty());
    EXPECT_EQ(log.Lines[0], "ok click");
    // Escape is not the edit's: the window closes and nothing is committed.
    Press(MKeyCode::Escape);
    Drain();
    EXPECT_TRUE(changes.Lines.empty());
    EXPECT_FALSE(w.IsWindowVisible());
}

// The page keys' releases stay with a single-line edit like any other key's, though their
// presses are not its own; a read-only edit keeps none.
TEST_F(EditTest, KeyReleasesAnEditKeeps)
{
    MEdit& single = NewEdit("single", "x");
    MEdit& readOnly = NewEdit("readonly", "x");
    readOnly.SetReadOnly(1);
    MEditMultiLine& multi = *new MEditMultiLine(Window(), "multi", "x", 0);
    Show({&single, &readOnly, &multi});
    const struct
    {
        int32_t key;
        int single, readOnly, multi;
    } cases[] = {
        {MKeyCode::PageDown, 1, 0, 1},
        {MKeyCode::PageUp, 1, 0, 1},
        {'K', 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        MSystemEventParams up;
        up.Type = MSystemEventType::KeyUp;
        up.KeyCode = c.key;
        EXPECT_EQ(single.Event(up), c.single);
        EXPECT_EQ(readOnly.Event(up), c.readOnly);
        EXPECT_EQ(multi.Event(up), c.multi);
    }
}

TEST_F(EditTest, ReturnWithHandlersIsUsedAndQueuesEnter)
{
    MWindow& w = Window();
    MEdit& e = NewEdit("e", "x");
    e.OnEnter.Add(&changes, &ChangeLog::OnEnter);
    auto* ok = new MButton(w, "ok", MButton::Preset::Ok);
    w.Layouts[0]->Add(*ok);
    ok->SetDefault();
    log.Watch(*ok);
    Show({&e});
    Press(13);
    Drain();
    EXPECT_EQ(changes.Lines, std::vector<std::string>{"e enter"});
    EXPECT_TRUE(log.Lines.empty());
}

// Typing, selecting with the mouse and the keys, cutting, copying and pasting between two edits.
TEST_F(EditTest, ScriptedClipboardBetweenTwoEdits)
{
    MEdit& a = NewEdit("a", "");
    MEdit& b = NewEdit("b", "");
    Show({&a, &b});
    system->TypeText("hello world");
    // Double-click on "world" selects the word; the caret stays where it was clicked.
    MFont& font = a.GetEditFont();
    const int x = a.GetFieldRect(a.ClientRect).left + font.GetTextWidth("hello wo");
    system->AdvanceClock(1000);
    system->MoveMouseTo(a, {x, a.Size.y / 2});
    system->DoubleClick();
    EXPECT_EQ(Selection(a), "6..10");
    EXPECT_EQ(a.Caret, 8);
    Press('C', true);
    Press(MKeyCode::Tab);
    ASSERT_EQ(a.Window->FocusedControl, &b);
    Press('V', true);
    EXPECT_EQ(Str(b.GetText()), "world");
    // Shift+Home selects back to the start; ctrl+X is not a shortcut of the edit, the menu cuts.
    Press(MKeyCode::Home, false, true);
    EXPECT_EQ(Selection(b), "0..4");
    a.SetFocus();
    Press(MKeyCode::End);
    Press('V', true);
    EXPECT_EQ(Str(a.GetText()), "hello worldworld");
    EXPECT_EQ(Str(MClipboard::Get()), "world");
}

TEST_F(EditTest, PasteRules)
{
    struct Case
    {
        const char* name;
        bool multiLine;
        const MCharFilter::Interface* filter;
        int maxLength;
        const char* clip;
        const char* want;
    };
    const Case cases[] = {
        {"line feed becomes a space", false, &MCharFilter::All, 100, "a\nb\tc", "[a b c]"},
        {"multi-line keeps it", true, &MCharFilter::All, 100, "a\nb", "[a\nb]"},
        {"integer keeps digits and minus", false, &MCharFilter::Integer, 100, "x-12y3", "[-123]"},
        {"cut to the room left", false, &MCharFilter::All, 5, "abcdef", "[abc]"},
    };
    MEdit& e = NewEdit("e", "");
    Show({&e});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.SetEditFlag(MEdit::MultiLine, c.multiLine);
        e.SetCharFilter(*c.filter);
        e.SetMaxLength(INT_MAX);
        e.SetText("[]");
        e.SetMaxLength(c.maxLength);
        e.SetTextCursorPos(1);
        MClipboard::Set(MStringT<60>(c.clip));
        e.PasteSelection();
        EXPECT_EQ(Str(e.GetText()), c.want);
    }
    // At the limit a selection makes room for the paste, and the change is told; without one
    // nothing changes and nothing is told.
    e.SetEditFlag(MEdit::MultiLine, false);
    e.SetMaxLength(INT_MAX);
    e.SetText("abcd");
    e.SetMaxLength(4);
    e.SetSelection(1, 3);
    MClipboard::Set(MStringT<60>("xyz"));
    Drain();
    changes.Lines.clear();
    e.PasteSelection();
    Drain();
    EXPECT_EQ(Str(e.GetText()), "axyd");
    EXPECT_EQ(changes.Lines.size(), 1u);
    changes.Lines.clear();
    e.PasteSelection();
    Drain();
    EXPECT_EQ(Str(e.GetText()), "axyd");
    EXPECT_TRUE(changes.Lines.empty());
}

TEST_F(EditTest, AClipboardThatFailsShowsTheErrorOverTheEdit)
{
    MEdit& e = NewEdit("e", "hello");
    Show({&e});
    std::vector<ShownBox> boxes;
    // Nothing to paste: the edit keeps its text and tells the user in an error box over its window.
    system->GetClipboard()->Items.clear();
    AnswerShownBox(*system, boxes, MModalValue::Ok);
    Press('V', true);
    EXPECT_EQ(Str(e.GetText()), "hello");
    // A clipboard the program cannot take: the copy is reported the same way.
    system->GetClipboard()->RefuseClear = true;
    e.SetSelection(0, 4);
    AnswerShownBox(*system, boxes, MModalValue::Ok);
    Press('C', true);
    system->GetClipboard()->RefuseClear = false;
    ASSERT_EQ(boxes.size(), 2u);
    const std::string messages[] = {"System clipboard is empty.", "macOS error opening system clipboard."};
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(messages[i]);
        EXPECT_EQ(boxes[i].title, "Error");
        EXPECT_EQ(boxes[i].picture, MStdBitmap::Exclamation);
        EXPECT_EQ(boxes[i].text, messages[i]);
        EXPECT_FALSE(boxes[i].topLevel);
    }
}

TEST_F(EditTest, WordSelectionAndAnEmptySelectionStillCopies)
{
    MEdit& e = NewEdit("e", "");
    Show({&e});
    e.SetText(MStringT<60>::CreateUTF16(u"ab  \u00e9lan9 x"));
    MFont& font = e.GetEditFont();
    const int left = e.GetFieldRect(e.ClientRect).left;
    const auto dbl = [&](int prefix) {
        system->AdvanceClock(1000);
        system->MoveMouseTo(
            e, {left + font.GetTextWidth(e.GetText().GetSubString(0, prefix)) + 1, e.Size.y / 2});
        system->DoubleClick();
    };
    // The accented letter counts as a letter.
    dbl(6);
    EXPECT_EQ(Selection(e), "4..8");
    // Between two blanks: an empty selection that Copy still copies.
    dbl(3);
    EXPECT_TRUE(e.HasSelection());
    MClipboard::Set(MStringT<60>("before"));
    Press('C', true);
    EXPECT_EQ(Str(MClipboard::Get()), "");
}

// The menu's "Select all" stores an end past any text; the keys after it must stay inside the text.
TEST_F(EditTest, RightClickMenuAndSelectAllKeepTheCaretInside)
{
    MEdit& e = NewEdit("e", "abc");
    Show({&e});
    e.SetTextCursorPos(1);
    system->MoveMouseTo(e);
    system->Click(MEventTranslator::RightButton);
    auto* menu = dynamic_cast<MMenu*>(module.GetCurrentPopup());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetCount(), 5);
    EXPECT_FALSE(menu->GetItem(0)->IsEnabled()); // Copy without a selection
    EXPECT_TRUE(menu->GetItem(3)->IsEnabled());  // Clear with a text
    // Choose "Select all" with the keys: End, Return.
    Press(MKeyCode::End);
    Drain();
    Press(13);
    Drain();
    EXPECT_EQ(menu->ChosenId, MEdit::MenuSelectAll);
    EXPECT_EQ(e.Caret, 1);
    EXPECT_EQ(Selection(e), "0..2");
    // Right without shift goes to the selection's right end, which is the text's end.
    e.SetFocus();
    Press(MKeyCode::Right);
    EXPECT_EQ(e.Caret, 3);
    system->TypeText("d");
    EXPECT_EQ(Str(e.GetText()), "abcd");

    // A read-only edit offers only Copy and Select all; its editing keys are not used.
    e.SetReadOnly(1);
    system->MoveMouseTo(e);
    system->Click(MEventTranslator::RightButton);
    auto* second = dynamic_cast<MMenu*>(module.GetCurrentPopup());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, menu);
    EXPECT_EQ(second->GetCount(), 2);
    EXPECT_EQ(second->GetItem(1)->Id, MEdit::MenuSelectAll);
    Press(MKeyCode::Escape);
    Drain();
    EXPECT_EQ(second->ChosenId, -1);
}

TEST_F(EditTest, CutAndClearFromTheMenu)
{
    MEdit& e = NewEdit("e", "hello");
    Show({&e});
    e.SetSelection(1, 3);
    MOnNotifyParams p;
    p.value = MEdit::MenuCut;
    e.OnEditMenu(p);
    EXPECT_EQ(Str(e.GetText()), "hlo");
    EXPECT_EQ(Str(MClipboard::Get()), "el");
    p.value = MEdit::MenuClear;
    e.OnEditMenu(p);
    EXPECT_EQ(Str(e.GetText()), "");
    Drain();
    EXPECT_EQ(changes.Lines.size(), 2u);
}

TEST_F(EditTest, MultiLineWrapTable)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool wrap;
        const char* fits; // the field is as wide as this text
        std::vector<std::pair<int, int>> lines;
    };
    const Case cases[] = {
        {"empty", "", true, "aaaaaaaaaa", {{0, 0}}},
        {"closing line feed", "a\n", true, "aaaaaaaaaa", {{0, 1}, {2, 0}}},
        {"break after the blank", "aaa bbb", true, "aaa b", {{0, 4}, {4, 3}}},
        {"long word broken inside", "aaaaaaaaaa", true, "aaaa", {{0, 4}, {4, 4}, {8, 2}}},
        {"no wrap: line feeds only", "aaa bbb\nc\n", false, "aa", {{0, 7}, {8, 1}, {10, 0}}},
    };
    MEditMultiLine& e = *new MEditMultiLine(Window(), "e", "", 0);
    Show({&e}, 300);
    MFont& font = e.GetEditFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.SetEditFlag(MEdit::WrapLines, c.wrap);
        e.ClientRect.right = e.ClientRect.left + font.GetTextWidth(c.fits);
        e.SetText("#");
        e.SetText(c.text);
        e.ActualiseLineList();
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < e.Lines.GetCount(); ++i)
            got.emplace_back(e.Lines[i].Start, e.Lines[i].Length);
        EXPECT_EQ(got, c.lines);
    }
    // A field narrower than one character still makes progress: one character per line.
    e.SetEditFlag(MEdit::WrapLines, true);
    e.SetText("");
    e.ClientRect.right = e.ClientRect.left + 1;
    e.SetText("abc");
    e.ActualiseLineList();
    EXPECT_EQ(e.Lines.GetCount(), 3);
}

TEST_F(EditTest, MultiLineKeysScrollAndSmallestSize)
{
    MEditMultiLine& e = *new MEditMultiLine(Window(), "e", "one\ntwo\nthree\nfour\nfive\nsix\nseven", 0);
    Show({&e});
    int w = 0, h = 0;
    e.GetMinimalClientAreaSize(w, h);
    EXPECT_EQ(h, 5 * e.GetEditFont().GetLineHeight());
    EXPECT_EQ(e.DetectResizability(), 3);
    EXPECT_EQ(e.Lines.GetCount(), 7);
    EXPECT_TRUE(e.VScrollBar->HasFlag(MControlFlags::Visible));
    EXPECT_FALSE(e.HScrollBar->HasFlag(MControlFlags::Visible));
    e.SetTextCursorPos(1);
    Press(MKeyCode::Down);
    EXPECT_EQ(e.Caret, 5);
    Press(MKeyCode::End);
    EXPECT_EQ(e.Caret, 7);
    Press(13);
    EXPECT_EQ(Str(e.GetText()), "one\ntwo\n\nthree\nfour\nfive\nsix\nseven");
    Press(MKeyCode::PageDown);
    EXPECT_EQ(e.GetTextCursorLine(), std::min(2 + e.VisibleLines, 7));
    // The caret's line stays visible.
    EXPECT_GE(e.GetTextCursorLine(), e.FirstVisibleLine);
    EXPECT_LT(e.GetTextCursorLine(), e.FirstVisibleLine + e.VisibleLines);
}

// Hit testing never answers outside the text; the single-line scroll found by bisection is the
// one the step-by-step rule finds.
TEST_F(EditTest, HitTestingAndScrollingStayInside)
{
    MEdit& e = NewEdit("e", "");
    Show({&e}, 120);
    MFont& font = e.GetEditFont();
    e.SetText("the quick brown fox jumps over the lazy dog and on and on");
    EXPECT_EQ(e.GetXYIndex(-50, 5), 0);
    EXPECT_EQ(e.GetXYIndex(10000, 5), e.GetText().GetLength());
    // A double click left of the field with nothing scrolled selects from 0 without reading before it.
    e.SelectionEnd = -1;
    e.HorizontalScroll = 0;
    MSystemEventParams dbl;
    dbl.Target = e.Window;
    dbl.Type = MSystemEventType::LMouseButtonDblClick;
    dbl.Position = {e.AbsolutePosition.x - 20, e.AbsolutePosition.y + 2};
    e.Event(dbl);
    EXPECT_EQ(Selection(e), "0..2");

    const MStringT<60> text = e.GetText();
    const int fieldWidth = e.GetFieldRect(e.ClientRect).right - e.GetFieldRect(e.ClientRect).left;
    for (int start = 0; start < text.GetLength(); start += 7) {
        for (int caret = 0; caret <= text.GetLength(); caret += 3) {
            int reference = std::min(start, text.GetLength());
            if (font.GetTextWidth(text) < fieldWidth)
                reference = 0;
            else if (caret < reference)
                reference = caret;
            else
                while (font.GetTextWidth(text.GetSubString(reference, caret - reference)) > fieldWidth &&
                       reference < text.GetLength())
                    ++reference;
            e.HorizontalScroll = start;
            e.Caret = caret;
            EXPECT_EQ(e.ComputeFirstVisible(font, text, fieldWidth), reference) << start << " " << caret;
        }
    }
}

// Dragging left of a scrolled field puts the caret on the hidden character the pointer reaches
// where drawing places the text: on the pen that adds the advances' fractions up, not on widths
// rounded one character at a time (with a half-pixel advance those run half a pixel a character
// ahead, and the caret landed a character short).
TEST_F(EditTest, DraggingLeftOfTheFieldMeasuresAsTheTextIsDrawn)
{
    MEdit& e = NewEdit("e", "");
    Show({&e}, 120);
    MFont& font = e.GetEditFont();
    ASSERT_TRUE(font.IsLoaded());
    font.LetterSpacing = ((32 - font.GetCharacterAdvance(u'a')) % 64 + 64) % 64;
    ASSERT_EQ(font.GetCharacterAdvance(u'a') % 64, 32);
    const MStringT<60> text("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    e.SetText(text);
    const MRectT<int> field = e.GetFieldRect(e.ClientRect);
    const int first = 30;
    const int advance = font.GetCharacterWidth(u'a');
    for (int distance = 1; distance <= 6 * advance; ++distance) {
        SCOPED_TRACE(distance);
        // The character the point reaches as drawing places the hidden run left of the field.
        int expected = first - 1;
        while (expected > 0 && font.GetTextWidth(text.GetSubString(expected, first - expected)) < distance)
            --expected;
        e.HorizontalScroll = first;
        e.Caret = first;
        e.SelectionEnd = -1;
        // Apart from the last press: no double click.
        system->AdvanceClock(1000);
        system->MoveMouseTo(e, {field.left + 1, field.top + 2});
        system->PressButton(MEventTranslator::LeftButton);
        system->MoveMouseTo(e, {field.left - distance, field.top + 2});
        EXPECT_EQ(e.Caret, expected);
        system->ReleaseButton(MEventTranslator::LeftButton);
        Drain();
    }
    font.LetterSpacing = 0;
}

TEST_F(EditTest, StateAndDefinitionKeepTheCaretInside)
{
    MEdit& e = NewEdit("e", "a long text here");
    Show({&e});
    e.SetTextCursorPos(14);
    e.SetSelection(2, 16);
    MXmlItem state(MStringT<60>("state"));
    MVariant text;
    text.SetString("short");
    state.SetAttribute(MStringAndHashT<24>(MStringT<60>("text")), text);
    e.LoadState(state);
    EXPECT_EQ(Str(e.GetText()), "short");
    EXPECT_EQ(e.Caret, 5);
    EXPECT_EQ(Selection(e), "2..4");
    system->TypeText("!");
    EXPECT_EQ(Str(e.GetText()), "sh!");

    MXmlItem saved(MStringT<60>("saved"));
    EXPECT_TRUE(e.SaveState(saved));
    EXPECT_EQ(Str(saved.GetAttribute(MStringAndHashT<24>(MStringT<60>("text")), MStringT<60>())), "sh!");

    // The limit is read before the text, which it does not cut; "filter" picks by name.
    const auto defTree = Definition(R"(<edit text="12345" maxlength="3" filter="INT" showchar="*"/>)");
    e.LoadDefinition(*defTree);
    EXPECT_EQ(Str(e.GetText()), "12345");
    EXPECT_EQ(e.CharFilter, &MCharFilter::Integer);
    EXPECT_EQ(e.DisplayChar, MChar('*'));
    // A definition without selection attributes leaves the selection.
    e.SetSelection(1, 2);
    const auto caretTree = Definition(R"(<edit cursorpos="4"/>)");
    e.LoadDefinition(*caretTree);
    EXPECT_EQ(e.Caret, 4);
    EXPECT_EQ(Selection(e), "1..1");
}

TEST_F(EditTest, PasswordShowsHashesUntilShown)
{
    auto& p = *new MEditPassword(Window(), "p", "", 0);
    Show({&p});
    system->TypeText("secret");
    EXPECT_EQ(Str(p.GetDisplayedText()), "######");
    MFont& font = p.GetEditFont();
    const int left = p.GetFieldRect(p.ClientRect).left;
    EXPECT_EQ(p.GetXYIndex(left + 3 * font.GetCharacterWidth('#') + 1, 2), 3);
    Press('A', true);
    Press('C', true);
    EXPECT_EQ(Str(MClipboard::Get()), "secret");
    ClickOn(*p.ShowButton);
    Drain();
    EXPECT_EQ(p.ShowFlag, 1);
    EXPECT_EQ(Str(p.GetDisplayedText()), "secret");
}

TEST_F(EditTest, ComboListFromDefinitionAndChoosing)
{
    MComboEdit& c = *new MComboEdit(Window(), "c", "typed");
    const auto defTree = Definition(
        R"(<comboedit><items><item text="one"/><item text="two"/><item text="three"/></items></comboedit>)");
    MXmlItem& def = *defTree;
    c.LoadDefinition(def);
    Show({&c});
    ASSERT_EQ(c.Menu->GetCount(), 3);
    c.SetSelection(0, 2);
    Press(MKeyCode::Down); // opens the menu
    ASSERT_TRUE(c.Menu->IsWindowVisible());
    // The drop-down opens on its first row.
    Press(MKeyCode::Down);
    Drain();
    Press(13);
    Drain();
    EXPECT_EQ(Str(c.GetText()), "two");
    EXPECT_FALSE(c.HasSelection());
    EXPECT_TRUE(changes.Lines.empty());
    // Escape leaves the text; Space types a space.
    Press(MKeyCode::Up);
    Press(MKeyCode::Escape);
    Drain();
    EXPECT_EQ(Str(c.GetText()), "two");
    c.SetFocus();
    Press(MKeyCode::End);
    system->TypeText(" ");
    EXPECT_EQ(Str(c.GetText()), "two ");

    const auto badTree = Definition(R"(<comboedit><items><item/></items></comboedit>)");
    MXmlItem& bad = *badTree;
    EXPECT_THROW(c.LoadDefinition(bad), MException);
}

TEST_F(EditTest, DefinitionElementsBuildTheKinds)
{
    MWindow& w = Window();
    const auto defTree = Definition(R"(<root><edit id="a" multiline="1"/><multilineedit id="b"/></root>)");
    MXmlItem& def = *defTree;
    MCreateControlXmlLoader().CreateChildren(w, def, 1);
    auto* a = dynamic_cast<MEdit*>(w.Children[w.Children.GetCount() - 2]);
    auto* b = dynamic_cast<MEditMultiLine*>(w.Children[w.Children.GetCount() - 1]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->IsMultiLine());
    EXPECT_EQ(a->LayoutRatio.y, 0);
    EXPECT_EQ(a->MinimalLines, 1);
    EXPECT_EQ(b->LayoutRatio.y, 100);
    EXPECT_EQ(b->MinimalLines, 5);
}

// Random inserts, deletions, selections, pastes, limits and resizes on random texts: caret and
// selection ends stay inside the text after every step (run under AddressSanitizer too).
TEST_F(EditTest, RandomOperationsKeepCaretAndSelectionInside)
{
    MEditMultiLine& m = *new MEditMultiLine(Window(), "m", "", 0);
    MEdit& s = NewEdit("s", "");
    Show({&m, &s});
    uint32_t seed = 12345;
    const auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const char alphabet[] = "ab c\n\tdé";
    for (MEdit* e : {static_cast<MEdit*>(&m), &s}) {
        e->SetFocus();
        for (int step = 0; step < 600; ++step) {
            switch (next(10)) {
            case 0:
                system->TypeText(MStringT<60>(std::string(1 + next(5), alphabet[next(8)]).c_str()));
                break;
            case 1:
                Press(static_cast<int32_t>(std::vector<int>{8, 127, MKeyCode::Left, MKeyCode::Right,
                                                            MKeyCode::Up, MKeyCode::Down, MKeyCode::Home,
                                                            MKeyCode::End, MKeyCode::PageUp, 13}[next(10)]),
                      next(3) == 0, next(2) == 0);
                break;
            case 2:
                e->SetSelection(static_cast<int>(next(80)) - 10, static_cast<int>(next(80)) - 10);
                break;
            case 3: {
                MOnNotifyParams p;
                p.value = next(5);
                e->OnEditMenu(p);
                break;
            }
            case 4:
                MClipboard::Set(MStringT<60>("xy\nz"));
                e->PasteSelection();
                break;
            case 5:
                e->SetMaxLength(static_cast<int>(next(60)));
                e->SetMaxLength(INT_MAX);
                break;
            case 6:
                e->SetTextCursorPos(static_cast<int>(next(100)) - 20);
                break;
            case 7:
                e->Window->SetSize({120 + static_cast<int>(next(200)), 60 + static_cast<int>(next(100))});
                break;
            case 8:
                system->MoveMouseTo(*e, {static_cast<int>(next(300)) - 50, static_cast<int>(next(80)) - 10});
                if (next(2) == 0)
                    system->Click();
                else
                    system->DoubleClick();
                e->SetFocus();
                break;
            default:
                e->Window->Update();
                break;
            }
            Drain();
            const int length = e->GetText().GetLength();
            ASSERT_GE(e->Caret, 0);
            ASSERT_LE(e->Caret, length);
            int first = 0, last = 0;
            e->GetSelection(first, last);
            ASSERT_GE(first, 0);
            ASSERT_LE(last, length - 1);
            ASSERT_LE(e->GetXYIndex(static_cast<int>(next(400)) - 100, static_cast<int>(next(100)) - 20),
                      length);
        }
    }
}

// The keyboard button opens the on-screen keyboard over a copy of the edit; closing it copies
// the text back and commits it.
TEST_F(EditTest, OnScreenKeyboardWindowCopiesTheTextBack)
{
    MEdit& e = *new MEdit(Window(), "e", "ab", 1);
    e.OnEnter.Add(&changes, &ChangeLog::OnEnter);
    Show({&e});
    ASSERT_NE(e.KeyboardButton, nullptr);
    ClickOn(*e.KeyboardButton);
    Drain();
    MControl* keyboard = e.KeyboardWindow.Get();
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(e.KeyboardEdit, nullptr);
    EXPECT_TRUE(keyboard->IsWindowVisible());
    EXPECT_EQ(Str(e.KeyboardEdit->GetText()), "ab");
    EXPECT_EQ(system->GetActiveWindow(), keyboard);
    Press(MKeyCode::End);
    // A key of the on-screen keyboard reaches the edit at once, as typing does (a search filters
    // as the user types).
    std::function<MControl*(MControl&)> key = [&key](MControl& in) -> MControl* {
        for (MControl* child : in.Children) {
            const MAttachedValue* value = child->Tags.Find(0);
            if (dynamic_cast<MButton*>(child) != nullptr && value != nullptr &&
                (value->GetNumber() == 'c' || value->GetNumber() == 'C'))
                return child;
            if (MControl* found = key(*child))
                return found;
        }
        return nullptr;
    };
    MControl* c = key(*keyboard);
    ASSERT_NE(c, nullptr);
    ClickOn(*c);
    // The key's click, the keyboard edit's change, then this edit's.
    Drain();
    Drain();
    Drain();
    EXPECT_EQ(Str(e.GetText()), "abc");
    EXPECT_EQ(changes.Lines, (std::vector<std::string>{"e change"}));
    keyboard->Close();
    Drain(); // the closing's handler queues the edit's events
    Drain();
    EXPECT_EQ(Str(e.GetText()), "abc");
    EXPECT_EQ(changes.Lines, (std::vector<std::string>{"e change", "e change", "e enter"}));
    // A read-only edit hides the button.
    e.SetReadOnly(1);
    EXPECT_FALSE(e.KeyboardButton->HasFlag(MControlFlags::Visible));
}
