// The on-screen keyboard: which panels and keys a filter offers, the case of the letters it
// sends, and the key events that reach the edit it serves.

#include "gui/controls/MKeyboardControl.h"
#include "gui/controls/MCollapsableContainer.h"
#include "gui/core/MEditCaret.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/GoldenSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace F = MControlFlags;

namespace {

/// An edit as the keyboard sees it: a text, a cursor and a selection; every event it gets is
/// recorded as "type code character buttons x,y".
class RecordingEdit : public MControl, public MEditCaret
{
public:
    // The edit is both a control and a caret source. The keyboard reads the text, cursor and
    // selection through the second role to decide on the case of a letter.
    RecordingEdit(MControl& parent, const MStringT<60>& id) : MControl(parent, id) {}
    MStringT<60> GetText() const override { return Text; }
    int GetCursorPosition() const override { return Cursor; }
    void GetSelection(int& first, int& last) const override
    {
        first = SelectionFirst;
        last = SelectionLast;
    }
    // Key events are recorded and answered with 1, without reaching the base class, so the text
    // never changes by itself. A test that wants another text has to set it.
    int Event(const MSystemEventParams& p) override
    {
        // The window's own events (focus, mouse) pass by; the keyboard sends only key events.
        if (p.Type < MSystemEventType::KeyDown || p.Type > MSystemEventType::Char)
            return MControl::Event(p);
        static const char* const names[] = {"down", "up", "char"};
        // Relies on KeyDown, KeyUp and Char having consecutive values in that order, as the range
        // check above does too.
        const char* name = names[p.Type - MSystemEventType::KeyDown];
        // An event without a character shows "-" in its place. Tab pressed with the Command bit
        // gives "down 9 - 16 0,0".
        Events.push_back(std::string(name) + " " + std::to_string(p.KeyCode) + " " +
                         (p.Character != 0 ? std::string(1, static_cast<char>(p.Character)) : "-") + " " +
                         std::to_string(p.Buttons) + " " + std::to_string(p.Position.x) + "," +
                         std::to_string(p.Position.y));
        EXPECT_EQ(p.Target, this);
        return 1;
    }
    MStringT<60> Text;
    int Cursor = 0;
    int SelectionFirst = 0;
    // A last index below the first means no selection, so the defaults 0 and -1 describe a plain
    // cursor.
    int SelectionLast = -1;
    std::vector<std::string> Events;
};

/// Digits only, as an integer field that refuses the minus sign.
class UnsignedFilter final : public MCharFilter::Interface
{
public:
    // Refuses the minus sign, so its key is expected to be present but disabled.
    bool IsGoodCharacter(MChar c) const override { return c >= '0' && c <= '9'; }
    // The mask decides which panels are built, while IsGoodCharacter decides which keys in them
    // are enabled. Digits alone leave the number panel and the editing keys.
    uint8_t GetCharacterMask() const override { return MCharFilter::kDigits; }
};

/// Any mask, every character accepted.
class MaskFilter final : public MCharFilter::Interface
{
public:
    explicit MaskFilter(uint8_t mask) : mMask(mask) {}
    // Accepting everything keeps this filter from disabling a key, so a test that uses it sees the
    // effect of the mask alone.
    bool IsGoodCharacter(MChar) const override { return true; }
    uint8_t GetCharacterMask() const override { return mMask; }

private:
    uint8_t mMask;
};

// Builds keyboards and finds their keys by the value in the key tag, since character keys carry no
// id.
class KeyboardTest : public ButtonFixture
{
protected:
    /// A window holding a keyboard with a recording edit as its target, made but not shown.
    MKeyboardControl& Build(const MCharFilter::Interface* filter, char multiLine)
    {
        // The fixture's list owns the window, and tests reach the latest one as windows.back().
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), "keys"));
        MWindow& w = static_cast<MWindow&>(*windows.back());
        // Without centring, the window keeps the fixed position set on the next line.
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.Position = {20, 20};
        auto* keyboard = new MKeyboardControl(w, "Keyboard", filter, multiLine);
        // The layout attaches itself to the window when it is created, so it must exist before
        // Layouts[0] is used.
        new MLayoutVertical(w);
        w.Layouts[0]->Add(*keyboard);
        // The edit is a child of the keyboard and is created after the keyboard's own panels, so
        // it comes last in the child list. A second Build replaces this pointer, and the earlier
        // edit is then no longer reachable through it.
        edit = new RecordingEdit(*keyboard, "Edit");
        edit->MinClientSize = {60, 16};
        keyboard->EditLayout->Add(*edit);
        keyboard->EditTarget = edit;
        // Makes the platform window but does not show it. Tests that click or compare positions
        // call Show themselves.
        w.MakeWindow();
        return *keyboard;
    }
    /// The key of the keyboard sending the value; null when there is none.
    static MButton* KeyOf(MControl& root, int64_t value)
    {
        // Searches depth first through all nested containers, including the folded panel, so
        // finding a key does not mean that it can be clicked.
        for (MControl* c : root.Children) {
            // The type check passes over anything that carries a matching tag but is not a button;
            // the search then goes on below it.
            if (MAttachedValue* tag = c->Tags.Find(MKeyboardControl::kKeyTag);
                tag != nullptr && tag->GetNumber() == value && dynamic_cast<MButton*>(c) != nullptr)
                return static_cast<MButton*>(c);
            if (MButton* found = KeyOf(*c, value))
                return found;
        }
        return nullptr;
    }
    // Looks at direct children only, so a nested control takes one call for each level. Returns
    // null when no id matches.
    static MControl* Child(MControl& root, const char* id)
    {
        for (MControl* c : root.Children)
            if (c->ID.GetSTDString() == id)
                return c;
        return nullptr;
    }
    // Ids in child order, with repeated "spacer" entries kept, so a comparison checks the
    // arrangement as well as the presence of panels.
    static std::vector<std::string> ChildIds(MControl& root)
    {
        std::vector<std::string> ids;
        for (MControl* c : root.Children)
            ids.push_back(c->ID.GetSTDString());
        return ids;
    }
    /// Clicks the key as a person would, past the double-click time.
    void Press(MControl& keyboard, int64_t value)
    {
        MButton* key = KeyOf(keyboard, value);
        // Leaves only this helper when the key is missing; the calling test goes on and fails at
        // its own checks.
        ASSERT_NE(key, nullptr) << value;
        // Moves the clock past the double-click time, so pressing the same key twice in a row
        // stays two single clicks.
        system->AdvanceClock(1000);
        ClickOn(*key);
        Drain();
    }
    // Null until Build is called; afterwards the edit of the keyboard built last.
    RecordingEdit* edit = nullptr;
};

