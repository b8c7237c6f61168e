// The offline installation panel: choosing the folder and the add-ons for it, starting and
// stopping its preparation, loading a folder; and the enabling of the controls that would
// start conflicting work.
//
// Questions are asked before the package-list lock is taken: a modal loop under the lock would
// hold the download thread's queue step until the user answers.
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MControlHelpers.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "gui/layouts/MLayoutSide.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "kernel/MEscapeConvertor.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

#include <string>

using namespace CatalogueAttributes;

namespace {

// Builds the offline panel and runs the preparation of an offline installation folder from it,
// from the button press to the closing notice. One button both starts and cancels: OfflinePhase
// decides which, with 0 meaning that no preparation is running. Starting parks the ordinary add-on
// downloads, marks the chosen add-ons and leaves the transfers to the queue; cancelling resets the
// items and gives the parked downloads back. Item flags are changed under PackageListLock, with
// CurrentDownload.lock taken inside it when a transfer has to be aborted. The enabling functions
// read the same phase together with OfflineMode, so controls that would disturb running work are
// switched off.
constexpr char kOfflineDownloadCaption[] = "Download offline installation data";

// Gives the panel's buttons one common content format. The download button's caption is swapped at
// run time, so both of its captions have to be built here to look alike.
MContent OfflineButtonText(const char* text)
{
    return MContent(MStringT<60>(text), MSet<char>(1 | 8));
}

// Pages are built separately, so a control pointer may still be null; such a control is skipped
// and callers can pass their pointers unchecked.
void EnableIfPresent(MControl* control, bool enable)
{
    if (control != nullptr)
        control->SetEnabled(enable ? 1 : 0);
}

} // namespace

