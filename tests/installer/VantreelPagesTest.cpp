// The add-ons page, the settings page and the offline panel on the headless window system, over
// the demo catalogue: a window holding the tab set, the pages built into it, and the handlers
// driven as the controls drive them.
#include "graphics/MBitmap.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTabSet.h"
#include "gui/core/MWindow.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MFileSelector.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MAudioPlugin.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "kernel/MEscapeConvertor.h"
#include "kernel/MException.h"
#include "kernel/MShowQuestion.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "tests/installer/PageLayoutSupport.h"
#include "tests/installer/QueueTestSupport.h"
#include "tests/platform/headless/ShownBox.h"
#include "tests/support/TestPaths.h"
#include "xml/MLargeResourceLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

using namespace CatalogueAttributes;

namespace {

namespace fs = std::filesystem;

// The order in a test is: change the catalogue entries or settings, call Build, then drive the
// handlers. The pages read the catalogue while they are built, so an entry changed later may not
// reach them. Show is needed only where the mouse, the layout or a screenshot is involved. Errors
// go to mErrors until UseRealBoxes is called; from then on a test must queue an answer for each
// box before the action that opens it.
class VantreelPages : public QueueTestBase
{
protected:
    void SetUp() override
    {
        // The golden pictures are drawn with these colours, so a change here needs new pictures.
        style.Backgrounds[MControlType::Window] = MColor(236, 236, 232, 255);
        style.Backgrounds[MControlType::Panel] = MColor(250, 250, 246, 255);
        style.Backgrounds[MControlType::Button] = MColor(196, 206, 222, 255);
        style.ShapeColour = MColor(40, 70, 120, 255);
        module.SetDefaultStyle(&style);
        ClearWindowStates(module);
        // As at a program's start: the GUI root reads the sample folder, if "GPU.xml" names one.
        MWindows::SampleRoot = MStringT<60>();
        // MWindows takes ownership of the window system. The plain pointer is kept beforehand to
        // script it, and is valid only while root lives.
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        root = std::make_unique<MWindows>(std::move(owned));
        LoadController(DemoTree() + "/download");
        // Collects the error texts instead of opening a modal box, which would find no scripted
        // answer.
        v->ShowError = [this](const MStringT<60>& text) { mErrors.push_back(Std(text)); };
        // Exactly the version that the choirs need, so both demo add-ons are compatible unless a
        // test lowers it.
        v->KernelVersion = "17.05.00";
        // Both add-on pictures are cached: the page fetches nothing.
        WritePicture(mSettings + "/VintageKit.png", MColor(200, 60, 40, 255));
        WritePicture(mSettings + "/OrbisynthChoirs.png", MColor(40, 120, 200, 255));
    }
    void TearDown() override
    {
        // The window goes first, then the queued work runs while the controller and the root still
        // exist: work posted for a control finds it gone and is dropped. The root goes last, since
        // windows need its window system.
        window.reset();
        MEventProcessor::Global().ExecuteEvents();
        QueueTestBase::TearDown();
        v.reset();
        root.reset();
    }

    static void WritePicture(const std::string& path, MColor colour)
    {
        MBitmap picture;
        picture.Create({40, 20});
        // The corners are inclusive: 0 to 39 and 0 to 19 cover the whole 40 x 20 picture.
        picture.FillRectangleFast({0, 0, 39, 19}, colour);
        picture.SavePNG(Utf8(path));
    }

    /// The window with the tab set, the pages built into it (addons, settings or both).
    void Build(bool addons = true, bool settings = true)
    {
        // The controls are made with new on the window and not deleted by the tests. They go with
        // the window, so tabs and the controls behind pages must not be used after window.reset().
        window = std::make_unique<MWindow>(module.GetDesktop(), "Vantreel");
        tabs = new MContainerWithTabSet(*window, "VantreelTabs");
        window->SetClientLayout(tabs);
        window->MakeWindow();
        if (addons)
            v->CreateAddonsPage(*tabs);
        if (settings)
            v->CreateSettingsPage(*tabs);
        // Read only after the pages are created. The controller keeps the ownership, so this
        // pointer ends with v.
        pages = v->Pages.get();
    }

    void Show(int width, int height)
    {
        // Position and size are set before FirstInitialize so that the first layout already uses
        // them. The events are run at the end so that work posted while showing is done before a
        // test clicks or looks.
        window->Position = {0, 0};
        window->Size = {width, height};
        window->FirstInitialize();
        window->Show();
        MEventProcessor::Global().ExecuteEvents();
    }

    std::string Text(MControl* control)
    {
        // The cast is unchecked: pass only controls derived from MControlContent, such as buttons
        // and static texts.
        return Std(static_cast<MControlContent*>(control)->Content.GetText());
    }

    // Members are destroyed in reverse order, so style and module outlive root and window.
    // SetDefaultStyle is given the address of style, which therefore has to come before the
    // module.
    ContentStyle style;
    MWindowsModule module;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<MWindows> root;
    std::unique_ptr<MWindow> window;
    MContainerWithTabSet* tabs = nullptr;
    Vantreel::MPages* pages = nullptr;
    std::vector<std::string> mErrors;

