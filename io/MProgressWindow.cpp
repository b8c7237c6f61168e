/*
 * Opening a progress window goes through one function pointer, atomic so that it can be swapped
 * while another thread opens a window; at first, and after a null, it makes windows that ignore
 * their reports.
 */
#include "io/MProgressWindow.h"

#include <atomic>

namespace {

class UnseenWindow final : public MProgressWindowTarget
{
public:
    void SetFraction(double) override {}
};

std::unique_ptr<MProgressWindowTarget> OpenUnseen(const MStringT<60>&, const MStringT<60>&)
{
    return std::make_unique<UnseenWindow>();
}

std::atomic<MProgressWindowOpener> sOpener{&OpenUnseen};

} // namespace

std::unique_ptr<MProgressWindowTarget> MOpenProgressWindow(const MStringT<60>& text,
                                                           const MStringT<60>& caption)
{
    return sOpener.load()(text, caption);
}

MProgressWindowOpener MSetProgressWindowOpener(MProgressWindowOpener opener)
{
    return sOpener.exchange(opener != nullptr ? opener : &OpenUnseen);
}
