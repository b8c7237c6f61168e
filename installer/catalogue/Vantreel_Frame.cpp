// The main window's frame: caption, the scale buttons and the GUI scale, the tab set the pages
// stand in, the hidden simple view and the "Close" button. GUI thread.
#include "gui/content/MSTML.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTabSet.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/style/MBaseStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/Vantreel_Shell.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "presets/MStyleConfiguration.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double kFrameMinScale = 0.4;
constexpr double kFrameMaxScale = 2.0;

MStringT<60> FourDecimals(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 4).ptr;
    return MStringT<60>(std::string(text, end).c_str());
}

// A command, not a switch: a switch toggled by the click would stay shown pressed, and its saved
// state would bring that back on the next start.
MCaptionButton* MakeScaleButton(const char* id, MStdIcon::Enum icon, const char* help)
{
    auto* button =
        new MCaptionButton(id, MContent(icon, MSet<unsigned char>()), 0, MTypeStorage<char, char>::Value(0));
    button->HelpText = help;
    return button;
}

} // namespace

Vantreel* Vantreel::VantreelStaticPtr = nullptr;

void Vantreel::CreateFrame()
{
    MControl* window = GetMainWindow();
    if (window == nullptr || !UpToDate)
        return;
    if (!PluginsPage)
        PluginsPage = std::make_unique<MPluginsPage>(*this);
    window->SetCaptionType(MCaptionType::Large);

    WindowIcon = std::make_unique<MBitmap>();
    try {
        WindowIcon->LoadTGA(MPathFormat<0>::AppendPath(SettingsPath, "ico.tga"), 1);
        WindowIcon->SetScale(2);
        WindowIcon->ChangeSize({44, 44}, 1);
    } catch (const MException&) {
        // No icon: the caption shows the name alone.
        WindowIcon = std::make_unique<MBitmap>();
    }
    MStringT<60> caption =
        "<tr height=100%><td valign=center width=24><img number=0><td valign=fill>Vantreel";
    if (OfflineMode)
        caption << MStringT<60>(" - OFFLINE MODE");
    auto document = MSTML::Create();
    document->InsertImage(0, WindowIcon.get(), nullptr);
    document->Load(caption);
    window->SetCaptionContent(MContent(std::move(document)));
    WriteToLog(MStringT<60>::Format("\nVantreel up to date: {0}").arg(UpToDate ? 1 : 0));

    MCaptionButton* down = MakeScaleButton("ScaleDown", MStdIcon::ZoomOut,
                                           "<name>Scale down</name> zooms the GUI out (scale down) .");
    down->OnClick.Add(PluginsPage.get(), &MPluginsPage::OnScaleDown);
    window->AddUserCaptionButton(down);
    MCaptionButton* up =
        MakeScaleButton("ScaleUp", MStdIcon::ZoomIn, "<name>Scale up</name> zooms the GUI in (scale up) .");
    up->OnClick.Add(PluginsPage.get(), &MPluginsPage::OnScaleUp);
    window->AddUserCaptionButton(up);

    // The parent of the engine's questions: made here once, on the GUI thread, never shown.
    if (FileInfoText == nullptr) {
        auto* info =
            new MStatic(*window, "FileInfo", MContent(" ", MSet<char>(MContent::kValueTextFlags)), 0);
        info->SetVisible(0);
        FileInfoText = info;
    }
    if (!SilentInstall) {
        RouteQuestionsToGuiThread(true);
        // A silent run keeps the engine's rule: retries, then Ignore, and the run fails.
        InstallProcessing.AskRewrite = [this](MControl* parent, const MStringT<60>& text) {
            return AskRewriteQuestion(parent, text);
        };
    }

    CreateFrameContent(*window);
}