    /// From here on the controller shows the real boxes on the headless window system.
    void UseRealBoxes()
    {
        // With the hooks empty, the controller opens its own boxes. These are modal, so the action
        // blocks until a scripted step has answered.
        v->AskYesNo = nullptr;
        v->ShowInfo = nullptr;
        v->ShowError = nullptr;
    }
    /// Reads the next count boxes into mBoxes, answering questions with mAnswer and the rest
    /// with their first button; the queued reports are run after the action.
    void ExpectBoxes(int count)
    {
        // Queues one script step for each box, to be used in the order in which the boxes open.
        // Call it before the action. A step left over is found by the step count check in
        // TakeBoxTexts.
        for (int i = 0; i < count; ++i)
            AnswerShownBoxBy(*system, mBoxes, [this](const ShownBox& box) {
                // mAnswer is read when the box opens, not when the step is queued, so the value at
                // the time of the action counts.
                if (box.picture == MStdBitmap::Question)
                    return mAnswer ? MModalValue::Yes : MModalValue::No;
                return MModalValue::Ok;
            });
    }
    /// The texts of the boxes shown since the last call, after running the queued reports.
    std::vector<std::string> TakeBoxTexts()
    {
        // Reports may be posted to the GUI queue instead of shown at once, so the queue is run
        // before the texts are collected.
        MEventProcessor::Global().ExecuteEvents();
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        std::vector<std::string> texts;
        for (const ShownBox& box : mBoxes)
            texts.push_back(box.text);
        // Emptied so that the next call, and a check of mBoxes.size(), sees only the boxes opened
        // after this one.
        mBoxes.clear();
        return texts;
    }
    std::vector<ShownBox> mBoxes;
};

// --- Add-ons page --------------------------------------------------------------------------------------

TEST_F(VantreelPages, AddonsPageShowsATileAndAFilterBoxPerPluginAndTheStatusLine)
{
    // A broken cached picture is deleted; a picture name that is not a plain file name is
    // neither fetched nor written.
    std::ofstream(mSettings + "/OrbisynthChoirs.png") << "not a picture";
    // The name ends in that of a file which really is in the cache. The tile must stay empty all
    // the same, and that file must not be deleted as a broken picture would be.
    SetText(v->AddonItems[0]->Entry, "image", "pics\\..\\VintageKit.png");
    Build(true, false);
    EXPECT_EQ(tabs->TabSet->GetCount(), 1);
    ASSERT_EQ(pages->Rows.size(), 2u);
    EXPECT_EQ(Std(pages->Rows[0]->Tile->ID), "Vintage Kit");
    EXPECT_TRUE(pages->Rows[0]->Image->IsEmpty());
    EXPECT_TRUE(pages->Rows[1]->Image->IsEmpty());
    EXPECT_FALSE(fs::exists(mSettings + "/OrbisynthChoirs.png"));
    EXPECT_TRUE(fs::exists(mSettings + "/VintageKit.png"));
    ASSERT_EQ(pages->FilterBoxes.size(), 2u);
    EXPECT_EQ(Std(pages->FilterBoxes[0]->ID), "Beatwright");
    EXPECT_EQ(Std(pages->FilterBoxes[1]->ID), "Orbisynth");
    EXPECT_EQ(Text(pages->InstallAllButton), "Install all");
    EXPECT_EQ(Text(pages->ManualInstallButton), "Install manually/3rd party addons");
    EXPECT_EQ(Text(pages->UninstallAddonsButton), "Uninstall addons");
    EXPECT_EQ(Text(pages->StatusText), "Waiting...");
    EXPECT_FALSE(pages->DownloadProgressBar->IsEnabled());
    EXPECT_EQ(pages->StatusText->Window, window.get());
    EXPECT_EQ(v->View, pages);
    // The row shows the item's flags; the timer's text reaches the status line.
    EXPECT_EQ(Text(pages->Rows[0]->ActionButton), "Download & Install");
    EXPECT_FALSE(pages->Rows[0]->StatusText->IsVisible());
    v->SetDownloadInfo("Downloading Vintage Kit", 1, 0.25);
    v->UpdateDownloadInfo();
    EXPECT_EQ(Text(pages->StatusText), "Downloading Vintage Kit");
}

// Row changes made on a worker thread are queued for the GUI thread. Two things can vanish before
// the queue is run: the row object, or the tile that it points to.
TEST_F(VantreelPages, RowChangesFromOtherThreadsAreDroppedOnceTheRowOrItsTileIsGone)
{
    Build(true, false);
    Vantreel::MItemStatus status;
    status.text = "Queued";
    status.textVisible = true;
    // The join makes the order certain: Show has returned, but its change has not been applied,
    // because only this thread runs the queue. It also keeps the captured references valid.
    const auto showFromWorker = [&status](Vantreel::MAddonRow& row) {
        std::thread([&row, &status] { row.Show(status); }).join();
    };
    showFromWorker(*pages->Rows[0]);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(Text(pages->Rows[0]->StatusText), "Queued");
    // The row goes before the GUI thread runs its change.
    showFromWorker(*pages->Rows[1]);
    // Destroys row 1 while its change is still queued. Running the queue must then not touch the
    // row.
    pages->Rows.pop_back();
    MEventProcessor::Global().ExecuteEvents();
    // The tile goes with its window.
    status.text = "Downloading";
    showFromWorker(*pages->Rows[0]);
    // Here the row lives on and its tile does not; TileWatch is how the row can tell.
    window.reset();
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_FALSE(pages->Rows[0]->TileWatch.IsAlive());
}

// The three spellings of the address must lead to the same complete address, so a list may hold a
// whole address or just a path on the site.
TEST_F(VantreelPages, AnAddonsGlobeOpensOneValidAddressOrSaysWhyNot)
{
    Build(true, false);
    std::vector<std::string> opened;
    v->OpenAddress = [&opened](const MStringT<60>& address) { opened.push_back(Std(address)); };
    // The list's own address, and paths on the web site with and without their first "/".
    const char* const forms[] = {"https://www.quorvane.com/addons/vintagekit", "/addons/vintagekit",
                                 "addons/vintagekit"};
    for (const char* www : forms) {
        CatalogueAttributes::SetText(v->AddonItems[0]->Entry, "www", Utf8(www));
        v->OnAddOnWWW(0);
    }
    EXPECT_EQ(opened, std::vector<std::string>(3, "https://www.quorvane.com/addons/vintagekit"));

    // No browser to start: the user is told.
    v->OpenAddress = nullptr;
    const std::string path = getenv("PATH");
    // With a folder without programs as the search path, no browser can be started. PATH belongs
    // to the whole process, so it is put back straight after the call.
    setenv("PATH", FreshFolder("-no-programs").c_str(), 1);
    v->OnAddOnWWW(0);
    setenv("PATH", path.c_str(), 1);
    // The message is looked for only after the queue has run, as it may be posted instead of being
    // reported within the call.
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_EQ(mErrors.size(), 1u);
    EXPECT_EQ(mErrors[0],
              "No web browser could be started to open \"https://www.quorvane.com/addons/vintagekit\".");
}

// All rows have the same kind of button. With the flag on the first row alone, the page's help
// holds that text once, however many add-ons are listed.
TEST_F(VantreelPages, OnlyTheFirstRowsDownloadButtonJoinsThePagesHelp)
{
    Build(true, false);
    ASSERT_EQ(pages->Rows.size(), 2u);
    EXPECT_TRUE(pages->Rows[0]->ActionButton->HasFlag(MControlFlags::HelpToParent));
    EXPECT_FALSE(pages->Rows[1]->ActionButton->HasFlag(MControlFlags::HelpToParent));
    // Each button still has its own help.
    EXPECT_TRUE(pages->Rows[1]->ActionButton->IsHelpAvailable(0));
}

TEST_F(VantreelPages, APictureOfTheCacheLoadsWithPixelScaleTwo)
{
    Build(true, false);
    // Stops here if the cached picture did not load, as the pixel read below needs one.
    ASSERT_FALSE(pages->Rows[0]->Image->IsEmpty());
    EXPECT_EQ(pages->Rows[0]->Image->GetScale(), 2);
    // SetUp wrote this picture with the colour 200, 60, 40, so a red value of 200 shows that the
    // pixels come from the cached file.
    EXPECT_EQ(pages->Rows[0]->Image->GetItem(3, 3).Red, 200);
}

TEST_F(VantreelPages, MissingPicturesArriveFromOtherThreadsThroughTheGuiQueue)
{
    // Served from the download override folder: one file that is no picture, then a picture.
    const std::string served = FreshFolder("-served");
    fs::create_directories(served + "/pics");
    WriteBytes(served + "/pics/VintageKit.png", "not a picture");
    WritePicture(served + "/pics/OrbisynthChoirs.png", MColor(10, 200, 30, 255));
    // Must be set before Build, which starts the fetches. An address below "/download" is then
    // read from this folder: "/download/pics/VintageKit.png" comes from "pics/VintageKit.png" in
    // it.
    v->DownloadOverridePath = Utf8(served);
    // Both cached pictures have to go, or the page would use them and fetch nothing.
    fs::remove(mSettings + "/VintageKit.png");
    fs::remove(mSettings + "/OrbisynthChoirs.png");
    SetText(v->AddonItems[0]->Entry, "image", "/download/pics/VintageKit.png");
    SetText(v->AddonItems[1]->Entry, "image", "/download/pics/OrbisynthChoirs.png");
    Build(true, false);
    // Nothing reached a tile while the page was built.
    EXPECT_TRUE(pages->Rows[1]->Image->IsEmpty());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The picture comes only through the GUI queue, so the loop has to run the queue itself;
    // merely sleeping would wait out the limit. The limit turns a lost picture into a failure
    // instead of a hang.
    while (pages->Rows[1]->Image->IsEmpty() && std::chrono::steady_clock::now() < end) {
        MEventProcessor::Global().ExecuteEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(pages->Rows[1]->Image->IsEmpty());
    EXPECT_EQ(pages->Rows[1]->Image->GetScale(), 2);
    // The served picture is green with 200, while the one removed from the cache had 120, so this
    // tells the new picture from the old one.
    EXPECT_EQ(pages->Rows[1]->Image->GetItem(3, 3).Green, 200);
    EXPECT_TRUE(fs::exists(mSettings + "/OrbisynthChoirs.png"));
    // What did not decode is gone from the cache, for the next start to fetch again.
    EXPECT_TRUE(pages->Rows[0]->Image->IsEmpty());
    EXPECT_FALSE(fs::exists(mSettings + "/VintageKit.png"));
}

TEST_F(VantreelPages, AnEmptyAddonListGivesTheTopLineAndAnEmptyScroller)
{
    // Cleared before Build, as the rows and filter boxes are made from the list while the page is
    // built.
    v->AddonList.Clear();
    Build(true, false);
    EXPECT_TRUE(pages->Rows.empty());
    EXPECT_TRUE(pages->FilterBoxes.empty());
    EXPECT_EQ(static_cast<MScroller*>(pages->AddonsScroller)->Container->Layouts.GetCount(), 0);
    EXPECT_NE(pages->InstallAllButton, nullptr);
    EXPECT_NE(pages->UninstallAddonsButton, nullptr);
    UseRealBoxes();
    ExpectBoxes(1);
    // With an empty list the handler goes straight to the note: one box, and no question before
    // it.
    v->OnInstallAllAddOns();
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"There are no addons to install."});
}

TEST_F(VantreelPages, TheFilterDisablesTilesOfUntickedPluginsUnlessTheyNameATickedOne)
{
    // Plug-in names compare ignoring case: both add-ons share one box.
    SetText(v->AddonItems[1]->Entry, "type", "beatwright");
    Build(true, false);
    ASSERT_EQ(pages->FilterBoxes.size(), 1u);
    v->AddonFilter[0]->Ticked = 0;
    // Setting Ticked alone leaves the tiles as they are; this handler applies the filter to them.
    v->OnUpdateORXBeatwrightList();
    for (const auto& row : pages->Rows) {
        EXPECT_FALSE(row->Tile->IsEnabled());
        // A filtered tile is only disabled. It keeps its Visible flag, so code that looks for
        // filtered add-ons must ask for the enabled state.
        EXPECT_TRUE(row->Tile->HasFlag(MControlFlags::Visible));
    }
    // An add-on whose entry names another, ticked plug-in stays enabled.
    auto other = std::make_unique<Vantreel::MAddonFilterEntry>();
    // Ticked is not set here: a new entry starts ticked, and the last check relies on that.
    other->PluginName = "Orbisynth";
    v->AddonFilter.push_back(std::move(other));
    // An add-on names further plug-ins by an attribute with the plug-in's name and the value 1.
    // Its own type, "beatwright", is still unticked.
    SetInt32(v->AddonItems[1]->Entry, "Orbisynth", 1);
    v->OnUpdateORXBeatwrightList();
    EXPECT_FALSE(pages->Rows[0]->Tile->IsEnabled());
    EXPECT_TRUE(pages->Rows[1]->Tile->IsEnabled());
}

TEST_F(VantreelPages, InstallAllAnsweredNoChangesAndSavesNothingYesQueuesTheCompatibleShownAddons)
{
    Build(true, false);
    UseRealBoxes();
    // Answering No must leave no trace: no item marked, and no settings file written.
    mAnswer = false;
    ExpectBoxes(1);
    v->OnInstallAllAddOns();
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].title, "Question");
    EXPECT_EQ(mBoxes[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(TakeBoxTexts(),
              (std::vector<std::string>{"Do you really want to download and install all available addons?"}));
    for (const auto& item : v->AddonItems)
        EXPECT_EQ(item->Download, 0);
    EXPECT_FALSE(fs::exists(mSettings + "/Settings.xml"));

    // The choirs need 17.05; the kernel is 17.04.
    v->KernelVersion = "17.04.00";
    mAnswer = true;
    ExpectBoxes(1);
    v->OnInstallAllAddOns();
    EXPECT_EQ(TakeBoxTexts().size(), 1u);
    // Both flags are 1: the kit is to be downloaded and then installed.
    EXPECT_EQ(v->AddonItems[0]->Download + v->AddonItems[0]->Install, 2);
    EXPECT_EQ(v->AddonItems[1]->Download, 0);
    EXPECT_TRUE(fs::exists(mSettings + "/Settings.xml"));
    EXPECT_EQ(Text(pages->Rows[0]->StatusText), "Queued");
    EXPECT_EQ(Text(pages->Rows[0]->ActionButton), "Stop download");
}

// "Install all" asks only when something is left to install (an add-on not installed, or an
// installed one with an update it can take); else a note says why nothing is queued.
TEST_F(VantreelPages, InstallAllWithNothingLeftToInstallSaysSoAndMarksNothing)
{
    Build(true, false);
    UseRealBoxes();
    mAnswer = false;
    // In these cases a kit installed with version 1 still has an update to take, and one with
    // version 3 has none. The third case shows that the filter is reported even though both
    // add-ons are waiting to be installed.
    const struct
    {
        const char* kernel;
        int kitInstalled, kitVersion, choirsInstalled;
        bool filtered; // both filter boxes unticked
        const char* shown;
    } cases[] = {
        {"17.05.00", 1, 3, 1, false, "All available addons are already installed."},
        // The choirs need 17.05.
        {"17.04.00", 1, 3, 0, false,
         "No addon can be installed now: the addons that are not installed yet need a newer version of "
         "Quorvane plugins."},
        {"17.05.00", 0, 1, 0, true,
         "The filter hides every addon, so none is installed. Tick the plugins whose addons you want under "
         "\"Filter addons by plugin\"."},
        // The kit's updates count.
        {"17.05.00", 1, 1, 1, false, "Do you really want to download and install all available addons?"},
        {"17.05.00", 0, 1, 1, false, "Do you really want to download and install all available addons?"},
    };
    Vantreel::MItem& kit = *v->AddonItems[0];
    Vantreel::MItem& choirs = *v->AddonItems[1];
    ASSERT_EQ(Std(kit.GetName()), "Vintage Kit");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        v->KernelVersion = c.kernel;
        kit.Installed = static_cast<char>(c.kitInstalled);
        kit.Version = c.kitVersion;
        choirs.Installed = static_cast<char>(c.choirsInstalled);
        ASSERT_EQ(v->AddonFilter.size(), 2u);
        // Written in both directions, because all cases share one page and the filter of the third
        // must not reach the fourth.
        for (const auto& entry : v->AddonFilter)
            entry->Ticked = c.filtered ? 0 : 1;
        v->OnUpdateORXBeatwrightList();
        // Exactly one box in each case, the question or a note. The question is answered No, so no
        // case marks an item for the next.
        ExpectBoxes(1);
        v->OnInstallAllAddOns();
        EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{c.shown});
        EXPECT_EQ(kit.Download + choirs.Download, 0);
    }
    EXPECT_FALSE(fs::exists(mSettings + "/Settings.xml"));
}

