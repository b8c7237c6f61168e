// The window state file and the control presets built on the same walk over the tree.

#include "gui/core/MControl.h"

#include "gui/controls/MCaptionButton.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/PushInside.h"
#include "io/MFile.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringScanner.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {
// Turns part of a control tree into XML and back, for a window's state file and for presets.
// Saving walks down into the children that opt in and have an id, and loading repeats the walk
// with the same StateKey names. The overloads without arguments add the file access and turn an
// MException into a return code. The preset methods run the same walk on a "state" element with
// the save flags switched for the duration. Loading sets the collapsed state first, because
// maximizing and sizing depend on it.
const MStringAndHashT<24> kCollapsed("collapsed");
const MStringAndHashT<24> kWindowPos("WindowPos");
const MStringAndHashT<24> kWindowSize("WindowSize");
const MStringAndHashT<24> kMaximized("maximized");

bool TakesPart(const MControl& child)
{
    return child.HasFlag2(F2::EnableSaveState) && !child.ID.IsEmpty();
}

// The element of a child's state: its id, or for the n-th sibling taking part under the same id
// "id.n", so siblings that share an id (definitions repeat them) neither share nor delete each
// other's state. The first keeps the plain id, as older files have it.
MStringT<60> StateKey(const MControl& parent, int index)
{
    const MControl& child = *parent.Children[index];
    // Callers pass the index of a child that takes part; siblings that don't are not counted. Ids
    // a, b, a, a give the keys a, b, a.2, a.3, so reordering such children or switching
    // EnableSaveState on one can move saved state to another sibling.
    int same = 1;
    for (int i = 0; i < index; ++i)
        if (TakesPart(*parent.Children[i]) && MCompareItems(parent.Children[i]->ID, child.ID) == 0)
            ++same;
    if (same == 1)
        return child.ID;
    return MStringT<60>::Format("{0}.{1}").arg(child.ID).arg(same);
}

MStringT<60> PairText(int first, int second)
{
    return MStringT<60>::Format("{0},{1}").arg(first).arg(second);
}

// "x,y", or the older "x;y"; what neither form yields stays as it was.
void ParsePair(const MStringT<60>& text, int& first, int& second)
{
    MStringScanner comma("{0},{1}", text);
    comma.arg(first).arg(second);
    if (comma.Count >= 2)
        return;
    MStringScanner semicolon("{0};{1}", text);
    semicolon.arg(first).arg(second);
}

int Scaled(int length, double factor)
{
    // Rounds to nearest: a width of 450 shown at resize factor 1.5 is saved as 300 and comes back
    // as 600 at factor 2.
    return static_cast<int>(std::lround(length * factor));
}

// The attribute as a 32-bit integer; fallback when absent.
int32_t ReadInt32(MXmlItem& item, const MStringAndHashT<24>& name, int32_t fallback)
{
    // GetAttribute takes no name: it reads the attribute HasAttribute has just found, so the two
    // calls belong together.
    return item.HasAttribute(name) ? item.GetAttribute().GetInt32() : fallback;
}

} // namespace

bool MControl::SaveState(MXmlItem& state)
{
    bool written = false;
    if (HasFlag(F::Collapsable)) {
        MVariant collapsed;
        collapsed.SetInt8(IsCollapsed() ? 1 : 0);
        state.SetAttribute(kCollapsed, collapsed);
        written = true;
    }
    if (IsTopLevel()) {
        if (HasFlag2(F2::SaveWindowPos)) {
            MVariant position;
            position.SetString(PairText(Position.x, Position.y));
            state.SetAttribute(kWindowPos, position);
            written = true;
        }
        if (HasFlag2(F2::SaveWindowSize)) {
            const MVector2DT<int> shown = GetEffectiveSize();
            const double factor = 1.0 / GetWindowStyle().GetResizeFactor();
            MVariant size;
            size.SetString(PairText(Scaled(shown.x, factor), Scaled(shown.y, factor)));
            state.SetAttribute(kWindowSize, size);
            MWindowSystem* system = GetWindowSystem();
            if (HasFlag(F::HasSystemWindow) && system != nullptr && system->IsMaximized(*this)) {
                MVariant maximized;
                maximized.SetInt32(1);
                state.SetAttribute(kMaximized, maximized);
            } else {
                // The item may still hold values from an earlier save; a leftover mark would make
                // LoadState maximize the window.
                state.DeleteAttribute(kMaximized);
            }
        }
    }
    if (!HasFlag2(F2::SaveSubControlState))
        return written;
    // These buttons write into this control's own element, and LoadState hands them the same one.
    for (MCaptionButton* button : UserCaptionButtons)
        button->SaveState(state);
    for (int i = 0; i < Children.GetCount(); ++i) {
        MControl* child = Children[i];
        if (!TakesPart(*child))
            continue;
        // The element must exist before the child can write to it. If the child returns false it
        // is detached again, and the unique_ptr frees it with whatever an earlier save left
        // inside.
        MXmlItem& sub = state.GetSubItem(StateKey(*this, i));
        if (child->SaveState(sub))
            written = true;
        else
            const std::unique_ptr<MXmlItem> dropped = state.DetachChild(sub);
    }
    return written;
}