void Vantreel::CreateFrameContent(MControl& window)
{
    std::vector<MControl*> controlsBefore(window.Children.begin(), window.Children.end());
    std::vector<MLayout*> layoutsBefore;
    for (int i = 0; i < window.Layouts.GetCount(); ++i)
        layoutsBefore.push_back(window.Layouts[i]);
    BuildFrameContent(window);
    FrameContentControls.clear();
    for (MControl* child : window.Children)
        if (std::find(controlsBefore.begin(), controlsBefore.end(), child) == controlsBefore.end())
            FrameContentControls.push_back(child);
    FrameContentLayouts.clear();
    for (int i = 0; i < window.Layouts.GetCount(); ++i)
        if (std::find(layoutsBefore.begin(), layoutsBefore.end(), window.Layouts[i]) == layoutsBefore.end())
            FrameContentLayouts.push_back(window.Layouts[i]);
}

void Vantreel::BuildFrameContent(MControl& window)
{
    RootContainer = new MContainer(window, "RootContainer");
    window.SetClientLayout(RootContainer);
    ViewHost = new MContainer(*RootContainer, "ViewHost");
    RootContainer->SetClientLayout(ViewHost);
    TabsContainer = new MContainerWithTabSet(*ViewHost, "VantreelTabs");
    ViewHost->SetClientLayout(TabsContainer);
    TabsContainer->TabSet->ID = "VantreelTabs";
    TabsContainer->TabSet->Font = MStdFont::Large1;
    TabsContainer->TabSet->SetHelpMessage("<name>Tab selector</name> switches between subsections.");
    CreateSimpleView(0);

    CreatePluginsPage(*TabsContainer);
    auto* close =
        new MButton(window, MStringT<60>(), MContent("Close", MSet<char>(MContent::kValueTextFlags)));
    close->SetCenteredLabel();
    (new MLayoutBottom(window))->Add(*close);
    close->Font = MStdFont::Normal;
    close->MinClientSize.y = 18;
    close->LayoutBorder = {8, 8};
    close->OnButtonClick.Add(PluginsPage.get(), &MPluginsPage::OnCloseVantreel);
    close->SetHelpMessage(
        "<name>Close</name> button closes the Vantreel. It makes any download and installation "
        "stop. Addons downloads will be automatically resumed when you run the Vantreel later.");
    CreateAddonsPage(*TabsContainer);
    CreateSettingsPage(*TabsContainer);
    SelectPage = [tabs = TabsContainer->TabSet](int page) {
        tabs->SetSelected(MTypeStorage<int, int>::Value(page), 1);
    };
}

void Vantreel::RebuildPages()
{
    MControl* window = GetMainWindow();
    if (window == nullptr || RootContainer == nullptr) {
        // No pages to show them (a run without a window): the items alone.
        BuildPluginItems();
        BuildAddonItems();
        return;
    }
    if (Pages)
        Pages->Pictures.Stop();
    if (PluginsPage) {
        PluginsPage->StopPictureFetch();
        PluginsPage->FilterBoxes.clear();
        PluginsPage->BundleButtons.clear();
    }
    // What the pages' build added goes. The button whose click loaded the lists is among it: it
    // goes when its dispatch returns, hidden until then.
    window->SetClientLayout(nullptr);
    for (MLayout* layout : FrameContentLayouts)
        for (int i = 0; i < window->Layouts.GetCount(); ++i)
            if (window->Layouts[i] == layout) {
                window->Layouts.Delete(i);
                break;
            }
    for (MControl* child : FrameContentControls) {
        child->SetVisible(0);
        child->Destroy();
    }
    CategoryTitles.clear();
    BundleList.clear();
    CreateFrameContent(*window);
    // What the start's completion does for the pages it built.
    ShowFirstPageState();
    RecoverInstalledState();
    for (MPluginItem& plugin : PluginItems)
        if (plugin.Tile != nullptr)
            plugin.Tile->SetCompatible(plugin.IsCompatibleWithCurrentKernel());
    UpdateControlsInOfflineMode();
    if (SelectPage)
        SelectPage(0);
    window->Initialize();
    window->Invalidate();
}

