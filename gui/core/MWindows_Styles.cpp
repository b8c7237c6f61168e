/*
 * Manages use-counted styles shared by GUI modules, the start-up and shut-down of a module, and
 * the cursor override. MWindows lists the styles and deletes one when its last user releases it,
 * with WindowsLock guarding list and counts. InitMWindows joins a module to the single MWindows
 * instance and then gets a style from its caller, the built-in library or the settings;
 * CloseMWindows gives back the style first and the instance second. PrepareChangeStyle separates a
 * module from a shared style before that style is altered.
 */
#include "gui/core/MControl.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/PointerLists.h"
#include "gui/style/MBaseStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "xml/MResourceLibrary.h"
#include "xml/MResources.h"
#include "xml/MXmlItem.h"

std::unique_ptr<MWindowSystem> (*MWindows::CreateDefaultWindowSystem)() = nullptr;
// The style is made with new because ReleaseStyle deletes it; a replacement factory has to do the
// same.
MStyle* (*MWindowsModule::CreateStyle)() = [] { return static_cast<MStyle*>(new MTexturedStyle); };

namespace {
const MStringT<60> kSettingsFile("StyleSettingsV13.cfg");
} // namespace

// --- The registry ------------------------------------------------------------------------------------

void MWindows::RegisterStyle(MStyle& style)
{
    // PrepareChangeStyle and GetStyleBySettings already hold WindowsLock when they call this, so
    // the lock has to admit its own thread again.
    MLockerT<1> locker(MGlobalsInstance().WindowsLock);
    ++style.UseCount;
    Styles.Add(&style);
}

void MWindows::ReleaseStyle(MStyle& style)
{
    MLockerT<1> locker(MGlobalsInstance().WindowsLock);
    if (--style.UseCount > 0)
        return;
    // The style leaves the list before it is deleted, all under the lock, so that a search in
    // GetStyleBySettings cannot meet a dead pointer.
    MGuiDetail::RemoveItem(Styles, &style);
    delete &style;
}

// Returns a style the caller can alter alone: the same one if it has a single user, else a
// duplicate to which the caller's use moves. With UseCount 3 the original drops to 2 and the copy
// gains one. The caller has to replace its own pointer with the result.
MStyle* MWindows::PrepareChangeStyle(MStyle& style)
{
    for (int i = 0; i < Windows.GetCount(); ++i)
        if (&Windows[i]->GetMainStyle() == &style)
            Windows[i]->PrepareChangeStyle();
    MLockerT<1> locker(MGlobalsInstance().WindowsLock);
    if (style.UseCount < 2)
        return &style;
    MStyle* copy = style.Duplicate();
    RegisterStyle(*copy);
    --style.UseCount;
    try {
        MXmlItem configuration("StyleConfiguration");
        style.SaveConfiguration(configuration);
        copy->Module = style.Module;
        copy->LoadConfiguration(configuration);
        if (style.Module != nullptr)
            copy->Initialize(*style.Module);
    } catch (...) {
        ++style.UseCount;
        ReleaseStyle(*copy);
        throw;
    }
    return copy;
}

void MWindows::UpdateStyle(MStyle& style)
{
    // Both handlers below let the method run on, so this decrement is matched at the end even
    // after an exception.
    --FlushMessagesEnabled;
    try {
        for (int i = 0; i < Windows.GetCount(); ++i) {
            MControl& window = *Windows[i];
            if (&window.GetMainStyle() == &style)
                window.ReInitialize();
            else
                window.Initialize();
        }
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MWindows::UpdateStyle");
    }
    ++FlushMessagesEnabled;
}