void Vantreel::CreateOfflinePanel(MControl& page)
{
    // Pages has to exist before this call, as it is dereferenced without a test. The controls
    // created below belong to the window, and pages only keeps pointers to them.
    MPages& pages = *Pages;
    auto* panel = new MPanel(page, "PluginOfflinePanel", 1);
    pages.OfflinePanel = panel;
    panel->SetCaption("Offline installation settings", MCaptionType::Normal);
    panel->SetFlag(MControlFlags::Collapsable, true);
    panel->SetCollapsed(MTypeStorage<char, char>::Value(1));
    (new MLayoutTop(page))->Add(*panel);

    auto* folder = new MDirectoryEdit(*panel, "", "/");
    folder->SetPath(OfflineFolderPath);
    // The path cannot be typed into the field, so half-entered text never reaches the change
    // handler.
    folder->PathEdit->SetReadOnly(1);
    folder->SetButtonContent();
    folder->SetHelpMessage(
        "<name>Download offline install data to</name> Specifies the folder where all downloaded offline "
        "data are saved. By default, this folder is set to the same location as the 'Download to' folder. "
        "This allows addons to share the same location when transferred to another machine, saving disk "
        "space. If you set this folder to a different location than the 'Download to' folder, a copy of all "
        "selected addons will be made during the download of offline installation data.");
    panel->CreateLabelForControl<MLabel>(MContent("Download offline installation data to", MSet<char>(8)),
                                         *folder);
    // Attached after SetPath above, so filling in the stored path cannot run
    // OnChangeOfflineFolderPath and save the settings while the panel is being built.
    folder->OnChange.Add(&pages, &MPages::OnOfflineFolderChange);
    pages.OfflineFolderEdit = folder;

    auto* buttons = new MLayoutTop(*panel);
    auto* download = new MButton(*panel, "", OfflineButtonText(kOfflineDownloadCaption));
    download->LayoutRatio.x = 0;
    download->LayoutBorder.y = 8;
    download->SetHelpMessage(
        "<name>Download offline installation data</name> creates, on a computer with an internet connection, "
        "a complete offline installation folder for another machine: the packages of the plugins and addons "
        "and the installers of Vantreel. The packages follow the current version mode: the fixed version in "
        "Manual mode, the latest stable packages in Latest mode and also beta packages in Latest + beta "
        "mode. Choose the addons to include with the Addons button first. Copy the finished folder, i.e. to "
        "an external drive, and load it on the target computer.");
    download->OnButtonClick.Add(&pages, &MPages::OnOfflineDownload);
    buttons->Add(*download);
    pages.OfflineDownloadButton = download;
    auto* load = new MButton(*panel, "", OfflineButtonText("Load offline installation data"));
    // Loading starts disabled; in offline mode the UpdateControlsInOfflineMode call at the end of
    // this method enables it.
    load->SetEnabled(0);
    load->LayoutRatio.x = 0;
    load->MinClientSize.y = 24;
    load->LayoutBorder = MVector2DT<int>(8, 8);
    load->SetHelpMessage("<name>Load offline installation data</name> loads (copies) a prepared offline "
                         "installation folder with the packages for effects, instruments and addons. The "
                         "folder has to be prepared on a computer with an internet connection first.");
    load->OnButtonClick.Add(&pages, &MPages::OnOfflineLoad);
    buttons->Add(*load);
    pages.OfflineLoadButton = load;

    auto* include = new MLayoutTop(*panel);
    auto* text = new MStatic(*panel, "", MContent("Include in offline installation data", MSet<char>(8)), 0);
    text->LayoutRatio.x = 0;
    include->Add(*text);
    // The check boxes below are bound to the addresses of these two members, so the stored values
    // must be read before the boxes are created. The mask keeps the low byte only: a stored 1
    // stays 1, while 256 would become 0.
    PCInstallerBox = static_cast<char>(GetInt(PackageSettings, "CheckOffInstallerPC", 0) & 0xFF);
    MacInstallerBox = static_cast<char>(GetInt(PackageSettings, "CheckOffInstallerMac", 1) & 0xFF);
    // The state pointer is handed on to the box as its binding, so it must point at something that
    // outlives the box; both uses pass members of this object rather than locals.
    const auto installerBox = [panel, include](const char* name, const char* caption, char* state,
                                               const char* help) {
        auto* box = new MCheckBox(*panel, name, MContent(MStringT<60>(caption), MSet<char>(8)),
                                  MTypeStorage<char, char>::Binding(state));
        box->LayoutRatio.x = 0;
        box->SetHelpMessage(help);
        include->Add(*box);
        return box;
    };
    pages.InstallerPCBox =
        installerBox("InstallerPC", "PC installer", &PCInstallerBox,
                     "Include the Vantreel installer for PC (MS Windows). If not checked, you can "
                     "alternatively download the installer for each platform from our website.");
    pages.InstallerMacBox =
        installerBox("InstallerMac", "macOS installer", &MacInstallerBox,
                     "Include the Vantreel installer for Apple macOS. If not checked, you can alternatively "
                     "download the installer for each platform from our website.");
    auto* addons = new MButton(*panel, "", OfflineButtonText("Addons"));
    addons->LayoutRatio.x = 0;
    addons->SetHelpMessage("Here you can select which addons will be included in the offline installation "
                           "data.\n Pay attention to Orbisynth and Beatwright instruments, as these require "
                           "the essential addons (Orbisynth essentials and Beatwright essentials).");
    addons->OnButtonClick.Add(&pages, &MPages::OnOfflineAddons);
    include->Add(*addons);
    pages.OfflineAddonsButton = addons;

    // This has to stay last. It works through the pointers stored in pages above, and a pointer
    // that is still null is skipped silently, so an earlier call would leave controls in the wrong
    // state.
    if (OfflineMode)
        UpdateControlsInOfflineMode();
}

// --- Enabling -------------------------------------------------------------------------------------------

void Vantreel::UpdateControlsInOfflineMode()
{
    // Outside offline mode nothing is touched, so a call there is harmless.
    if (!OfflineMode)
        return;
    // Without loaded data a press would go to the server, which is not there.
    for (MControl* control : {InstallChangeButton, RepairButton, UninstallAllButton})
        EnableIfPresent(control, OfflineDataLoaded);
    // The three buttons above are held by this object itself; the rest are reached through Pages,
    // which may not exist.
    if (!Pages)
        return;
    MPages& pages = *Pages;
    // Preparing a folder needs the server, so the download button and the choices that only serve
    // it are off, and loading a prepared folder is what remains.
    EnableIfPresent(pages.OfflineDownloadButton, false);
    EnableIfPresent(pages.InstallerPCBox, false);
    EnableIfPresent(pages.InstallerMacBox, false);
    EnableIfPresent(pages.OfflineAddonsButton, false);
    EnableIfPresent(pages.OfflineLoadButton, true);
}

