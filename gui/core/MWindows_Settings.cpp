/*
 * Keeps program-wide settings in static values and moves them between memory and one XML file.
 * StoreGPUSettings with a store handles both directions, so reading and writing share the same
 * keys and defaults. LoadGPUSettings runs it for reading and then picks up some keys that are only
 * read. StoreGPUSettings without arguments loads the file first, lays the current values over it,
 * saves, and calls Start with the timer period.
 */
#include "gui/core/MWindows.h"

#include "gui/core/detail/XmlValues.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MSystemInformation.h"
#include "kernel/MThreadPool.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <thread>

// These initial values hold until a settings file is loaded, and stay if loading it throws. They
// can differ from the defaults for missing keys: off ARM, a file without "Enable" takes EnableGPU
// from 2 to 1, and one without "SampleMaxMemory" takes that value from 10000 to 4000.
int32_t MWindows::EnableGPU = MSystemInformation::IsWindowsOnARM() ? 0 : 2;
bool MWindows::EnableHDPI = true;
double MWindows::ForcedDPIFactor = 0;
int32_t MWindows::FPS = 40;
bool MWindows::EnablePluginKeyboardInputSetting = true;
bool MWindows::EnableScrollingWithoutCtrl = false;
bool MWindows::PluginSleepOnSilence = true;
bool MWindows::CheckForUpdates = true;
bool MWindows::SaturationAntialiasing = true;
int32_t MWindows::SamplePreloadingLength = 1;
int32_t MWindows::SampleMaxMemory = 10000;
bool MWindows::SampleMinimizeSize = true;
int32_t MWindows::ParallelLoadingThreads = 4;
int32_t MWindows::RealtimeThreads = 4;
MStringT<60> MWindows::SampleRoot;
MStringT<60> MWindows::SampleRootDefault;
bool MWindows::UsePerformanceCores = true;
bool MWindows::DefaultCollapsePluginToolbar = true;
bool MWindows::SilenceWhenBusy = false;
bool MWindows::EnableAutomationCompatibilityCheck = false;
bool MWindows::EnableSecretFeatures = false;
bool MWindows::EnableTestFeatures = false;
bool MWindows::PluginToolbarAlways = false;
bool MWindows::StopProcessingEvents = false;

