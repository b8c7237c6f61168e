// Self-update: the version check at start-up, program setups for the offline folder, and
// running a signed setup. A setup is a zip archive holding one program folder
// "Vantreel-<version>", with an Ed25519 signature "<setup>.sig" beside it; nothing from it is
// unpacked or started before the signature verifies with the trusted key.
#include "installer/catalogue/MCompareVersions.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MSetupSignature.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MPermissionHelperNames.h"
#include "installer/engine/MZipArchive.h"
#include "installer/engine/detail/EngineFiles.h"
#include "io/MFile.h"
#include "io/MFileMapping.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "io/MProgressWindow.h"
#include "io/MRelativePath.h"
#include "io/MSystemFolders.h"
#include "io/MTargetFolder.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MVersion.h"

#include <climits>
#include <sys/wait.h>

using namespace CatalogueAttributes;
using namespace EngineFiles;

namespace {

constexpr char kVersionList[] = "/download/VANTREELDATABASE.xml";
constexpr char kSetupFolder[] = "/download/vantreel/";
constexpr char kProgramLink[] = "Vantreel";
constexpr char kProgramFolderPrefix[] = "Vantreel-";
constexpr char kSucceeded[] = "Vantreel  installer sucesfully copied to: ";
constexpr char kNotBySetup[] =
    "This copy of Vantreel was not installed by its setup and cannot update itself. "
    "Please install the new version manually.";

MStringT<60> Text(const std::string& bytes)
{
    return MStringT<60>(bytes.c_str());
}

/// "Vantreel-" and a version of digits, letters, dots, "-" and "_".
bool IsProgramFolderName(const std::string& name)
{
    const size_t prefix = sizeof(kProgramFolderPrefix) - 1;
    if (name.size() <= prefix || name.compare(0, prefix, kProgramFolderPrefix) != 0)
        return false;
    for (size_t i = prefix; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_'))
            return false;
    }
    return true;
}

/// The one program folder "Vantreel-<version>" the setup holds, with the program file in it and
/// nothing beside it. Raises "The setup {0} holds no program folder of Vantreel.".
std::string FindProgramFolder(const MZipArchive& archive, const MStringT<60>& programFile,
                              const MStringT<60>& setupPath)
{
    const std::vector<MZipArchive::Member>& members = archive.GetMembers();
    const std::string folderName =
        members.empty() ? std::string() : members[0].path.substr(0, members[0].path.find('/'));
    const std::string programMember = folderName + '/' + programFile.GetSTDString();
    bool oneFolder = true, hasProgram = false;
    for (const MZipArchive::Member& member : members) {
        const bool inside =
            member.path.compare(0, folderName.size(), folderName) == 0 &&
            (member.path.size() == folderName.size() ? member.folder : member.path[folderName.size()] == '/');
        oneFolder = oneFolder && inside;
        hasProgram = hasProgram || (!member.folder && member.path == programMember);
    }
    if (!oneFolder || !IsProgramFolderName(folderName) || !hasProgram)
        throw MException(
            "", MStringFormatter("The setup {0} holds no program folder of Vantreel.").arg(setupPath), 0);
    return folderName;
}

/// Raises when the program folder holds an older program than this one: an old setup keeps a
/// valid signature for ever, and its faults with it.
void RefuseOlderProgram(const std::string& folderName, const MStringT<60>& setupPath)
{
    const MStringT<60> version(folderName.substr(sizeof(kProgramFolderPrefix) - 1).c_str());
    if (!MIsNewerVersion(MStringT<60>(VANTREELVERSION), version))
        return;
    throw MException("",
                     MStringFormatter("The setup {0} holds Vantreel {1}, which is older than this Vantreel "
                                      "{2}; it was not installed.")
                         .arg(setupPath)
                         .arg(version)
                         .arg(MStringT<60>(VANTREELVERSION)),
                     0);
}

/// The version of the program folder the stored setup (its signature already checked) holds.
MStringT<60> GetSetupProgramVersion(const MStringT<60>& setupPath, const MStringT<60>& programFile)
{
    MFileMapping mapping;
    mapping.Open(setupPath);
    const MZipArchive archive(mapping.GetDescriptor(), setupPath);
    const std::string folderName = FindProgramFolder(archive, programFile, setupPath);
    return MStringT<60>(folderName.substr(sizeof(kProgramFolderPrefix) - 1).c_str());
}

/// Writes the bytes to path, replacing a file there.
void StoreBytes(const void* bytes, long long count, const MStringT<60>& path)
{
    MSet<unsigned char> mode = MFileMode::Write;
    MFileStream file(path, mode.With(MFileMode::Create));
    file.Write(bytes, count);
    file.Close();
}

/// Stores the setup and its signature beside it.
void StoreSetup(MMemoryStream& setup, MMemoryStream& signature, const MStringT<60>& path)
{
    StoreBytes(setup.GetData(), setup.GetSize(), path);
    StoreBytes(signature.GetData(), signature.GetSize(), MSetupSignature::GetSignaturePath(path));
}

/// The target of the link name in the open folder; empty when there is none. Raises when
/// something other than a link stands there.
std::string ReadProgramLink(int folder, const MStringT<60>& where)
{
    char target[PATH_MAX];
    const ssize_t length = readlinkat(folder, kProgramLink, target, sizeof target - 1);
    if (length >= 0)
        return std::string(target, static_cast<size_t>(length));
    struct stat info;
    if (errno == ENOENT && fstatat(folder, kProgramLink, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    throw MException("",
                     MStringFormatter("{0} is not a link to a program folder; Vantreel cannot update "
                                      "itself there.")
                         .arg(where),
                     0);
}

/// Points the link at target: a new link beside it renamed over it, so the name always stands
/// for a whole program folder.
void SwitchProgramLink(int folder, const std::string& target, const MStringT<60>& where)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = MTargetFolder::GetTemporaryName();
        if (symlinkat(target.c_str(), folder, temporary.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        if (renameat(folder, temporary.c_str(), folder, kProgramLink) == 0)
            return;
        unlinkat(folder, temporary.c_str(), 0);
        break;
    }
    ThrowErrno("Could not switch the link \"{0}\".", where);
}

} // namespace

// --- The version list and the setups ---------------------------------------------------------------

bool Vantreel::IsAutoSelfUpdate() const
{
    return GetInt(PackageSettings, MStringAndHashT<24>(MStringT<60>("CheckAutoSelfUpdate")), 1) != 0;
}

MStringT<60> Vantreel::GetLatestVantreelVersion(MStringT<60>& setupName)
{
    const MStringAndHashT<24> name(MStringT<60>("name"));
    for (MXmlItem* group = VersionList.GetChildren().GetFirst(); group != nullptr; group = group->GetNext()) {
        if (!group->HasName("vantreel_installers"))
            continue;
        if (!EqualsFolded(group->GetExistingAttribute(name).GetString(), kSetupGroup))
            continue;
        MXmlItem* last = group->GetChildren().GetLast();
        if (last == nullptr || !last->HasName("vantreel"))
            continue;
        MStringT<60> version =
            last->GetExistingAttribute(MStringAndHashT<24>(MStringT<60>("version"))).GetString();
        setupName = last->GetExistingAttribute(MStringAndHashT<24>(MStringT<60>("setupname"))).GetString();
        return version;
    }
    WriteToLog("No corresponding Vantreel version found in VANTREELDATABASE! XML is corrupted. ");
    throw MException("", "No corresponding Vantreel version found in VANTREELDATABASE! XML is corrupted.", 0);
}

void Vantreel::DownloadInstaller(MStringT<60> fileName)
{
    if (!MRelativePath::IsSafeName(fileName)) {
        WriteToLog(MStringT<60>::Format("Unsafe path \"{0}\" refused.").arg(fileName));
        return;
    }
    const MStringT<60> target = MPathFormat<0>::AppendPath(OfflineFolderPath, fileName);
    const MStringT<60> signatureTarget = MSetupSignature::GetSignaturePath(target);
    if (MFile::Exists(target) && MFile::Exists(signatureTarget))
        return;
    MMemoryStream setup, signature;
    MStringT<60> error = DownloadFile(MStringT<60>(kSetupFolder) << fileName, setup, 1, nullptr, -1, -1);
    if (error.IsEmpty())
        error = DownloadFile(MSetupSignature::GetSignaturePath(MStringT<60>(kSetupFolder) << fileName),
                             signature, 1, nullptr, -1, -1);
    if (!error.IsEmpty()) {
        WriteToLog(MStringT<60>("Download error: ") << error << MStringT<60>(" \nsetup file: ") << fileName);
        return;
    }
    try {
        StoreSetup(setup, signature, target);
        WriteToLog(MStringT<60>(kSucceeded) << target);
    } catch (const MException& e) {
        ReportError(MStringT<60>("Cannot save setup: ") << target << e.message);
    }
}

MStringT<60> Vantreel::GetSetupKeyFolder()
{
    // Not in the maker's data folder: the permission repair hands that to the user, who could
    // then rename the key's folder and put another in its place.
    return MTranslateSystemFolder(kSetupKeyFolder);
}

MStringT<60> Vantreel::GetSetupKeyPath() const
{
    if (!SetupKeyPath.IsEmpty())
        return SetupKeyPath;
    // Never from the user's settings: whoever can write them could make any setup trusted.
    return MPathFormat<0>::AppendPath(GetSetupKeyFolder(), kSetupKeyFileName);
}

void Vantreel::VerifySetup(const MStringT<60>& setupPath) const
{
    MSetupSignature::VerifyFile(setupPath, GetSetupKeyPath());
}

// --- The check at start-up --------------------------------------------------------------------------

void Vantreel::CheckForSelfUpdates()
{
    if (OfflineMode) {
        UpToDate = true;
        return;
    }
    MMemoryStream memory;
    MStringT<60> setupName;
    const MStringT<60> listError = DownloadFile(kVersionList, memory, 0, nullptr, -1, -1);
    if (!listError.IsEmpty()) {
        const MStringT<60> text =
            "Could not download Vantreel version list - VANTREELDATABASE.xml.\nPlease check your internet "
            "connection.\n\n";
        ReportError(MStringT<60>(text) << listError);
        WriteToLog(text);
        UpToDate = true;
    } else {
        try {
            memory.Seek(0, MStream::SeekOrigin::Start);
            VersionList.LoadXML(memory);
            LatestVersion = GetLatestVantreelVersion(setupName);
            // The name becomes a file of the Downloads folder: it must stay one.
            if (!MRelativePath::IsSafeName(setupName))
                throw MException("", MStringT<60>::Format("Unsafe path \"{0}\" refused.").arg(setupName), 0);
            UpToDate = !MIsNewerVersion(LatestVersion, VANTREELVERSION);
        } catch (const MException& e) {
            WriteToLog(
                MStringT<60>("Downloaded list of available Vantreel versions is corrupt, self update will "
                             "not work. Error: ")
                << e.message);
            ReportError(MStringT<60>(
                            "Downloaded list of available Vantreel versions is corrupt, self update will not "
                            "work. It is recommended to reinstall this app and send this message to our "
                            "support. Error: ")
                        << e.message);
            UpToDate = true;
        }
    }
    WriteToLog(MStringT<60>("\nVantreel update check, is this version up to date? : ")
               << MStringT<60>(UpToDate ? "1" : "0"));
    WriteToLog(MStringT<60>("\nVantreel installed version: ")
               << MStringT<60>(VANTREELVERSION) << MStringT<60>(", Vantreel newest version: ")
               << LatestVersion);
    if (UpToDate)
        return;
    // A copy that its setup did not install (a build, a copied folder) has no place to put the
    // new version: it says so and starts as it is, every time, without fetching the setup.
    if ((ProgramsFolder.IsEmpty() ? GetInstalledProgramsFolder() : ProgramsFolder).IsEmpty()) {
        WriteToLog(MStringT<60>::Format("Version {0} is available. {1}").arg(LatestVersion).arg(kNotBySetup));
        UpToDate = true;
        return;
    }

    if (!IsAutoSelfUpdate() &&
        !Ask(
            MStringT<60>::Format("A new version {0} of Vantreel is available. Would you like to update now? ")
                .arg(LatestVersion),
            true)) {
        UpToDate = true;
        return;
    }

    SelfUpdateSetupPath =
        MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::download), setupName);
    WriteToLog("Performing Vantreel self update...");
    try {
        if (MFile::Exists(SelfUpdateSetupPath)) {
            // Run only what verifies; anything else there is fetched again.
            bool verified = false;
            try {
                VerifySetup(SelfUpdateSetupPath);
                verified = true;
            } catch (const MException& e) {
                WriteToLog(MStringT<60>("\nSetup in Downloads does not verify, fetching it again: ")
                           << e.message);
            }
            if (verified) {
                WriteToLog(
                    MStringT<60>::Format("\nSetup: {0} for self update already exists! User probably "
                                         "downloaded the latest setup manually before and did not run it "
                                         "yet.")
                        .arg(setupName));
                StopOlderSetup();
                return;
            }
        }
    } catch (const MException&) {
        // The existence test failing is no reason not to fetch.
    }

