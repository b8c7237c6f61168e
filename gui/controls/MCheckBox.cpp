/*
 * Implements a check box with two or three states, optionally tied to others in a group where
 * checking one clears the rest. State changes by click, reset and loading go through StoreState,
 * which reports a real change, and then AfterChange, which repaints and settles the group. Neither
 * raises OnChange: clicks and user resets do that themselves as a later step, while loading stays
 * silent. The state lives in Check, whose char may belong to the program.
 */
#include "gui/controls/MCheckBox.h"

#include "graphics/MClipRect.h"
#include "gui/controls/MValueControlMenus.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/PointerLists.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

#include <algorithm>

namespace {
namespace F = MControlFlags;

// Brings a number into 0..2: -1 becomes 1, 5 becomes 2.
int Normalised(int state)
{
    return state < 0 ? 1 : state > 2 ? 2 : state;
}

// Leaves number untouched when the attribute is absent or cannot be read, so callers can preset a
// fallback. Values are cut to 8 bits: 200 reads as -56, which Normalised then turns into 1.
bool ReadInt8(MXmlItem& element, const char* name, int& number)
{
    if (!element.HasAttribute(MStringAndHashT<24>(MStringT<60>(name))))
        return false;
    try {
        number = static_cast<int8_t>(element.GetAttribute().GetInt32());
        return true;
    } catch (const MException&) {
        return false;
    }
}

bool HasCommandAlone(const MSystemEventParams& event)
{
    return (event.Buttons & MButtonBits::Command) != 0 &&
           (event.Buttons & (MButtonBits::Option | MButtonBits::Shift)) == 0;
}
} // namespace

MCheckBox::MCheckBox(MControl& parent, const MStringT<60>& id, MContent label, MTypeStorage<char, char> check)
    : MControlContent(parent, id, label)
{
    // The normalised state is written back through Used, so a bound char of the program's is
    // corrected too. The result becomes the default until a definition names another.
    Check.Apply(check);
    *Check.Used() = static_cast<char>(Normalised(*Check.Used()));
    DefaultCheck = Check.Get();
    ControlType = MControlType::CheckBox;
    LayoutRatio.y = 0;
    SetFlag(F::HoverSensitive, true);
    SetFlag(F::UpperCase, false);
    ContentOpacity = 180;
}

MCheckBox::~MCheckBox()
{
    if (Group != nullptr)
        Group->Remove(*this);
}

// Expects a state already in 0..2. A false answer tells the caller to skip AfterChange.
bool MCheckBox::StoreState(int state)
{
    if (*Check.Used() == state)
        return false;
    *Check.Used() = static_cast<char>(state);
    return true;
}

// In a group the box that changed always ends up at 1. Clicking the checked member stores 0 first,
// and the loop puts it back to 1, so a click cannot leave the group empty. The other members are
// cleared and repainted without an OnChange of their own.
void MCheckBox::AfterChange()
{
    Invalidate();
    if (Group == nullptr)
        return;
    for (MCheckBox* member : Group->Members) {
        const int wanted = member == this ? 1 : 0;
        if (member->Check.Get() != wanted) {
            *member->Check.Used() = static_cast<char>(wanted);
            member->Invalidate();
        }
    }
    Group->Checked = this;
}

void MCheckBox::SetCheck(MTypeStorage<char, char> check)
{
    if (Check.Apply(check))
        AfterChange();
}

// Null means that no image was set for this state; a state outside 0..2 throws.
MContent* MCheckBox::GetImage(int state)
{
    switch (state) {
    case 0:
        return HasImageOff ? &ImageOff : nullptr;
    case 1:
        return HasImageOn ? &ImageOn : nullptr;
    case 2:
        return HasImageGrayed ? &ImageGrayed : nullptr;
    default:
        throw MException(MStringT<60>(), MStringT<60>("Invalid checkbox state to get image to."), 0);
    }
}

void MCheckBox::Click(const MVector2DT<int>&)
{
    const int state = Check.Get();
    // Three states run 0, 1, 2, 0. With two states anything but 0 goes to 0, so a grayed box is
    // cleared by the first click.
    const int next = (CheckFlags & ThreeState) ? (state + 1) % 3 : (state == 0 ? 1 : 0);
    if (StoreState(next))
        AfterChange();
    // Runs last and even if the group restored the old state. Handlers may delete the box, so no
    // member is touched afterwards.
    ExecuteOnChangeImmediately();
}

bool MCheckBox::ResetToDefault()
{
    // DefaultCheck may hold any 8-bit number from a definition, so it is normalised on use.
    if (!StoreState(Normalised(DefaultCheck)))
        return false;
    AfterChange();
    return true;
}

void MCheckBox::Default(const MSystemEventParams* event)
{
    // With RightClickDefault set, a plain right click resets and one with Command alone opens the
    // menu; with it clear the roles swap. A null event always resets.
    if (event != nullptr && MWindows::RightClickDefault == HasCommandAlone(*event)) {
        DefaultMenu();
        return;
    }
    if (!ResetToDefault())
        return;
    // An OnChange handler may delete this box; the watch keeps Actualise from running on a dead
    // object.
    MControlWatch alive(this);
    ExecuteOnChangeImmediately();
    if (alive.IsAlive())
        Actualise();
}

void MCheckBox::DefaultMenu()
{
    MValueControlMenus::ShowDefaultMenu(*this, [this](int64_t id) {
        MOnNotifyParams params;
        params.value = id;
        OnDefaultMenuHandler(params);
    });
}