TEST_F(VantreelPages, TheRowButtonTogglesTheRequestAndStopsItsRunningTransfer)
{
    Build(true, false);
    UseRealBoxes();
    // A request goes through the check of the two instrument folders. They must be set and differ,
    // or a box would open for which no answer is queued.
    v->BeatwrightFactoryPath = "/srv/Beatwright";
    MWindows::SampleRoot = "/srv/Samples";
    Vantreel::MItem& kit = *v->AddonItems[0];
    v->OnAddonDownload(0);
    EXPECT_EQ(kit.Download, 1);
    v->OnAddonDownload(0);
    EXPECT_EQ(kit.Download, 0);
    EXPECT_FALSE(v->CurrentDownload.abortRequest);
    // While its file is transferred a click stops the transfer; the next queues it again.
    v->OnAddonDownload(0);
    // Imitates the state during a transfer: the item is marked as downloading and is the current
    // one. The click must then ask the running transfer to stop, which the plain toggle above did
    // not do.
    kit.Downloading = 1;
    v->CurrentItem = &kit;
    v->OnAddonDownload(0);
    EXPECT_TRUE(v->CurrentDownload.abortRequest);
    // The transfer counts as ended, so the next click is judged by the add-on alone.
    v->CurrentItem = nullptr;
    // An incompatible add-on is not queued.
    v->KernelVersion = "17.04.00";
    ExpectBoxes(1);
    v->OnAddonDownload(1);
    EXPECT_EQ(v->AddonItems[1]->Download, 0);
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].picture, MStdBitmap::Notice);
    EXPECT_EQ(TakeBoxTexts(),
              (std::vector<std::string>{"To download and install this addon, you need to "
                                        "install at least version 17.05 of Quorvane plugins."}));
}

TEST_F(VantreelPages, AManuallyInstalledAddonsRowShowsItInstalledAndAFailureIsAnError)
{
    // An installer reports failure by throwing. One that simply returns counts as successful, so
    // these empty methods are enough to have the add-on marked as installed.
    struct Accepting final : Vantreel::MAddonInstaller
    {
        void InstallBeatwrightPack(const MStringT<60>&, const MStringT<60>&) override {}
        void InstallProduct(const MStringT<60>&, const MStringT<60>&) override {}
    } installer;
    v->AddonInstaller = &installer;
    Build(true, false);
    const std::string file = FreshFolder("-chosen") + "/VintageKit.beatwrightpack";
    fs::copy_file(DemoFile("addons/VintageKit.beatwrightpack"), file);
    v->ManualAddonFiles.Add(Utf8(file));
    // ProcessOne is a step of the download thread, so it runs on a thread of its own here. Its
    // changes to the row are posted and show up once the queue is run.
    std::thread([this] { v->ProcessOne(); }).join();
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(v->AddonItems[0]->Installed, 1);
    EXPECT_EQ(Text(pages->Rows[0]->StatusText), "Installed version 1");
    EXPECT_TRUE(pages->Rows[0]->StatusText->HasFlag(MControlFlags::Visible));
    EXPECT_FALSE(pages->Rows[0]->ActionButton->HasFlag(MControlFlags::Visible))
        << Text(pages->Rows[0]->ActionButton);

    // A failed installation is an error box with its reason, not only a status line.
    struct Refusing final : Vantreel::MAddonInstaller
    {
        void InstallBeatwrightPack(const MStringT<60>&, const MStringT<60>&) override
        {
            // The text of the exception becomes the end of the error message, after the sentence
            // that names the add-on.
            throw MException("", "The pack is damaged.", 0);
        }
        void InstallProduct(const MStringT<60>&, const MStringT<60>&) override {}
    } refusing;
    v->AddonInstaller = &refusing;
    // The add-on is already installed by the first half. A file chosen by hand is nevertheless
    // processed again, which is what reaches the refusing installer.
    v->ManualAddonFiles.Add(Utf8(file));
    std::thread([this] { v->ProcessOne(); }).join();
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(mErrors,
              std::vector<std::string>{"Installation of Vintage Kit addon failed. The pack is damaged."});
}

/// The page with the program's own add-on installers, into folders of the test, and the
/// install-log folder emptied.
class VantreelManualAddons : public VantreelPages
{
protected:
    void SetUp() override
    {
        // Comes first: it creates the controller and the root that the lines below use.
        VantreelPages::SetUp();
        factory = FreshFolder("-factory");
        // The factory folder is held in two places, the engine's static setting and the
        // controller, and both have to name the test's folder.
        MAudioPlugin::SetBeatwrightFactoryPath(Utf8(factory));
        v->BeatwrightFactoryPath = Utf8(factory);
        MWindows::SampleRoot = Utf8(FreshFolder("-samples"));
        v->UseInstrumentAddonInstallers();
        logs = Std(MLargeResourceLibrary::GetInstallLogPath());
        // The log folder is not part of a test's own fresh folders, so logs left by another test
        // would appear in the uninstall list.
        fs::remove_all(logs);
        Build(true, false);
        Show(900, 560);
        UseRealBoxes();
    }
    void TearDown() override
    {
        fs::remove_all(logs);
        VantreelPages::TearDown();
    }

    /// "Install manually/3rd party addons", the file typed into the dialog's path row, Ok; then
    /// the download thread's step that installs it, answering the next boxes.
    void InstallManually(const std::string& file, int boxes)
    {
        // The step is queued before the click below, since the file dialog is modal: the click
        // does not return until the dialog has been closed from inside this step.
        system->DoInModal(
            [file](MWindowSystemHeadless& s, MControl& shown) {
                auto& dialog = static_cast<MFileDialog&>(shown);
                s.MoveMouseTo(*dialog.PathEdit);
                s.Click();
                s.SetModifiers(true, false, false);
                // Pressed with a modifier held, to select what the path row contains, so that the
                // typed path replaces it and is not added to it.
                s.PressKey('A');
                s.SetModifiers(false, false, false);
                s.TypeText(Utf8(file));
                s.PressKey(13);
                // Lets the dialog take in the typed path before Ok is clicked.
                MEventProcessor::Global().ExecuteEvents();
                s.MoveMouseTo(*dialog.OkButton);
                s.Click();
            },
            "type the file, Ok");
        system->MoveMouseTo(*pages->ManualInstallButton);
        system->Click();
        MEventProcessor::Global().ExecuteEvents();
        // The file must be the only one waiting, as the step below is meant to install just this
        // one.
        ASSERT_EQ(v->ManualAddonFiles.GetCount(), 1);
        EXPECT_EQ(Std(v->ManualAddonFiles[0]), file);
        ExpectBoxes(boxes);
        std::thread([this] { v->ProcessOne(); }).join();
        MEventProcessor::Global().ExecuteEvents();
        // Called by hand in place of the timer, so that the status line shows the text which the
        // worker left behind.
        v->UpdateDownloadInfo();
    }

    /// The names "Uninstall addons" offers, sorted.
    std::vector<std::string> UninstallList()
    {
        // Opens the real list, notes its rows and cancels, so nothing is marked for removal. At
        // least one log must exist: without any, a message box opens instead of the list window
        // and the cast below would be wrong.
        std::vector<std::string> listed;
        system->DoInModal(
            [&listed](MWindowSystemHeadless& s, MControl& shown) {
                auto& list = *static_cast<MListBoxWindow&>(shown).List;
                for (int i = 0; i < list.GetCount(); ++i)
                    listed.push_back(Std(list.GetItem(i)->GetItemID()));
                s.EndModal(shown, MModalValue::Cancel);
            },
            "look, Cancel");
        v->OnUninstallAddOns();
        // Sorted so that the result does not depend on the order in which the log files are found.
        std::sort(listed.begin(), listed.end());
        return listed;
    }

    std::string factory, logs;
};

TEST_F(VantreelManualAddons, ARenamedCopyOfAListedPackShowsItsRowInstalledAsAfterItsButton)
{
    Vantreel::MItem& kit = *v->AddonItems[0];
    Vantreel::MAddonRow& row = *pages->Rows[0];
    const std::string renamed = FreshFolder("-chosen") + "/kit backup (2).beatwrightpack";
    // The new file name has nothing in common with the listed one, so the add-on can only be
    // recognised by what the pack contains.
    fs::copy_file(DemoFile("addons/VintageKit.beatwrightpack"), renamed);
    // No box is expected: a pack that is recognised as a listed add-on needs no note.
    InstallManually(renamed, 0);
    EXPECT_TRUE(mErrors.empty());
    EXPECT_EQ(kit.Installed, 1);
    // The default 9 is neither of the stored values, so a missing attribute fails the check
    // instead of passing for 0 or 1.
    EXPECT_EQ(GetInt(kit.Settings, "Installed", 9), 1);
    EXPECT_EQ(Text(row.StatusText), "Installed version 1");
    EXPECT_TRUE(row.StatusText->HasFlag(MControlFlags::Visible));
    EXPECT_FALSE(row.ActionButton->HasFlag(MControlFlags::Visible));
    EXPECT_EQ(Text(pages->StatusText), "Installation of Vintage Kit addon finished successfully.");
    EXPECT_TRUE(fs::exists(factory + "/Kits/VintageKit/Kick.wav"));
    // Its log names the add-on, so "Uninstall addons" offers it by its name.
    MXmlItem log;
    // The log file is named after the installed file, with ".xml" added, while its "name"
    // attribute holds the add-on's name. The uninstall list shows the attribute.
    log.Load(Utf8(logs + "/kit backup (2).beatwrightpack.xml"));
    EXPECT_EQ(Std(log.GetAttribute("name", "")), "Vintage Kit");
    EXPECT_EQ(Std(log.GetAttribute("type", "")), "Beatwright");
    EXPECT_EQ(UninstallList(), std::vector<std::string>{"Vintage Kit"});
}