int Vantreel::AskRewriteQuestion(MControl* parent, const MStringT<60>& text)
{
    mRewriteCancelledByUser = false;
    if (parent == nullptr)
        return MInstallProcessing::Cancel;
    return AskOnGuiThread(
        [this, parent, text] {
            auto document = MSTML::Create();
            document->Load(text);
            // The status line says what the run waits for, not the last step of a download
            // before the installation, and goes back to that once answered.
            const MStringT<60> shown(mShownStatus.c_str());
            if (ShowStatus)
                ShowStatus(
                    "A file could not be written: waiting for your answer (Try again, Ignore or Cancel).",
                    mShownProgress);
            // Escape answers Ignore, as the box's middle button; where no box can be shown the
            // rule takes Ignore too and fails the run. A box closed by the window manager was
            // not answered: a file is never skipped on that, the run is cancelled.
            const int answer = MShowWindowWith3Buttons(
                *parent, MContent(std::move(document)), MContent("Try again", 24), MContent("Ignore", 24),
                MContent("Cancel", 24), 0, {}, MSilentAnswer::Take(1, true), /*closedIndex=*/2);
            mRewriteCancelledByUser = answer == MInstallProcessing::Cancel;
            if (ShowStatus)
                ShowStatus(shown, mShownProgress);
            return answer;
        },
        MInstallProcessing::Cancel);
}

void Vantreel::CreateSimpleView(char visible)
{
    SimpleView = new MContainer(*ViewHost, "SimpleView");
    new MLayoutVertical(*SimpleView);
    const char* const buttons[][2] = {
        {"Install ORX", "1. Install Orbisynth player"},
        {"Install3rdPartyAddons", "2. Install manually/3rd party addons from your computer"},
    };
    for (const auto& [name, text] : buttons) {
        auto* button = new MButton(*SimpleView, name, MContent(text, MSet<char>(MContent::kValueTextFlags)));
        SimpleView->Layouts[0]->Add(*button);
        button->MinClientSize.y = 200;
        button->Font = MStdFont::Large3;
        button->LayoutRatio.y = 100;
        button->LayoutPlacement = MAlignment::Center;
        button->OnButtonClick.Add(PluginsPage.get(), &MPluginsPage::OnManualInstall);
    }
    SimpleView->SetVisible(visible);
}

void Vantreel::OnScaleDown(MOnNotifyParams&)
{
    UpdateScale(-0.1);
}

void Vantreel::OnScaleUp(MOnNotifyParams&)
{
    MControl* window = GetMainWindow();
    if (!AreAllModifiersHeld(window)) {
        UpdateScale(0.1);
        return;
    }
    CloseStyleConfiguration();
    StyleConfigurationWindow = window->GetMainStyle().ShowConfiguration(*window);
    if (StyleConfigurationWindow == nullptr)
        return;
    StyleConfigurationWindow->OnClose.Add(PluginsPage.get(), &MPluginsPage::OnStyleConfigurationClose);
    StyleConfigurationWindow->Show();
}

void Vantreel::OnStyleConfigurationClose(MOnNotifyParams&)
{
    SaveStyleConfigurationChanges();
}

void Vantreel::SaveStyleConfigurationChanges()
{
    auto* configuration = dynamic_cast<MBaseStyleConfiguration*>(StyleConfigurationWindow);
    MControl* window = GetMainWindow();
    if (configuration == nullptr || configuration->Cancelled != 0 || configuration->Changed == 0 ||
        window == nullptr || window->Module == nullptr)
        return;
    // Saved once: the window may still close after the gesture or the quit saved it.
    configuration->Changed = 0;
    try {
        window->Module->SaveStyleSettings(-1);
        WriteToLog("\nStyle settings saved");
    } catch (const MException& e) {
        WriteToLog(MStringT<60>("\nStyle settings not saved: ") << e.message);
    }
}

// The built-in style is made before any settings are read (a settings file or style file that
// cannot be read must not stop the start).
void Vantreel::ApplySavedStyleSettings(MWindowsModule& module)
{
    if (module.Style == nullptr)
        return;
    try {
        const MStringT<60> path = module.GetStyleSettingsPath(1);
        if (!MFile::Exists(path))
            return;
        MXmlItem saved("StyleConfiguration");
        saved.Load(path);
        module.Style->LoadConfiguration(saved);
        module.Style->Initialize(module);
    } catch (const MException&) {
        MXmlItem builtIn("StyleConfiguration");
        builtIn.SetAttribute(MStringAndHashT<24>(MStringT<60>("Style")),
                             MXmlStore::ToVariant(MStringT<60>(MTexturedStyle::BuiltInStyleName)));
        try {
            module.Style->LoadConfiguration(builtIn);
            module.Style->Initialize(module);
        } catch (const MException&) {
        }
    }
}

