// The text edit painted by the software drawer on tiny windows, pixel by pixel: the text, the
// selection as a selected row's fill under the text, the caret inverted over it, password hashes, wrapped
// lines, the scrolled single line, and the text colour the style gives for the edit's state.

#include "gui/controls/MEdit.h"
#include "gui/controls/MEditKinds.h"

#include "tests/graphics/PixelGrid.h"
#include "tests/platform/headless/ButtonFixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Ink of the text and its inversion.
const MColor kEditInk(160, 0, 0, 255);
const MColor kEditWhite(255, 255, 255, 255);

// The mono font at 10 pixels, text colours by state: enabled and focused, enabled only, disabled.
class EditPaintStyle : public ContentStyle
{
public:
    EditPaintStyle()
    {
        LoadFontFile(Mono, kDejaVuMono, 10);
        Backgrounds[MControlType::Edit] = kEditWhite;
    }
    ~EditPaintStyle() override { Mono.Clear(); }
    MFont& GetFont(MStdFont::Enum, MControl*, MControlState::Set) override { return Mono; }
    MColor GetColor(MStdColor::Enum colour, MControl* control, MControlState::Set state) override
    {
        if (colour != MStdColor::Text)
            return ContentStyle::GetColor(colour, control, state);
        if ((state & MControlState::Enabled) == 0)
            return Disabled;
        return (state & MControlState::Focused) != 0 ? kEditInk : Unfocused;
    }
    MFont Mono;
    MColor Unfocused{0, 0, 160, 255};
    MColor Disabled{0, 140, 0, 255};
};

// One character per pixel: '.' white, 'x' black (white inverted), '#' full ink, '+' partial ink
// over white, 'o' inverted ink, '?' anything else.
std::string EditGrid(const MBitmap& bitmap)
{
    std::string text;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            const MColor c = bitmap.GetItem(x, y);
            char mark = '?';
            if (c == kEditWhite)
                mark = '.';
            else if (c == MColor(0, 0, 0, 255))
                mark = 'x';
            else if (c == kEditInk)
                mark = '#';
            else if (c.Green == c.Blue && c.Red > c.Green)
                mark = '+';
            else if (c.Green == c.Blue && c.Red < c.Green)
                mark = 'o';
            text += mark;
        }
        text += '\n';
    }
    return text;
}

// Whether p is colour laid over white at one coverage for all channels (each rounded).
bool EditIsOverWhite(MColor p, MColor colour)
{
    const int have[3] = {255 - p.Red, 255 - p.Green, 255 - p.Blue};
    const int full[3] = {255 - colour.Red, 255 - colour.Green, 255 - colour.Blue};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            // The blend rounds each channel on its own: two units either way.
            if (std::abs(have[i] * full[k] - have[k] * full[i]) > 2 * (full[i] + full[k]))
                return false;
    return true;
}

class EditPainting : public ButtonFixture
{
protected:
    EditPainting() { module.SetDefaultStyle(&paint); }

    /// A window of width x height wholly covered by the edit, shown and focused on it.
    template <class Edit = MEdit>
    Edit& Make(const char* text, int width, int height)
    {
        const std::string id = "w" + std::to_string(++mWindowCount);
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>(id.c_str())));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Size = {width, height};
        auto* edit = new Edit(w, "edit", text, 0);
        // Its own children (the password's Show button) take their smallest sizes.
        edit->DetectMinimalSize();
        edit->Position = {0, 0};
        edit->Size = {width, height};
        w.MakeWindow();
        w.Show();
        edit->SetFocus();
        system->AdvanceClock(1);
        return *edit;
    }
    /// Shows or hides the caret until the next blink.
    static void SetCaret(MEdit& edit, bool on)
    {
        edit.CaretPhase = on ? 1 : 0;
        edit.Invalidate();
    }
    /// The pixels of the edit's window, cropped to the rectangle.
    MBitmap Shot(MEdit& edit, MRectT<int> area)
    {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(*edit.Window, shot));
        shot.Crop(area);
        return shot;
    }

    EditPaintStyle paint;

private:
    int mWindowCount = 0;
};

} // namespace

// Pixels that differ between two pictures of one size, as "x,y" in row order.
std::vector<std::string> EditPixelsThatDiffer(const MBitmap& a, const MBitmap& b)
{
    std::vector<std::string> out;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (!(a.GetItem(x, y) == b.GetItem(x, y)))
                out.push_back(std::to_string(x) + "," + std::to_string(y));
    return out;
}