    std::unique_ptr<MProgressWindowTarget> window = MOpenProgressWindow(
        MStringT<60>("A new version ")
            << LatestVersion << MStringT<60>(" of Vantreel is available. Updating now..."),
        MStringT<60>());
    const MStringT<60> manual = MStringT<60>("\nPlease download and install Vantreel manually from:")
                                << WebSite << MStringT<60>("/downloads");
    MMemoryStream signature;
    memory.Clear();
    const MStringT<60> error =
        DownloadFile(MStringT<60>(kSetupFolder) << setupName, memory, 1, window.get(), -1, -1);
    if (error.IsEmpty()) {
        // A signature the server does not give is no signature: the check below refuses.
        if (!DownloadFile(MSetupSignature::GetSignaturePath(MStringT<60>(kSetupFolder) << setupName),
                          signature, 1, nullptr, -1, -1)
                 .IsEmpty())
            signature.Clear();
    }
    if (!error.IsEmpty()) {
        WriteToLog(MStringT<60>("Download error: ") << error);
        UpToDate = true;
    } else {
        try {
            // Checked before it is stored, so nothing unverified ever lies in Downloads.
            MSetupSignature::Verify(memory.GetData(), static_cast<size_t>(memory.GetSize()),
                                    signature.GetData(), static_cast<size_t>(signature.GetSize()), setupName,
                                    GetSetupKeyPath());
        } catch (const MException& e) {
            WriteToLog(MStringT<60>("Self update stopped: ") << e.message);
            ReportError(MStringT<60>("Cannot perform Vantreel self update, error: ") << e.message << manual);
            UpToDate = true;
        }
    }
    if (!UpToDate) {
        try {
            StoreSetup(memory, signature, SelfUpdateSetupPath);
            WriteToLog(MStringT<60>(kSucceeded) << SelfUpdateSetupPath);
        } catch (const MException& first) {
            WriteToLog(MStringT<60>("Cannot perform Vantreel self update, error: ")
                       << first.message << manual);
            try {
                // The per-user temporary folder: private, so nobody else can plant a file there.
                const MStringT<60> folder =
                    MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::temp), "Vantreel");
                MFile::CreatePrivatePath(folder);
                SelfUpdateSetupPath = MPathFormat<0>::AppendPath(folder, setupName);
                StoreSetup(memory, signature, SelfUpdateSetupPath);
                WriteToLog(MStringT<60>(kSucceeded) << SelfUpdateSetupPath);
            } catch (const MException& second) {
                UpToDate = true;
                ReportError(MStringT<60>("Cannot perform Vantreel self update, error: ")
                            << second.message << manual);
            }
        }
    }
    if (!UpToDate)
        StopOlderSetup();
    window->SetFraction(1.0);
    window.reset();
}