/// The recorded event of one character.
std::string CharEvent(char c, int x, int y)
{
    // The key code and the buttons are both 0 for a character event: 'a' at 3,4 gives "char 0 a 0
    // 3,4".
    return "char 0 " + std::string(1, c) + " 0 " + std::to_string(x) + "," + std::to_string(y);
}

} // namespace

TEST_F(KeyboardTest, CaseOfTheSentAndWhatCounts)
{
    MKeyboardControl& keyboard = Build(nullptr, 0);
    windows.back()->Show();
    // Disabled stands for both case modes being off, which the loop below sets through its two
    // comparisons.
    enum Mode
    {
        Auto,
        Caps,
        Disabled
    };
    struct Case
    {
        Mode mode;
        const char* text;
        int cursor;
        // Either a real selection or 0 and -1 for none.
        int first, last;
        char key;
        char sent;
    };
    // Under Auto the text before the insertion point decides. "Hello. " with the cursor at 7 ends
    // a sentence behind its space and gives 'Q'; "Hi, " has only a comma and gives 'q'. A text of
    // nothing but a space, a bracket and a quote counts as a beginning. In "Hi. there" with 4 to 9
    // selected, the part before index 4 is "Hi. ", so the result is 'Q' although the cursor is at
    // 9.
    const Case cases[] = {
        {Auto, "", 0, 0, -1, 'Q', 'Q'},
        {Auto, "Hello", 5, 0, -1, 'Q', 'q'},
        {Auto, "Hello. ", 7, 0, -1, 'Q', 'Q'},
        {Auto, "Hi, ", 4, 0, -1, 'Q', 'q'},
        {Auto, "Wow! ", 5, 0, -1, 'Q', 'Q'},
        {Auto, "Why?", 4, 0, -1, 'Q', 'Q'},
        {Auto, "Take 3 ", 7, 0, -1, 'Q', 'q'},
        {Auto, " (\"", 3, 0, -1, 'Q', 'Q'},
        // What follows the cursor does not count.
        {Auto, "Hello. World", 7, 0, -1, 'Q', 'Q'},
        {Auto, "Hello world.", 6, 0, -1, 'Q', 'q'},
        // With a selection its start decides, wherever the cursor is.
        {Auto, "Hi. there", 9, 4, 9, 'Q', 'Q'},
        {Auto, "Hi there.", 3, 3, 8, 'Q', 'q'},
        // An index past the text counts as its end.
        {Auto, "Hi", 40, 0, -1, 'Q', 'q'},
        {Caps, "Hello", 5, 0, -1, 'Q', 'Q'},
        {Caps, "", 0, 0, -1, 'M', 'M'},
        {Disabled, "", 0, 0, -1, 'Q', 'q'},
        {Disabled, "Hello. ", 7, 0, -1, 'Z', 'z'},
        // Digits, symbols and the space are never changed.
        {Disabled, "", 0, 0, -1, '7', '7'},
        {Auto, "Hello", 5, 0, -1, '7', '7'},
        {Caps, "", 0, 0, -1, '.', '.'},
        {Disabled, "", 0, 0, -1, ' ', ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " key " + c.key);
        // At most one of the two modes is on for any row, and both are set each time, so no mode
        // is carried over from the row before.
        keyboard.AutoCapsMode = c.mode == Auto;
        keyboard.CapsLockMode = c.mode == Caps;
        edit->Text = MStringT<60>(c.text);
        edit->Cursor = c.cursor;
        edit->SelectionFirst = c.first;
        edit->SelectionLast = c.last;
        // Cleared for each row, so the check for a single event counts this key alone.
        edit->Events.clear();
        if (c.key == '.' || c.key == '+') {
            // The symbol keys live in the folded panel: press it directly.
            MOnClickParams p;
            // The handler learns which key was pressed from this control, so a direct call needs
            // nothing else filled in.
            p.control = KeyOf(keyboard, c.key);
            keyboard.OnPressCharacter(p);
        } else {
            Press(keyboard, c.key);
        }
        // A character key sends a single character event, with no key down or key up around it.
        ASSERT_EQ(edit->Events.size(), 1u);
        // Nine characters cover "char 0 ", the letter and the space behind it. The buttons and the
        // position after them depend on where the key lies and are left out.
        EXPECT_EQ(edit->Events[0].substr(0, 9), "char 0 " + std::string(1, c.sent) + " ");
    }
}

