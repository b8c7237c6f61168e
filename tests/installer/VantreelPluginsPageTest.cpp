// The main window's frame and the plug-ins page on the headless window system, built from a
// small catalogue: categories, filter and search, selection, bundles, the version switcher,
// the repair choices, "Uninstall all", the scale, the picture cache (against nginx) and the
// engine's rewrite question.
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/style/MTexturedStyle.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_Shell.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MStringFormatter.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "presets/MStyleConfiguration.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/gui/CaptionButtons.h"
#include "tests/gui/content/STMLTestSupport.h"
#include "tests/installer/PageLayoutSupport.h"
#include "tests/installer/TestInstaller.h"
#include "tests/io/TestHTTPSServers.h"
#include "tests/platform/headless/ShownBox.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

namespace {

// Two categories of one name, a hidden one (its value does not count), a title of its own, a
// "(new)" mark in capitals, a plug-in that needs a newer kernel and a beta one.
constexpr char kPageCatalogue[] = R"xml(<VantreelDefinition>
 <category name="Effects" columns="3">
  <item name="Ripple Delay" namevisual="Ripple Pro" postfix="(NEW)" bundles="1;3">RippleDelay</item>
  <item name="Glass Verb" postfix="(alpha)" bundles="3" minkernel="17.10.00">GlassVerb</item>
 </category>
 <category name="Instruments" columns="2">
  <item name="Orbisynth" bundles="3" beta="1">Orbisynth</item>
 </category>
 <category name="effects" columns="3">
  <item name="Tape Echo" bundles="12">TapeEcho</item>
 </category>
 <category name="Internal" columns="1" hidden="0">
  <item name="Secret Tool" bundles="2">SecretTool</item>
 </category>
 <bundle name="Mixing" id="3" highlight="1"/>
 <bundle name="Starter" id="1"/>
 <bundle name="Extra" id="12"/>
</VantreelDefinition>)xml";

constexpr char kPageDatabase[] = R"(<PackageDatabase><versions>
 <version name="16.00" beta="0"/><version name="16.01" beta="1"/><version name="17.00"/>
</versions></PackageDatabase>)";

using PagesGui = TexturedHeadlessGui;

class PluginsPage : public testing::Test
{
protected:
    void SetUp() override
    {
        mLog = OpenTestLog();
        mStyleScale = PagesGui::Get().textured.Scale;
        mStyleDPIFactor = PagesGui::Get().textured.WindowDPIFactor;
    }
    // The shared GUI as the test found it: the style's scale, and no window place or style
    // settings saved in the home for the next test's window to take.
    void TearDown() override
    {
        const std::string state = v ? Std(Window().GetStateFileName()) : std::string();
        v.reset();
        MEventProcessor::Global().ExecuteEvents();
        MProgramLog::Close();
        MTexturedStyle& style = PagesGui::Get().textured;
        if (style.Scale != mStyleScale || style.WindowDPIFactor != mStyleDPIFactor) {
            style.Scale = mStyleScale;
            style.WindowDPIFactor = mStyleDPIFactor;
            style.Initialize(PagesGui::Get().module);
        }
        std::error_code ignored;
        if (!state.empty())
            std::filesystem::remove(state, ignored);
        std::filesystem::remove(Std(PagesGui::Get().module.GetStyleSettingsPath(1)), ignored);
    }

    /// A controller with the page built from the catalogue (and the database when given).
    void Build(const char* catalogue = kPageCatalogue, const char* database = kPageDatabase,
               const std::function<void(Vantreel&)>& before = {})
    {
        v = std::make_unique<Vantreel>(Utf8(settings.empty() ? FreshFolder("-settings") : settings));
        v->LoadSettings();
        LoadXmlText(v->InstallerDefinition, catalogue);
        if (database != nullptr)
            LoadXmlText(v->PackageDatabase, database);
        // Pictures come from an empty local folder unless a test serves them.
        if (!network)
            v->DownloadOverridePath = Utf8(FreshFolder("-no-pictures"));
        if (before)
            before(*v);
        v->CreateMainWindow(PagesGui::Get().module.GetDesktop());
        v->CreateFrame();
        Window().Show();
        PagesGui::Get().system->SetPositionAndSize(Window(), {0, 0, 1279, 799});
        Window().Initialize();
    }
    MControl& Window() { return *v->GetMainWindow(); }
    /// Runs the GUI thread's queue until the page's picture fetch has ended and handed over all.
    void WaitForPictures()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!v->PluginsPage->Pictures.IsDone() && std::chrono::steady_clock::now() < end) {
            MEventProcessor::Global().ExecuteEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(v->PluginsPage->Pictures.IsDone());
        MEventProcessor::Global().ExecuteEvents();
    }
    Vantreel::MPluginTileControl& Tile(const std::string& name)
    {
        for (auto& plugin : v->PluginItems)
            if (Std(plugin.Name) == name)
                return *static_cast<Vantreel::MPluginTileControl*>(plugin.Tile);
        ADD_FAILURE() << "no tile " << name;
        return *static_cast<Vantreel::MPluginTileControl*>(v->PluginItems[0].Tile);
    }
    Vantreel::MPluginItem& Plugin(const std::string& name)
    {
        for (auto& plugin : v->PluginItems)
            if (Std(plugin.Name) == name)
                return plugin;
        return v->PluginItems[0];
    }
    /// The names of the tiles shown, in page order.
    std::string Shown()
    {
        std::string out;
        for (auto& plugin : v->PluginItems)
            if (plugin.Tile != nullptr && Tile(Std(plugin.Name)).IsVisible())
                out += (out.empty() ? "" : ",") + Std(plugin.Name);
        return out;
    }
    std::string Selected()
    {
        std::string out;
        for (auto& plugin : v->PluginItems)
            if (plugin.Tile != nullptr && plugin.Tile->IsSelected())
                out += (out.empty() ? "" : ",") + Std(plugin.Name);
        return out;
    }
    std::string Titles()
    {
        std::string out;
        for (MControl* title : v->CategoryTitles)
            out += title->IsVisible() ? "1" : "0";
        return out;
    }
    std::string Counter() { return Std(v->SelectedCountText->GetContentRef().GetText()); }
    MControl& Box(const std::string& name)
    {
        for (MControl* box : v->PluginsPage->FilterBoxes)
            if (Std(box->ID) == name)
                return *box;
        ADD_FAILURE() << "no box " << name;
        return *v->PluginsPage->FilterBoxes[0];
    }
    void ClickOn(MControl& control)
    {
        MWindowSystemHeadless& system = *PagesGui::Get().system;
        system.AdvanceClock(600);
        system.MoveMouseTo(control);
        system.Click();
        MEventProcessor::Global().ExecuteEvents();
    }
    std::string Log()
    {
        MProgramLog::Close();
        return ReadBytes(mLog);
    }
    MOnNotifyParams From(MControl& control)
    {
        MOnNotifyParams params;
        params.control = &control;
        return params;
    }

    MOnNotifyParams none;
    MOnClickParams click;
    /// Reused by the next Build when set.
    std::string settings;
    /// Pictures are fetched from Server.
    bool network = false;
    std::unique_ptr<Vantreel> v;
    /// Reads the next count boxes the page shows into boxes, answering questions with answer and
    /// the rest with Ok.
    void ExpectBoxes(int count)
    {
        for (int i = 0; i < count; ++i)
            AnswerShownBoxBy(*PagesGui::Get().system, boxes, [this](const ShownBox& box) {
                if (box.picture == MStdBitmap::Question)
                    return answer ? MModalValue::Yes : MModalValue::No;
                return MModalValue::Ok;
            });
    }
    /// The text of the first box shown with the picture; empty when none was.
    std::string TextOf(int picture) const
    {
        for (const ShownBox& box : boxes)
            if (box.picture == picture)
                return box.text;
        return {};
    }
    std::vector<ShownBox> boxes;
    bool answer = true;
    std::string mLog;
    double mStyleScale = 1.0, mStyleDPIFactor = 0.0;
};