TEST_F(VantreelManualAddons, APackMatchingNoListedAddonIsInstalledUnderItsOwnNameAndABoxSaysSo)
{
    // A third party's pack under the listed pack's very file name is not that add-on: it goes
    // where packs go, under the name it carries.
    const std::string stranger = WriteWithLrl(
        R"({"flags": 34, "root": "product", "root_attributes": {"name": "Dusty Breaks"}, "entries": )"
        R"([{"kind": "file", "path": "Kits/DustyBreaks/Kick.wav", "data_hex": "00112233"}]})",
        "VintageKit.beatwrightpack");
    InstallManually(stranger, 1);
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].picture, MStdBitmap::Notice);
    EXPECT_EQ(TakeBoxTexts(),
              std::vector<std::string>{"The file VintageKit.beatwrightpack matched none of the "
                                       "listed addons. It was installed as the 3rd party addon "
                                       "\"Dusty Breaks\", which \"Uninstall addons\" can remove."});
    EXPECT_TRUE(mErrors.empty());
    EXPECT_EQ(Text(pages->StatusText), "Installation of Dusty Breaks addon finished successfully.");
    // The length is given because the first byte is zero: without it the string would end at once
    // and compare as empty.
    EXPECT_EQ(ReadBytes(factory + "/Kits/DustyBreaks/Kick.wav"), std::string("\x00\x11\x22\x33", 4));
    // The listed add-on stays as it was, although the file bore the name of its pack.
    EXPECT_EQ(v->AddonItems[0]->Installed, 0);
    EXPECT_TRUE(pages->Rows[0]->ActionButton->HasFlag(MControlFlags::Visible));
    EXPECT_EQ(UninstallList(), std::vector<std::string>{"Dusty Breaks"});
}

TEST_F(VantreelPages, AClickOnAnInstalledAddonsStatusOffersToInstallItAgain)
{
    v->BeatwrightFactoryPath = "/srv/Beatwright";
    MWindows::SampleRoot = "/srv/Samples";
    Build(true, false);
    Vantreel::MItem& kit = *v->AddonItems[0];
    kit.Installed = 1;
    kit.Version = 2;
    // The fields were set by hand, so the row learns of them only through this call.
    kit.UpdateStatus();
    // The page has to be laid out and shown, as the status text is clicked with the mouse.
    Show(900, 560);
    MStatic& status = *pages->Rows[0]->StatusText;
    ASSERT_TRUE(status.IsVisible());
    EXPECT_EQ(Text(&status), "Installed version 2");
    EXPECT_FALSE(pages->Rows[0]->ActionButton->HasFlag(MControlFlags::Visible));
    UseRealBoxes();
    mAnswer = false;
    ExpectBoxes(1);
    // The mouse stays on the text, so the second click below needs no further move.
    system->MoveMouseTo(status);
    system->Click();
    EXPECT_EQ(TakeBoxTexts(),
              (std::vector<std::string>{"Do you want to mark this addon \"not installed\", so "
                                        "the engine can redownload and reinstall it?"}));
    EXPECT_EQ(kit.Installed, 1);
    mAnswer = true;
    ExpectBoxes(1);
    // With Yes the add-on goes back to "not installed", both in the item and in the stored
    // settings, and its button returns in place of the status text.
    system->Click();
    EXPECT_EQ(TakeBoxTexts().size(), 1u);
    EXPECT_EQ(kit.Installed, 0);
    EXPECT_TRUE(pages->Rows[0]->ActionButton->HasFlag(MControlFlags::Visible));
    EXPECT_EQ(GetInt(kit.Settings, "Installed", 9), 0);
}

TEST_F(VantreelPages, TheInstrumentFoldersMustBeSetAndDiffer)
{
    Build(true, false);
    UseRealBoxes();
    Vantreel::MItem& kit = *v->AddonItems[0];
    const std::string factoryError = "Please specify the Beatwright factory path first. Even if you are not "
                                     "using Beatwright, some of our plugins still require its resources.";
    // Styled: the two folder names in green, as runs of the box's text.
    const std::string sameError = "\"Orbisynth sample path\" c" + std::to_string(MStdColor::Green);
    // The factory folder is checked before the sample folder, so with both empty only the first is
    // reported. The two are compared as texts ignoring case: "/SRV/samples" is the same folder as
    // "/srv/Samples", while a trailing slash or a subfolder makes a different one.
    struct Case
    {
        const char* factory;
        const char* samples;
        bool fine;
        std::string error;
        bool styled;
    } cases[] = {
        {"", "", false, factoryError, false},
        {"/srv/X", "", false,
         "Please specify the Orbisynth sample path first. Even if you are not using Orbisynth, some of our "
         "plugins still require its resources.",
         false},
        {"/srv/Samples", "/SRV/samples", false, sameError, true},
        {"/srv/Samples", "/srv/Samples/", true, "", false},
        {"/srv/Samples", "/srv/Samples/Drums", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.factory) + " | " + c.samples);
        v->BeatwrightFactoryPath = c.factory;
        MWindows::SampleRoot = c.samples;
        // A refused case swaps the two flags, so both are set again for the next one.
        kit.Download = 1;
        kit.Install = 0;
        ExpectBoxes(c.fine ? 0 : 1);
        EXPECT_EQ(v->EnsureFolders(0), c.fine);
        MEventProcessor::Global().ExecuteEvents();
        // Takes the boxes out and leaves mBoxes empty for the next case in one step.
        const std::vector<ShownBox> boxes = std::exchange(mBoxes, {});
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        ASSERT_EQ(boxes.size(), c.fine ? 0u : 1u);
        if (!c.fine) {
            EXPECT_EQ(boxes[0].picture, MStdBitmap::Exclamation);
            EXPECT_EQ(boxes[0].styled, c.styled);
            if (c.styled)
                EXPECT_NE(boxes[0].text.find(c.error), std::string::npos) << boxes[0].text;
            else
                EXPECT_EQ(boxes[0].text, c.error);
        }
        // On refusal the request moves from Download to Install, so no transfer starts while the
        // folders are wrong.
        EXPECT_EQ(kit.Download, c.fine ? 1 : 0);
        EXPECT_EQ(kit.Install, c.fine ? 0 : 1);
    }
    // Without a row nothing changes but the message.
    v->BeatwrightFactoryPath = "";
    kit.Download = 1;
    ExpectBoxes(1);
    // With -1 there is no item whose request could be changed, so the kit keeps its Download flag.
    EXPECT_FALSE(v->EnsureFolders(-1));
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{factoryError});
    EXPECT_EQ(kit.Download, 1);
}

TEST_F(VantreelPages, ADropKeepsTheAddonFilesInTheirOrderAndTheDialogAddsItsChoice)
{
    Build(true, false);
    MStringList dropped;
    // Two of the four are kept. The extension is compared ignoring case, "b.zip" is of another
    // kind, and the last is merely named "mproduct" without having an extension.
    for (const char* path : {"/in/a.mproduct", "/in/b.zip", "/in/c.BEATWRIGHTPACK", "/in/mproduct"})
        dropped.Add(path);
    EXPECT_TRUE(pages->ManualInstallButton->AcceptFiles(dropped));
    ASSERT_EQ(v->ManualAddonFiles.GetCount(), 2);
    EXPECT_EQ(Std(v->ManualAddonFiles[0]), "/in/a.mproduct");
    EXPECT_EQ(Std(v->ManualAddonFiles[1]), "/in/c.BEATWRIGHTPACK");

    // The dialog is asked only once the instrument folders are fine.
    int asked = 0;
    v->ChooseAddonFiles = [&asked](MStringList& files) {
        ++asked;
        files.Add("/in/d.mproduct");
        return true;
    };
    // The folders are not set yet, so the handler stops at the check. The error goes to mErrors,
    // because this test has not switched to real boxes.
    v->OnManualInstallORXBeatwrightAddOn();
    EXPECT_EQ(asked, 0);
    v->BeatwrightFactoryPath = "/srv/Beatwright";
    MWindows::SampleRoot = "/srv/Samples";
    v->OnManualInstallORXBeatwrightAddOn();
    EXPECT_EQ(asked, 1);
    // The chosen file is added behind the two dropped ones; the choice does not replace the
    // waiting files.
    EXPECT_EQ(Std(v->ManualAddonFiles[2]), "/in/d.mproduct");

    // Without a chooser of its own the page opens the toolkit's file dialog "Install addons"
    // over its window, for add-on files; cancelled, it adds nothing.
    v->ChooseAddonFiles = nullptr;
    std::string caption;
    int extensions = 0;
    // Replies to the toolkit's dialog with Cancel after noting its caption and the number of
    // extensions in its filter. The list then still has the three files from before.
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& shown) {
            auto& dialog = static_cast<MFileDialog&>(shown);
            caption = Std(dialog.GetCaptionText());
            extensions =
                dialog.Selector->Filter != nullptr ? dialog.Selector->Filter->GetExtensionCount() : 0;
            s.EndModal(shown, MModalValue::Cancel);
        },
        "look, Cancel");
    v->OnManualInstallORXBeatwrightAddOn();
    EXPECT_EQ(caption, "Install addon(s)");
    EXPECT_EQ(extensions, 2);
    EXPECT_EQ(v->ManualAddonFiles.GetCount(), 3);
}