// The picture with the columns left..right inverted (white becomes black, ink its opposite).
MBitmap EditInvertColumns(MBitmap picture, int left, int right)
{
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = std::max(left, 0); x <= right && x < picture.GetWidth(); ++x) {
            MColor& c = picture.GetRow(y)[x];
            c = MColor(255 - c.Red, 255 - c.Green, 255 - c.Blue, c.Alpha);
        }
    return picture;
}

TEST_F(EditPainting, TextCaretAndSelectionOnOneLine)
{
    MEdit& edit = Make("l.l", 24, 12);
    const int advance = paint.Mono.GetTextWidth("l");
    ASSERT_GT(advance, 3);
    const MRectT<int> all{0, 0, 23, 11};
    edit.SetTextCursorPos(1);
    SetCaret(edit, false);
    const MBitmap text = Shot(edit, all);
    // The caret: one inverted column before the second character, the field's full height.
    SetCaret(edit, true);
    EXPECT_EQ(EditGrid(Shot(edit, all)), EditGrid(EditInvertColumns(text, advance, advance)));
    // A selection of the last two characters lays the style's selected-row fill over their cells
    // and draws their text again over it, in the text's colour: white takes the fill, the ink
    // shows red over it; the cells before it stay as they were.
    edit.SetSelection(1, 3);
    SetCaret(edit, false);
    const MBitmap selected = Shot(edit, all);
    MColor fill = paint.GetColor(MStdColor::Shape, &edit, edit.GetControlState());
    fill.Alpha = static_cast<uint8_t>(fill.Alpha / 3);
    int filled = 0, inked = 0;
    for (int y = 0; y < text.GetHeight(); ++y)
        for (int x = 0; x < text.GetWidth(); ++x) {
            const MColor before = text.GetItem(x, y), after = selected.GetItem(x, y);
            if (x < advance || x >= 3 * advance) {
                EXPECT_EQ(after, before) << x << "," << y;
            } else if (before == kEditWhite) {
                ++filled;
                // The drawer's blend may round a channel the other way.
                const MColor want = fill.Over(kEditWhite);
                EXPECT_LE(std::abs(after.Red - want.Red) + std::abs(after.Green - want.Green) +
                              std::abs(after.Blue - want.Blue),
                          3)
                    << x << "," << y;
            } else if (before.Green < 128) {
                // The ink, mostly covering, drawn again over the fill.
                ++inked;
                EXPECT_GT(after.Red, after.Green + 20) << x << "," << y;
            }
        }
    EXPECT_GT(filled, 20);
    EXPECT_GT(inked, 5);
}

TEST_F(EditPainting, PasswordPaintsHashesUntilShown)
{
    MEditPassword& password = Make<MEditPassword>("l.l", 80, 12);
    SetCaret(password, false);
    const MRectT<int> field = password.GetFieldRect(password.ClientRect);
    const MRectT<int> area{0, 0, field.right, 11};
    ASSERT_GE(field.right, 3 * paint.Mono.GetTextWidth("#"));
    MEdit& hashes = Make("###", 80, 12);
    SetCaret(hashes, false);
    MEdit& plain = Make("l.l", 80, 12);
    SetCaret(plain, false);
    EXPECT_EQ(EditGrid(Shot(password, area)), EditGrid(Shot(hashes, area)));
    // The Show switch reveals the text and hides it again.
    for (MEdit* shown : {&plain, &hashes}) {
        password.Window->Activate();
        ClickOn(*password.ShowButton);
        Drain();
        // The click focused the switch; the text colour is the focused edit's again.
        password.SetFocus();
        SetCaret(password, false);
        SetCaret(*shown, false);
        EXPECT_EQ(EditGrid(Shot(password, area)), EditGrid(Shot(*shown, area)));
    }
    EXPECT_NE(EditGrid(Shot(plain, area)), EditGrid(Shot(hashes, area)));
}

TEST_F(EditPainting, ALongLineScrollsToTheCaret)
{
    // Ten characters in a field of fewer: with the caret at the end, the first shown character
    // is the least whose cells up to the caret fit, and the pixels are those of the tail alone.
    const int advance = paint.Mono.GetTextWidth("l");
    const int width = 5 * advance + 2;
    const MRectT<int> all{0, 0, width - 1, 11};
    MEdit& edit = Make("l.l.l.l.ll", width, 12);
    edit.SetTextCursorPos(10);
    SetCaret(edit, false);
    const MBitmap scrolled = Shot(edit, all);
    // The field's width is right - left: the caret may stand on its last column.
    const int first = 10 - (width - 1) / advance;
    EXPECT_EQ(edit.HorizontalScroll, first);
    const std::string tail = std::string("l.l.l.l.ll").substr(first);
    MEdit& tailEdit = Make(tail.c_str(), width, 12);
    SetCaret(tailEdit, false);
    EXPECT_EQ(EditGrid(scrolled), EditGrid(Shot(tailEdit, all)));
    // Back at the start the text starts at its first character again.
    edit.SetTextCursorPos(0);
    Shot(edit, all);
    EXPECT_EQ(edit.HorizontalScroll, 0);
}