TEST_F(PluginsPage, CategoriesGiveTitlesTilesAndOneBoxPerDistinctShownName)
{
    Build();
    ASSERT_EQ(v->PluginItems.size(), 5u);
    EXPECT_EQ(v->CategoryTitles.size(), 4u);
    // "Effects" and "effects" share a box; "Internal" is hidden and has none.
    std::set<std::string> boxes;
    for (MControl* box : v->PluginsPage->FilterBoxes)
        boxes.insert(Std(box->ID));
    EXPECT_EQ(boxes, (std::set<std::string>{"Effects", "Instruments"}));
    EXPECT_EQ(Std(Tile("Ripple Delay").ID), "Ripple Pro");
    EXPECT_EQ(Std(Tile("Glass Verb").ID), "Glass Verb");
    EXPECT_TRUE(Plugin("Secret Tool").Hidden);
    // Buttons in document order, the list by id.
    std::string buttons;
    for (MControl* button : v->PluginsPage->BundleButtons)
        buttons += Std(button->ID) + " ";
    EXPECT_EQ(buttons, "SelectMixing SelectStarter SelectExtra ");
    ASSERT_EQ(v->BundleList.size(), 3u);
    EXPECT_EQ(v->BundleList[0].Id, 1);
    EXPECT_EQ(v->BundleList[2].Id, 12);
    EXPECT_EQ(Counter(), "0");
    EXPECT_EQ(Std(v->InstallerVersionText->GetContentRef().GetText()), "Installer v02.30");
}

TEST_F(PluginsPage, TheStartUpsFirstStateHidesTheHiddenCategoryAndLabelsTheVersion)
{
    Build();
    v->InstalledVersion = "17.05";
    v->ShowFirstPageState();
    EXPECT_EQ(Titles().back(), '0');
    EXPECT_FALSE(static_cast<MControl&>(Tile("Secret Tool")).IsVisible());
    EXPECT_EQ(Counter(), "0");
    EXPECT_EQ(Std(v->PluginVersionText->GetContentRef().GetText()), "Plugin v17.05");

    // Offline without a package database the label names the first version.
    v->OfflineMode = true;
    v->PackageDatabase.Clear();
    v->ShowFirstPageState();
    EXPECT_EQ(Std(v->PluginVersionText->GetContentRef().GetText()), "Plugin v17");
    EXPECT_EQ(v->PluginVersionText->GetContentRef().GetData()->Alignment, MAlignment::Center);
}

// An empty installed version in the settings is no version: the label names the first one, as
// the page is built and after the start-up.
TEST_F(PluginsPage, AnEmptyInstalledVersionIsLabelledAsTheFirstVersion)
{
    Build(kPageCatalogue, kPageDatabase, [](Vantreel& controller) {
        MVariant empty;
        empty.SetString(MStringT<60>());
        controller.PackageSettings.SetAttribute("InstalledVersion", empty);
    });
    EXPECT_EQ(Std(v->PluginVersionText->GetContentRef().GetText()), "Plugin v17");
    v->InstalledVersion = "";
    v->ShowFirstPageState();
    EXPECT_EQ(Std(v->PluginVersionText->GetContentRef().GetText()), "Plugin v17");
}

TEST_F(PluginsPage, EveryShownCategoryKeepsItsTitleWhereverTheHiddenOneStands)
{
    // The last category is a shown one: its title stays, the hidden one's goes.
    Build(R"xml(<VantreelDefinition>
 <category name="Synths" columns="2"><item name="Orbisynth" bundles="1">Orbisynth</item></category>
 <category name="Internal" columns="1" hidden="1"><item name="Secret Tool" bundles="1">SecretTool</item></category>
 <category name="Drums" columns="2"><item name="Beatwright" bundles="1">Beatwright</item></category>
</VantreelDefinition>)xml");
    v->ShowFirstPageState();
    EXPECT_EQ(Titles(), "101");
    EXPECT_EQ(Shown(), "Orbisynth,Beatwright");
    const struct
    {
        const char* text;
        const char* titles;
    } searches[] = {{"beat", "001"}, {"orbi", "100"}, {"none", "000"}, {"", "101"}};
    for (const auto& search : searches) {
        SCOPED_TRACE(search.text);
        v->SearchEdit->SetText(Utf8(search.text));
        MOnNotifyParams params = From(*v->SearchEdit);
        v->OnSearchPlugins(params);
        EXPECT_EQ(Titles(), search.titles);
    }
    // Command, Option and Shift with "Select all" bring the hidden category back, title and all.
    MWindowSystemHeadless& system = *PagesGui::Get().system;
    system.SetModifiers(true, true, true);
    v->OnSelectAllBundles(none);
    system.SetModifiers(false, false, false);
    EXPECT_EQ(Titles()[1], '1');
    EXPECT_TRUE(Tile("Secret Tool").IsVisible());
}