TEST_F(VantreelPages, UninstallAddonsListsLogsOncePerNameIgnoringCaseAndFlagsExactMatches)
{
    Build(true, false);
    UseRealBoxes();
    const std::string logs = Std(MLargeResourceLibrary::GetInstallLogPath());
    // Logs of other tests may lie in this folder, and the first check needs it to be gone.
    fs::remove_all(logs);
    // Nothing logged: the note, no list.
    ExpectBoxes(1);
    v->OnUninstallAddOns();
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].picture, MStdBitmap::Notice);
    EXPECT_TRUE(mBoxes[0].styled);
    EXPECT_NE(mBoxes[0].text.find("\"There are no addons, that could be uninstalled.\" f"), std::string::npos)
        << mBoxes[0].text;
    mBoxes.clear();

    fs::create_directories(logs);
    // Two logs share one name, the third differs only in case, the fourth has no name and the
    // fifth cannot be loaded. This gives two rows but four logs: the row "Drums" stands for the
    // first three, and "d Pads" is taken from the file name.
    std::ofstream(logs + "/a.xml") << "<log name=\"Drums\"/>";
    std::ofstream(logs + "/b.xml") << "<log name=\"Drums\"/>";
    std::ofstream(logs + "/c.xml") << "<log name=\"drums\"/>";
    std::ofstream(logs + "/d Pads.xml") << "<log/>";
    std::ofstream(logs + "/e.xml"); // empty: does not load
    std::vector<std::string> listed;
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& shown) {
            auto& list = *static_cast<MListBoxWindow&>(shown).List;
            for (int i = 0; i < list.GetCount(); ++i)
                listed.push_back(Std(list.GetItem(i)->GetItemID()));
            // Ticks the first row, "Drums".
            list.SetItemCheck(0, 1, 0);
            s.EndModal(shown, MModalValue::Ok);
        },
        "tick Drums, Ok");
    v->OnUninstallAddOns();
    EXPECT_EQ(listed, (std::vector<std::string>{"Drums", "d Pads"}));
    ASSERT_EQ(v->UninstallAddonLogs.size(), 4u);
    std::vector<int> flags;
    for (const auto& log : v->UninstallAddonLogs)
        flags.push_back(static_cast<int>(GetInt(*log, "uninstallflag", 0)));
    // Listing ignores case, but flagging does not: the log named "drums" has no row of its own and
    // is not marked when "Drums" is ticked.
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(Std(v->UninstallAddonLogs[3]->GetAttribute("name", "")), "d Pads");
    // The handler only sets the request and stops the running transfer; the removal is not done
    // within this call.
    EXPECT_EQ(v->UninstallAddonsRequest.load(), 1);
    EXPECT_TRUE(v->CurrentDownload.abortRequest);

    // Pressed again while the removal runs: the note, no list.
    ExpectBoxes(1);
    // No download thread has taken up the request, so it is still set and the second press meets
    // it.
    v->OnUninstallAddOns();
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"Addon(s) uninstallation already in progress, please "
                                                       "wait until it's finished and try again."});
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    fs::remove_all(logs);
}

TEST_F(VantreelPages, StyledTextsShowInTheirBoxesAsStyleNotAsMarkUp)
{
    Build(true, true);
    Show(1000, 700);
    v->AskYesNo = nullptr;
    v->ShowInfo = nullptr;
    v->ShowError = nullptr;
    // A folder name with quotes and an ampersand shows as it is, in bold.
    const std::string downloads = Std(v->DownloadPath);
    v->DownloadPath = Utf8(downloads + "/Tom & \"Jerry's\" <kit>");
    v->OfflineFolderPath = v->DownloadPath;
    const std::string folder = Std(v->DownloadPath);
    fs::create_directories(folder);
    // The lines from here to the sample root prepare the five cases: a pack to delete, a plug-in
    // package folder, no install logs, and two instrument folders that differ only in case.
    // Without one of them its case would show another box.
    std::ofstream(folder + "/a.mproduct") << "x";
    fs::create_directories(mSettings + "/PKG");
    fs::remove_all(Std(MLargeResourceLibrary::GetInstallLogPath()));
    v->BeatwrightFactoryPath = "/srv/Same";
    MWindows::SampleRoot = "/srv/same";

    // Pictures to look at, in the build folder.
    const std::string shots = TestScreenshotFolder();
    fs::create_directories(shots);
    std::vector<ShownBox> boxes;
    // The runs are pieces of the dump form; "f" after the quotes marks the bold ones in these
    // texts.
    const struct
    {
        const char* name;
        std::function<void()> open;
        const char* title;
        int picture;
        // Runs the box must show, in the STMLDump form.
        std::vector<std::string> runs;
    } cases[] = {
        {"clear-plugins",
         [this] { v->OnClearPluginPackages(); },
         "Question",
         MStdBitmap::Question,
         {"\"plugin\" f", "\"Future plugin installations or updates"}},
        {"clear-addons",
         [this] { v->OnClearAddonPackages(); },
         "Question",
         MStdBitmap::Question,
         {"\"" + folder + "\" f", "\"addon\" f"}},
        {"same-folders",
         [this] { v->EnsureFolders(0); },
         "Error",
         MStdBitmap::Exclamation,
         {"\"Orbisynth sample path\" c" + std::to_string(MStdColor::Green),
          "\"Beatwright factory path\" c" + std::to_string(MStdColor::Green)}},
        {"no-addons",
         [this] { v->OnUninstallAddOns(); },
         "Information",
         MStdBitmap::Notice,
         {"\"There are no addons, that could be uninstalled.\" f"}},
        {"offline-made",
         [this] { v->FinalizeOfflineDataDownload(); },
         "Information",
         MStdBitmap::Notice,
         {"\"" + folder + "\" f", "\"Load offline installatin data\" c" + std::to_string(MStdColor::Green)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        AnswerShownBox(*system, boxes, MModalValue::No, shots + "/" + c.name + ".png");
        // The box is modal and the step queued above answers it, so the box has been recorded by
        // the time this returns.
        c.open();
        ASSERT_EQ(boxes.size(), 1u);
        const ShownBox& box = boxes[0];
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.picture, c.picture);
        EXPECT_FALSE(box.topLevel); // over the shown window
        EXPECT_TRUE(box.styled) << box.text;
        for (const std::string& run : c.runs)
            EXPECT_NE(box.text.find(run), std::string::npos) << run << " in" << box.text;
        // No tag is left as text.
        for (const char* tag : {"<b>", "<p>", "<cgreen>", "</b>", "&amp;", "&quot;"})
            EXPECT_EQ(box.text.find(tag), std::string::npos) << tag << " in" << box.text;
    }
    // The questions were answered No: nothing was deleted.
    EXPECT_TRUE(fs::exists(folder + "/a.mproduct"));
    EXPECT_TRUE(fs::exists(mSettings + "/PKG"));
    // A plain text stays plain: its own quotes and brackets are letters.
    boxes.clear();
    AnswerShownBox(*system, boxes, MModalValue::Ok);
    // With the folder gone, the same handler reports an error as plain text. The special
    // characters in the name must then come through unchanged.
    fs::remove_all(folder);
    v->OnClearAddonPackages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].styled);
    EXPECT_EQ(boxes[0].text, "Nothing to delete in path: " + folder);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    // The sample root is static and would otherwise carry over to later tests.
    MWindows::SampleRoot = MStringT<60>();
}

// --- Settings page --------------------------------------------------------------------------------------

