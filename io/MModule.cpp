#include "io/MModule.h"

#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/detail/NativePath.h"
#include "kernel/MEncoding.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MHashMap.h"
#include "kernel/MLockerT.h"
#include "kernel/MShowMessageBox.h"
#include "kernel/MTemp.h"
#include "kernel/MThreadId.h"

#include <climits>
#include <clocale>
#include <cstring>

#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

using Registry = MHashMapStringT<MModule, MItemType::Owned>;

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// Runs step; an MException is dropped, anything else reported with place. The data-folder
// rules, start-up and shut-down steps never let a failure out.
template <class Step>
void RunGuarded(Step&& step, const char* place) noexcept
{
    try {
        step();
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException(place);
    }
}

void SetDenormalsToZero()
{
#if defined(__x86_64__) || defined(__i386__)
    // Flush-to-zero (bit 15) and denormals-are-zero (bit 6) of this thread's MXCSR.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

MStringT<60> GetUserDataFolder()
{
    return MFile::SystemPath::Get(MFile::SystemPath::userdata);
}

MStringT<60> GetGlobalDataFolder()
{
    return MFile::SystemPath::Get(MFile::SystemPath::data);
}

// Length of the well-formed UTF-8 sequence at bytes[0..count), 0 when it is not one.
size_t GetSequenceLength(const unsigned char* bytes, size_t count)
{
    const unsigned lead = bytes[0];
    if (lead < 0x80)
        return 1;
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || length > count)
        return 0;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (bytes[1] < low || bytes[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    }
    return length;
}

// An argument's text: its UTF-8 decoded, each byte that is not part of a well-formed sequence
// kept as U+FFFD, so no argument is lost or shifted.
MStringT<60> DecodeArgument(const char* argument)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(argument);
    const size_t count = std::strlen(argument);
    MStringT<60> text;
    size_t start = 0;
    for (size_t i = 0; i < count;) {
        const size_t length = GetSequenceLength(bytes + i, count - i);
        if (length > 0) {
            i += length;
            continue;
        }
        text << NativePath::FromNative(argument + start, i - start);
        text.AppendCharacters(0xFFFD, 1);
        start = ++i;
    }
    text << NativePath::FromNative(argument + start, count - start);
    return text;
}

// Creates path with its parents; a failure is the caller's to ignore.
void CreateMissingFolder(const MStringT<60>& path, const char* place)
{
    RunGuarded(
        [&] {
            if (!MFile::Exists(path))
                MFile::CreatePath(path);
        },
        place);
}

// The user file r: with copy set and r missing, first a copy of source.
MStringT<60> CopiedIfMissing(const MStringT<60>& userFile, char copy, const MStringT<60>& source)
{
    if (copy && !MFile::Exists(userFile))
        RunGuarded([&] { MFile::Copy(source, userFile); }, "MModule::GetDataPath_File_User");
    return userFile;
}

} // namespace

MStringT<60> MGetProgramFolder()
{
    char target[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", target, PATH_MAX);
    if (length <= 0)
        return MStringT<60>();
    return MPathFormat<0>::ExtractPath(NativePath::FromNative(target, static_cast<size_t>(length)));
}

// --- Module --------------------------------------------------------------------------------------

MModule::MModule()
{
    MGlobalsInstance().Initialize();
    MainThreadID = MCurrentThreadId();
    SetDenormalsToZero();
}

MModule::~MModule()
{
    RunGuarded(
        [] {
            MTemp::Close();
            MEncoding::Clear();
        },
        "MModule::MModule");
}

void MModule::SetModuleID(const MStringT<60>& id)
{
    ModuleID = id;
}

void MModule::Initialize()
{
    RunGuarded(
        [this] {
            if (ModulePath.IsEmpty())
                ModulePath = MGetProgramFolder();
            if (ModuleName.IsEmpty())
                ModuleName = MPathFormat<0>::ExtractFileNameNoExt(ModulePath);
            MGlobalsInstance().NotifyModulePath(ModulePath);
        },
        "MModule::Initialize");
}

int32_t MModule::Main()
{
    return 0;
}

MStringT<60> MModule::GetDataPath_User(MStringT<60> subPath, char fallBack)
{
    const MStringT<60> path =
        MPathFormat<0>::GetCorrectPath(MPathFormat<0>::AppendPath(GetUserDataFolder(), subPath));
    if (MFile::Exists(path))
        return path;
    if (fallBack)
        return GetDataPath_Global(subPath);
    CreateMissingFolder(path, "MModule::GetDataPath_User");
    return path;
}

MStringT<60> MModule::GetDataPath_Global(MStringT<60> subPath)
{
    const MStringT<60> path =
        MPathFormat<0>::GetCorrectPath(MPathFormat<0>::AppendPath(GetGlobalDataFolder(), subPath));
    CreateMissingFolder(path, "MModule::GetDataPath_Global");
    return path;
}

MStringT<60> MModule::GetDataPath_File_User(MStringT<60> fileName, char copy) const
{
    const MStringT<60> userFile = MPathFormat<0>::AppendPath(GetDataPath_User(ModuleName, 0), fileName);
    return CopiedIfMissing(userFile, copy, copy ? GetDataPath_File_Global(fileName) : MStringT<60>());
}

MStringT<60> MModule::GetDataPath_File_Global(MStringT<60> fileName) const
{
    return MPathFormat<0>::AppendPath(GetDataPath_Global(ModuleName), fileName);
}

MStringT<60> MModule::GetDataPath_File_User_RootLevel(MStringT<60> fileName, char copy)
{
    const MStringT<60> userFile = MPathFormat<0>::AppendPath(GetDataPath_User(MStringT<60>(), 0), fileName);
    return CopiedIfMissing(userFile, copy,
                           copy ? GetDataPath_File_Global_RootLevel(fileName) : MStringT<60>());
}

MStringT<60> MModule::GetDataPath_File_Global_RootLevel(MStringT<60> fileName)
{
    return MPathFormat<0>::AppendPath(GetDataPath_Global(MStringT<60>()), fileName);
}

// --- Registry and process entry ------------------------------------------------------------------

MModule* MCreateModule(const MStringT<60>& id)
{
    // Held through creation and the first Initialize: a second caller waits and gets this one.
    const MLockerT<1> locker(MGlobalsInstance().ModuleLock);
    Registry& registry = GetRegistry();
    if (MModule* module = registry.Get(id))
        return module;
    MModule* module = MCreateModuleInstance(id);
    registry.Add(id, module);
    module->Initialize();
    return module;
}

void MDestroyModules()
{
    const MLockerT<1> locker(MGlobalsInstance().ModuleLock);
    GetRegistry().Clear();
}

int MProcessMain(int argc, char** argv)
{
    MModule* module = MCreateModule(MStringT<60>());
    // The program's own file, links resolved by the system: no PATH search, no link chasing.
    const MStringT<60> folder = MGetProgramFolder();
    if (!folder.IsEmpty())
        module->ModulePath = folder;
    int exitCode = -1;
    bool started = false;
    try {
        std::setlocale(LC_CTYPE, "");
        for (int i = 1; i < argc; ++i)
            module->Arguments.Add(DecodeArgument(argv[i]));
        module->Initialize();
        started = true;
        exitCode = module->Main();
    } catch (const MException& e) {
        if (!started)
            MShowMessageBox(e.message);
        exitCode = -1;
    }
    MDestroyModules();
    MGlobalsInstance().Destroy();
    return exitCode;
}