TEST_F(KeyboardTest, CheckBoxesChooseTheCaseMode)
{
    MKeyboardControl& keyboard = Build(nullptr, 0);
    MControl& w = *windows.back();
    w.Show();
    // The panel is foldable and keeps its contents in ClientContainer, so a lookup has to go
    // through that container.
    auto& right = static_cast<MCollapsableContainer&>(*Child(keyboard, "RightPanel"));
    EXPECT_EQ(right.PanelCollapsed.Get(), 1);
    EXPECT_FALSE(right.ClientContainer->HasFlag(F::Visible));
    // The check boxes sit in the folded part and must be visible before they can be clicked.
    ClickOn(*right.ExpandButton);
    Drain();
    ASSERT_TRUE(right.ClientContainer->HasFlag(F::Visible));
    MControl& caseKeys = *Child(*right.ClientContainer, "SpecKeys1");
    auto& autoCaps = static_cast<MCheckBox&>(*Child(caseKeys, "AutoCapsLock"));
    auto& capsLock = static_cast<MCheckBox&>(*Child(caseKeys, "CapsLock"));
    auto& disabled = static_cast<MCheckBox&>(*Child(caseKeys, "NoCapsLock"));
    // Auto Caps is the mode a new keyboard starts in.
    EXPECT_EQ(autoCaps.GetCheck(), 1);
    EXPECT_EQ(capsLock.GetCheck(), 0);
    EXPECT_EQ(disabled.GetCheck(), 0);

    // In the middle of a word Auto Caps would send a small letter, so the capital recorded after
    // the next click can only come from Caps Lock.
    edit->Text = "Hello";
    edit->Cursor = 5;
    system->AdvanceClock(1000);
    // The three boxes act as one choice: ticking one clears the other modes. The checks look at
    // the keyboard's fields as well as at the boxes.
    ClickOn(capsLock);
    Drain();
    EXPECT_EQ(keyboard.AutoCapsMode, 0);
    EXPECT_EQ(keyboard.CapsLockMode, 1);
    Press(keyboard, 'W');
    system->AdvanceClock(1000);
    ClickOn(disabled);
    Drain();
    EXPECT_EQ(keyboard.AutoCapsMode, 0);
    EXPECT_EQ(keyboard.CapsLockMode, 0);
    EXPECT_EQ(disabled.GetCheck(), 1);
    // Same text and same key as before, now with both modes off, so the letter comes out small.
    Press(keyboard, 'W');
    system->AdvanceClock(1000);
    ClickOn(autoCaps);
    Drain();
    EXPECT_EQ(keyboard.AutoCapsMode, 1);
    EXPECT_EQ(disabled.GetCheck(), 0);
    // An empty text tells Auto Caps from the disabled mode: the first sends a capital, the second
    // a small letter.
    edit->Text = "";
    edit->Cursor = 0;
    Press(keyboard, 'W');
    // The events were not cleared in between, so the list holds one letter for each mode in the
    // order of the clicks.
    ASSERT_EQ(edit->Events.size(), 3u);
    EXPECT_EQ(edit->Events[0].substr(0, 9), "char 0 W ");
    EXPECT_EQ(edit->Events[1].substr(0, 9), "char 0 w ");
    EXPECT_EQ(edit->Events[2].substr(0, 9), "char 0 W ");
}

