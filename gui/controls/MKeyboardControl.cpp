/*
 * Builds an on-screen keyboard whose buttons send system events to another control, EditTarget.
 * The constructor picks the panels from the filter's character mask and stores each key's code in
 * a tag on its button. A click handler reads that tag through PressedKeyValue, fills an event with
 * MakeEvent and hands it to the target, as a Char event for characters or as a key down and key up
 * for editing keys. The case check boxes write straight into the mode fields that ChooseCase reads
 * for each character.
 */
#include "gui/controls/MKeyboardControl.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MCollapsableContainer.h"
#include "gui/core/MEditCaret.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutSide.h"

namespace F = MControlFlags;

// The key icons, one row of coverage per line, drawn in the key's shape colour.
// clang-format off
const unsigned char MKeyboardControlEnter[] = {
    'M', 'A', 'S', 'K',
    12, 0, 0, 0, 10, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
    0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// Taken from the array itself, header included, so it follows the table when rows are added or
// removed.
const int MKeyboardControlEnterSize = sizeof(MKeyboardControlEnter);

const unsigned char MKeyboardControlBackspace[] = {
    'M', 'A', 'S', 'K',
    14, 0, 0, 0, 10, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};
const int MKeyboardControlBackspaceSize = sizeof(MKeyboardControlBackspace);
// clang-format on

namespace {

constexpr MSet<char> kKeyTextFlags(24);

// True only when all the given bits are set: a mask of 5 does not pass for bits 7, although two of
// them match.
bool HasBits(uint8_t mask, uint8_t bits)
{
    return (mask & bits) == bits;
}

/// A panel of the keyboard: a container standing in the key-panel layout with a column of its own.
MContainer& AddPanel(MControl& keyboard, MLayout& panels, const MStringT<60>& id, int ratioX)
{
    // The panel is given a vertical layout of its own, which callers reach through panel.Layouts;
    // CreateButtonLine depends on it being there.
    auto* panel = new MContainer(keyboard, id);
    panel->LayoutRatio.x = ratioX;
    panels.Add(*panel);
    new MLayoutVertical(*panel);
    return *panel;
}

void AddSpacer(MControl& keyboard, MLayout& panels)
{
    panels.Add(*new MSpacer(keyboard, "spacer"));
}

// Changes only the ASCII capitals, as in 81 'Q' to 113 'q'. Digits, signs and the space pass
// through, so every key may be sent through it.
MChar ToLower(MChar ch)
{
    return ch >= 'A' && ch <= 'Z' ? MChar(ch + 32) : ch;
}

} // namespace

MKeyboardControl::MKeyboardControl(MControl& parent, const MStringT<60>& id,
                                   const MCharFilter::Interface* filter, char multiLine)
    : MControl(parent, id)
{
    ControlType = MControlType::Empty;
    // Both icons are loaded before any button is made, since the contents of the Backspace and
    // Enter keys are built from them.
    EnterIcon.Load(MKeyboardControlEnter, MKeyboardControlEnterSize, 1);
    BackspaceIcon.Load(MKeyboardControlBackspace, MKeyboardControlBackspaceSize, 1);

    MLayout* panels = nullptr;
    // The layouts take their space in the order they are created, so the order differs by mode: in
    // a single-line keyboard the edit sits on top and the panels get the remaining middle, in a
    // multi-line one the edit is created last and gets the remainder.
    if (multiLine == 0) {
        EditLayout = new MLayoutTop(*this);
        HostLayout = new MLayoutBottom(*this);
        panels = new MLayoutHorizontal(*this);
    } else {
        // The panels stack upwards from the bottom; the edit takes what is left above.
        HostLayout = new MLayoutBottom(*this);
        panels = new MLayoutBottom(*this);
        EditLayout = new MLayoutHorizontal(*this);
    }

    // Without a filter the default mask decides which panels exist, and no key is disabled.
    const uint8_t mask = filter != nullptr ? filter->GetCharacterMask() : kDefaultMask;
    AutoCapsMode = 1;
    CapsLockMode = 0;
    // One matching bit is enough for the letter panel, whereas the symbol panel needs all three of
    // its groups. Both flags are used again below for the collapsible panel.
    const bool letters = (mask & (MCharFilter::kLetters | 0x08)) != 0;
    const bool symbols =
        HasBits(mask, MCharFilter::kDigits | MCharFilter::kSymbols | MCharFilter::kMoreSymbols);

    if (letters) {
        MContainer& panel = AddPanel(*this, *panels, "Letters", 10);
        // Keys are listed in capitals and keep that code in their tag; ChooseCase lowers it when
        // the key is pressed. The margins grow from row to row to stagger the keys.
        CreateButtonLine(panel, "QWERTYUIOP", filter, 0, 0);
        CreateButtonLine(panel, "ASDFGHJKL", filter, 10, 10);
        CreateButtonLine(panel, "ZXCVBNM", filter, 20, 30);
        auto* line = new MContainer(panel, "SpacebarContainer");
        // The space bar's line goes into the same column as the rows above, which is the panel's
        // last layout.
        panel.Layouts[panel.Layouts.GetCount() - 1]->Add(*line);
        new MLayoutOccupyBorder(*line, 30, 0, 40, 0);
        auto* space = new MButton(*line, "Spacebar", MContent(MStringT<60>(), kKeyTextFlags));
        space->SetFlag(F::TabStop, false);
        // The button has no text, so the tag alone makes it a space. It uses the same handler as
        // the other characters, and ChooseCase leaves a space unchanged.
        space->Tags.Set(kKeyTag).SetNumber(' ');
        space->OnButtonClick.Add(this, &MKeyboardControl::OnPressCharacter);
        line->SetClientLayout(space);
        AddSpacer(*this, *panels);
    }
    if ((mask & MCharFilter::kDigits) != 0) {
        MContainer& panel = AddPanel(*this, *panels, "Numbers", 3);
        // The minimum width is set only when the digits stand without the letter panel; beside it,
        // the two share the width by their ratios of 3 and 10.
        if (!letters)
            panel.MinClientSize.x = 150;
        CreateButtonLine(panel, "789", filter, 0, 0);
        CreateButtonLine(panel, "456", filter, 0, 0);
        CreateButtonLine(panel, "123", filter, 0, 0);
        CreateButtonLine(panel, ".0-", filter, 0, 0);
    }

    AddSpacer(*this, *panels);
    MContainer& editing = AddPanel(*this, *panels, "SpecKeys2", 0);
    struct EditingKey
    {
        const char* id;
        int32_t code;
        MAlphaMask* icon;
    };
    const EditingKey keys[] = {{"BackSpace", 8, &BackspaceIcon},
                               {"Delete", 127, nullptr},
                               {"Tab", 9, nullptr},
                               {"Enter", 13, &EnterIcon}};
    // The order of keys matters: a single-line edit gets just the first two, so Tab and Enter have
    // to stay at the end. kTexts is matched to keys by index and must keep the same order.
    const int keyCount = multiLine != 0 ? 4 : 2;
    static const char* const kTexts[] = {"Backspace", "Delete", "Tab", "Enter"};
    for (int i = 0; i < keyCount; ++i) {
        const MContent content = keys[i].icon != nullptr ? MContent(MStringT<60>(kTexts[i]), *keys[i].icon,
                                                                    MStdColor::Shape, MSide::Right)
                                                         : MContent(MStringT<60>(kTexts[i]), kKeyTextFlags);
        auto* key = new MButton(editing, keys[i].id, content);
        key->SetFlag(F::TabStop, false);
        // These codes are sent as key codes, not as characters, which is why the keys use
        // OnPressKey and skip ChooseCase.
        key->Tags.Set(kKeyTag).SetNumber(keys[i].code);
        key->OnButtonClick.Add(this, &MKeyboardControl::OnPressKey);
        editing.Layouts[0]->Add(*key);
    }

    if (letters || symbols) {
        AddSpacer(*this, *panels);
        auto* right = new MCollapsableContainer(*this, "RightPanel", "Symbols", MSide::Left, MSide::Right,
                                                nullptr, nullptr, 0, 0);
        right->LayoutRatio.x = 0;
        panels->Add(*right);
        // The panel starts collapsed. The state is written directly into the stored value, so
        // ActualiseCollapse has to follow to bring the container in line with it.
        if (right->PanelCollapsed.Get() != 1) {
            *right->PanelCollapsed.Used() = 1;
            right->ActualiseCollapse();
        }
        MControl& client = *right->ClientContainer;
        auto* row = new MLayoutHorizontal(client);
        // Case boxes are of use only if there are letters; with symbols alone the panel holds just
        // the symbol rows.
        if (letters) {
            auto* caseKeys = new MContainer(client, "SpecKeys1");
            caseKeys->LayoutRatio.x = 0;
            row->Add(*caseKeys);
            auto* column = new MLayoutVertical(*caseKeys);
            column->Add(*new MContainer(*caseKeys, "Filler"));
            struct CaseBox
            {
                const char* id;
                const char* label;
                char* mode;
            };
            // The first two boxes are bound to the mode fields by address, so a click changes what
            // ChooseCase reads with no handler between. "Disabled" has no field: it stands for
            // both modes being 0, where letters come out in lower case.
            const CaseBox boxes[] = {{"AutoCapsLock", " Auto Caps ", &AutoCapsMode},
                                     {"CapsLock", " Caps Lock ", &CapsLockMode},
                                     {"NoCapsLock", " Disabled ", nullptr}};
            for (const CaseBox& b : boxes) {
                const MTypeStorage<char, char> check = b.mode != nullptr
                                                           ? MTypeStorage<char, char>::Binding(b.mode)
                                                           : MTypeStorage<char, char>::Value(0);
                auto* box =
                    new MCheckBox(*caseKeys, b.id, MContent(MStringT<60>(b.label), kKeyTextFlags), check);
                box->SetFlag(F::TabStop, false);
                column->Add(*box);
                // All three boxes join one group, as they are alternatives of a single setting.
                CaseGroup.Add(*box);
            }
        }
        if (symbols) {
            auto* panel = new MContainer(client, "SpecChar");
            panel->LayoutRatio.x = 0;
            row->Add(*panel);
            new MLayoutVertical(*panel);
            CreateButtonLine(*panel, "+-/*=%", filter, 0, 0);
            CreateButtonLine(*panel, ".,!?:;", filter, 0, 0);
            CreateButtonLine(*panel, "`\"@#$~", filter, 0, 0);
            CreateButtonLine(*panel, "<>()[]", filter, 0, 0);
        }
    }
}

MKeyboardControl::~MKeyboardControl() = default;

// Adds one row of character keys to the parent's last layout, so the parent must already have a
// layout. Each character of keys becomes a button that shows it and carries its code.
void MKeyboardControl::CreateButtonLine(MControl& parent, const MStringT<60>& keys,
                                        const MCharFilter::Interface* filter, int leftMargin, int rightMargin)
{
    auto* line = new MContainer(parent, "ButtonLine");
    parent.Layouts[parent.Layouts.GetCount() - 1]->Add(*line);
    new MLayoutOccupyBorder(*line, leftMargin, 0, rightMargin, 0);
    auto* row = new MLayoutHorizontal(*line);
    for (int i = 0; i < keys.GetLength(); ++i) {
        const char16_t k = keys[i];
        auto* key =
            new MButton(*line, MStringT<60>(), MContent(MStringT<60>::CreateUTF16(&k, 1), kKeyTextFlags));
        key->SetFlag(F::TabStop, false);
        key->Font = MStdFont::Large2;
        key->Tags.Set(kKeyTag).SetNumber(k);
        key->OnButtonClick.Add(this, &MKeyboardControl::OnPressCharacter);
        row->Add(*key);
        // A refused character keeps its disabled button, so the row keeps its shape. The filter is
        // asked about the character as listed, which for letters is the capital.
        if (filter != nullptr && !filter->IsGoodCharacter(k))
            key->SetEnabled(false);
    }
}

// Expects a capital and returns it as it is or lowered. Automatic mode looks back from the
// insertion point: after "Hi. " the space is skipped and the full stop gives a capital, after "Hi
// " the letter i gives lower case, and an empty text gives a capital.
MChar MKeyboardControl::ChooseCase(MChar ch) const
{
    const auto* edit = dynamic_cast<const MEditCaret*>(EditTarget.Get());
    // Caps Lock counts only here, when automatic mode is off or the target is gone.
    if (AutoCapsMode == 0 || !EditTarget.IsAlive())
        return CapsLockMode != 0 ? ch : ToLower(ch);
    // A live target that is not an edit offers no text to look at, so the capital is kept.
    if (edit == nullptr)
        return ch;
    int first = 0;
    int last = -1;
    edit->GetSelection(first, last);
    const MStringT<60> text = edit->GetText();
    // With a selection, the text before its first character decides, wherever the cursor stands in
    // it.
    int at = last != -1 ? first : edit->GetCursorPosition();
    // What follows the insertion point never counts; a stale index is cut to the text.
    at = at < 0 ? 0 : (at > text.GetLength() ? text.GetLength() : at);
    for (int i = at - 1; i >= 0; --i) {
        const MChar c = text[i];
        // The nearest letter or digit means the insertion point is inside a sentence. Characters
        // that are neither these nor one of the three end marks, such as spaces, commas and
        // quotes, are passed over.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return ToLower(ch);
        if (c == '.' || c == '!' || c == '?')
            return ch;
    }
    return ch;
}

// Fills in what all events share. Mouse position and buttons are added only if the keyboard's
// window has a system window and the window system exists; otherwise they keep their defaults.
MSystemEventParams MKeyboardControl::MakeEvent(int32_t type) const
{
    MSystemEventParams params;
    params.Target = EditTarget.Get();
    params.Type = type;
    MWindowSystem* system = MWindows::GetSystem();
    if (Window != nullptr && Window->HasFlag(F::HasSystemWindow) && system != nullptr) {
        params.Position = system->GetWindowMouseCursorPos(*Window);
        params.Buttons = static_cast<uint8_t>(system->GetButtons());
    }
    return params;
}

// The common check of both handlers: it gives null if the click has no control, the target is gone
// or the control has no key tag. After a value other than null, the handlers can use EditTarget
// without testing it again.
const MAttachedValue* MKeyboardControl::PressedKeyValue(const MOnClickParams& params) const
{
    MControl* key = params.GetControl();
    if (key == nullptr || !EditTarget.IsAlive())
        return nullptr;
    return key->Tags.Find(kKeyTag);
}

void MKeyboardControl::OnPressCharacter(MOnClickParams& params)
{
    const MAttachedValue* value = PressedKeyValue(params);
    if (value == nullptr)
        return;
    MSystemEventParams event = MakeEvent(MSystemEventType::Char);
    // Only the low 16 bits of the stored number are used, the size of the character units the keys
    // were made from.
    event.Character = ChooseCase(MChar(static_cast<int>(value->GetNumber() & 0xFFFF)));
    EditTarget.Get()->Event(event);
}

// Sends a full press, down and then up, from one click. The same event is used for both, so the
// key code and the buttons, including Command for Tab, are equal in the two.
void MKeyboardControl::OnPressKey(MOnClickParams& params)
{
    const MAttachedValue* value = PressedKeyValue(params);
    if (value == nullptr)
        return;
    MSystemEventParams event = MakeEvent(MSystemEventType::KeyDown);
    event.KeyCode = static_cast<int32_t>(value->GetNumber());
    // With Command, Tab is a key for the edit, not a move of the focus.
    if (event.KeyCode == MKeyCode::Tab)
        event.Buttons |= MButtonBits::Command;
    EditTarget.Get()->Event(event);
    // The key down may have deleted the target.
    if (!EditTarget.IsAlive())
        return;
    event.Type = MSystemEventType::KeyUp;
    EditTarget.Get()->Event(event);
}