void Vantreel::StopOlderSetup()
{
    try {
        const MStringT<60> version = GetSetupProgramVersion(SelfUpdateSetupPath, ProgramFileName);
        if (MIsNewerVersion(version, MStringT<60>(VANTREELVERSION)))
            return;
        // A list that names a newer version than its setup holds is no update: the program
        // starts as it is.
        WriteToLog(MStringFormatter("\nThe setup {0} holds Vantreel {1}, which is not newer than this "
                                    "Vantreel {2}: no update.")
                       .arg(SelfUpdateSetupPath)
                       .arg(version)
                       .arg(MStringT<60>(VANTREELVERSION)));
    } catch (const MException& e) {
        WriteToLog(MStringT<60>("Self update stopped: ") << e.message);
        ReportError(MStringT<60>("Cannot perform Vantreel self update, error: ") << e.message);
    }
    UpToDate = true;
    // A refused copy left in place would be found and refused again at every start.
    for (const MStringT<60>& path :
         {SelfUpdateSetupPath, MSetupSignature::GetSignaturePath(SelfUpdateSetupPath)}) {
        try {
            MFile::DeleteFile(path);
        } catch (const MException&) {
            // Gone already, or not ours to delete: the next start refuses it again.
        }
    }
}

// --- Running a setup --------------------------------------------------------------------------------