TEST_F(KeyboardTest, TheFilterChoosesThePanelsAndKeys)
{
    const UnsignedFilter unsignedDigits;
    const MaskFilter letterBit3(0x08);
    const MaskFilter symbolsNoLetters(0x16);
    struct Case
    {
        const char* name;
        const MCharFilter::Interface* filter;
        // Expected direct children of the keyboard in order, spacers included and the test's own
        // edit excluded.
        std::vector<std::string> panels;
        // Expected contents of the folded panel. They are compared only when the keyboard has a
        // RightPanel, so the number-only rows leave this empty.
        std::vector<std::string> folded;
        std::vector<char> enabled;
        // Keys that must not be usable: either there and disabled, or not there at all.
        std::vector<char> disabled;
    };
    const std::vector<std::string> all{"Letters",   "spacer", "Numbers",   "spacer",
                                       "SpecKeys2", "spacer", "RightPanel"};
    // The integer row shows both steps: its mask yields just the digit and editing panels, and
    // within them '-' is enabled while '.' is disabled. In the "letter bit 3" row two spacers
    // stand side by side, because each panel brings its own and the number panel between them is
    // missing.
    const Case cases[] = {
        {"none", nullptr, all, {"SpecKeys1", "SpecChar"}, {'Q', '-', '.', '~', '['}, {}},
        {"all", &MCharFilter::All, all, {"SpecKeys1", "SpecChar"}, {'Q', '-', '.', '~', '['}, {}},
        {"integer", &MCharFilter::Integer, {"Numbers", "spacer", "SpecKeys2"}, {}, {'0', '9', '-'}, {'.'}},
        {"unsigned", &unsignedDigits, {"Numbers", "spacer", "SpecKeys2"}, {}, {'0', '9'}, {'-', '.'}},
        {"float", &MCharFilter::Float, {"Numbers", "spacer", "SpecKeys2"}, {}, {'.', '-', '5'}, {}},
        {"letters and digits", &MCharFilter::AlphaStrict, all, {"SpecKeys1"}, {'Q', 'Z', '7'}, {'.', '-'}},
        {"letter bit 3",
         &letterBit3,
         {"Letters", "spacer", "spacer", "SpecKeys2", "spacer", "RightPanel"},
         {"SpecKeys1"},
         {'Q'},
         {}},
        {"symbols without letters",
         &symbolsNoLetters,
         {"Numbers", "spacer", "SpecKeys2", "spacer", "RightPanel"},
         {"SpecChar"},
         {'5', '@'},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Destroys the previous window and lets its pending work finish. From here until the next
        // Build the edit pointer is stale and must not be used.
        windows.clear();
        Drain();
        MKeyboardControl& keyboard = Build(c.filter, 0);
        std::vector<std::string> panels = ChildIds(keyboard);
        // The edit placed by the test and the keyboard's own panels.
        ASSERT_FALSE(panels.empty());
        EXPECT_EQ(panels.back(), "Edit");
        // The edit was added last, so removing the last entry leaves the keyboard's own panels.
        panels.pop_back();
        EXPECT_EQ(panels, c.panels);
        if (MControl* right = Child(keyboard, "RightPanel")) {
            EXPECT_EQ(ChildIds(*static_cast<MCollapsableContainer*>(right)->ClientContainer), c.folded);
        }
        for (char k : c.enabled) {
            MButton* key = KeyOf(keyboard, k);
            // An ASSERT, since the next line dereferences the key.
            ASSERT_NE(key, nullptr) << k;
            EXPECT_TRUE(key->HasFlag(F::Enabled)) << k;
        }
        for (char k : c.disabled) {
            // The refused key is there but disabled, or its panel is missing altogether.
            if (MButton* key = KeyOf(keyboard, k)) {
                EXPECT_FALSE(key->HasFlag(F::Enabled)) << k;
            }
        }
        // No key and no case box is a tab stop; character keys use the large font.
        std::function<void(MControl&)> walk = [&](MControl& c) {
            // Walks the whole tree, folded panel included. The function is stored in a
            // std::function so that it can call itself by name. The parameter c hides the loop's
            // case inside the body.
            for (MControl* d : c.Children) {
                const MAttachedValue* tag = d->Tags.Find(MKeyboardControl::kKeyTag);
                // A tag marks a key of either kind, and the case boxes are caught by their type.
                if (tag != nullptr || dynamic_cast<MCheckBox*>(d) != nullptr) {
                    EXPECT_FALSE(d->HasFlag(F::TabStop)) << d->ID.GetSTDString();
                }
                // Character keys have no id, unlike the editing keys such as "BackSpace", so this
                // picks out just the former.
                if (tag != nullptr && d->ID.IsEmpty()) {
                    EXPECT_EQ(d->Font, MStdFont::Large2);
                }
                walk(*d);
            }
        };
        walk(keyboard);
        MControl* numbers = Child(keyboard, "Numbers");
        // Without letters beside it the number panel asks for a minimum width of 150. The window
        // is shown before the real size is compared, because the layout settles it then.
        if (numbers != nullptr && Child(keyboard, "Letters") == nullptr) {
            EXPECT_EQ(numbers->MinClientSize.x, 150);
            windows.back()->Show();
            EXPECT_GE(numbers->Size.x, 150);
        }
    }
}

TEST_F(KeyboardTest, EditingKeysSendDownAndUp)
{
    // The multi-line flag is what adds Tab and Enter to the editing keys.
    MKeyboardControl& keyboard = Build(nullptr, 1);
    MControl& w = *windows.back();
    w.Show();
    MControl& editing = *Child(keyboard, "SpecKeys2");
    EXPECT_EQ(ChildIds(editing), (std::vector<std::string>{"BackSpace", "Delete", "Tab", "Enter"}));
    struct Case
    {
        int code;
        bool shift;
        int buttons;
    };
    // Tab carries the Command bit, so the edit does not take it as a move of the focus; the
    // held modifiers come along.
    const Case cases[] = {{8, false, 0},  {127, false, 0},  {9, false, 0x10},
                          {13, false, 0}, {13, true, 0x40}, {9, true, 0x50}};
    // The expected buttons combine bit by bit: Tab adds 0x10 and Shift adds 0x40, so Shift with
    // Tab gives 0x50, recorded in decimal as 80.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        edit->Events.clear();
        // The third modifier is Shift. It has to be held during the press, because the event takes
        // the state of that moment.
        system->SetModifiers(false, false, c.shift);
        Press(keyboard, c.code);
        system->SetModifiers(false, false, false);
        // Read after the press: the mouse still rests on the clicked key, so this is the position
        // the events should carry.
        const MVector2DT<int> at = system->GetWindowMouseCursorPos(w);
        const std::string rest = " " + std::to_string(c.code) + " - " + std::to_string(c.buttons) + " " +
                                 std::to_string(at.x) + "," + std::to_string(at.y);
        // Exactly two events in this order, and no character event between them.
        EXPECT_EQ(edit->Events, (std::vector<std::string>{"down" + rest, "up" + rest}));
        // Rules out a match on the 0,0 that a keyboard without a platform window reports.
        EXPECT_GT(at.x, 0);
    }
    // The space bar is a character key.
    edit->Events.clear();
    // Although it is not a letter, it sends one character event and no down and up pair.
    Press(keyboard, ' ');
    const MVector2DT<int> at = system->GetWindowMouseCursorPos(w);
    EXPECT_EQ(edit->Events, (std::vector<std::string>{CharEvent(' ', at.x, at.y)}));
}