void MCheckBox::OnDefaultMenuHandler(MOnNotifyParams& params)
{
    // Menu id 1 resets to the default and id 2 opens the help.
    if (params.value == 1) {
        // Already at the default: nothing changes, so nothing is reported.
        if (!ResetToDefault())
            return;
        MControlWatch alive(this);
        ExecuteOnChangeImmediately();
        if (alive.IsAlive())
            Actualise();
    } else if (params.value == 2) {
        DoHelp(MHelpReason::Key, this);
    }
}

void MCheckBox::LoadDefinition(MXmlItem& element)
{
    MControl::LoadDefinition(element);
    GetContentRef().LoadDefinition(element);
    int number = 0;
    // Only the lowest bit counts, so 1 and 3 turn the flag on and 2 turns it off.
    if (ReadInt8(element, "threestate", number))
        CheckFlags = (number & 1) ? (CheckFlags | ThreeState) : (CheckFlags & ~ThreeState);
    if (ReadInt8(element, "default", number))
        DefaultCheck = number;
    // Sets the current state only; DefaultCheck stays as it was.
    if (ReadInt8(element, "check", number))
        SetCheck(MTypeStorage<char, char>::Value(static_cast<char>(Normalised(number))));
    if (ReadInt8(element, "radiobutton", number))
        CheckFlags = (number & 1) ? (CheckFlags | RadioButton) : (CheckFlags & ~RadioButton);
}

int MCheckBox::GetCursor(MVector2DT<int>, MCursor**)
{
    return MStdCursor::Link;
}

int MCheckBox::Event(const MSystemEventParams& p)
{
    namespace T = MSystemEventType;
    switch (p.Type) {
    case T::LMouseButtonDown: {
        // Used wherever it lands; only a press inside the control (and inside the inscribed
        // circle of a round one) toggles.
        const MVector2DT<int> at{p.Position.x - AbsolutePosition.x, p.Position.y - AbsolutePosition.y};
        if (at.x < 0 || at.y < 0 || at.x >= Size.x || at.y >= Size.y)
            return 1;
        // For a 20 by 10 control the radius is 5 around (10, 5). A press at (3, 5) gives 49
        // against 25 and is ignored. The 64-bit type keeps the squares from overflowing.
        if (HasFlag(F::RoundShape)) {
            const int64_t dx = at.x - Size.x / 2;
            const int64_t dy = at.y - Size.y / 2;
            const int64_t radius = std::min(Size.x, Size.y) / 2;
            if (dx * dx + dy * dy > radius * radius)
                return 1;
        }
        Click(at);
        return 1;
    }
    case T::RMouseButtonUp:
        Default(&p);
        return 1;
    case T::KeyDown:
        if (p.KeyCode == 13) {
            Click({});
            return 1;
        }
        return MControl::Event(p);
    case T::KeyUp:
        // The release is consumed as well, because the press of this key was already used for the
        // click.
        return p.KeyCode == 13 ? 1 : MControl::Event(p);
    default:
        return MControl::Event(p);
    }
}

bool MCheckBox::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    MVariant value;
    value.SetInt32(Check.Get());
    state.SetAttribute(MStringAndHashT<24>(MStringT<60>("check")), value);
    return true;
}

void MCheckBox::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    // A state without "check" restores the default state.
    int number = DefaultCheck;
    // The result may be ignored: if reading fails, number still holds the default.
    ReadInt8(state, "check", number);
    if (StoreState(Normalised(number)))
        AfterChange();
}

void MCheckBox::SetDefaultState()
{
    MControl::SetDefaultState();
    ResetToDefault();
}

void MCheckBox::GetMinimalClientAreaSize(int& width, int& height)
{
    MControlContent::GetMinimalClientAreaSize(width, height);
    const MVector2DT<int> mark = GetWindowStyle().GetCheckBoxMarkSize(*this);
    // The mark stands beside the content, so widths add up while the taller one sets the height:
    // content 50 by 12 with a mark of 16 by 16 needs 66 by 16.
    width += mark.x;
    height = std::max(height, mark.y);
}

void MCheckBox::Paint(MDrawer& drawer)
{
    const MRectT<int> rect = ControlRect;
    const MClipRect clip(drawer, rect, 1);
    if (clip.IsEmpty())
        return;
    MStyle& style = GetWindowStyle();
    const int columnWidth = style.GetCheckBoxMarkSize(*this).x;
    // Edges are inclusive: with left 10 and a width of 16 the column ends at 25 and the content
    // starts at 26.
    const MRectT<int> column{rect.left, rect.top, rect.left + columnWidth - 1, rect.bottom};
    style.PaintCheckBoxMark(*this, drawer, column, Check.Get());
    PaintContentInto(drawer, {column.right + 1, rect.top, rect.right, rect.bottom});
}

// --- Group ----------------------------------------------------------------------------------------------

MCheckBoxGroup::~MCheckBoxGroup()
{
    // Detaches the members, or their destructors would later call Remove on a destroyed group.
    for (MCheckBox* member : Members)
        member->Group = nullptr;
}

void MCheckBoxGroup::Add(MCheckBox& box)
{
    Members.Add(&box);
    box.Group = this;
    // The first checked box wins. If A and B both arrive at 1, B is set to 0, without a repaint or
    // OnChange. A grayed box counts as checked.
    if (Checked != nullptr)
        *box.Check.Used() = 0;
    else if (box.Check.Get() != 0)
        Checked = &box;
}

void MCheckBoxGroup::Remove(MCheckBox& box)
{
    MGuiDetail::RemoveItem(Members, &box);
    // No other member takes over; the group has no checked box until one changes or a checked one
    // is added.
    if (Checked == &box)
        Checked = nullptr;
    box.Group = nullptr;
}