TEST_F(VantreelPages, SettingsTicksComeFromTheirKeysMissingMeansTicked)
{
    SetInt32(v->PackageSettings, "CheckAU", 0);
    // 256 has a low byte of 0, so the box comes out unticked, although the number itself is not
    // zero.
    SetInt32(v->PackageSettings, "CheckAutoClearPkgs", 256); // only the low byte counts
    // Starts as 1 so that the 0 checked below can only come from building the page.
    v->InstalledFormatAU = 1;
    Build(false, true);
    std::vector<int> ticks;
    for (MCheckBox* box : pages->FormatBoxes)
        ticks.push_back(box->GetCheck());
    ticks.push_back(pages->ORXInstrBox->GetCheck());
    for (MCheckBox* box : pages->AutoBoxes)
        ticks.push_back(box->GetCheck());
    // Four formats, then the instrument box, then three automatic options. The zeros are AU in
    // third place and the clearing of packages in the last; the keys that were not stored give 1.
    EXPECT_EQ(ticks, (std::vector<int>{1, 1, 0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(v->InstalledFormatAU, 0);
    EXPECT_EQ(v->CheckAutoClearPkgsBox, 0);
    EXPECT_EQ(tabs->TabSet->GetCount(), 1);

    // A silent installation keeps the snapshot.
    TearDown();
    SetUp();
    SetInt32(v->PackageSettings, "CheckVST", 0);
    v->SilentInstall = true;
    v->InstalledFormatVST = 1;
    Build(false, true);
    // The page's tick for VST is off, but a silent run must not carry it into the snapshot, so the
    // 1 set above remains.
    EXPECT_EQ(v->InstalledFormatVST, 1);
}

TEST_F(VantreelPages, AtLeastOneFormatStaysTicked)
{
    Build(false, true);
    UseRealBoxes();
    MCheckBox** boxes = pages->FormatBoxes;
    for (int i : {0, 1, 2}) {
        boxes[i]->SetCheck(MTypeStorage<char, char>::Value(0));
        MOnNotifyParams params;
        params.control = boxes[i];
        // The test runs the handler itself after setting the tick, with params.control telling it
        // which box has changed.
        boxes[i]->OnChange.ExecuteImmediately(params);
    }
    EXPECT_TRUE(TakeBoxTexts().empty());
    // Three formats may go without a message, as one is still ticked.
    EXPECT_EQ(v->CheckAAXBox, 1);
    boxes[3]->SetCheck(MTypeStorage<char, char>::Value(0));
    MOnNotifyParams params;
    params.control = boxes[3];
    ExpectBoxes(1);
    boxes[3]->OnChange.ExecuteImmediately(params);
    EXPECT_EQ(
        TakeBoxTexts(),
        (std::vector<std::string>{
            "Invalid plugin interface configuration detected. At least one interface must be selected."}));
    // After the message, the handler ticks the last box again, so both the control and the stored
    // value end as 1.
    EXPECT_EQ(boxes[3]->GetCheck(), 1);
    EXPECT_EQ(v->CheckAAXBox, 1);
}

TEST_F(VantreelPages, ClearingAddonPackagesCountsOnlyTheTopLevelAddonFiles)
{
    Build(true, true);
    UseRealBoxes();
    const std::string downloads = Std(v->DownloadPath);
    // The first of three states: the folder does not exist, which is reported as an error. The
    // next one, a folder without anything to delete, gets a notice instead.
    fs::remove_all(downloads);
    ExpectBoxes(1);
    v->OnClearAddonPackages();
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].picture, MStdBitmap::Exclamation);
    EXPECT_EQ(TakeBoxTexts(), (std::vector<std::string>{"Nothing to delete in path: " + downloads}));

    fs::create_directories(downloads + "/old");
    std::ofstream(downloads + "/notes.txt") << "x";
    // None of these three files counts: the pack has no bytes, the text file has the wrong
    // extension and the third lies in a subfolder. The total is therefore 0.
    std::ofstream(downloads + "/empty.mproduct");
    std::ofstream(downloads + "/old/deep.beatwrightpack") << "kept";
    ExpectBoxes(1);
    v->OnClearAddonPackages();
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].picture, MStdBitmap::Notice);
    EXPECT_EQ(TakeBoxTexts(), (std::vector<std::string>{"Nothing to delete in path: " + downloads +
                                                        "\n\nAddon installation packages folder is empty."}));

    // 1.5 GiB in two sparse files.
    fs::resize_file(downloads + "/empty.mproduct", 1LL << 30);
    std::ofstream(downloads + "/b.BeatwrightPack");
    fs::resize_file(downloads + "/b.BeatwrightPack", 1LL << 29);
    // Set so that the two answers can be told apart: No keeps the flag, while Yes clears it,
    // because the pack is no longer there.
    v->AddonItems[0]->Downloaded = 1;
    mAnswer = false;
    ExpectBoxes(1);
    v->OnClearAddonPackages();
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_TRUE(mBoxes[0].styled);
    // The size and the folder in bold.
    EXPECT_NE(mBoxes[0].text.find("\"1.50\" f"), std::string::npos) << mBoxes[0].text;
    EXPECT_NE(mBoxes[0].text.find("\"" + downloads + "\" f"), std::string::npos) << mBoxes[0].text;
    TakeBoxTexts();
    EXPECT_TRUE(fs::exists(downloads + "/empty.mproduct"));
    EXPECT_EQ(v->AddonItems[0]->Downloaded, 1);

    mAnswer = true;
    // Two boxes this time: the question and then the report that all is deleted.
    ExpectBoxes(2);
    v->OnClearAddonPackages();
    EXPECT_FALSE(fs::exists(downloads + "/empty.mproduct"));
    EXPECT_FALSE(fs::exists(downloads + "/b.BeatwrightPack"));
    // Deleting keeps to the same rule as counting, so the pack in the subfolder and the text file
    // are left.
    EXPECT_TRUE(fs::exists(downloads + "/old/deep.beatwrightpack"));
    EXPECT_TRUE(fs::exists(downloads + "/notes.txt"));
    EXPECT_EQ(TakeBoxTexts().back(), "All addon packages have been successfully deleted.");
    EXPECT_EQ(v->AddonItems[0]->Downloaded, 0);
}

TEST_F(VantreelPages, ClearingPluginPackagesOfflineAsksForTheOfflineDataAgain)
{
    v->OfflineMode = true;
    Build(false, true);
    UseRealBoxes();
    // Without a package folder there is nothing to ask, so the single box is the note.
    ExpectBoxes(1);
    v->OnClearPluginPackages();
    EXPECT_EQ(TakeBoxTexts(),
              (std::vector<std::string>{
                  "Nothing to delete, plugin installation packages have already been cleared."}));
    fs::create_directories(mSettings + "/PKG/Kernel");
    std::ofstream(mSettings + "/PKG/Kernel/k.pkg") << "k";
    // The state after offline data was loaded: the flag is set and the load button is off.
    // Deleting the packages must undo both, since the loaded data is gone and has to be loaded
    // again.
    v->OfflineDataLoaded = true;
    pages->OfflineLoadButton->SetEnabled(0);
    ExpectBoxes(2);
    v->OnClearPluginPackages();
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_EQ(mBoxes.size(), 2u);
    EXPECT_EQ(mBoxes[0].picture, MStdBitmap::Question);
    EXPECT_NE(mBoxes[0].text.find("Since you are in offline mode"), std::string::npos) << mBoxes[0].text;
    EXPECT_FALSE(fs::exists(mSettings + "/PKG"));
    EXPECT_FALSE(v->OfflineDataLoaded);
    EXPECT_TRUE(pages->OfflineLoadButton->IsEnabled());
    EXPECT_EQ(TakeBoxTexts().back(), "All packages have been successfully deleted.");
}

TEST_F(VantreelPages, TheDownloadFolderGetsTheMakersFolderUnlessItEndsWithIt)
{
    Build(false, true);
    // Only the last folder is looked at, and with its case: "/a/Quorvane/b" has the name in the
    // middle and still gets it added, and so does "/a/quorvane".
    const struct
    {
        const char* chosen;
        const char* stored;
    } cases[] = {
        {"/home/u/Quorvane", "/home/u/Quorvane"},
        {"/Volumes/X", "/Volumes/X/Quorvane"},
        {"/a/Quorvane/b", "/a/Quorvane/b/Quorvane"},
        {"/a/quorvane", "/a/quorvane/Quorvane"},
    };
    for (const auto& c : cases) {
        pages->DownloadPathEdit->SetPath(c.chosen);
        v->OnChangeDownloadPath();
        EXPECT_EQ(Std(v->DownloadPath), c.stored);
        // Read from disk into a new element, which proves that the change was saved and not just
        // kept in memory.
        MXmlItem saved;
        saved.Load(Utf8(mSettings + "/SettingsPackage.xml"));
        EXPECT_EQ(Std(saved.GetAttribute("DownloadPath", "")), c.stored);
    }
}

TEST_F(VantreelPages, TheInstrumentFolderEditsStoreNormalisedPaths)
{
    const MStringT<60> gpu = MModule::GetDataPath_File_User_RootLevel("GPU.xml", 0);
    // A file left behind could name a folder of its own, and the first check expects the default.
    fs::remove(Std(gpu));
    const MStringT<60> defaultSamples = MWindows::SampleRootDefault;
    Build(false, true);
    EXPECT_EQ(Std(pages->SamplePathEdit->GetPath()), Std(MWindows::SampleRootDefault));

    pages->SamplePathEdit->SetPath("/srv/Sounds/Orbisynth/");
    v->OnChangeSamplePath();
    // The trailing slash is removed before the folder is kept and written to the file.
    EXPECT_EQ(Std(MWindows::SampleRoot), "/srv/Sounds/Orbisynth");
    MXmlItem stored;
    stored.Load(gpu);
    EXPECT_EQ(Std(stored.GetAttribute("SampleRoot", "")), "/srv/Sounds/Orbisynth");

    pages->FactoryPathEdit->SetPath("/srv/Drums/Beatwright/");
    v->OnChangeBeatwrightFactoryPath();
    // The controller keeps the text as it was entered, with its slash, while the engine's setting
    // holds it without. Code that compares the two has to allow for that.
    EXPECT_EQ(Std(v->BeatwrightFactoryPath), "/srv/Drums/Beatwright/");
    EXPECT_EQ(Std(MAudioPlugin::GetBeatwrightFactoryPath()), "/srv/Drums/Beatwright");
    EXPECT_TRUE(mErrors.empty());
    // The file and the static sample root outlive the test, so both are put back.
    fs::remove(Std(gpu));
    MWindows::SampleRoot = defaultSamples;
}

TEST_F(VantreelPages, TheSampleFolderIsTheOneTheGuiRootRead)
{
    const std::string gpu = Std(MModule::GetDataPath_File_User_RootLevel("GPU.xml", 0));
    const std::string read = FreshFolder("-read samples");
    const std::string later = FreshFolder("-later samples");
    const auto write = [&gpu](const std::string& folder) {
        MXmlItem settings("GPU");
        SetText(settings, "SampleRoot", Utf8(folder));
        settings.SaveXML(Utf8(gpu), 0);
    };
    write(read);
    // Reads the file in the way the root does at a program's start, so the first folder is now the
    // one in use.
    MWindows::LoadGPUSettings();
    // Changed on disk after the start: the page keeps what the root read.
    write(later);
    Build(false, true);
    EXPECT_EQ(Std(pages->SamplePathEdit->GetPath()), read);
    fs::remove(gpu);
    MWindows::SampleRoot = MStringT<60>();
}

// --- Offline panel -------------------------------------------------------------------------------------

TEST_F(VantreelPages, TheOfflinePanelStartsCollapsedWithLoadingDisabledOnline)
{
    // The controller is online here, so there is no offline data to load, but it can be
    // downloaded.
    Build(true, true);
    EXPECT_TRUE(pages->OfflinePanel->IsCollapsed());
    EXPECT_TRUE(pages->OfflinePanel->HasFlag(MControlFlags::Collapsable));
    EXPECT_FALSE(pages->OfflineLoadButton->IsEnabled());
    EXPECT_TRUE(pages->OfflineDownloadButton->IsEnabled());
    EXPECT_EQ(pages->InstallerPCBox->GetCheck(), 0);
    EXPECT_EQ(pages->InstallerMacBox->GetCheck(), 1);
    EXPECT_EQ(Std(pages->OfflineFolderEdit->GetPath()), Std(v->OfflineFolderPath));

    // The plug-ins page's actions would go to the server: off until offline data is loaded.
    MControl* const actions[] = {new MButton(*window, "", MContent("INSTALL / CHANGE", 8)),
                                 new MButton(*window, "", MContent("Repair installation", 8)),
                                 new MButton(*window, "", MContent("Uninstall all", 8))};
    v->InstallChangeButton = actions[0];
    v->RepairButton = actions[1];
    v->UninstallAllButton = actions[2];
    v->OfflineMode = true;
    // The mode flag alone changes no control; this call applies it. It is needed again below, once
    // the data counts as loaded.
    v->UpdateControlsInOfflineMode();
    EXPECT_TRUE(pages->OfflineLoadButton->IsEnabled());
    EXPECT_FALSE(pages->OfflineDownloadButton->IsEnabled());
    EXPECT_FALSE(pages->InstallerPCBox->IsEnabled());
    EXPECT_FALSE(pages->OfflineAddonsButton->IsEnabled());
    for (MControl* action : actions)
        EXPECT_FALSE(action->IsEnabled()) << Text(action);
    v->OfflineDataLoaded = true;
    v->UpdateControlsInOfflineMode();
    for (MControl* action : actions)
        EXPECT_TRUE(action->IsEnabled()) << Text(action);
}