MStringT<60> Vantreel::GetInstalledProgramsFolder()
{
    char target[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target - 1);
    if (length <= 0)
        return {};
    const std::string program(target, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    const size_t before =
        slash == std::string::npos || slash == 0 ? std::string::npos : program.rfind('/', slash - 1);
    if (before == std::string::npos || !IsProgramFolderName(program.substr(before + 1, slash - before - 1)))
        return {};
    return Text(before == 0 ? std::string("/") : program.substr(0, before));
}

void Vantreel::PerformSelfUpdate(MStringT<60> setupPath)
{
    const MStringT<60> programs = ProgramsFolder.IsEmpty() ? GetInstalledProgramsFolder() : ProgramsFolder;
    const MStringT<60> link = MPathFormat<0>::AppendPath(programs, kProgramLink);
    WriteToLog(MStringT<60>("    Extracting file ") << setupPath << MStringT<60>(" into ") << programs);
    if (programs.IsEmpty())
        throw MException("", kNotBySetup, 0);

    // The bytes verified are the bytes unpacked: one open file serves both.
    const std::string signature = MSetupSignature::ReadSignature(setupPath);
    MFileMapping mapping;
    mapping.Open(setupPath);
    MSetupSignature::Verify(mapping.GetData(), static_cast<size_t>(mapping.GetSize()),
                            reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            setupPath, GetSetupKeyPath());
    MZipArchive archive(mapping.GetDescriptor(), setupPath);

    const std::string folderName = FindProgramFolder(archive, ProgramFileName, setupPath);
    RefuseOlderProgram(folderName, setupPath);
    const MStringT<60> folderPath = MPathFormat<0>::AppendPath(programs, Text(folderName));

    MTargetFolder target(programs);
    const int root = target.GetDescriptor();
    MTargetFolder::SweepTemporaries(root);
    const std::string previous = ReadProgramLink(root, link);
    if (previous == folderName)
        throw MException("", MStringFormatter("{0} is installed already.").arg(folderPath), 0);

    int unpacked = -1;
    std::string temporary = CreateTemporary(root, true, folderPath, &unpacked);
    try {
        std::vector<unsigned char> buffer(static_cast<size_t>(kCopySize));
        for (MZipArchive::Member member : archive.GetMembers()) {
            if (member.path == folderName)
                continue;
            member.path.erase(0, folderName.size() + 1);
            archive.Extract(member, unpacked, folderPath, member.time, buffer.data(), buffer.size());
        }
        close(unpacked);
        unpacked = -1;
        // A folder of that name not in use (an update that did not start) gives way.
        MTargetFolder::DeleteChild(root, Text(folderName), folderPath);
        if (renameat(root, temporary.c_str(), root, folderName.c_str()) != 0)
            ThrowErrno("Could not create path \"{0}\".", folderPath);
        temporary.clear();
    } catch (...) {
        if (unpacked >= 0)
            close(unpacked);
        if (!temporary.empty())
            MTargetFolder::DeleteChild(root, Text(temporary), folderPath);
        throw;
    }
    WriteToLog(MStringT<60>("    Unpacked ") << folderPath);

    SwitchProgramLink(root, folderName, link);
    const MStringT<60> program = MPathFormat<0>::AppendPath(link, ProgramFileName);
    MStringList arguments;
    if (!previous.empty()) {
        arguments.Add("--updated-from");
        arguments.Add(Text(previous));
    }
    WriteToLog(MStringT<60>("    Executing ") << program);
    int status = 0;
    MStringT<60> failure;
    try {
        status = MFile::StartProgram(program, &arguments, SelfUpdateStartWaitMs);
        if (status != -1 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            failure = WIFEXITED(status) ? MStringT<60>::Format("exit code {0}").arg(WEXITSTATUS(status))
                                        : MStringT<60>::Format("signal {0}").arg(WTERMSIG(status));
    } catch (const MException& e) {
        failure = e.message;
    }
    if (failure.IsEmpty()) {
        WriteToLog("    Return value = 0");
        return;
    }
    // The old folder is still there: the link goes back to it, and the new one goes.
    WriteToLog(MStringT<60>("    Return value = ") << failure);
    if (!previous.empty()) {
        SwitchProgramLink(root, previous, link);
        MTargetFolder::DeleteChild(root, Text(folderName), folderPath);
    }
    throw MException("",
                     MStringFormatter("The new version in {0} did not start ({1}); the installed version was "
                                      "kept. Please contact our support.")
                         .arg(folderPath)
                         .arg(failure),
                     0);
}

void Vantreel::RemoveReplacedProgram(const MStringT<60>& programsFolder, const MStringT<60>& folderName)
{
    if (!MRelativePath::IsSafeName(folderName) || !IsProgramFolderName(folderName.GetSTDString()))
        return;
    try {
        MTargetFolder target(programsFolder);
        if (ReadProgramLink(target.GetDescriptor(), programsFolder) == folderName.GetSTDString())
            return;
        MTargetFolder::DeleteChild(target.GetDescriptor(), folderName,
                                   MPathFormat<0>::AppendPath(programsFolder, folderName));
    } catch (const MException&) {
        // Left for the next update's sweep; the program runs either way.
    }
}