TEST_F(KeyboardTest, WithoutAPlatformWindowOrATarget)
{
    // A keyboard in a window that was never made: position 0,0 and no buttons.
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "holder"));
    // A plain control takes the place of the window, so there is no platform window to ask for a
    // mouse position or for modifiers.
    MControl& holder = *windows.back();
    // Multi-line, so that the Tab and Enter keys used below exist.
    MKeyboardControl& keyboard = *new MKeyboardControl(holder, "Keyboard", nullptr, 1);
    RecordingEdit& target = *new RecordingEdit(holder, "target");
    // One letter with the cursor behind it is the middle of a word, so Auto Caps sends 'a' and not
    // 'A'.
    target.Text = "x";
    target.Cursor = 1;
    MOnClickParams p;
    p.control = KeyOf(keyboard, 'A');
    // With no target set the press must do nothing, even though another edit exists beside the
    // keyboard.
    keyboard.OnPressCharacter(p);
    EXPECT_TRUE(target.Events.empty());
    keyboard.EditTarget = &target;
    keyboard.OnPressCharacter(p);
    // Tab keeps its Command bit (16) even without a platform window, while Enter reports 0.
    p.control = KeyOf(keyboard, 9);
    keyboard.OnPressKey(p);
    p.control = KeyOf(keyboard, 13);
    keyboard.OnPressKey(p);
    EXPECT_EQ(target.Events, (std::vector<std::string>{"char 0 a 0 0,0", "down 9 - 16 0,0", "up 9 - 16 0,0",
                                                       "down 13 - 0 0,0", "up 13 - 0 0,0"}));
    // A target that is not an edit gets capitals under Auto Caps, as an empty edit would.
    struct Plain : MControl
    {
        using MControl::MControl;
        int Event(const MSystemEventParams& e) override
        {
            // Keeps just the character, which is enough to see the case that was chosen.
            Sent.push_back(static_cast<char>(e.Character));
            return 1;
        }
        std::string Sent;
    };
    Plain& plain = *new Plain(holder, "plain");
    keyboard.EditTarget = &plain;
    // This target has no text or cursor to read, so the choice is made as for an empty text and
    // the letter is a capital.
    p.control = KeyOf(keyboard, 'A');
    keyboard.OnPressCharacter(p);
    EXPECT_EQ(plain.Sent, "A");
}

