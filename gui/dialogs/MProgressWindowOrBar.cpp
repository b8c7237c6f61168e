/*
 * Passes progress calls on to the outputs that are set: a progress window, a single bar and a
 * status text. Each pointer is tested before use, so a caller need not know which of them exist.
 * The status text has its own 100 ms repaint limit, apart from the window's.
 */
#include "gui/dialogs/MProgressWindowOrBar.h"

#include "gui/controls/MControlContent.h"
#include "gui/controls/MProgressBar.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MProgressWindow.h"
#include "kernel/MException.h"

MProgressWindowOrBar::MProgressWindowOrBar(MControl& parent, MContent text, double min, double max,
                                           double value, char cancellable, int barCount, MStringT<60> title)
{
    OwnedWindow = std::make_unique<MProgressWindow>(parent, std::move(text), min, max, value, cancellable,
                                                    barCount, title);
    Window = OwnedWindow.get();
    Window->Show();
}

MProgressWindowOrBar::~MProgressWindowOrBar()
{
    if (OwnedWindow != nullptr) {
        OwnedWindow->BeforeDestruction();
        // Cleared before the window is destroyed, so a progress call arriving meanwhile finds null
        // and not a dying window.
        Window = nullptr;
        OwnedWindow.reset();
    }
}

void MProgressWindowOrBar::SetTextAndUpdateIfNeeded(const MStringT<60>& text, char force)
{
    if (StatusText == nullptr)
        return;
    StatusText->SetContent(MContent(text, MSet<char>(24)));
    const int64_t now = MWindows::GetTimeMs();
    // The content is already set; only the repaint and the event processing wait.
    if (!force && now - LastTextRepaint < 100)
        return;
    LastTextRepaint = now;
    ++TextRepaints;
    // Off the GUI thread SetContent queued the repaint already; there ProcessEvents only wakes
    // the GUI loop, which runs the handlers and paints.
    if (MWindows* root = MWindows::Instance) {
        if (root->IsGUIThread())
            StatusText->Invalidate();
        root->ProcessEvents();
    }
}

void MProgressWindowOrBar::SetText(const MStringT<60>& text, char force, int line)
{
    // The status text has no lines of its own and takes the text whatever line is named.
    SetTextAndUpdateIfNeeded(text, force);
    if (Window != nullptr)
        Window->SetText(MContent(text, MSet<char>(24)), line, force);
}

void MProgressWindowOrBar::SetAll(const MStringT<60>& text, double min, double max, double value, bool force,
                                  int bar)
{
    SetTextAndUpdateIfNeeded(text, force ? 1 : 0);
    if (Window != nullptr)
        Window->SetAll(MContent(text, MSet<char>(24)), min, max, value, bar, force ? 1 : 0);
    if (Bar != nullptr)
        Bar->SetAll(min, max, value, force ? 1 : 0);
}

MProgressWindowOrBar::operator MControl&()
{
    // The window wins when both exist. With neither there is no control to refer to, hence the
    // exception.
    if (Window != nullptr)
        return *Window;
    if (Bar != nullptr)
        return *Bar;
    throw MException("", "Error retrieving progress control.", 0);
}

void MProgressWindowOrBar::SetAll(const MStringT<60>& text, double lowest, double highest, double value)
{
    SetAll(text, lowest, highest, value, false, 0);
}

void MProgressWindowOrBar::SetText(const MStringT<60>& text)
{
    SetText(text, 0, 0);
}

void MProgressWindowOrBar::Increase(double amount)
{
    // A confirmed cancel throws out of the window's call, and the bar then keeps its value.
    if (Window != nullptr)
        Window->Increase(amount, 0, 0);
    if (Bar != nullptr)
        Bar->Increase(amount, 0);
}