TEST_F(VantreelPages, InstallControlsFollowTheRunAndThePreparation)
{
    Build(true, true);
    // The plug-ins page's action buttons, where that page exists.
    auto* install = new MButton(*window, "", MContent("INSTALL / CHANGE", 8));
    auto* switcher = new MPanel(*window, "VersionMode", 0);
    v->InstallChangeButton = install;
    v->VersionSwitcher = switcher;
    // During a run, what would disturb it is switched off, including the format boxes. Queuing
    // add-ons stays possible, so "Install all" remains enabled.
    pages->EnableInstallControls(false);
    EXPECT_FALSE(install->IsEnabled());
    EXPECT_FALSE(switcher->IsEnabled());
    EXPECT_FALSE(pages->ClearAddonPackagesButton->IsEnabled());
    EXPECT_FALSE(pages->OfflineDownloadButton->IsEnabled());
    EXPECT_FALSE(pages->FormatBoxes[2]->IsEnabled());
    EXPECT_TRUE(pages->InstallAllButton->IsEnabled());
    pages->EnableInstallControls(true);

    // While a preparation runs: the offline and add-on controls, the formats left alone.
    v->OfflinePhase = 1;
    pages->EnableInstallControls(false);
    EXPECT_FALSE(pages->InstallAllButton->IsEnabled());
    EXPECT_FALSE(pages->OfflineFolderEdit->IsEnabled());
    EXPECT_FALSE(pages->InstallerMacBox->IsEnabled());
    EXPECT_TRUE(pages->FormatBoxes[0]->IsEnabled());
    EXPECT_TRUE(pages->OfflineDownloadButton->IsEnabled());
    v->OfflinePhase = 0;

    // Offline: loading comes back, the download stays off.
    v->OfflineMode = true;
    pages->EnableInstallControls(false);
    // Enabling does not simply switch everything on: it respects the mode, so offline the download
    // button stays disabled.
    pages->EnableInstallControls(true);
    EXPECT_TRUE(pages->OfflineLoadButton->IsEnabled());
    EXPECT_FALSE(pages->OfflineDownloadButton->IsEnabled());
}

TEST_F(VantreelPages, EveryControlIsEnabledAgainWhenTheOfflinePreparationEnds)
{
    Build(true, true);
    auto* install = new MButton(*window, "", MContent("INSTALL / CHANGE", 8));
    v->InstallChangeButton = install;
    // Ending the preparation works on this folder, so it must be a real one that belongs to the
    // test.
    v->OfflineFolderPath = Utf8(FreshFolder("-offline"));
    // The preparation's package phase, with nothing left to fetch: the next queue step ends it.
    v->OfflinePhase = 2;
    v->EnableInstallControls(false);
    MControl* const controls[] = {install,
                                  pages->InstallAllButton,
                                  pages->UninstallAddonsButton,
                                  pages->ManualInstallButton,
                                  pages->OfflineFolderEdit,
                                  pages->InstallerPCBox,
                                  pages->InstallerMacBox,
                                  pages->OfflineAddonsButton,
                                  pages->OfflineDownloadButton,
                                  pages->ClearPluginPackagesButton,
                                  pages->FormatBoxes[0]};
    // Proves that the controls were really off; otherwise the final loop would pass without
    // anything having been enabled.
    EXPECT_FALSE(pages->InstallAllButton->IsEnabled());
    EXPECT_FALSE(install->IsEnabled());
    // As the download thread ends it, the GUI thread coming to the posted work afterwards.
    std::thread([this] { v->ProcessOne(); }).join();
    MEventProcessor::Global().ExecuteEvents();
    // The worker's step has ended the preparation, and the controls checked below were enabled by
    // work it left in the queue.
    EXPECT_EQ(v->OfflinePhase.load(), 0);
    for (size_t i = 0; i < std::size(controls); ++i)
        EXPECT_TRUE(controls[i]->IsEnabled()) << "control " << i;
}

TEST_F(VantreelPages, TheOfflineFolderIsCheckedAndCreated)
{
    Build(false, true);
    UseRealBoxes();
    v->OfflineFolderPath = "";
    ExpectBoxes(1);
    EXPECT_FALSE(v->EnsureOfflineFolder());
    EXPECT_EQ(
        TakeBoxTexts(),
        (std::vector<std::string>{
            "No target folder for offline installation data is set. Please set correct folder first!"}));
    const std::string file = FreshFolder("-plain") + "/file";
    std::ofstream(file) << "x";
    v->OfflineFolderPath = Utf8(file);
    EXPECT_TRUE(v->EnsureOfflineFolder());

    const std::string home = std::getenv("HOME");
    // Removed first, so that the folder found at the end can only have been made by the check
    // itself.
    fs::remove_all(home + "/Offline Data");
    v->OfflineFolderPath = "~/Offline Data/Quorvane/";
    EXPECT_TRUE(v->EnsureOfflineFolder());
    // The "~" has been replaced by the home folder and the trailing slash dropped, and the cleaned
    // path is stored back. Both missing levels are created.
    EXPECT_EQ(Std(v->OfflineFolderPath), home + "/Offline Data/Quorvane");
    EXPECT_TRUE(fs::is_directory(home + "/Offline Data/Quorvane"));
    fs::remove_all(home + "/Offline Data");
}

TEST_F(VantreelPages, StartingAndCancellingThePreparationAsksWithoutHoldingTheListLockAgainstOtherThreads)
{
    Build(true, true);
    v->OfflineFolderPath = Utf8(FreshFolder("-offline"));
    // An ordinary request that is already waiting when the preparation starts. It has to be set
    // aside and given back later.
    v->AddonItems[0]->Download = 1;
    bool lockFree = true;
    v->AskYesNo = [this, &lockFree](const MStringT<60>& text, bool) {
        mQuestions.push_back(Std(text));
        // The lock is tried from another thread, because the thread that asks might be the one
        // holding it. If it is held, MLockerT throws and lockFree turns false. Other threads need
        // this lock, and a question can stay open for long.
        std::thread other([this, &lockFree] {
            try {
                MLockerT<1> held(v->PackageListLock, false);
            } catch (const MException&) {
                lockFree = false;
            }
        });
        other.join();
        return mAnswer;
    };
    v->OnDownloadOfflineInstallData();
    EXPECT_EQ(v->OfflinePhase.load(), 2); // no add-on chosen: the packages at once
    EXPECT_EQ(Text(pages->OfflineDownloadButton), "Stop download");
    // The request has moved from Download to RequeueAfterOffline, so the ordinary queue does not
    // run it during the preparation, and the row's button is off in the meantime.
    EXPECT_EQ(v->AddonItems[0]->RequeueAfterOffline, 1);
    EXPECT_EQ(v->AddonItems[0]->Download, 0);
    EXPECT_FALSE(pages->Rows[0]->ActionButton->IsEnabled());

    // The same button now cancels. Cancelling asks first, then sets the stop request and gives the
    // add-on its Download flag back.
    v->OnDownloadOfflineInstallData();
    ASSERT_EQ(mQuestions.size(), 2u);
    EXPECT_EQ(mQuestions[1], "Do you really want to cancel the download of the offline installation data?");
    EXPECT_EQ(v->StopAllOfflineDownloads.load(), 1);
    EXPECT_EQ(v->AddonItems[0]->Download, 1);
    EXPECT_TRUE(pages->Rows[0]->ActionButton->IsEnabled());
    EXPECT_TRUE(lockFree);

    // The queue's ending gives the caption back.
    pages->RestoreOfflineButton();
    EXPECT_EQ(Text(pages->OfflineDownloadButton), "Download offline installation data");
}

TEST_F(VantreelPages, TheAddonChoiceTakesTheTickedRowsWhateverEndsTheWindow)
{
    Build(true, true);
    // A name from before, which must be gone afterwards: the ticks replace the earlier choice and
    // are not added to it.
    v->OfflineAddonNames.Add("stale");
    system->DoInModal(
        [](MWindowSystemHeadless& s, MControl& shown) {
            auto& list = *static_cast<MListBoxWindow&>(shown).List;
            list.SetItemCheck(1, 1, 0);
            // Even Cancel keeps the ticks. The choice is read from the rows after the window
            // closes, not from the way it was closed.
            s.EndModal(shown, MModalValue::Cancel);
        },
        "tick the choirs, Cancel");
    v->OnSelectOfflineAddons();
    ASSERT_EQ(v->OfflineAddonNames.GetCount(), 1);
    EXPECT_EQ(Std(v->OfflineAddonNames[0]), "Orbisynth Choirs");

    // Opened again, the list shows the choice; closed unchanged, the choice stays.
    std::vector<int> checks;
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& shown) {
            auto& list = *static_cast<MListBoxWindow&>(shown).List;
            for (int i = 0; i < list.GetCount(); ++i)
                checks.push_back(list.GetItem(i)->GetCheck());
            s.EndModal(shown, MModalValue::Cancel);
        },
        "look, Cancel");
    v->OnSelectOfflineAddons();
    // Only the second row is ticked: the names stored by the first call are turned back into ticks
    // when the list opens.
    EXPECT_EQ(checks, (std::vector<int>{0, 1}));
    ASSERT_EQ(v->OfflineAddonNames.GetCount(), 1);
    EXPECT_EQ(Std(v->OfflineAddonNames[0]), "Orbisynth Choirs");
}