namespace {

const MStringT<60> kFileName(MWindows::kGPUSettingsName);

using MGuiDetail::Key;

const MStringT<60>& DefaultSampleRoot()
{
    // Named only: reading the settings makes no folder (a copy refused at start changes nothing);
    // the samples' folder is made when samples are written into it.
    if (MWindows::SampleRootDefault.IsEmpty())
        MWindows::SampleRootDefault = MPathFormat<0>::AppendPath(
            MFile::SystemPath::Locate(MFile::SystemPath::userdocuments), MStringT<60>("Samples"));
    return MWindows::SampleRootDefault;
}

/// One key of the two-way store: an integer kept in a static of any integer type.
template <class Static, class Stored>
void StoreNumber(MXmlStore& store, const char* name, Static& value, Stored fallback)
{
    MXmlItem& element = store.GetElement();
    if (store.IsStoring()) {
        // A value equal to its default removes the key, even one left by an earlier save: FPS 40
        // leaves no attribute, FPS 60 writes one. Changing a fallback therefore changes what
        // existing files without the key mean.
        if (static_cast<Stored>(value) == fallback)
            element.DeleteAttribute(Key(name));
        else
            element.SetAttribute(Key(name), MXmlStore::ToVariant(static_cast<Stored>(value)));
        return;
    }
    const MVariant* found = MGuiDetail::FindValue(element, name);
    // A missing key resets the static to its default instead of keeping what it held. One-byte
    // types are read with GetInt8, others with GetInt32; for a bool, a nonzero number becomes
    // true.
    if (found == nullptr)
        value = static_cast<Static>(fallback);
    else if constexpr (sizeof(Stored) == 1)
        value = static_cast<Static>(found->GetInt8());
    else
        value = static_cast<Static>(found->GetInt32());
}

void StoreFlag(MXmlStore& store, const char* name, bool& value, int8_t fallback)
{
    StoreNumber<bool, int8_t>(store, name, value, fallback);
}

int HardwareThreads()
{
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

void MWindows::StoreGPUSettings(MXmlStore& store)
{
    // On ARM the value is forced to 0 in both directions, and an "Enable" key already in the file
    // stays as it is.
    if (MSystemInformation::IsWindowsOnARM())
        EnableGPU = 0;
    else
        StoreNumber<int32_t, int32_t>(store, "Enable", EnableGPU, 1);
    StoreFlag(store, "HDPI", EnableHDPI, 1);
    StoreNumber<int32_t, int32_t>(store, "FPS", FPS, 40);
    // The timer period divides by it: a value of 0 or less reads as the default, others are kept
    // within 1..1000.
    if (!store.IsStoring())
        FPS = FPS <= 0 ? 40 : std::min(FPS, 1000);
    StoreFlag(store, "EnablePluginKeyboardInput", EnablePluginKeyboardInput, 1);
    EnablePluginKeyboardInputSetting = EnablePluginKeyboardInput;
    StoreFlag(store, "EnableScrollingWithoutCtrl", EnableScrollingWithoutCtrl, 0);
    StoreFlag(store, "PluginSleepOnSilence", PluginSleepOnSilence, 1);
    StoreFlag(store, "CheckForUpdates", CheckForUpdates, 1);
    StoreFlag(store, "SaturationAntialiasing", SaturationAntialiasing, 1);
    StoreNumber<int32_t, int32_t>(store, "SamplePreloadingLength", SamplePreloadingLength, 1);
    StoreNumber<int32_t, int32_t>(store, "SampleMaxMemory", SampleMaxMemory, 4000);
    StoreFlag(store, "SampleMinimizeSize", SampleMinimizeSize, 1);
    // StoreNumber takes a reference to a plain value, so the flag goes through a local copy and is
    // assigned back; when storing, the copy comes back unchanged.
    char disableMBX = MXmlItem::DisableMBX.load();
    StoreNumber<char, int8_t>(store, "DisableMBX", disableMBX, 0);
    MXmlItem::DisableMBX = disableMBX;
    // The default is two less than the hardware threads, but at least 2: 16 threads give 14, and 2
    // threads give max(2, 4) - 2 = 2. It depends on the machine, so a file without the key can
    // mean different counts on different computers.
    StoreNumber<int32_t, int32_t>(store, "ParallelLoadingThreads", ParallelLoadingThreads,
                                  std::max(HardwareThreads(), 4) - 2);
    StoreNumber<int32_t, int32_t>(store, "RealtimeThreads", RealtimeThreads, MThreadPool::GetMaxThreads());

    // The sample folder: compared with its default ignoring case and diacritics.
    MXmlItem& element = store.GetElement();
    const MStringT<60>& fallback = DefaultSampleRoot();
    if (store.IsStoring()) {
        if (MStringT<60>::CompareStrings(SampleRoot, 0, fallback, 0, INT32_MAX) == 0)
            element.DeleteAttribute(Key("SampleRoot"));
        else
            element.SetAttribute(Key("SampleRoot"), MXmlStore::ToVariant(SampleRoot));
    } else {
        const MVariant* found = MGuiDetail::FindValue(element, "SampleRoot");
        SampleRoot = found != nullptr ? found->GetString() : fallback;
    }
    StoreFlag(store, "TabletMode", EnableTabletMode, 0);
    StoreFlag(store, "UsePerformanceCores", UsePerformanceCores, 1);
    SampleRoot = MPathFormat<0>::GetCorrectPath(SampleRoot);
    // When loading, a path that is no existing folder is replaced by the default, which is not
    // itself checked. When storing, the path stays even if its folder does not exist.
    if (!store.IsStoring() && !MFile::IsDirectory(SampleRoot))
        SampleRoot = fallback;
    StoreFlag(store, "Colorize", EnableColorize, 1);
    StoreFlag(store, "ColorizePanels", EnableColorizePanels, 1);
    StoreFlag(store, "DefaultCollapsePluginToolbar", DefaultCollapsePluginToolbar, 1);
    StoreFlag(store, "SilenceWhenBusy", SilenceWhenBusy, 0);
    StoreFlag(store, "RightClickDefault", RightClickDefault, 0);
    StoreFlag(store, "StoreResampledFiles", AllowStoreResampledFiles, 1);
}

bool MWindows::AllowStoreResampledFiles = true;

void MWindows::LoadGPUSettings()
{
    try {
        MXmlItem element("GPU");
        // An MException from here skips the rest of the block, and the settings keep the values
        // they had.
        element.Load(MModule::GetDataPath_File_User_RootLevel(kFileName, 0));
        MXmlStore store(element, 0);
        StoreGPUSettings(store);
        // Read-only keys: kept by a rewrite, never written by the program.
        const auto readOnly = [&element](const char* name) { return MGuiDetail::IntOf(element, name, 0); };
        EnableDocumentation = readOnly("Doc");
        // The flags are cut to one byte before the test, so only the low eight bits count: 1 gives
        // true, 256 gives false.
        EnableAutomationCompatibilityCheck = static_cast<uint8_t>(readOnly("CompatibilityCheck")) != 0;
        EnableSecretFeatures = static_cast<uint8_t>(readOnly("SecretFeatures")) != 0;
        EnableTestFeatures = static_cast<uint8_t>(readOnly("TestFeatures")) != 0;
        PluginToolbarAlways = static_cast<uint8_t>(readOnly("ToolbarAlways")) != 0;
        // Outside 0.5 ... 4 (or not a number) a factor would make the look unusable: none is forced.
        const MVariant* dpi = MGuiDetail::FindValue(element, "DPIFactor");
        const double factor = dpi != nullptr ? dpi->GetDouble() : 0.0;
        ForcedDPIFactor = factor >= 0.5 && factor <= 4.0 ? factor : 0.0;
    } catch (const MException&) {
    }
}

void MWindows::StoreGPUSettings()
{
    const MStringT<60> path = MModule::GetDataPath_File_User_RootLevel(kFileName, 0);
    MXmlItem element("GPU");
    try {
        // Loading first keeps keys that the store does not handle, such as "Doc" or "DPIFactor";
        // saving a fresh element would drop them from the file. If this throws an MException,
        // saving goes on with the element as it stands.
        element.Load(path);
    } catch (const MException&) {
    }
    MXmlStore store(element, 1);
    StoreGPUSettings(store);
    // This is outside the try: an exception from saving reaches the caller, and Start is then not
    // called, so a changed FPS is not passed on to the timer.
    element.SaveXMLIfChanged(path, 0);
    Start(GetTimerPeriod());
}