TEST_F(KeyboardTest, ATargetDeletedBeforeTheKeyboardIsForgotten)
{
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "holder"));
    MControl& holder = *windows.back();
    MKeyboardControl& keyboard = *new MKeyboardControl(holder, "Keyboard", nullptr, 0);
    auto* target = new RecordingEdit(holder, "target");
    keyboard.EditTarget = target;
    // Deleted directly while the keyboard still refers to it. The target field has to notice this
    // by itself, because nothing here resets it.
    delete target;
    // The field reads as null after the deletion, which the two presses below depend on.
    EXPECT_EQ(keyboard.EditTarget.Get(), nullptr);
    MOnClickParams p;
    p.control = KeyOf(keyboard, 'A');
    keyboard.OnPressCharacter(p); // nothing is sent, nothing freed is touched
    // The character keys and the editing keys have separate handlers, so both are tried with the
    // target gone.
    p.control = KeyOf(keyboard, 8);
    keyboard.OnPressKey(p);
    // A new target after the old one died is served as usual.
    RecordingEdit& next = *new RecordingEdit(holder, "next");
    keyboard.EditTarget = &next;
    p.control = KeyOf(keyboard, 'A');
    keyboard.OnPressCharacter(p);
    // Exactly one event, so neither of the presses made without a target was kept back and
    // delivered later.
    EXPECT_EQ(next.Events.size(), 1u);
}

