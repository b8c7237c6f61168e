/*
 * Gives a module its identity from the running program and turns its name plus a file name into
 * data paths. The constructor prepares process-wide state; Initialize then fills the path and the
 * name, and the name selects the folder in GetDataPath_File_User and GetDataPath_File_Global, so
 * those depend on it having run. Lookups join texts with MPathFormat<0> and create folders through
 * RunGuarded, which hides failures: a returned path does not prove that anything exists there.
 */
#include "io/MModule.h"

#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/detail/NativePath.h"
#include "kernel/MEncoding.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MTemp.h"
#include "kernel/MThreadId.h"

#include <climits>

#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

// Runs step; an MException is dropped, anything else reported with place. The data-folder
// rules, start-up and shut-down steps never let a failure out.
template <class Step>
void RunGuarded(Step&& step, const char* place) noexcept
{
    try {
        // The first exception ends the step: whatever follows it in the same step is not run, and
        // the caller goes on as if the step had finished.
        step();
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException(place);
    }
}

// The bits are ORed into the current register value, so the rounding mode and exception masks stay
// as they were. On other processors this does nothing.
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

// The user file r: with copy set and r missing, first a copy of the global file. The global
// path (which makes the global folder) is asked for only then.
template <class GlobalFile>
MStringT<60> CopiedIfMissing(const MStringT<60>& userFile, char copy, GlobalFile globalFile)
{
    // A user file that exists is not overwritten; with copy 0 the disk is not even asked.
    if (copy && !MFile::Exists(userFile)) {
        const MStringT<60> source = globalFile();
        RunGuarded([&] { MFile::Copy(source, userFile); }, "MModule::GetDataPath_File_User");
    }
    // Returned even when the copy failed, so callers must still expect a missing file.
    return userFile;
}

} // namespace

MStringT<60> MGetProgramFolder()
{
    char target[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", target, PATH_MAX);
    // readlink gives -1 on failure and does not terminate the text, so the length is checked
    // before the cast and handed on with the buffer.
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
            // Values set beforehand are kept. The path must come first because the name is cut
            // from its last component: "/opt/Synth.app" gives "Synth". An empty name makes the
            // module's data folders the roots themselves.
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
    // The user folder is not created here. The global lookup gets subPath, not path, since it
    // joins with its own root.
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
    // fallBack 0 keeps this in the user's folder and has it created, so a copy has somewhere to
    // go.
    const MStringT<60> userFile = MPathFormat<0>::AppendPath(GetDataPath_User(ModuleName, 0), fileName);
    return CopiedIfMissing(userFile, copy, [&] { return GetDataPath_File_Global(fileName); });
}

MStringT<60> MModule::GetDataPath_File_Global(MStringT<60> fileName) const
{
    return MPathFormat<0>::AppendPath(GetDataPath_Global(ModuleName), fileName);
}

MStringT<60> MModule::GetDataPath_File_User_RootLevel(MStringT<60> fileName, char copy)
{
    // Joining an empty subPath leaves the data folder itself, which makes this the root level.
    const MStringT<60> userFile = MPathFormat<0>::AppendPath(GetDataPath_User(MStringT<60>(), 0), fileName);
    return CopiedIfMissing(userFile, copy, [&] { return GetDataPath_File_Global_RootLevel(fileName); });
}

MStringT<60> MModule::GetDataPath_File_Global_RootLevel(MStringT<60> fileName)
{
    return MPathFormat<0>::AppendPath(GetDataPath_Global(MStringT<60>()), fileName);
}
