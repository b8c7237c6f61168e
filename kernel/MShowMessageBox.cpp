/*
 * Sends each message through one atomic function pointer, which may be swapped while other threads
 * show text.
 */
#include "kernel/MShowMessageBox.h"

#include <atomic>
#include <cstdio>

namespace {

void PrintToStandardError(const MStringT<60>& text)
{
    const std::string bytes = text.GetSTDString();
    std::fprintf(stderr, "%s\n", bytes.c_str());
}

std::atomic<MMessageBoxPresenter> sPresenter{&PrintToStandardError};

} // namespace

void MShowMessageBox(const MStringT<60>& text)
{
    sPresenter.load()(text);
}

MMessageBoxPresenter MSetMessageBoxPresenter(MMessageBoxPresenter presenter)
{
    // Null is replaced before storing, so MShowMessageBox calls without a check.
    return sPresenter.exchange(presenter != nullptr ? presenter : &PrintToStandardError);
}