TEST_F(VantreelPages, AFinishedFolderIsReportedOnce)
{
    Build(true, true);
    v->OfflineFolderPath = "/media/usb/Offline";
    // The mark that a preparation has finished, set by hand. The timer's handler turns it into the
    // box and must take it back, or the next tick would report again.
    v->OfflineDataReady = 1;
    UseRealBoxes();
    // One box, the folder in bold; the second tick shows none.
    ExpectBoxes(1);
    v->OnTimer();
    MEventProcessor::Global().ExecuteEvents();
    v->OnTimer();
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].picture, MStdBitmap::Notice);
    EXPECT_NE(mBoxes[0].text.find("\"/media/usb/Offline\" f"), std::string::npos) << mBoxes[0].text;
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    v->UpdateDownloadInfo();
    EXPECT_EQ(Text(pages->StatusText),
              "Folder '/media/usb/Offline' containing offline installation data is successfully created!");
    // Finished, as a finished run: the bar stands full.
    EXPECT_EQ(pages->DownloadProgressBar->ProgressValue, 1.0);
    const std::string log = Log();
    const size_t done = log.find(" Offline folder successfully created!");
    ASSERT_NE(done, std::string::npos);
    // Goes to the start of the line after the message, where the separator is expected.
    const size_t next = log.find('\n', done) + 1;
    std::string separator = log.substr(next, log.find('\n', next) - next);
    // The search stops at the line feed, so a line ending with carriage return and line feed
    // leaves the first of them in the text.
    if (!separator.empty() && separator.back() == '\r')
        separator.pop_back();
    // More than 290 characters are needed: the separator has something in front of it, which is
    // not compared. The check also protects the subtraction below, as size() - 290 would wrap
    // around for a shorter line.
    ASSERT_GT(separator.size(), 290u);
    EXPECT_EQ(separator.substr(separator.size() - 290), " " + std::string(289, '='));
}

// --- Questions of other threads ------------------------------------------------------------------------

TEST_F(VantreelPages, QuestionsFromOtherThreadsAreAskedOnTheGuiThread)
{
    Build(true, false);
    Show(900, 560);
    v->FileInfoText = pages->StatusText;
    // From here on, a question asked on a worker is passed to this thread, and the worker waits
    // for the answer.
    v->RouteQuestionsToGuiThread(true);
    std::thread::id shownOn;
    std::string asked;
    system->DoInModal(
        [&shownOn, &asked](MWindowSystemHeadless& s, MControl& shown) {
            shownOn = std::this_thread::get_id();
            // A checked cast, because the kind of window is part of what is tested; another kind
            // gives "not a box" and fails the comparison.
            auto* box = dynamic_cast<MMessageDialogWindow*>(&shown);
            asked = box != nullptr ? Std(box->Info->GetContentRef().GetText()) : "not a box";
            s.EndModal(shown, MModalValue::Yes);
        },
        "Yes");
    // The engine's preset merge asks on the download thread.
    std::atomic<bool> finished{false};
    MAnswer answer = MAnswer::Ignore;
    std::thread worker([&] {
        answer = MShowYesNoIgnore(v->FileInfoText, "Rewrite the preset file?");
        finished = true;
    });
    // This thread must keep running the queue until the worker is done. Joining at once would
    // block for good, as the worker waits for an answer that only this thread can give.
    while (!finished.load()) {
        MEventProcessor::Global().ExecuteEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(shownOn, std::this_thread::get_id());
    EXPECT_EQ(asked, "Rewrite the preset file?");
    EXPECT_EQ(answer, MAnswer::Yes);

    // A box that fails on the GUI thread still answers, by its rule, and the asker goes on.
    finished = false;
    int ruled = -1;
    std::thread failing([&] {
        // The last argument, 2, is the answer used when the question itself fails. The exception
        // is thrown on this thread and must not leave the worker waiting.
        ruled = v->AskOnGuiThread([]() -> int { throw MException("", "No box could be made.", 0); }, 2);
        finished = true;
    });
    while (!finished.load()) {
        MEventProcessor::Global().ExecuteEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    failing.join();
    EXPECT_EQ(ruled, 2);

    // Asked while the thread is being stopped, before the GUI thread took it up: its rule
    // answers, and the queued question shows nothing later.
    v->RequestDownloadThreadStop();
    std::thread late([&] { answer = MShowYesNoIgnore(v->FileInfoText, "Rewrite the preset file?"); });
    // Here a join without running the queue is right: once the stop is requested, the asker no
    // longer waits for this thread.
    late.join();
    // The answer was Yes before, so Ignore shows that the call has really set it.
    EXPECT_EQ(answer, MAnswer::Ignore);
    // The abandoned question is still queued. If it opened a box now, there would be no scripted
    // step to answer it.
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    v->RouteQuestionsToGuiThread(false);
}

// --- Pictures -------------------------------------------------------------------------------------------

// Both pages with folders that do not depend on the sandbox's path.
void BuildGoldenPages(Vantreel& v, const std::function<void()>& build)
{
    v.DownloadPath = "/srv/Downloads/Quorvane";
    v.OfflineFolderPath = "/srv/Offline";
    MAudioPlugin::SetBeatwrightFactoryPath("/srv/Beatwright");
    const MStringT<60> defaultSamples = MWindows::SampleRootDefault;
    // The page copies the default into its edit while it is built, so the static value is replaced
    // just for that time and then restored.
    MWindows::SampleRootDefault = "/srv/Samples";
    build();
    MWindows::SampleRootDefault = defaultSamples;
}

TEST_F(VantreelPages, GoldenPagesLookRight)
{
    BuildGoldenPages(*v, [this] { Build(true, true); });
    Show(900, 560);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(*window, shot));
    // Crop takes inclusive corners, hence the -1: a window of 900 x 560 is cut to 0..899 and
    // 0..559.
    shot.Crop({0, 0, window->Size.x - 1, window->Size.y - 1});
    ExpectGoldenBitmap(shot, "tests/installer/golden", "addons_page");
    // Index 1 is the second tab, the settings page, since Build creates the add-ons page first.
    tabs->TabSet->SetSelected(MTypeStorage<int, int>::Value(1), 1);
    MEventProcessor::Global().ExecuteEvents();
    pages->OfflinePanel->SetCollapsed(MTypeStorage<char, char>::Value(0));
    // Opening the panel changes the height it needs, so the window is laid out again before the
    // picture is taken.
    window->Initialize();
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_TRUE(system->GetScreenshot(*window, shot));
    shot.Crop({0, 0, window->Size.x - 1, window->Size.y - 1});
    ExpectGoldenBitmap(shot, "tests/installer/golden", "settings_page");
}

// The golden page again, its pictures arriving after the window is up. Neither tile changes its
// size for its picture: the window is not laid out again, only each tile's own controls.
TEST_F(VantreelPages, PicturesThatKeepTheirTilesSizesLayOutOnlyTheirTiles)
{
    const std::string served = FreshFolder("-served");
    fs::create_directories(served + "/pics");
    for (const char* name : {"VintageKit.png", "OrbisynthChoirs.png"})
        fs::rename(mSettings + "/" + name, served + "/pics/" + name);
    v->DownloadOverridePath = Utf8(served);
    SetText(v->AddonItems[0]->Entry, "image", "/download/pics/VintageKit.png");
    SetText(v->AddonItems[1]->Entry, "image", "/download/pics/OrbisynthChoirs.png");
    BuildGoldenPages(*v, [this] { Build(true, true); });
    // Counts the layouts of the window. It must exist before the window is shown, so that the
    // starting count includes those of the showing.
    auto* probe = new WindowLayoutProbe(*window, "probe");
    // The steps of Show() without its last one: that helper runs the queue, which could deliver a
    // picture before the count is taken.
    window->Position = {0, 0};
    window->Size = {900, 560};
    window->FirstInitialize();
    window->Show();
    const int shown = probe->Count;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits without running the queue, so that both pictures are ready but not yet in their tiles.
    // The check for an empty image below confirms that.
    while (!pages->Pictures.IsDone() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(pages->Pictures.IsDone());
    ASSERT_TRUE(pages->Rows[0]->Image->IsEmpty());
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_FALSE(pages->Rows[0]->Image->IsEmpty());
    EXPECT_FALSE(pages->Rows[1]->Image->IsEmpty());
    // The pictures have arrived in the tiles and the window's count is unchanged, so only the
    // tiles were laid out.
    EXPECT_EQ(probe->Count, shown);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(*window, shot));
    shot.Crop({0, 0, window->Size.x - 1, window->Size.y - 1});
    // The same golden picture as for the page built with cached pictures: arriving late must make
    // no visible difference.
    ExpectGoldenBitmap(shot, "tests/installer/golden", "addons_page");
}

} // namespace

namespace {

// Needs only the controller, so neither a window system nor pages are set up here.
class VantreelFinalisation : public QueueTestBase
{};

TEST_F(VantreelFinalisation, TheClosingMessageComesAfterThePackageListIsReleasedToOtherThreads)
{
    LoadController(DemoTree() + "/download");
    // Starts as false and becomes true only if the message is shown and the other thread gets the
    // lock, so a message that never came would fail too.
    bool lockFree = false;
    int shown = 0;
    v->ShowInfo = [this, &lockFree, &shown](const MStringT<60>&) {
        ++shown;
        // Another thread has to try, as the finishing thread could be the owner of the lock
        // itself.
        std::thread other([this, &lockFree] {
            try {
                MLockerT<1> held(v->PackageListLock, false);
                lockFree = true;
            } catch (const MException&) {
            }
        });
        other.join();
    };
    // Stands for a run in progress; finishing must set it back to 0.
    v->RunKind = 1;
    v->FinalizePluginInstallation();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(v->RunKind.load(), 0);
}

} // namespace
// The chooser of a folder edit opens on the edit's folder, wherever it lies: the download folder
// here is in no folder the listing of "/" names.
TEST_F(VantreelPages, BrowseOpensTheChooserOnTheFolderOfTheEdit)
{
    Build(false, true);
    // The window is shown so that the small button of the edit has a place where the mouse can hit
    // it.
    Show(1280, 800);
    const std::string folder = Std(pages->DownloadPathEdit->GetPath());
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::string shown;
    int row = -1;
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl& window) {
            MDirectoryTreeControl& tree = *static_cast<MDirectoryDialog&>(window).Tree;
            // Read as soon as the dialog opens, before any input, so this is the folder it chose
            // by itself.
            shown = Std(tree.GetSelectedPath());
            row = tree.GetRowOf(tree.GetSelected());
            window.EndModal(MModalValue::Cancel);
        },
        "Browse");
    // SelectButton belongs to the folder edit and opens the dialog. The step above is queued
    // beforehand, since the click returns only after the dialog has closed.
    system->MoveMouseTo(*pages->DownloadPathEdit->SelectButton);
    system->Click();
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(shown, folder);
    EXPECT_GT(row, 0); // a row of its own, its folders open on the way
}