TEST_F(KeyboardTest, PanelsSideBySideOrStackedUpwards)
{
    // Single-line keyboard. Its checks have to come before the second Build, which redirects the
    // edit pointer to the other keyboard.
    MKeyboardControl& flat = Build(nullptr, 0);
    windows.back()->Show();
    MControl& letters = *Child(flat, "Letters");
    MControl& numbers = *Child(flat, "Numbers");
    MControl& editing = *Child(flat, "SpecKeys2");
    // Without the multi-line flag there are no Tab and Enter keys.
    EXPECT_EQ(ChildIds(editing), (std::vector<std::string>{"BackSpace", "Delete"}));
    // Strictly less, so a gap has to remain between neighbouring panels.
    EXPECT_LT(letters.Position.x + letters.Size.x, numbers.Position.x);
    EXPECT_LT(numbers.Position.x + numbers.Size.x, editing.Position.x);
    EXPECT_EQ(letters.Position.y, numbers.Position.y);
    // The edit stands above the panels.
    EXPECT_LT(edit->Position.y + edit->Size.y, letters.Position.y);
    // Letters take ten shares of the free width to the digits' three.
    EXPECT_GT(letters.Size.x, 2 * numbers.Size.x);

    // The first keyboard stays alive in the windows list, but edit now belongs to this one.
    MKeyboardControl& tall = Build(nullptr, 1);
    windows.back()->Show();
    // Multi-line: the panels make one strip along the bottom, the edit takes all that is left
    // above it.
    MControl& letters2 = *Child(tall, "Letters");
    MControl& numbers2 = *Child(tall, "Numbers");
    // The bottom edge of the panels meets the bottom of the keyboard exactly, with no space left
    // under the strip.
    EXPECT_EQ(letters2.Position.y + letters2.Size.y, tall.Size.y);
    EXPECT_EQ(numbers2.Position.y, letters2.Position.y);
    EXPECT_EQ(edit->Position.y, 0);
    EXPECT_EQ(edit->Size.x, tall.Size.x);
    EXPECT_LT(edit->Position.y + edit->Size.y, letters2.Position.y);
}

TEST_F(KeyboardTest, LooksLikeAKeyboard)
{
    // Fixed colours for the controls in the picture, set before the keyboard is built.
    style.Backgrounds[MControlType::Window] = MColor(236, 236, 232, 255);
    style.Backgrounds[MControlType::Button] = MColor(196, 206, 222, 255);
    style.Backgrounds[MControlType::CheckBox] = MColor(236, 236, 232, 255);
    style.ShapeColour = MColor(40, 70, 120, 255);
    MKeyboardControl& keyboard = Build(&MCharFilter::AlphaStrict, 1);
    MControl& w = *windows.back();
    w.Show();
    auto& right = static_cast<MCollapsableContainer&>(*Child(keyboard, "RightPanel"));
    // Unfolds the right panel so that its contents are part of the picture.
    ClickOn(*right.ExpandButton);
    Drain();
    // The icon sizes are checked apart from the picture, so a changed size is reported by its
    // numbers.
    EXPECT_EQ(keyboard.EnterIcon.GetSize(), (MVector2DT<int>{12, 10}));
    EXPECT_EQ(keyboard.BackspaceIcon.GetSize(), (MVector2DT<int>{14, 10}));
    ExpectGoldenPicture(*system, w, "keyboard");
}