void MControl::LoadState(MXmlItem& state)
{
    if (HasFlag(F::Collapsable))
        SetCollapsed(MTypeStorage<char, char>::Value(static_cast<char>(ReadInt32(state, kCollapsed, 0))));
    if (HasFlag2(F2::SaveSubControlState)) {
        for (MCaptionButton* button : UserCaptionButtons)
            button->LoadState(state);
    }
    if (IsTopLevel() && (HasFlag2(F2::SaveWindowPos) || HasFlag2(F2::SaveWindowSize))) {
        MWindowSystem* system = GetWindowSystem();
        // A window that is collapsed or not resizable both ways ignores a saved maximized mark and
        // falls through to its saved position.
        const bool mayMaximize = (CaptionButtons & 2) != 0 && HasFlag2(F2::ResizableX) &&
                                 HasFlag2(F2::ResizableY) && !IsCollapsed();
        if (mayMaximize && ReadInt32(state, kMaximized, 0) != 0) {
            if (HasFlag(F::HasSystemWindow) && system != nullptr) {
                system->SetMouseCapture(*this, 0);
                system->Maximize(*this);
                ResizeState = 0;
                SetFlag2(F2::Moving, false);
            }
            SetFlag2(F2::PositionRestored, true);
        } else if (state.HasAttribute(kWindowPos)) {
            int x = 0;
            int y = 0;
            ParsePair(state.GetAttribute().GetString(), x, y);
            // The minimal size has to be known before AcceptResize below can grow a smaller saved
            // size to it.
            if (!HasFlag(F::MinimalSizeDetected))
                DetectMinimalSize();
            MVector2DT<int> size = Size;
            if (state.HasAttribute(kWindowSize)) {
                int w = 0;
                int h = 0;
                ParsePair(state.GetAttribute().GetString(), w, h);
                const double factor = GetWindowStyle().GetResizeFactor();
                size = {Scaled(w, factor), Scaled(h, factor)};
            }
            // Right and bottom are inclusive: x 1800 and width 300 give 1800 to 2099. On a screen
            // from 0 to 1919 that moves to 1620 to 1919, and the 1 added when turning it back
            // gives width 300 again.
            MRectT<int> r{x, y, x + size.x - 1, y + size.y - 1};
            if (system != nullptr) {
                const MVector2DT<int> saved{x, y};
                const MRectT<int> screen = system->GetScreenRect(&saved);
                // Moved back from the far edges, then from the near ones, and cut to the screen.
                MGuiDetail::PushInside(r.left, r.right, screen.left, screen.right);
                MGuiDetail::PushInside(r.top, r.bottom, screen.top, screen.bottom);
                Position = {r.left, r.top};
                size = {r.right - r.left + 1, r.bottom - r.top + 1};
            } else {
                Position = {x, y};
            }
            if (IsCollapsed()) {
                // AcceptResize keeps the size of a collapsed window: the saved one is stored here.
                Size = size;
                CollapsedSize = GetWindowStyle().GetCollapsedControlSize(*this);
                // A Size of 300 by 200 with a CollapsedSize of 120 by 24 is passed on as 300 by
                // 24.
                AcceptResize({std::max(Size.x, CollapsedSize.x), CollapsedSize.y});
            } else {
                // Handed over whole, so a saved size below the minimal size grows to it.
                AcceptResize(size);
            }
            UpdateSystemWindowPositionAndSize();
            SetFlag2(F2::PositionRestored, true);
        }
    }
    if (!HasFlag2(F2::SaveSubControlState))
        return;
    for (int i = 0; i < Children.GetCount(); ++i) {
        MControl* child = Children[i];
        if (!TakesPart(*child))
            continue;
        // The key must match the one used when saving. A child without an element goes to
        // SetDefaultState, and elements that match no child are passed over.
        if (MXmlItem* sub = state.GetExistingSubItem(StateKey(*this, i)))
            child->LoadState(*sub);
        else
            child->SetDefaultState();
    }
}

