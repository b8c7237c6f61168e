#include "gui/help/MDocumentationContext.h"

#include "gui/core/MControl.h"
#include "kernel/MException.h"

#include <climits>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {
// The second-word flags PrepareGenerateDoc sets or clears.
constexpr uint32_t kPreparedFlags2 = F2::SubControlsEnabled | F2::CloseOnDeactivation | F2::AutoSaveState;
} // namespace

MDocumentationContext* MDocumentationContext::sRunning = nullptr;

struct MDocumentationContext::SavedState
{
    SavedState(MControl& control, std::function<void()> undo, bool base)
        : Control(&control), Undo(std::move(undo)), Base(base)
    {}
    MControlWatch Control;
    std::function<void()> Undo;
    // A record of the base preparation's flags, one per control.
    bool Base;
};

MDocumentationContext::MDocumentationContext() = default;

MDocumentationContext::~MDocumentationContext()
{
    RestoreStates();
}

bool MDocumentationContext::AddWindowID(MStringT<60> id)
{
    int low = 0;
    int high = WindowIDs.GetCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        const int order = MStringT<60>::CompareStrings(WindowIDs[middle], 0, id, 0, INT_MAX);
        if (order == 0)
            return true;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    WindowIDs.Insert(low, id);
    return false;
}

void MDocumentationContext::RememberStates(MControl& control)
{
    for (const auto& saved : mSaved)
        if (saved->Base && saved->Control.Get() == &control)
            return;
    const char enabled = control.HasFlag(F::Enabled) ? 1 : 0;
    const uint32_t flags2 = control.Flags2 & kPreparedFlags2;
    const char collapsed = control.Collapsed.Get();
    MControl* target = &control;
    mSaved.push_back(std::make_unique<SavedState>(
        control,
        [target, enabled, flags2, collapsed] {
            target->Flags2 = (target->Flags2 & ~kPreparedFlags2) | flags2;
            target->SetEnabled(enabled);
            target->SetCollapsed(MTypeStorage<char, char>::Value(collapsed));
        },
        true));
    for (MControl* child : control.Children)
        RememberStates(*child);
}

void MDocumentationContext::RememberUndo(MControl& control, std::function<void()> undo)
{
    mSaved.push_back(std::make_unique<SavedState>(control, std::move(undo), false));
}

void MDocumentationContext::RestoreStates() noexcept
{
    // Latest first: each change is undone in the state its own change left.
    std::vector<MControl*> windows;
    for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
        MControl* control = (*it)->Control.Get();
        if (control == nullptr)
            continue;
        try {
            (*it)->Undo();
        } catch (const MException&) {
            // A relayout that fails leaves the rest restored; the next layout pass catches up.
        }
        bool known = false;
        for (MControl* window : windows)
            known = known || window == control->Window;
        if (!known && control->Window != nullptr)
            windows.push_back(control->Window);
    }
    mSaved.clear();
    for (MControl* window : windows)
        if (window->HasFlag(F::WindowInitialized))
            window->Invalidate();
}

void MDocumentationContext::CheckNesting(int depth)
{
    if (depth >= kMaxNesting)
        throw MException(MStringT<60>(), MStringT<60>("Documentation nests deeper than 32 sections."), 0);
}