TEST_F(PluginsPage, AnEmptyCatalogueGivesAnEmptyPage)
{
    Build("<VantreelDefinition/>", nullptr);
    EXPECT_TRUE(v->PluginItems.empty());
    EXPECT_TRUE(v->CategoryTitles.empty());
    EXPECT_TRUE(v->PluginsPage->FilterBoxes.empty());
    // Without a database the switcher offers the beta mode only.
    ASSERT_EQ(v->PluginVersionList.GetCount(), 1);
    EXPECT_EQ(Std(v->PluginVersionList[0]), "Latest + beta");
    EXPECT_EQ(v->MSwitcherPluginVersion, 0);
}

TEST_F(PluginsPage, TheVersionListAndTheSwitchersChoiceFollowTheSettings)
{
    struct Case
    {
        const char* settings; // attributes of the package settings
        bool offline;
        int chosen;
    };
    const Case cases[] = {
        {"", false, 3},                // no setting: "Latest + beta"
        {"CheckBeta=\"0\"", false, 2}, // the old key: "Latest"
        {"CheckBeta=\"1\"", false, 3},
        {"MSwitcherPluginVersion=\"17.00\"", false, 1},  // a fixed version
        {"MSwitcherPluginVersion=\"latest\"", false, 2}, // case ignored
        {"MSwitcherPluginVersion=\"15.00\"", false, 3},  // no such entry: the last
        {"MSwitcherPluginVersion=\"16.00\"", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Build(kPageCatalogue, kPageDatabase, [&c](Vantreel& vantreel) {
            LoadXmlText(vantreel.PackageSettings, std::string("<Settings ") + c.settings + "/>");
            vantreel.OfflineMode = c.offline;
        });
        std::string list;
        for (int i = 0; i < v->PluginVersionList.GetCount(); ++i)
            list += Std(v->PluginVersionList[i]) + ";";
        EXPECT_EQ(list, "16.00;17.00;Latest;Latest + beta;");
        EXPECT_EQ(v->MSwitcherPluginVersion, c.chosen);
        EXPECT_EQ(v->PreviousMSwitcherPluginVersion, c.chosen);
        EXPECT_FALSE(v->PackageSettings.HasAttribute("CheckBeta"));
        EXPECT_EQ(v->VersionSwitcher->IsEnabled(), !c.offline);
        v.reset();
    }
}

TEST_F(PluginsPage, BoxesHideTheirCategoriesAndSearchNarrowsByName)
{
    Build();
    EXPECT_EQ(Shown(), "Ripple Delay,Glass Verb,Orbisynth,Tape Echo,Secret Tool");
    ClickOn(Box("Effects"));
    // Both "Effects" categories go, titles with them; the hidden category is left alone.
    EXPECT_EQ(Shown(), "Orbisynth,Secret Tool");
    EXPECT_EQ(Titles(), "0101");

    ClickOn(Box("Effects"));
    EXPECT_EQ(Shown(), "Ripple Delay,Glass Verb,Orbisynth,Tape Echo,Secret Tool");
    EXPECT_EQ(Titles(), "1111");

    struct Search
    {
        const char* text;
        const char* shown;
        const char* titles;
    };
    const Search searches[] = {
        {"ECHO", "Tape Echo", "0010"}, // capitals find lower case; the hidden one's title goes
        {"Pro", "", "0000"},           // the shown title holds it, the name does not
        {"delay", "Ripple Delay", "1000"},
        {"Tool", "", "0000"}, // a hidden category's tile, once hidden, stays so
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.text);
        v->SearchEdit->SetText(Utf8(s.text));
        MOnNotifyParams params = From(*v->SearchEdit);
        v->OnSearchPlugins(params);
        EXPECT_EQ(Shown(), s.shown);
        EXPECT_EQ(Titles(), s.titles);
    }
    // With the box unticked a matching name stays hidden.
    ClickOn(Box("Effects"));
    v->SearchEdit->SetText("Echo");
    MOnNotifyParams params = From(*v->SearchEdit);
    v->OnSearchPlugins(params);
    EXPECT_EQ(Shown(), "");
    // "Clear" brings back what the filter allows.
    v->OnClearSearchPlugins(params);
    EXPECT_EQ(Std(v->SearchEdit->GetText()), "");
    EXPECT_EQ(Shown(), "Orbisynth");
}

TEST_F(PluginsPage, SelectAllTakesShownCompatibleTilesAndSelectNoneClearsHiddenOnes)
{
    Build();
    ClickOn(Box("Instruments"));
    v->OnSelectAllBundles(none);
    // Glass Verb needs kernel 17.10; Orbisynth is filtered away.
    EXPECT_EQ(Selected(), "Ripple Delay,Tape Echo,Secret Tool");
    EXPECT_EQ(Counter(), "3");

    ClickOn(Box("Instruments"));
    Tile("Orbisynth").SetSelected(true);
    ClickOn(Box("Instruments"));
    EXPECT_EQ(Counter(), "4"); // hidden tiles count
    v->OnSelectNoneBundles(none);
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(Counter(), "0");

    // With Command, Option and Shift held it shows the hidden category instead of selecting.
    Tile("Secret Tool").SetVisible(0);
    v->CategoryTitles.back()->SetVisible(0);
    MWindowSystemHeadless& system = *PagesGui::Get().system;
    system.SetModifiers(true, true, true);
    v->OnSelectAllBundles(none);
    system.SetModifiers(false, false, false);
    EXPECT_TRUE(Tile("Secret Tool").IsVisible());
    EXPECT_TRUE(v->CategoryTitles.back()->IsVisible());
    EXPECT_EQ(Selected(), "");
}