// Switches the controls that choose what a preparation contains, and the add-on actions that would
// compete with it. OfflineDownloadButton is left out on purpose of use: during a preparation it is
// the stop button and must stay pressable.
void Vantreel::EnableOfflineControls(char enable)
{
    if (!Pages)
        return;
    MPages& pages = *Pages;
    // The casts give the braced list one element type; a range-for cannot deduce it from a mix of
    // pointer types.
    for (MControl* control :
         {static_cast<MControl*>(pages.InstallerPCBox), static_cast<MControl*>(pages.InstallerMacBox),
          static_cast<MControl*>(pages.OfflineAddonsButton), static_cast<MControl*>(pages.OfflineFolderEdit),
          static_cast<MControl*>(pages.InstallAllButton), static_cast<MControl*>(pages.UninstallAddonsButton),
          static_cast<MControl*>(pages.ManualInstallButton)})
        EnableIfPresent(control, enable != 0);
}

void Vantreel::MPages::EnableInstallControls(bool enable)
{
    // Disabling the focused button walks the focus down the chain to the window's Close button;
    // it comes back when the run ends, so a key pressed after a run never closes the program.
    const bool keepFocus = !enable && Window != nullptr && mFocusBeforeRun.Get() == nullptr;
    // Recorded only by the first disabling call of a run. A second one finds mFocusBeforeRun set
    // and leaves it, otherwise it would store the control the focus had already walked to. It must
    // also happen before the first control below is disabled.
    if (keepFocus)
        mFocusBeforeRun = Window->FocusedControl;
    // The plug-ins page's controls; absent while that page is not built.
    for (MControl* control : {mOwner.InstallChangeButton, mOwner.UninstallAllButton, mOwner.RepairButton})
        EnableIfPresent(control, enable);
    EnableIfPresent(ClearPluginPackagesButton, enable);
    EnableIfPresent(ClearAddonPackagesButton, enable);
    // In offline mode the version switcher is left as it is, whichever way the call goes.
    if (!mOwner.OfflineMode)
        EnableIfPresent(mOwner.VersionSwitcher, enable);
    // During a preparation the offline controls follow the call as a group and the method ends
    // here, so OfflineDownloadButton, then captioned as the stop button, is not disabled.
    if (mOwner.OfflinePhase.load() != 0) {
        mOwner.EnableOfflineControls(enable ? 1 : 0);
        return;
    }
    if (!mOwner.OfflineMode) {
        EnableIfPresent(OfflineDownloadButton, enable);
    } else if (enable) {
        // In offline mode only loading comes back after a run; the download button stays off
        // because there is no server to download from.
        EnableIfPresent(OfflineLoadButton, true);
    } else {
        EnableIfPresent(OfflineDownloadButton, false);
        EnableIfPresent(OfflineLoadButton, false);
    }
    EnableIfPresent(FormatBoxes[0], enable);
    EnableIfPresent(FormatBoxes[1], enable);
    EnableIfPresent(FormatBoxes[3], enable);
    EnableIfPresent(ORXInstrBox, enable);
    EnableIfPresent(FormatBoxes[2], enable);
    // Read after the last control has been disabled, since each disabling may move the focus one
    // step further.
    if (keepFocus)
        mFocusWalkedTo = Window->FocusedControl;
    if (enable)
        RestoreFocusAfterRun();
}

void Vantreel::MPages::RestoreFocusAfterRun()
{
    // Both watches are copied and cleared first, which also lets the next run record its own
    // focus. If nothing was recorded both are null, and one of the tests below returns whether or
    // not a control has the focus.
    MControl* before = mFocusBeforeRun.Get();
    MControl* walkedTo = mFocusWalkedTo.Get();
    mFocusBeforeRun = nullptr;
    mFocusWalkedTo = nullptr;
    // A focus the user moved during the run stays where the user put it.
    if (Window == nullptr || Window->FocusedControl == before || Window->FocusedControl != walkedTo)
        return;
    // Example: INSTALL had the focus and disabling walked it to Close. If it is still on Close, it
    // returns to INSTALL; if the user clicked into an edit meanwhile, the test above has already
    // returned. The fallback serves a control that was deleted or disabled during the run.
    if (before != nullptr && before->IsFocusable())
        before->SetFocus();
    else if (mOwner.InstallChangeButton != nullptr && mOwner.InstallChangeButton->IsFocusable())
        mOwner.InstallChangeButton->SetFocus();
}