TEST_F(EditPainting, WrappedLinesTheCaretOnTheirBoundaryAndTheFirstVisibleLine)
{
    // "l.l l.l" in a field of five cells wraps after the blank: the same word on both lines
    // gives the same pixels, one line height apart.
    const int advance = paint.Mono.GetTextWidth("l");
    const int lineHeight = paint.Mono.GetLineHeight();
    const int height = 3 * lineHeight + 8;
    MEditMultiLine& probe = Make<MEditMultiLine>("", 60, height);
    const MRectT<int> probeField = probe.GetFieldRect(probe.ClientRect);
    const int width = 60 - (probeField.right - probeField.left - (5 * advance + 1));
    MEditMultiLine& edit = Make<MEditMultiLine>("l.l l.l", width, height);
    const MRectT<int> narrow = edit.GetFieldRect(edit.ClientRect);
    ASSERT_EQ(narrow.right - narrow.left, 5 * advance + 1);
    ASSERT_EQ(edit.Lines.GetCount(), 2);
    EXPECT_EQ(edit.Lines[0].Length, 4);
    edit.SetTextCursorPos(4);
    SetCaret(edit, false);
    const MRectT<int> area{narrow.left, narrow.top, narrow.left + 5 * advance - 1,
                           narrow.top + 2 * lineHeight - 1};
    const MBitmap lines = Shot(edit, area);
    const MRectT<int> word{0, 0, 3 * advance - 1, lineHeight - 1};
    MBitmap upper = lines;
    upper.Crop(word);
    MBitmap lower = lines;
    lower.Crop({0, lineHeight, 3 * advance - 1, 2 * lineHeight - 1});
    EXPECT_EQ(EditGrid(upper), EditGrid(lower));
    // The caret at the wrap stands on both lines: after the blank above, at the start below.
    SetCaret(edit, true);
    MBitmap expected = EditInvertColumns(lines, 4 * advance, 4 * advance);
    MBitmap below = EditInvertColumns(lines, 0, 0);
    for (int y = lineHeight; y < 2 * lineHeight; ++y)
        for (int x = 0; x < expected.GetWidth(); ++x)
            expected.GetRow(y)[x] = below.GetItem(x, y);
    EXPECT_EQ(EditGrid(Shot(edit, area)), EditGrid(expected));
    // Scrolled by a line, the lower line is painted at the top.
    SetCaret(edit, false);
    edit.FirstVisibleLine = 1;
    edit.Invalidate();
    MBitmap scrolled = Shot(edit, area);
    scrolled.Crop(word);
    EXPECT_EQ(EditGrid(scrolled), EditGrid(lower));
}

TEST_F(EditPainting, TextColourFollowsFocusAndEnabling)
{
    struct Case
    {
        const char* what;
        bool focused;
        bool enabled;
        MColor colour;
    };
    const Case cases[] = {
        {"focused", true, true, kEditInk},
        {"another control focused", false, true, paint.Unfocused},
        {"disabled", true, false, paint.Disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MEdit& edit = Make("l", 12, 12);
        auto* other = new MEdit(*edit.Window, "other", "", 0);
        other->Position = {11, 11};
        other->Size = {1, 1};
        if (!c.focused)
            other->SetFocus();
        edit.SetEnabled(c.enabled ? 1 : 0);
        SetCaret(edit, false);
        // Every painted pixel is the colour over white at some coverage, the stem nearly whole.
        const MBitmap shot = Shot(edit, {0, 0, 10, 11});
        const int full = 765 - (c.colour.Red + c.colour.Green + c.colour.Blue);
        int strongest = 0;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x) {
                const MColor p = shot.GetItem(x, y);
                strongest = std::max(strongest, 765 - (p.Red + p.Green + p.Blue));
                EXPECT_TRUE(EditIsOverWhite(p, c.colour)) << x << "," << y << " " << ColourText(p);
            }
        EXPECT_GE(strongest * 10, full * 9);
    }
}