MStyle* MWindows::GetStyleBySettings(MWindowsModule& module, MXmlItem& settings)
{
    // The lock spans search and creation, so two modules asking for the same settings at once end
    // up sharing one style. The result carries one use for the caller, to be given back with
    // ReleaseStyle.
    MLockerT<1> locker(MGlobalsInstance().WindowsLock);
    for (MStyle* style : Styles)
        if (style->IsSameConfiguration(settings)) {
            ++style->UseCount;
            return style;
        }
    MStyle* style = MWindowsModule::CreateStyle();
    RegisterStyle(*style);
    try {
        style->Module = &module;
        style->LoadConfiguration(settings);
        style->Initialize(module);
    } catch (...) {
        ReleaseStyle(*style);
        throw;
    }
    return style;
}

// --- The module's start-up -------------------------------------------------------------------------

void MWindowsModule::InitMWindows(MXmlItem* configuration, MStyle* style,
                                  std::unique_ptr<MWindowSystem> windowSystem)
{
    try {
        {
            MLockerT<1> locker(MGlobalsInstance().WindowsLock);
            if (MWindows::Instance == nullptr)
                new MWindows();
            // A module counts once, however often this method runs; CloseMWindows uses the flag to
            // take back just that one.
            if (!mJoinedRoot) {
                ++MWindows::Instance->UserCount;
                mJoinedRoot = true;
            }
        }
        MWindows::Instance->Initialize(std::move(windowSystem));
        if (Style != nullptr)
            return;
        if (style != nullptr) {
            Style = style;
            MWindows::Instance->RegisterStyle(*style);
            style->Module = this;
            style->Initialize(*this);
        } else {
            LoadAndInitializeStyleConfiguration(configuration);
        }
        SetDefaultStyle(Style);
        // A negative source means that the settings file failed; the style made in its place is
        // then written out if the option asks for it.
        if (SaveStyleSettingsAfterFailure && StyleSettingsSource < 0)
            SaveStyleSettings(-1);
    } catch (const MException& e) {
        MShowFatalError(MStringFormatter("Could not initialize the GUI subsystem.\n\nError: {0}")
                            .arg(e.message)
                            .GetText());
        // The default style is cleared before the release, which may delete it. The module stays
        // counted in the root, so CloseMWindows is still needed after a failure.
        SetDefaultStyle(nullptr);
        if (Style != nullptr && MWindows::Instance != nullptr)
            MWindows::Instance->ReleaseStyle(*Style);
        Style = nullptr;
        throw;
    }
}

void MWindowsModule::CloseMWindows()
{
    try {
        if (Style != nullptr) {
            // The style goes back while the instance holding the registry still exists. Both
            // references to it are cleared first, so a second call finds nothing to release.
            MStyle* style = Style;
            SetDefaultStyle(nullptr);
            Style = nullptr;
            if (MWindows::Instance != nullptr)
                MWindows::Instance->ReleaseStyle(*style);
        }
        if (mJoinedRoot) {
            mJoinedRoot = false;
            MLockerT<1> locker(MGlobalsInstance().WindowsLock);
            if (MWindows::Instance != nullptr && --MWindows::Instance->UserCount == 0)
                delete MWindows::Instance;
        }
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MWindowsModule::CloseMWindows");
    }
}

void MWindowsModule::UpdateStyle(MStyle* style)
{
    MStyle* chosen = style != nullptr ? style : Style;
    if (chosen != nullptr && MWindows::Instance != nullptr)
        MWindows::Instance->UpdateStyle(*chosen);
}

MStringT<60> MWindowsModule::GetStyleSettingsPath(char own)
{
    const MStringT<60> folder = GetDataPath_User(own != 0 ? ModuleName : MStringT<60>(), 0);
    return MPathFormat<0>::AppendPath(folder, kSettingsFile);
}

// Returns true only when own settings are wanted but have no file, so that the shared one was read
// instead; the caller then lays its configuration on top. StyleSettingsSource is set after Load,
// so a throw leaves it unchanged.
bool MWindowsModule::LoadStyleConfiguration(MXmlItem& element)
{
    if (UseOwnStyleSettings) {
        const MStringT<60> own = GetStyleSettingsPath(1);
        if (MFile::Exists(own)) {
            element.Load(own);
            StyleSettingsSource = 1;
            return false;
        }
        element.Load(GetStyleSettingsPath(0));
        StyleSettingsSource = 0;
        return true;
    }
    element.Load(GetStyleSettingsPath(0));
    StyleSettingsSource = 0;
    return false;
}