void Vantreel::MPages::RestoreOfflineButton()
{
    // Undoes the "Stop download" caption that OnDownloadOfflineInstallData sets when a preparation
    // starts.
    if (OfflineDownloadButton != nullptr)
        OfflineDownloadButton->SetContent(OfflineButtonText(kOfflineDownloadCaption));
}

// --- The offline folder -----------------------------------------------------------------------------------

bool Vantreel::EnsureOfflineFolder()
{
    // Returns true only when the folder exists or has just been created. Each failure is reported
    // here, so the caller simply gives up on false.
    if (OfflineFolderPath.IsEmpty()) {
        ShowPageError(
            "No target folder for offline installation data is set. Please set correct folder first!");
        return false;
    }
    try {
        if (MFile::Exists(OfflineFolderPath))
            return true;
        // The corrected path is written back to the member before the folder is created, so later
        // steps use the same spelling as the folder on disk.
        OfflineFolderPath = MPathFormat<0>::GetCorrectPath(OfflineFolderPath);
        MFile::CreatePath(OfflineFolderPath);
        return true;
    } catch (const MException& error) {
        ShowPageError(
            MStringT<60>("Cannot create target folder: ")
            << OfflineFolderPath
            << MStringT<60>(" Please set folder with offline installation data in different location.\n ")
            << error.message);
        return false;
    }
}

void Vantreel::SetStopAllOfflineDownloads(bool stop)
{
    // Clearing the flag changes nothing else. Setting it also moves the phase to 2 and aborts the
    // current transfer, in that order, so code that reacts to the abort already finds the flag and
    // the phase set.
    StopAllOfflineDownloads.exchange(stop ? 1 : 0);
    if (!stop)
        return;
    OfflinePhase = 2;
    // The callers in this file already hold PackageListLock, so the order is PackageListLock
    // first, then this lock. Taking them the other way round elsewhere could deadlock.
    MLockerT<1> locker(CurrentDownload.lock);
    CurrentDownload.abortRequest = true;
}