// Changes nothing on this control itself; it passes the call down, and a child that does not take
// part cuts off its whole branch.
void MControl::SetDefaultState()
{
    for (MControl* child : Children)
        if (TakesPart(*child))
            child->SetDefaultState();
}

// Built from the window's id, whichever control asks: the id Main gives Window_Main.winstate.
// Windows with the same id and data folder share one file.
MStringT<60> MControl::GetStateFileName() const
{
    const MStringT<60> name = MStringT<60>::Format("Window_{0}.winstate").arg(Window->ID);
    MWindowsModule* module = Window->Module;
    return module != nullptr ? module->GetDataPath_File_User(name, 0)
                             : MModule::GetDataPath_File_User_RootLevel(name, 0);
}

// Returns 0 on success and 1 on an MException; other exceptions pass through. The file is written
// even when the walk found nothing to save.
int MControl::SaveState()
{
    try {
        MXmlItem root("ControlState");
        SaveState(root);
        root.SaveMBX(GetStateFileName(), 1);
        return 0;
    } catch (const MException&) {
        return 1;
    }
}

// Returns 1 for a missing file too, before touching a control. If loading throws midway, controls
// already loaded keep their new values.
int MControl::LoadState()
{
    try {
        const MStringT<60> path = GetStateFileName();
        if (!MFile::Exists(path, 1))
            return 1;
        MXmlItem root;
        root.Load(path);
        LoadState(root);
        return 0;
    } catch (const MException&) {
        return 1;
    }
}

bool MControl::SavePreset(MXmlItem& preset, int index, MControl* owner, char quiet, const MStringT<60>& name)
{
    if (!MPresetBase::SavePreset(preset, index, owner, quiet, name))
        return false;
    const bool saveSub = HasFlag2(F2::SaveSubControlState);
    // Forces the walk into the children, even for a control that leaves them out of the state
    // file.
    SetFlag2(F2::SaveSubControlState, true);
    try {
        // Window position and size are written too if their flags are set; LoadPreset skips them
        // by clearing those flags.
        SaveState(preset.GetSubItem("state"));
    } catch (...) {
        SetFlag2(F2::SaveSubControlState, saveSub);
        throw;
    }
    SetFlag2(F2::SaveSubControlState, saveSub);
    return true;
}

bool MControl::LoadPreset(MXmlItem& preset, MControl*)
{
    MControl* window = Window;
    const bool windowInitialized = window->HasFlag(F::WindowInitialized);
    // While this flag is off, SetCollapsed returns before it lays out the window, both during the
    // load and in restore, so it must stay off until both are done.
    window->SetFlag(F::WindowInitialized, false);
    const uint32_t kept = F2::SaveWindowPos | F2::SaveWindowSize | F2::SaveSubControlState;
    const uint32_t rememberedFlags = Flags2 & kept;
    const char rememberedCollapsed = Collapsed.Get();
    // A preset never moves or resizes a window, always reaches the children and never changes
    // the collapsed state; the flags come back also when loading throws, or positions would
    // silently stop being saved.
    const auto restore = [&] {
        Flags2 = (Flags2 & ~kept) | rememberedFlags;
        SetCollapsed(MTypeStorage<char, char>::Value(rememberedCollapsed));
    };
    SetFlag2(F2::SaveWindowPos | F2::SaveWindowSize, false);
    SetFlag2(F2::SaveSubControlState, true);
    try {
        LoadState(preset.GetSubItem("state"));
    } catch (...) {
        restore();
        window->SetFlag(F::WindowInitialized, windowInitialized);
        throw;
    }
    restore();
    Actualise();
    window->SetFlag(F::WindowInitialized, windowInitialized);
    // One pass here makes up for the layouts held back above; a window that was not initialized
    // before gets none.
    if (windowInitialized) {
        if (window == this) {
            FirstInitialize();
        } else if (HasFlag(F::Visible)) {
            Invalidate();
            InitializeAllControls();
        }
    }
    return true;
}
