#pragma once

#include "gui/content/MContent.h"
#include "xml/MProgressReporter.h"

#include <cstdint>
#include <memory>

class MControl;
class MControlContent;
class MProgressBar;
class MProgressWindow;

/// Lets one piece of work report either into a progress window of its own or into a bar and a
/// status text that sit in another window (the main window's status line). Every setter serves
/// whichever members are set; callers may also set and use the members directly. The bar form
/// may be driven from another thread: it hands text and values to the GUI thread and wakes it.
class MProgressWindowOrBar : public MProgressReporter
{
public:
    /// Nothing to drive yet.
    MProgressWindowOrBar() = default;
    /// A progress window of its own with exactly these arguments, shown at once.
    MProgressWindowOrBar(MControl& parent, MContent text, double min, double max, double value,
                         char cancellable, int barCount, MStringT<60> title);
    virtual ~MProgressWindowOrBar();
    MProgressWindowOrBar(const MProgressWindowOrBar&) = delete;
    MProgressWindowOrBar& operator=(const MProgressWindowOrBar&) = delete;

    /// The status text shows text (one line); repainted and the GUI's work run when forced or
    /// 100 ms after the last time.
    void SetTextAndUpdateIfNeeded(const MStringT<60>& text, char force);
    void SetText(const MStringT<60>& text, char force, int line);
    void SetAll(const MStringT<60>& text, double min, double max, double value, bool force, int bar);
    /// The window when set, else the bar; throws "Error retrieving progress control." without both.
    operator MControl&();

    // --- MProgressReporter ------------------------------------------------------------------------

    void SetAll(const MStringT<60>& text, double lowest, double highest, double value) override;
    void SetText(const MStringT<60>& text) override;
    void Increase(double amount) override;

    MProgressWindow* Window = nullptr;
    std::unique_ptr<MProgressWindow> OwnedWindow;
    MControlContent* StatusText = nullptr;
    MProgressBar* Bar = nullptr;
    /// Milliseconds of the last status-text repaint.
    int64_t LastTextRepaint = 0;
    /// Status-text repaints done (a forced call always counts one).
    int TextRepaints = 0;
};