TEST_F(PluginsPage, BundleIdsMatchAsTextInsideTheList)
{
    Build();
    MControl& starter = *v->PluginsPage->BundleButtons[1];
    ClickOn(starter);
    // Id 1 is found in "1;3" and in "12".
    EXPECT_EQ(Selected(), "Ripple Delay,Tape Echo");
    ClickOn(*v->PluginsPage->BundleButtons[0]);
    // Id 3 adds Orbisynth (beta, allowed in the beta mode) but never the incompatible Glass Verb.
    EXPECT_EQ(Selected(), "Ripple Delay,Orbisynth,Tape Echo");
    EXPECT_EQ(Counter(), "3");
}

TEST_F(PluginsPage, ClicksToggleCompatiblePlugInsAndExplainTheOthers)
{
    Build();
    MControl& title = *Tile("Ripple Delay").Children[1];
    ClickOn(title);
    EXPECT_EQ(Selected(), "Ripple Delay");
    ClickOn(*Tile("Ripple Delay").StatusText);
    EXPECT_EQ(Selected(), "");

    struct Case
    {
        const char* plugin;
        bool installed;
        int mode;
        const char* message;
    };
    const Case cases[] = {
        {"Glass Verb", false, 3,
         "The Glass Verb plugin is not compatible with current version: 17.00.00. It requires minimum "
         "version: "
         "17.10.00.\n\nTo install this plugin, update your plugins to a newer version by setting the version "
         "mode to 'Latest' or 'Latest + beta'."},
        {"Glass Verb", true, 3, "To uninstall this plugin"},
        {"Orbisynth", false, 2,
         "The Orbisynth plugin is currently in beta, and its installation requires the Vantreel version mode "
         "to "
         "be set to 'Latest + Beta'!"},
        {"Orbisynth", true, 2, "its uninstallation requires"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        boxes.clear();
        Plugin(c.plugin).Installed = c.installed ? 1 : 0;
        v->MSwitcherPluginVersion = c.mode;
        const std::string before = Selected();
        ExpectBoxes(1);
        ClickOn(*Tile(c.plugin).Children[1]);
        MEventProcessor::Global().ExecuteEvents();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(PagesGui::Get().system->GetScriptStepCount(), 0);
        EXPECT_EQ(boxes[0].title, "Information");
        EXPECT_EQ(boxes[0].picture, MStdBitmap::Notice);
        EXPECT_NE(boxes[0].text.find(c.message), std::string::npos) << boxes[0].text;
        EXPECT_EQ(Selected(), before);
    }
    // Back in the beta mode the same click selects it.
    v->MSwitcherPluginVersion = 3;
    boxes.clear();
    ClickOn(*Tile("Orbisynth").Children[1]);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(Selected().find("Orbisynth"), std::string::npos);
}

TEST_F(PluginsPage, RepairAsksAsThePackagesAndTheModeSay)
{
    enum Plugins
    {
        None,
        SelectedOnly, // a first installation that never completed
        Installed,
    };
    struct Case
    {
        Plugins plugins;
        bool kept, offline;
        MModalValue::Enum modal; // the three-button box's answer
        bool yes;                // the Yes/No question's answer
        const char* error;
        const char* question;
        bool started;
    };
    const Case cases[] = {
        {None, true, false, MModalValue::Yes, true,
         "No plugins or instruments are installed; there is nothing to repair in this installation!", "",
         false},
        {SelectedOnly, true, false, MModalValue::Yes, true, "", "", true},
        {SelectedOnly, false, false, MModalValue::Yes, true, "", "No installation packages were found.",
         true},
        {Installed, true, true, MModalValue::Yes, true, "", "", true},
        {Installed, false, true, MModalValue::Yes, true,
         "No installation packages were found, please load the offline installation data again!", "", false},
        {Installed, false, false, MModalValue::Yes, false, "",
         "No installation packages were found. All packages must be re-downloaded. Do you want to continue "
         "with "
         "the repair?",
         false},
        {Installed, false, false, MModalValue::Yes, true, "", "No installation packages were found.", true},
        {Installed, true, false, MModalValue::Cancel, true, "", "", false},
        {Installed, true, false, MModalValue::No, true, "", "", true},
    };
    Build();
    const std::string kept = Std(v->SettingsPath) + "/PKG";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        boxes.clear();
        answer = c.yes;
        v->OfflineMode = c.offline;
        Plugin("Ripple Delay").Installed = c.plugins == Installed ? 1 : 0;
        Plugin("Ripple Delay").UpdateStatus();
        if (c.plugins == SelectedOnly)
            Tile("Ripple Delay").SetSelected(true);
        std::filesystem::remove_all(kept);
        if (c.kept)
            std::filesystem::create_directories(kept);
        if (c.kept && !c.offline && c.plugins != None)
            PagesGui::Get().system->AnswerModal(c.modal);
        // An error, a question, and for a started repair the note that it found nothing to do
        // here (no packages).
        ExpectBoxes((*c.error != 0 ? 1 : 0) + (*c.question != 0 ? 1 : 0) + (c.started ? 1 : 0));
        v->OnInstallationRepair(click);
        MEventProcessor::Global().ExecuteEvents();
        EXPECT_EQ(PagesGui::Get().system->GetScriptStepCount(), 0);
        EXPECT_EQ(TextOf(MStdBitmap::Exclamation), c.error);
        EXPECT_EQ(TextOf(MStdBitmap::Question).substr(0, std::string(c.question).size()), c.question);
        EXPECT_EQ(TextOf(MStdBitmap::Notice).rfind("Nothing to install or uninstall.", 0) == 0, c.started);
    }
}