void Vantreel::OnDownloadOfflineInstallData()
{
    MPages* pages = Pages.get();
    // Any phase other than 0 turns the press into a cancel request.
    if (OfflinePhase.load() != 0) {
        if (!Ask("Do you really want to cancel the download of the offline installation data?", false))
            return;
        const MLockerT<1> locker(PackageListLock);
        // The preparation may have ended while the question was open; there is then nothing to
        // cancel, and resetting the items would wipe newer work.
        if (OfflinePhase.load() == 0)
            return;
        SetStopAllOfflineDownloads(true);
        for (const auto& addon : AddonItems) {
            addon->Download = 0;
            addon->Downloading = 0;
            addon->Install = 1;
            addon->UpdateStatus();
            addon->CurrentUpdate = nullptr;
            addon->OfflineUpdate = nullptr;
            if (pages != nullptr)
                pages->EnableRowButton(*addon);
            // An add-on that was downloading when the preparation began gets its download back.
            // Its Download flag went from 1 to 0 at the start and becomes 1 again here, after the
            // general reset above, which would otherwise clear it.
            if (addon->RequeueAfterOffline) {
                addon->RequeueAfterOffline = 0;
                addon->Download = 1;
                addon->Install = 1;
                addon->UpdateStatus();
            }
        }
        for (const auto& package : PackageItems) {
            package->Download = 0;
            package->Downloading = 0;
            package->Install = 1;
            package->UpdateStatus();
        }
        // The phase is left at 2 rather than 0, so until it is set back another press leads to the
        // cancel question again.
        return;
    }
    if (!Ask("This process takes some time. Do you really want to prepare the folder with offline "
             "installation data for another machine? Once it's done, you will be notified.",
             false))
        return;
    // The folder is settled before anything is marked, so a failure leaves the items, the button
    // and the phase untouched.
    if (!EnsureOfflineFolder())
        return;
    try {
        const MLockerT<1> locker(PackageListLock);
        // The queue may have started a preparation of its own while the question was open.
        if (OfflinePhase.load() != 0)
            return;
        WriteToLog("\nOnDownloadOfflineInstallData()");
        if (pages != nullptr && pages->OfflineDownloadButton != nullptr)
            pages->OfflineDownloadButton->SetContent(OfflineButtonText("Stop download"));
        // An earlier cancel leaves the stop flag at 1; it has to be cleared before new work is
        // marked.
        SetStopAllOfflineDownloads(false);
        // Parks ordinary downloads so that they do not mix with the preparation. This must run
        // before the chosen add-ons are marked below, or those would be taken for ordinary
        // downloads and parked too.
        for (const auto& addon : AddonItems) {
            if (addon->Download || addon->Downloading) {
                addon->RequeueAfterOffline = 1;
                addon->Download = 0;
                addon->Downloading = 0;
                addon->Install = 1;
                addon->UpdateStatus();
            }
        }
        for (const auto& addon : AddonItems) {
            addon->CurrentUpdate = nullptr;
            addon->OfflineUpdate = nullptr;
            // The button belongs to the window-side row, so the row list is searched for the one
            // this add-on points at.
            if (pages != nullptr)
                for (const auto& row : pages->Rows)
                    if (addon->Row == row.get() && row->ActionButton != nullptr)
                        row->ActionButton->SetEnabled(0);
        }
        // Without chosen add-ons there is nothing for phase 1 to fetch, so the packages are
        // started directly, still under the package-list lock.
        if (OfflineAddonNames.GetCount() == 0) {
            StartOfflineDownloadPKGs();
            return;
        }
        for (const auto& addon : AddonItems) {
            const MStringT<60> name = addon->GetName();
            for (int i = 0; i < OfflineAddonNames.GetCount(); ++i) {
                if (EqualsFolded(OfflineAddonNames[i], name)) {
                    // Download 1 with Install 0 marks the add-on as fetched for the folder only;
                    // the parked and reset items carry Install 1 instead.
                    addon->Download = 1;
                    addon->Install = 0;
                    addon->UpdateStatus();
                }
            }
        }
        SaveSettings(Addons);
        // From here on a press of the button cancels. The phase is set before the abort below, so
        // whatever handles the ended transfer already sees a preparation under way.
        OfflinePhase = 1;
        {
            // The transfer in progress may belong to an add-on that was just parked. The block
            // releases this lock before the controls are touched.
            MLockerT<1> transfer(CurrentDownload.lock);
            CurrentDownload.abortRequest = true;
        }
        EnableOfflineControls(0);
    } catch (const MException& error) {
        ShowPageError(error.message);
    }
}

void Vantreel::OnSelectOfflineAddons()
{
    // The page's window is preferred as owner, with the main window as fallback; without either
    // there is nothing to open the dialog on.
    MControl* owner = Pages && Pages->Window != nullptr ? Pages->Window : GetMainWindow();
    if (owner == nullptr)
        return;
    try {
        MListBoxWindow window(*owner, "AddonsSelection", "Select which addons to download", 1);
        window.List->SetListFlag(MListBox::MultiSelect, true);
        window.List->SetItemChecks(true);
        // The list opens with the current choice ticked: whatever button closes it, the ticks
        // become the choice, so a window closed unchanged keeps it.
        for (const auto& addon : AddonItems) {
            const MStringT<60> name = addon->GetName();
            window.List->GetList().Add(new MListBoxStringItem(name));
            // The item just added is the last one, so its index is the count minus 1.
            for (int i = 0; i < OfflineAddonNames.GetCount(); ++i)
                if (EqualsExact(OfflineAddonNames[i], name))
                    window.List->SetItemCheck(window.List->GetCount() - 1, 1, 0);
        }
        // Cleared only after the ticks have been set from it, then rebuilt from the ticks once the
        // window closes. With A, B and C listed and B chosen, ticking C gives B and C. A name
        // without a matching add-on has no row and so drops out.
        OfflineAddonNames.Clear();
        window.FirstInitialize();
        window.DoModal();
        for (int i = 0; i < window.List->GetCount(); ++i) {
            MListBoxItem* row = window.List->GetItem(i);
            if (row != nullptr && row->GetCheck() != 0)
                OfflineAddonNames.Add(row->GetItemID());
        }
    } catch (const MException& error) {
        ShowPageError(error.message);
    }
}

