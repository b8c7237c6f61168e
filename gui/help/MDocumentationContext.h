#pragma once

#include "kernel/MHashMap.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MBitmap;
class MControl;
class MStream;

/// The state of one run of the documentation generator: made on the stack of the page writer
/// (MControl::GenerateDoc(char)) and handed by reference through the window walk, the section
/// writer and the screenshots. Owns WindowIDs, ImagesPath, UsedControls and the recorded
/// control states; borrows Output and Screenshot. GUI thread only.
class MDocumentationContext
{
public:
    /// Sections may nest this deep (windows forwarded inside windows included); deeper raises.
    static constexpr int kMaxNesting = 32;

    MDocumentationContext();
    /// Puts back every control state recorded and not yet restored.
    ~MDocumentationContext();
    MDocumentationContext(const MDocumentationContext&) = delete;
    MDocumentationContext& operator=(const MDocumentationContext&) = delete;

    /// True when an id equal to id (ASCII case and diacritics ignored) was added before, which
    /// adds nothing; otherwise inserts id at its sorted place and answers false.
    bool AddWindowID(MStringT<60> id);

    /// Records, once per control, what preparing control's subtree for pictures may change
    /// (enabled, collapsed, sub-controls enabled, close on deactivation, automatic state saving).
    void RememberStates(MControl& control);
    /// Records how to undo a further change a control makes for the manual (a panel expanded,
    /// a tab selected); undo runs at RestoreStates while the control lives.
    void RememberUndo(MControl& control, std::function<void()> undo);
    /// Undoes every recorded change, latest first, for the controls that still live, and
    /// repaints their windows; the records are dropped. Never throws.
    void RestoreStates() noexcept;
    /// The context whose window walk runs now; null outside a walk. Controls that change more
    /// than the base preparation record their undo with it.
    static MDocumentationContext* GetRunning() { return sRunning; }
    /// Raises MException (0) when nesting one level deeper would pass kMaxNesting.
    static void CheckNesting(int depth);

    /// Ids of the windows documented so far, sorted.
    MStringList WindowIDs;
    /// The page being written; borrowed.
    MStream* Output = nullptr;
    /// The picture of the window being documented; borrowed, null outside a window.
    MBitmap* Screenshot = nullptr;
    /// The page's "images" folder.
    MStringT<60> ImagesPath;
    /// One used-controls entry per control kind (kind names compared ignoring ASCII case).
    MHashMapStringToString UsedControls;
    /// Control sections open now.
    int Depth = 0;
    /// Depth when the window now being documented was entered.
    int BaseDepth = 0;
    /// Container level numbering container classes and headings.
    int Level = 1;
    /// Set while the first section of a nested window is written.
    uint8_t InSubWindow = 0;
    /// Window walks open now (a window documented from inside another's walk counts one more).
    int WindowNesting = 0;
    /// Window pictures taken so far in this run.
    int Captures = 0;
    /// Take the window's picture again after every child, as the walk was first written; off, it
    /// is taken again only when the child changed the window (the pictures are the same).
    bool RecaptureAfterEveryChild = false;

    /// Makes a context the running one while it lives, then the previous one again.
    class RunningScope
    {
    public:
        explicit RunningScope(MDocumentationContext& context) : mPrevious(sRunning) { sRunning = &context; }
        ~RunningScope() { sRunning = mPrevious; }
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;

    private:
        MDocumentationContext* mPrevious;
    };

private:
    struct SavedState;
    std::vector<std::unique_ptr<SavedState>> mSaved;
    static MDocumentationContext* sRunning;
};