TEST_F(PluginsPage, UninstallAllClearsMarksNoPackageBacks)
{
    Build();
    Plugin("Tape Echo").Installed = 1;
    Plugin("Tape Echo").UpdateStatus();
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(Selected(), "Tape Echo");
    v->OnUninstallAllPlugins(click);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Plugin("Tape Echo").Installed);
    EXPECT_NE(ReadBytes(Std(v->PluginSettingsPath)).find("name=\"Tape Echo\""), std::string::npos);
    EXPECT_NE(ReadBytes(Std(v->PluginSettingsPath)).find("Installed=\"0\""), std::string::npos);

    ExpectBoxes(1);
    v->OnUninstallAllPlugins(click);
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].picture, MStdBitmap::Exclamation);
    EXPECT_EQ(boxes[0].text, "Nothing to uninstall, you have to install some plugin first!");
    EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"Close"});
}

TEST_F(PluginsPage, TenCategoryBoxesWrapLeftOfTheBundlesPanel)
{
    std::string catalogue = "<VantreelDefinition>";
    for (int c = 0; c < 10; ++c)
        catalogue += "<category name=\"Category " + std::to_string(c) + "\" columns=\"4\"><item name=\"P" +
                     std::to_string(c) + "\">P" + std::to_string(c) + "</item></category>";
    catalogue += "</VantreelDefinition>";
    // A screen as wide as the window: it cannot grow to the row's length.
    struct ScreenScope
    {
        ScreenScope() { PagesGui::Get().system->SetScreenSize(1280, 800); }
        ~ScreenScope() { PagesGui::Get().system->SetScreenSize(1920, 1080); }
    } screen;
    Build(catalogue.c_str());
    ASSERT_EQ(Window().Size.x, 1280);
    ASSERT_EQ(v->PluginsPage->FilterBoxes.size(), 10u);
    MControl& page = *v->PluginsPage->FilterBoxes[0]->Parent;
    MControl* bundles = nullptr;
    MControl* search = nullptr;
    for (MControl* child : page.Children) {
        if (Std(child->ID) == "PluginBundlesPanel")
            bundles = child;
        if (Std(child->ID) == "Search")
            search = child;
    }
    ASSERT_NE(bundles, nullptr);
    ASSERT_NE(search, nullptr);
    // Rectangles in the page's coordinates, as the layout placed them.
    const auto rect = [](const MControl& c) {
        return MRectT<int>{c.Position.x, c.Position.y, c.Position.x + c.Size.x - 1,
                           c.Position.y + c.Size.y - 1};
    };
    const auto meet = [](const MRectT<int>& a, const MRectT<int>& b) {
        return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
    };
    const MRectT<int> panel = rect(*bundles);
    std::vector<MRectT<int>> placed;
    for (MControl* box : v->PluginsPage->FilterBoxes) {
        const MRectT<int> r = rect(*box);
        SCOPED_TRACE(Std(box->ID));
        EXPECT_TRUE(box->IsVisible());
        EXPECT_GT(r.GetWidth(), 20);
        EXPECT_FALSE(meet(r, panel)) << r.left << ".." << r.right << " against " << panel.left;
        for (const MRectT<int>& other : placed)
            EXPECT_FALSE(meet(r, other));
        placed.push_back(r);
    }
    EXPECT_FALSE(meet(rect(*search), panel));
    // The tiles' scroller starts below the filter row's last line.
    MControl& firstTile = Tile("P0");
    EXPECT_GT(firstTile.AbsolutePosition.y, v->PluginsPage->FilterBoxes.back()->AbsolutePosition.y);
}

// Enlarged and shrunk back, the window lays its filter row out as it first did: the sharing
// controls' grown widths decide no wrap.
TEST_F(PluginsPage, TheFilterRowLaysOutAlikeAtTheSameSize)
{
    Build();
    MWindowSystemHeadless& system = *PagesGui::Get().system;
    const auto row = [this] {
        std::vector<int> out;
        for (MControl* box : v->PluginsPage->FilterBoxes)
            out.insert(out.end(), {box->AbsolutePosition.x, box->AbsolutePosition.y, box->Size.x});
        MControl& search = *v->SearchEdit;
        out.insert(out.end(), {search.AbsolutePosition.x, search.AbsolutePosition.y, search.Size.x});
        return out;
    };
    // At the size it comes back to: a window starts at its smallest.
    Window().SetSize({1280, 800});
    MEventProcessor::Global().ExecuteEvents();
    system.AdvanceClock(100);
    const std::vector<int> first = row();
    for (const MVector2DT<int> size : {MVector2DT<int>{1600, 1000}, MVector2DT<int>{1280, 800}}) {
        Window().SetSize(size);
        MEventProcessor::Global().ExecuteEvents();
        system.AdvanceClock(100);
    }
    ASSERT_EQ(Window().Size, (MVector2DT<int>{1280, 800}));
    EXPECT_EQ(row(), first);
}

// Typed text shows in the search box as typed, not in the style's capitals: the red ink drawn
// is as wide as the text in lower case.
TEST_F(PluginsPage, TheSearchBoxShowsTypedTextAsTyped)
{
    Build();
    MWindowSystemHeadless& system = *PagesGui::Get().system;
    MEdit& search = *v->SearchEdit;
    const auto shot = [&] {
        search.CaretPhase = 0;
        search.Invalidate();
        system.AdvanceClock(100);
        MBitmap picture;
        EXPECT_TRUE(system.GetScreenshot(Window(), picture));
        picture.Crop(RectInWindow(search));
        return picture;
    };
    ClickOn(search);
    const MBitmap empty = shot();
    system.TypeText("orbiSynth");
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_EQ(Std(search.GetText()), "orbiSynth");
    const int ink = DifferingWidth(empty, shot());
    ASSERT_GT(ink, 0);
    MFont& font = PagesGui::Get().textured.GetFont(static_cast<MStdFont::Enum>(search.Font), nullptr,
                                                   MControlState::Enabled);
    font.Capitals = false;
    const int lower = font.GetTextWidth("orbiSynth");
    font.Capitals = true;
    const int upper = font.GetTextWidth("orbiSynth");
    ASSERT_GT(upper - lower, 12);
    EXPECT_LE(std::abs(ink - lower), 3) << "ink " << ink << ", capitals " << upper;
}