void Vantreel::OnChangeOfflineFolderPath()
{
    // The edit is the source when it exists; the path is then corrected, shown again in its
    // corrected form and stored, so the field, the member and the setting agree.
    if (Pages && Pages->OfflineFolderEdit != nullptr)
        OfflineFolderPath = Pages->OfflineFolderEdit->GetPath();
    OfflineFolderPath = MPathFormat<0>::GetCorrectPath(OfflineFolderPath);
    if (Pages && Pages->OfflineFolderEdit != nullptr)
        Pages->OfflineFolderEdit->SetPath(OfflineFolderPath);
    SetText(PackageSettings, "OfflineFolderPath", OfflineFolderPath);
    SaveSettings(Packages);
}

void Vantreel::OnLoadOfflineInstallData()
{
    // These checks come before the folder is asked for, so the user does not pick one only to be
    // refused.
    if (InstallationRunning.load() || AddonInstallationRunning.load()) {
        Inform("Please wait until the current addon installation is finished.");
        return;
    }
    // Loading rebuilds the package items, which a download or a back-off of a run still uses.
    if (ArePackageItemsInUse()) {
        Inform(kWaitForPackageWork);
        return;
    }
    MStringT<60> folder;
    // When ChooseOfflineFolder is set it replaces the dialog; false from it counts as a cancel and
    // nothing is loaded.
    if (ChooseOfflineFolder) {
        if (!ChooseOfflineFolder(folder))
            return;
    } else {
        MControl* owner = Pages && Pages->Window != nullptr ? Pages->Window : GetMainWindow();
        if (owner == nullptr)
            return;
        MDirectoryDialog dialog(*owner, "LoadOfflineFolder", "Select path with offline installation data",
                                "/", 1);
        if (dialog.DoModal() != MModalValue::Ok)
            return;
        folder = dialog.GetChosenPath();
    }
    LoadOfflineInstallationData(folder);
}

void Vantreel::FinalizeOfflineDataDownload()
{
    // The ready flag is cleared before the messages, so a check made while they are showing does
    // not finish the same folder twice.
    OfflineDataReady.exchange(0);
    SetDownloadInfo(
        MStringT<60>::Format("Folder '{0}' containing offline installation data is successfully created!")
            .arg(OfflineFolderPath),
        1, 1.0);
    // This text is markup, so the path is escaped; a folder named R&D could otherwise break it.
    Inform(MStringT<60>::Format(
               "Offline installation data successfully created at: <p><p singleline=1><b>{0}</b><p><p>Copy "
               "this folder i.e. to an external drive, and on the target computer, click the <cgreen>Load "
               "offline installatin data</cgreen> button ")
               .arg(MEscapeConvertor::ConvertToXML(OfflineFolderPath)),
           BoxText::Styled);
    WriteToLog("Offline folder successfully created!");
    // The temporary string lives until the end of the full expression, so its c_str() is still
    // valid while the separator of 289 characters is built from it.
    WriteToLog(MStringT<60>(std::string(289, '=').c_str()));
}

// --- Event target -------------------------------------------------------------------------------------

void Vantreel::MPages::OnOfflineDownload(MOnClickParams&)
{
    mOwner.OnDownloadOfflineInstallData();
}

void Vantreel::MPages::OnOfflineLoad(MOnClickParams&)
{
    mOwner.OnLoadOfflineInstallData();
}

void Vantreel::MPages::OnOfflineAddons(MOnClickParams&)
{
    mOwner.OnSelectOfflineAddons();
}

void Vantreel::MPages::OnOfflineFolderChange(MOnNotifyParams&)
{
    // The new path is not passed along; the controller reads it from OfflineFolderEdit.
    mOwner.OnChangeOfflineFolderPath();
}
