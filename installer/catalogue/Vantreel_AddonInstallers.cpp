// The instruments' add-on installers as the program uses them: drum packs and sampler products
// are installed on the download thread, their progress goes to the status line that the timer
// shows, and a missing sample root is asked for on the GUI thread.
#include "gui/core/MWindows.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/engine/MAudioPlugin.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "xml/MProgressReporter.h"

#include <algorithm>

namespace {

constexpr char kSampleRootRequest[] =
    "<l1><cgreen>Sample root folder hasn't been selected yet, please do that now.</cgreen></l1><p><p>Sample "
    "root defines the main path for samples and sample banks. By placing all factory content in a single "
    "folder the plugin always knows where the data is, since these may be referenced from various places. "
    "It is recommended to use a high-speed SSD drive for this data for optimal performance.";

/// An add-on installation's progress on the status line; ends the work once the download thread
/// is asked to stop (the window closes).
class AddonStatusReporter final : public MProgressReporter
{
public:
    explicit AddonStatusReporter(Vantreel& owner) : mOwner(owner) {}

    void SetAll(const MStringT<60>& text, double lowest, double highest, double value) override
    {
        mLowest = lowest;
        mHighest = highest;
        mValue = value;
        Publish(&text);
    }
    void SetText(const MStringT<60>& text) override { Publish(&text); }
    void Increase(double amount) override
    {
        mValue += amount;
        Publish(nullptr);
    }

private:
    void Publish(const MStringT<60>* text)
    {
        if (mOwner.IsStopRequested())
            throw MException("", "Processing has been cancelled.", 0);
        const double span = mHighest - mLowest;
        const double fraction = span > 0 ? std::clamp((mValue - mLowest) / span, 0.0, 1.0) : 0.0;
        MLockerT<1> locker(mOwner.CurrentDownload.lock);
        if (text != nullptr)
            mOwner.CurrentDownload.statusText = *text;
        mOwner.CurrentDownload.progress = fraction;
    }

    Vantreel& mOwner;
    double mLowest = 0;
    double mHighest = 1;
    double mValue = 0;
};

struct AddonInstallerSide
{
    AddonInstallerSide(Vantreel& owner, MAudioPlugin::MFolderChooser chooser)
        : Reporter(owner), Installer(&Reporter, std::move(chooser))
    {}
    AddonStatusReporter Reporter;
    MAudioPlugin::MInstaller Installer;
};

} // namespace

void Vantreel::UseInstrumentAddonInstallers()
{
    MAudioPlugin::MFolderChooser chooser;
    // Nobody can choose a folder in a silent run: a product then fails with its reason.
    if (!SilentInstall)
        chooser = [this] { return AskForSampleRoot(); };
    auto side = std::make_shared<AddonInstallerSide>(*this, std::move(chooser));
    AddonInstaller = &side->Installer;
    mAddonInstallers = std::move(side);
}

MStringT<60> Vantreel::TakeSampleRoot()
{
    auto copy = std::make_shared<MStringT<60>>();
    AskOnGuiThread(
        [copy] {
            *copy = MWindows::SampleRoot;
            return 1;
        },
        0);
    return *copy;
}

MStringT<60> Vantreel::AskForSampleRoot()
{
    auto chosen = std::make_shared<MStringT<60>>();
    MControl* parent = GetMainWindow();
    AskOnGuiThread(
        [chosen, parent] {
            // The settings page writes the root on this thread; the installation gets a copy.
            if (!MWindows::SampleRoot.IsEmpty()) {
                *chosen = MWindows::SampleRoot;
                return 1;
            }
            if (parent == nullptr)
                return 0;
            MContent request;
            request.MakeWritable().SetSTML(kSampleRootRequest);
            MShowInfo(*parent, request);
            MDirectoryDialog dialog(*parent, "SampleRoot", "Select sample root path", "/", 1);
            if (dialog.DoModal() != MModalValue::Ok || dialog.GetChosenPath().IsEmpty())
                return 0;
            *chosen = dialog.GetChosenPath();
            MWindows::SampleRoot = *chosen;
            try {
                if (MWindows::Instance != nullptr)
                    MWindows::Instance->StoreGPUSettings();
            } catch (const MException& error) {
                // The root stays chosen for this run.
                MShowError(*parent, MContent(error.message, MSet<char>(8)));
            }
            return 1;
        },
        0);
    return *chosen;
}