TEST_F(PluginsPage, TheScaleStaysWithinItsBoundsAndIsStored)
{
    Build();
    for (int i = 0; i < 7; ++i)
        v->UpdateScale(-0.1);
    EXPECT_DOUBLE_EQ(v->Scale, 0.4);
    v->UpdateScale(-0.1);
    EXPECT_DOUBLE_EQ(v->Scale, 0.4);
    // Each step re-initialises the style: the upper bound is reached from close by.
    v->Scale = 1.95;
    v->UpdateScale(0.1);
    EXPECT_DOUBLE_EQ(v->Scale, 2.0);
    v->UpdateScale(0.1);
    EXPECT_DOUBLE_EQ(v->Scale, 2.0);
    EXPECT_DOUBLE_EQ(v->PackageSettings.GetExistingAttribute("Scale").GetDouble(), 2.0);
    v->Scale = 5;
    v->UpdateScale(0);
    EXPECT_DOUBLE_EQ(v->Scale, 2.0);
    v->Scale = 0.1;
    v->UpdateScale(0);
    EXPECT_DOUBLE_EQ(v->Scale, 0.4);
    v->UpdateScale(0.6);
    EXPECT_NEAR(v->Scale, 1.0, 1e-9);
    EXPECT_NE(Log().find("Scale updated to : 1.0000"), std::string::npos);
    EXPECT_FALSE(v->SimpleView->IsVisible());
}

TEST_F(PluginsPage, ThePageLooksAsDesigned)
{
    Build();
    Tile("Ripple Delay").SetSelected(true);
    Window().Show();
    Window().Initialize();
    MWindowSystemHeadless& system = *PagesGui::Get().system;
    system.AdvanceClock(100);
    MBitmap shot;
    ASSERT_TRUE(system.GetScreenshot(Window(), shot));
    shot.Crop({0, 0, Window().Size.x - 1, Window().Size.y - 1});
    ExpectGoldenBitmap(shot, "tests/installer/golden", "plugins_page");
}