void Vantreel::CloseStyleConfiguration()
{
    if (StyleConfigurationWindow == nullptr)
        return;
    // A change the user made and did not cancel is kept however the window goes.
    SaveStyleConfigurationChanges();
    StyleConfigurationWindow->BeforeDestruction();
    delete StyleConfigurationWindow;
    StyleConfigurationWindow = nullptr;
}

void Vantreel::UpdateScale(double delta)
{
    MControl* window = GetMainWindow();
    if (window == nullptr || window->IsMaximized())
        return;
    MWindowSystem* system = MWindows::GetSystem();
    const double factor = system != nullptr ? system->GetDPIFactorOfCurrentScreen(*window) : 1.0;
    const double main = MWindows::GetMainDPIFactor();
    // A window fitted to its screen shows less than Scale: a step down starts from what it shows.
    if (auto* applied = dynamic_cast<MBaseStyle*>(&window->GetMainStyle()); delta < 0 && applied != nullptr)
        Scale = std::min(Scale, applied->Scale * main / factor);
    Scale = std::max(std::min(Scale + delta, kFrameMaxScale), kFrameMinScale);
    try {
        WriteToLog(MStringT<60>("\nUpdating scale to : ") << FourDecimals(Scale));
        window->PrepareChangeStyle();
        MStyle& style = window->GetMainStyle();
        if (auto* base = dynamic_cast<MBaseStyle*>(&style)) {
            base->Scale = Scale * factor / main;
            base->WindowDPIFactor = factor;
        }
        if (window->Module != nullptr) {
            style.Initialize(*window->Module);
            window->Module->UpdateStyle(&style);
        }
        MVariant value;
        value.SetDouble(Scale);
        PackageSettings.SetAttribute("Scale", value);
        WriteToLog(MStringT<60>("\nScale updated to : ") << FourDecimals(Scale));
    } catch (const MException& e) {
        WriteToLog(MStringT<60>("\nUpdateScale error: ") << e.message);
    }
}

void Vantreel::FitWindowToScreen(bool fromScale)
{
    MControl* window = GetMainWindow();
    MWindowSystem* system = MWindows::GetSystem();
    if (window == nullptr || system == nullptr || window->Module == nullptr || window->IsMaximized() ||
        !window->HasFlag(MControlFlags::HasSystemWindow))
        return;
    auto* style = dynamic_cast<MBaseStyle*>(&window->GetMainStyle());
    if (style == nullptr)
        return;
    const auto apply = [&] {
        window->PrepareChangeStyle();
        style->Initialize(*window->Module);
        window->Module->UpdateStyle(style);
    };
    try {
        const double asked =
            Scale * system->GetDPIFactorOfCurrentScreen(*window) / MWindows::GetMainDPIFactor();
        if (fromScale && style->Scale < asked) {
            style->Scale = asked;
            apply();
        }
        // Borders and icons do not shrink with the scale: a few passes close in on the fit.
        for (int pass = 0; pass < 6; ++pass) {
            const MRectT<int> screen = system->GetControlScreenRect(*window);
            const MVector2DT<int> needed = window->MinimalSize;
            const double ratio = std::min(screen.GetWidth() / std::max(1.0, double(needed.x)),
                                          screen.GetHeight() / std::max(1.0, double(needed.y)));
            if (ratio >= 1.0 || style->Scale <= kLeastFittedScale)
                break;
            style->Scale = std::max(kLeastFittedScale, std::floor(style->Scale * ratio * 100.0) / 100.0);
            WriteToLog(MStringT<60>("\nFitting the window to its screen at scale ")
                       << FourDecimals(style->Scale));
            apply();
        }
    } catch (const MException& e) {
        WriteToLog(MStringT<60>("\nFitting the window to its screen failed: ") << e.message);
    }
}