void MWindowsModule::SaveStyleSettings(MXmlItem& element)
{
    element.SetName(MStringT<60>("StyleConfiguration"));
    if (Style != nullptr)
        Style->SaveConfiguration(element);
}

void MWindowsModule::SaveStyleSettings(int target)
{
    MXmlItem element("StyleConfiguration");
    SaveStyleSettings(element);
    // A target of 1 picks the module's own file, a negative one follows UseOwnStyleSettings, and
    // other values pick the shared file.
    const bool own = target == 1 || (target < 0 && UseOwnStyleSettings);
    element.SaveXML(GetStyleSettingsPath(own ? 1 : 0), 0);
}

void MWindowsModule::LoadAndInitializeStyleConfiguration(MXmlItem* configuration)
{
    MWindows& root = *MWindows::Instance;
    if (Style != nullptr) {
        Style = root.PrepareChangeStyle(*Style);
    } else {
        // With no style yet, the built-in library comes first: if it works, no settings file is
        // read and StyleSettingsSource is left alone. An MException leads on to the settings
        // below.
        try {
            auto library = std::make_unique<MResourceLibrary>();
            MBaseStyle::LoadBuiltInLibrary(*library);
            Style = CreateStyle();
            Style->Module = this;
            root.RegisterStyle(*Style);
            // The configuration's keys and elements go onto the library's definition.
            if (configuration != nullptr)
                library->GetDefinition() += *configuration;
            Style->SetResourceLibrary(*library.release());
            Style->Initialize(*this);
            return;
        } catch (const MException&) {
            if (Style != nullptr)
                root.ReleaseStyle(*Style);
            Style = nullptr;
        }
    }
    MXmlItem element("StyleConfiguration");
    // A style already held was made this module's own by PrepareChangeStyle, so it is reloaded in
    // place; otherwise a registered style with the same configuration is shared or a new one made.
    const auto apply = [this, &root](MXmlItem& settings) {
        if (Style != nullptr) {
            Style->Module = this;
            Style->LoadConfiguration(settings);
            Style->Initialize(*this);
        } else {
            Style = root.GetStyleBySettings(*this, settings);
        }
    };
    try {
        if (LoadStyleConfiguration(element) && configuration != nullptr)
            element += *configuration;
        apply(element);
    } catch (const MException&) {
        // Second attempt, with the caller's configuration or else whatever the element holds by
        // now. An exception from this one goes to the caller.
        StyleSettingsSource = -1;
        apply(configuration != nullptr ? *configuration : element);
    }
    if (Style == nullptr)
        throw MException(
            "",
            "No style couldn't be created. Ensure you have any fonts installed in your operating "
            "system. Consider reinstalling the software and/or operating system.",
            0);
}

// --- The cursor override ------------------------------------------------------------------------------

namespace {
void RefreshCursor()
{
    MWindowSystem* system = MWindows::GetSystem();
    if (system == nullptr)
        return;
    if (MControl* active = system->GetActiveWindow())
        active->UpdateCursor();
}

void SetOverride(int cursor)
{
    if (MWindows::Instance != nullptr)
        MWindows::Instance->CursorOverride = cursor;
    RefreshCursor();
}
} // namespace

void MWaitCursor::SetWait()
{
    SetOverride(1);
}

void MWaitCursor::SetNormal()
{
    SetOverride(-1);
}

// The override in force is saved before the body sets -1, and the destructor puts it back: during
// a wait it goes 1, -1, 1. Nested objects therefore have to end in reverse order of creation.
MNormalCursor::MNormalCursor(MControl& control)
    : mControl(&control), mSaved(MWindows::Instance != nullptr ? MWindows::Instance->CursorOverride : -1)
{
    SetOverride(-1);
}

MNormalCursor::~MNormalCursor()
{
    SetOverride(mSaved);
}