// Scale up with Ctrl, Alt and Shift held opens the style window; closing it with Cancel writes
// no style settings, while Ok, the gesture opening it again over a change, and quitting with it
// open each write them.
TEST_F(PluginsPage, TheStyleWindowOpensFromScaleUpAndSavesOnOkReopenAndQuitButNotOnCancel)
{
    MTexturedStyleConfiguration::Install();
    Build();
    MWindowSystemHeadless& system = *PagesGui::Get().system;
    const std::string settingsFile = Std(PagesGui::Get().module.GetStyleSettingsPath(1));
    std::filesystem::remove(settingsFile);
    const double scale = v->Scale;
    const auto click = [&system](MControl& control) {
        system.AdvanceClock(600);
        system.MoveMouseTo(control);
        system.Click();
        MEventProcessor::Global().ExecuteEvents();
    };
    const auto open = [&]() -> MTexturedStyleConfiguration& {
        MControl* scaleUp = FindCaptionButton(Window(), "ScaleUp");
        EXPECT_NE(scaleUp, nullptr);
        system.SetModifiers(true, true, true);
        click(*scaleUp);
        system.SetModifiers(false, false, false);
        auto* window = dynamic_cast<MTexturedStyleConfiguration*>(v->StyleConfigurationWindow);
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(window->IsWindowVisible());
        return *window;
    };
    const auto child = [](MControl& parent, const char* id) -> MControl& {
        for (MControl* c : parent.Children)
            if (Std(c->ID) == id)
                return *c;
        return parent;
    };
    // The window applies a size at once: each change picks one other than the size in force, and
    // the shared style gets its plain configuration back for the tests after this one.
    const auto changeSize = [&system](MTexturedStyleConfiguration& window) {
        MSelector& sizes = *window.SizeSelector;
        const MRectT<int> r = sizes.GetItem(sizes.GetSelected() == 4 ? 5 : 4).Rect;
        system.AdvanceClock(600);
        system.MoveMouseTo(sizes, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        system.Click();
        MEventProcessor::Global().ExecuteEvents();
    };
    struct PlainStyleAfterwards
    {
        ~PlainStyleAfterwards()
        {
            MXmlItem plain("StyleConfiguration");
            PagesGui::Get().textured.LoadConfiguration(plain);
            PagesGui::Get().textured.Initialize(PagesGui::Get().module);
        }
    } plainAfterwards;
    MTexturedStyleConfiguration& cancelled = open();
    EXPECT_DOUBLE_EQ(v->Scale, scale);
    // The program's own style is listed and selected, though no style file was installed.
    ASSERT_GE(cancelled.StyleSelector->GetItemCount(), 1);
    EXPECT_EQ(Std(cancelled.GetSelectedStyleName()), "Charcoal");
    EXPECT_EQ(Std(cancelled.StyleSelector->GetItem(cancelled.StyleSelector->GetSelected()).Content.GetText()),
              "Charcoal");
    changeSize(cancelled);
    click(child(cancelled, "cancel"));
    EXPECT_FALSE(cancelled.IsWindowVisible());
    EXPECT_FALSE(std::filesystem::exists(settingsFile));

    MTexturedStyleConfiguration& accepted = open();
    changeSize(accepted);
    click(child(accepted, "ok"));
    EXPECT_FALSE(accepted.IsWindowVisible());
    EXPECT_TRUE(std::filesystem::exists(settingsFile));
    EXPECT_NE(Log().find("Style settings saved"), std::string::npos);

    // A change is kept also when the gesture opens the window again over it, and when the
    // program quits with the window open.
    std::filesystem::remove(settingsFile);
    changeSize(open());
    open();
    EXPECT_TRUE(std::filesystem::exists(settingsFile));
    std::filesystem::remove(settingsFile);
    changeSize(open());
    v.reset();
    EXPECT_TRUE(std::filesystem::exists(settingsFile));
}

// A scaled window set back to 1.0, and the next window, lay out as the first did.
TEST_F(PluginsPage, AWindowScaledAndSetBackLaysOutAsBefore)
{
    Build();
    const auto sizes = [this] {
        MControl& tile = Tile("Ripple Delay");
        // The tile stands in the scroller's container.
        std::vector<int> out;
        for (const MVector2DT<int>& size :
             {Window().MinimalSize, Window().Size, tile.Parent->Parent->MinimalSize, tile.Size})
            out.insert(out.end(), {size.x, size.y});
        return out;
    };
    const std::vector<int> first = sizes();
    v->UpdateScale(0.5);
    EXPECT_GT(Window().MinimalSize.x, first[0]);
    v->UpdateScale(-0.5);
    EXPECT_EQ(sizes(), first);
    v.reset();
    Build();
    EXPECT_EQ(sizes(), first);
}

// The engine asks its rewrite question on the download thread: a window run shows the
// three-button box on the GUI thread, and each button is the engine's answer; a silent run keeps
// the engine's own rule.
TEST_F(PluginsPage, RewriteQuestionsFromOtherThreadsAreTheThreeButtonBoxOnTheGuiThread)
{
    Build();
    ASSERT_TRUE(v->InstallProcessing.AskRewrite);
    MWindowSystemHeadless& system = *PagesGui::Get().system;
    const MStringT<60> text = MStringT<60>::Format(MInstallProcessing::RewriteErrorMessage)
                                  .arg(MStringT<60>("/plugins/Ripple Delay.vst3"))
                                  .arg(MStringT<60>("Permission denied"));
    const auto ask = [&] {
        std::atomic<bool> finished{false};
        int answer = 0;
        std::thread worker([&] {
            answer = v->InstallProcessing.AskRewrite(v->FileInfoText, text);
            finished = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!finished.load() && std::chrono::steady_clock::now() < end) {
            MEventProcessor::Global().ExecuteEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
        return answer;
    };
    const std::pair<const char*, int> cases[] = {{"Try again", 1}, {"Ignore", 2}, {"Cancel", 3}};
    for (const auto& [caption, expected] : cases) {
        std::thread::id shownOn;
        std::vector<std::string> captions;
        std::string title;
        std::string shownText;
        system.DoInModal(
            [&, caption = std::string(caption)](MWindowSystemHeadless& s, MControl& shown) {
                shownOn = std::this_thread::get_id();
                auto* box = dynamic_cast<MMessageDialogWindow*>(&shown);
                if (box == nullptr) {
                    s.EndModal(shown, MModalValue::Cancel);
                    return;
                }
                title = Std(box->CaptionText);
                const MSTML* document = box->Info->GetContentRef().GetData()->STML.get();
                shownText = document != nullptr ? STMLDump::Of(*document) : "no document";
                for (int i = 0; i < box->ButtonCount; ++i)
                    captions.push_back(Std(box->Buttons[i]->GetContentRef().GetText()));
                for (int i = 0; i < box->ButtonCount; ++i)
                    if (captions[static_cast<size_t>(i)] == caption)
                        s.EndModal(shown, static_cast<MModalValue::Enum>(box->Buttons[i]->ModalValue));
            },
            "answer the rewrite question");
        EXPECT_EQ(ask(), expected) << caption;
        EXPECT_EQ(shownOn, std::this_thread::get_id());
        EXPECT_EQ(captions, (std::vector<std::string>{"Try again", "Ignore", "Cancel"}));
        EXPECT_EQ(title, "Question");
        // The mark-up, parsed: the path on its own line, the error in italics.
        EXPECT_NE(shownText.find("\np0: \"Could not rewrite file\" f1\n"), std::string::npos) << shownText;
        EXPECT_NE(shownText.find("\np16: \"/plugins/Ripple Delay.vst3\"\n"), std::string::npos) << shownText;
        EXPECT_NE(shownText.find("\np0: \"Error: Permission denied\" f2\n"), std::string::npos) << shownText;
        EXPECT_EQ(system.GetScriptStepCount(), 0);
    }

    // Asked once the thread is being stopped, before the GUI thread took it up: the run is
    // cancelled, and no box comes later.
    v->RequestDownloadThreadStop();
    int late = 0;
    std::thread stopping([&] { late = v->InstallProcessing.AskRewrite(v->FileInfoText, text); });
    stopping.join();
    EXPECT_EQ(late, MInstallProcessing::Cancel);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(system.GetScriptStepCount(), 0);

    v.reset();
    Build(kPageCatalogue, kPageDatabase, [](Vantreel& silent) { silent.SilentInstall = true; });
    EXPECT_FALSE(v->InstallProcessing.AskRewrite);
}

TEST_F(PluginsPage, PicturesComeFromOtherThreadsOnceOverOneConnectionAndBrokenOnesAreDeleted)
{
    HTTPSServers& servers = HTTPSServers::Get();
    if (!servers.IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    const std::string served = servers.FilePath("pages/download/PluginPictures/");
    std::filesystem::create_directories(served);
    // Real PNG files, made by ImageMagick; one file that is no picture; none for two plug-ins.
    for (const char* name : {"Ripple Delay00.png", "Orbisynth00.png", "Glass Verb00.png"}) {
        int status = 0;
        RunWithStatus("convert -size 12x8 xc:'#3060C0' " + ShellQuote("png:" + served + name), status);
        ASSERT_EQ(status, 0);
    }
    WriteBytes(served + "Tape Echo00.png", "not a picture");
    MHTTPStream::GetSettings().extraCABundle = Utf8(servers.ca);
    const MStringT<60> savedServer = Server;
    Server = Utf8("https://127.0.0.1:" + std::to_string(servers.port) + "/pages");

    settings = FreshFolder("-settings");
    network = true;
    Build();
    // The page is up before any picture: they come off the GUI thread, through its queue.
    EXPECT_EQ(Tile("Ripple Delay").Picture.GetSize().x, 0);
    WaitForPictures();
    const std::string cache = settings + "/PluginPictures/";
    EXPECT_EQ(v->PluginsPage->Pictures.GetConnectionCount(), 1);
    EXPECT_EQ(Tile("Ripple Delay").Picture.GetSize(), (MVector2DT<int>{12, 8}));
    EXPECT_EQ(Tile("Ripple Delay").Picture.GetScale(), 2);
    EXPECT_EQ(ReadBytes(cache + "Ripple Delay00.png"), ReadBytes(served + "Ripple Delay00.png"));
    // The picture's control shows it once the window lays out again.
    MControl& picture = *Tile("Ripple Delay").Children[0];
    EXPECT_EQ(picture.MinimalSize.y, 4);
    // What did not decode is gone, for the next start to fetch again.
    EXPECT_TRUE(Tile("Tape Echo").Picture.GetSize().x == 0);
    EXPECT_FALSE(std::filesystem::exists(cache + "Tape Echo00.png"));
    EXPECT_FALSE(std::filesystem::exists(cache + "Secret Tool00.png"));

    // The next start reads the cache at once and fetches only what is missing.
    v.reset();
    Build();
    EXPECT_EQ(Tile("Orbisynth").Picture.GetSize(), (MVector2DT<int>{12, 8}));
    WaitForPictures();
    EXPECT_EQ(v->PluginsPage->Pictures.GetConnectionCount(), 1);
    const std::string log = Log();
    EXPECT_EQ(log.rfind("Downloading file /download/PluginPictures/Ripple%20Delay00.png"),
              log.find("Downloading file /download/PluginPictures/Ripple%20Delay00.png"));

    // Closing while pictures are on their way: the fetch ends before the controller's members
    // go, and nothing reaches the deleted tiles.
    std::filesystem::remove_all(cache);
    v.reset();
    Build();
    v.reset();
    MEventProcessor::Global().ExecuteEvents();
    Server = savedServer;
}

// A first start fetches every picture after the page is up. Those the GUI thread finds waiting
// reach their tiles with one layout of the window, not one each, and the page then looks as one
// built with the cache full.
TEST_F(PluginsPage, PicturesArrivingTogetherFromOtherThreadsCostOneLayout)
{
    HTTPSServers& servers = HTTPSServers::Get();
    if (!servers.IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    constexpr int kPlugins = 24;
    const std::string served = servers.FilePath("together/download/PluginPictures/");
    std::filesystem::create_directories(served);
    int status = 0;
    RunWithStatus("convert -size 40x24 xc:'#C03060' " + ShellQuote("png:" + served + "one.png"), status);
    ASSERT_EQ(status, 0);
    std::string catalogue = "<VantreelDefinition><category name=\"Effects\" columns=\"4\">";
    for (int i = 0; i < kPlugins; ++i) {
        const std::string name = "Plugin " + std::to_string(i);
        catalogue += "<item name=\"" + name + "\">P" + std::to_string(i) + "</item>";
        std::filesystem::copy_file(served + "one.png", served + name + "00.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    catalogue += "</category></VantreelDefinition>";
    MHTTPStream::GetSettings().extraCABundle = Utf8(servers.ca);
    const MStringT<60> savedServer = Server;
    Server = Utf8("https://127.0.0.1:" + std::to_string(servers.port) + "/together");
    settings = FreshFolder("-settings");
    network = true;
    Build(catalogue.c_str());
    auto* probe = new WindowLayoutProbe(Window(), "probe");
    // Every picture waits for the GUI thread, which then takes them in one pass.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!v->PluginsPage->Pictures.IsDone() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(v->PluginsPage->Pictures.IsDone());
    EXPECT_EQ(Tile("Plugin 0").Picture.GetSize().x, 0);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(probe->Count, 1);
    for (int i = 0; i < kPlugins; ++i)
        EXPECT_EQ(Tile("Plugin " + std::to_string(i)).Picture.GetSize(), (MVector2DT<int>{40, 24})) << i;
    MWindowSystemHeadless& system = *PagesGui::Get().system;
    const auto screenshot = [&] {
        system.AdvanceClock(100);
        MBitmap shot;
        EXPECT_TRUE(system.GetScreenshot(Window(), shot));
        return shot;
    };
    const MBitmap arrived = screenshot();

    // The next start finds them all in the cache.
    v.reset();
    Build(catalogue.c_str());
    EXPECT_EQ(Tile("Plugin 0").Picture.GetSize(), (MVector2DT<int>{40, 24}));
    EXPECT_EQ(DifferingPixels(arrived, screenshot()), 0);
    Server = savedServer;
}

TEST(PluginPictures, NamesThatCouldLeaveTheCacheAreRefused)
{
    struct Case
    {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"Ripple Delay", true}, {"Glass-Verb 2", true}, {"", false},   {"../x", false},
        {"a/b", false},         {"a\\b", false},        {"..", false}, {"tab\there", false},
        {"x..y", false},        {"Ünïcode", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafePictureName(Utf8(c.name)), c.safe) << c.name;
}

} // namespace

// Scale down acts at once: once clicked and the pointer gone, it looks as it does at that scale
// without a click, not held down.
TEST_F(PluginsPage, ScaleDownLooksAsBeforeOnceClicked)
{
    Build();
    MWindowSystemHeadless& system = *PagesGui::Get().system;
    const auto picture = [&] {
        system.MoveMouse({1700, 1000});
        MControl* button = nullptr;
        for (MCaptionButton* caption : Window().UserCaptionButtons)
            if (Std(caption->ID) == "ScaleDown")
                button = caption->ButtonControl;
        MBitmap shot;
        EXPECT_NE(button, nullptr);
        EXPECT_TRUE(system.GetScreenshot(Window(), shot));
        if (button != nullptr)
            shot.Crop({button->AbsolutePosition.x, button->AbsolutePosition.y,
                       button->AbsolutePosition.x + button->Size.x - 1,
                       button->AbsolutePosition.y + button->Size.y - 1});
        return std::make_pair(shot, button);
    };
    v->UpdateScale(-0.1);
    const MBitmap untouched = picture().first;
    v->UpdateScale(0.1);
    system.AdvanceClock(600);
    system.MoveMouseTo(*picture().second);
    system.Click();
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_DOUBLE_EQ(v->Scale, 1.0 - 0.1);
    const MBitmap clicked = picture().first;
    ASSERT_EQ(clicked.GetSize(), untouched.GetSize());
    int differing = 0;
    for (int y = 0; y < clicked.GetHeight(); ++y)
        for (int x = 0; x < clicked.GetWidth(); ++x)
            differing += clicked.GetItem(x, y) != untouched.GetItem(x, y);
    EXPECT_EQ(differing, 0);
}
