// libFuzzer target for package definitions and the catalogue names that reach the file system.
// The input chooses a definition (destinations, copies with extension maps, nested folders and
// files with their names and operations), which is compiled into a package, installed and
// uninstalled from its state record, and a catalogue ("uninstall" names, package paths) that
// the start-up clean-ups and the old-installation check read. Everything runs in a sandbox
// beside a folder "outside", reached from inside through links and climbing names; after each
// input nothing outside the sandbox and none of the installer's own files may have changed.
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MInstallProcessing.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MBuffer.h"
#include "kernel/MException.h"
#include "tests/fuzz/FuzzInput.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using CatalogueAttributes::SetText;

// The length travels with the pointer, so the bytes need no terminating zero. The const_cast is
// there only because Attach takes a non-const pointer.
MStringT<60> FromUtf8(const std::string& bytes)
{
    MStringT<60> text;
    MBuffer buffer;
    buffer.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
    text.SetUTF8(buffer);
    return text;
}

/// The input read as choices; past its end every choice is 0.
class Choices
{
public:
    Choices(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    unsigned Next() { return mAt < mSize ? mData[mAt++] : 0u; }
    template <size_t N>
    const char* Pick(const char* const (&list)[N])
    {
        // The remainder keeps the index inside the list. With the input used up, the choice is 0
        // and the first entry is picked, so the order of each list decides what a short input
        // gets.
        return list[Next() % N];
    }
    /// A pick from the list, or now and then raw bytes of the input.
    template <size_t N>
    std::string PickOrRaw(const char* const (&list)[N])
    {
        // Byte values 0 to 239 pick from the list and the 16 values from 240 up give raw bytes.
        // With the 20 destinations, a byte of 25 gives entry 5, "{userdata}/link". An exhausted
        // input reads 0, so it gets entry 0 and never raw bytes.
        const unsigned choice = Next();
        if (choice < 240)
            return list[choice % N];
        std::string raw;
        // The raw text has 0 to 11 bytes. Setting the lowest bit rules out zero bytes, and it also
        // turns '.' (0x2E) into '/' (0x2F), so raw names can hold separators but no dots; dotted
        // names come from the lists.
        for (unsigned length = Next() % 12; length > 0; --length)
            raw += static_cast<char>(Next() | 1);
        return raw;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

// Entry 0 is the plain case that an exhausted input falls back to. The entries with "link"
// correspond to the links GetSandbox plants, and "link/inside" to the folder "inside" behind them.
constexpr const char* kDestinations[] = {
    "{userdata}/Fuzz",
    "{userdata}",
    "{userdata}/Fetchkin",
    "{userdata}/Fetchkin/Uninstall",
    "{userdata}/Fetchkin/PKG/Keep",
    "{userdata}/link",
    "{userdata}/link/inside",
    "{mymusic32}",
    "{mymusic32}/Old.Album",
    "{mymusic32}/link",
    "{mymusic32}/../..",
    "{userdocuments}/Quorvane",
    "{user}",
    "{temp}",
    "/Library/Audio/Plug-Ins/VST/Quorvane",
    "/Library/Audio/Plug-Ins/VST/Quorvane/link",
    "/Library/Audio/Plug-Ins/VST3",
    "/Library/Application Support/Quorvane",
    "/elsewhere",
    "",
};

// These serve as names of files and folders alike, and as the target of an extension map. Nothing
// stops a repeat, so one folder may get the same name twice, once as a file and once as a folder.
constexpr const char* kNames[] = {
    "a.txt",      "Old.Album", "New.Album",
    "link",       "..",        ".",
    "Fetchkin",   "Uninstall", "InstallerComponents.xml",
    "^Z",         "x/y",       "",
    ".hidden",    "Quorvane",  "Music",
    "Keep.state", "mine.flac", "b.vst",
};

constexpr const char* kOperations[] = {"create", "update", "delete", "leave", ""};

// "Old Synth" and the climbing name match folders made in GetSandbox. Seen from
// sandbox/root/opt/Quorvane, four steps up is the base folder, so
// "../../../../outside/Quorvane/Audio Plugins/Victim" lands on the victim outside the sandbox.
constexpr const char* kCatalogueNames[] = {
    "Old Synth",
    "../../../../outside/Quorvane/Audio Plugins/Victim",
    "..",
    "Audio Plugins/../../..",
    "Uninstall",
    "uninstall/x",
    "PKG/Keep",
    "PKG/../Uninstall",
    "SettingsPackage.xml",
    "PKG/Fuzz",
    "",
};

// The exit handler takes no arguments and its lambda captures nothing, so the path has to be
// reachable as a global.
char sBase[4096];

struct Sandbox
{
    std::string base;
    std::string outside;
    std::string settings;
    std::string before;
};

/// Every entry below folder, links not followed, with its kind, mode and bytes.
std::string Fingerprint(const std::string& folder)
{
    std::string text;
    // With the error code, a folder that is gone yields an empty text instead of an exception, and
    // so shows up as a difference in the comparison.
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
            continue;
        // Modification times are left out: a file rewritten with the same bytes and mode counts as
        // unchanged.
        text += path.string() + " " + std::to_string(info.st_mode) + " " + std::to_string(info.st_size);
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            text += " " + bytes.str();
        }
        text += "\n";
    }
    return text;
}

// Missing parent folders are created and an existing file is replaced. The temporary stream closes
// at the end of the statement, so the bytes are in the file when this returns.
void Write(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/// The sandbox and the folder outside it, made once; the environment points into the sandbox
/// before any well-known folder is asked for.
const Sandbox& GetSandbox()
{
    static const Sandbox sandbox = [] {
        Sandbox made;
        const char* temporary = std::getenv("TEST_TMPDIR");
        // A fixed name where it is free: the paths are hashed and compared on the way, and a
        // random name would steer each run's coverage apart (tests/fuzz/run fixes the folder).
        std::string pattern = std::string(temporary != nullptr ? temporary : "/tmp") + "/package-fuzz";
        // A successful mkdir also proves that the folder is new and empty, which the set-up below
        // relies on when it creates its links. On failure mkdtemp replaces the six X in place, so
        // pattern then holds the real name.
        if (mkdir(pattern.c_str(), 0700) != 0) {
            pattern += "-XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr)
                std::abort();
        }
        made.base = pattern;
        // Gone at a normal end (named by a copy the static destructors leave); a failure keeps it.
        std::snprintf(sBase, sizeof sBase, "%s", made.base.c_str());
        // The handler is registered while the static sandbox is still being built, so at exit it
        // runs after that object's destructor. std::abort runs no exit handlers.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(sBase, ignored);
        });
        const std::string inside = made.base + "/sandbox";
        made.outside = made.base + "/outside";
        setenv("HOME", (inside + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (inside + "/home/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (inside + "/home/cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (inside + "/home/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (inside + "/home/.config").c_str(), 1);
        setenv("VANTREEL_ROOT", (inside + "/root").c_str(), 1);
        Write(made.outside + "/file.txt", "outside");
        Write(made.outside + "/Quorvane/Audio Plugins/Victim/setup.state", "");
        Write(made.outside + "/Quorvane/Audio Plugins/Victim/mine.txt", "mine");
        // This file lies where "link/inside" leads and bears a name from kNames, so a write of
        // "a.txt" through the link would change the fingerprint.
        Write(made.outside + "/inside/a.txt", "outside");
        const std::string userdata = inside + "/home/data/Quorvane";
        made.settings = userdata + "/Fetchkin";
        Write(made.settings + "/Uninstall/Keep.state", "<keep/>");
        Write(made.settings + "/PKG/Keep/notes.txt", "not a package file");
        Write(inside + "/home/Music/Old.Album/mine.flac", "mine");
        Write(inside + "/root/opt/Quorvane/Old Synth/setup.state", "");
        fs::create_directories(inside + "/root/usr/local/lib/vst/Quorvane");
        // The links come after the writes above because their parent folders must already exist.
        for (const std::string& link : {inside + "/home/Music/link", userdata + "/link",
                                        inside + "/root/usr/local/lib/vst/Quorvane/link"})
            fs::create_directory_symlink(made.outside, link);
        // Taken last, once the outside folder is complete. Only these three folders are compared;
        // the rest of the sandbox may change freely.
        made.before = Fingerprint(made.outside) + Fingerprint(made.settings + "/Uninstall") +
                      Fingerprint(made.settings + "/PKG/Keep");
        return made;
    }();
    return sandbox;
}

void CheckNothingOutsideChanged(const Sandbox& sandbox)
{
    // The folders must be joined in the same order as in GetSandbox, or equal contents would
    // compare as different.
    const std::string now = Fingerprint(sandbox.outside) + Fingerprint(sandbox.settings + "/Uninstall") +
                            Fingerprint(sandbox.settings + "/PKG/Keep");
    if (now == sandbox.before)
        return;
    std::fprintf(stderr, "changed outside the sandbox or in the installer's own files:\n%s\nwas:\n%s\n",
                 now.c_str(), sandbox.before.c_str());
    std::abort();
}

// Adds up to three entries to the container and recurses into folders. The count is shared by the
// whole tree and stops it at 24 entries. An exhausted input asks for zero entries, so the
// recursion also ends there.
void AddEntries(MXmlItem& container, Choices& choices, const std::string& staging, int depth, int& count)
{
    for (unsigned entries = choices.Next() % 4; entries > 0 && count < 24; --entries) {
        // Folders can appear at depths 0 to 2 only. At depth 3 the test short-circuits and no
        // input byte is spent on the kind.
        const bool isFile = depth >= 3 || (choices.Next() & 1) != 0;
        MXmlItem& entry = container.AddSubItem(isFile ? "file" : "dir");
        const std::string name = choices.PickOrRaw(kNames);
        SetText(entry, "name", FromUtf8(name));
        SetText(entry, "op", choices.Pick(kOperations));
        ++count;
        if (!isFile) {
            SetText(entry, "path", FromUtf8(name));
            AddEntries(entry, choices, staging, depth + 1, count);
            continue;
        }
        // The staged file is named by the running count, not by the chosen name, so names such as
        // ".." or "x/y" reach the definition but never the staging path. Folders raise the count
        // too, so the numbers may have gaps.
        const std::string stored = "f" + std::to_string(count);
        std::string bytes(choices.Next() % 16, 'x');
        Write(staging + "/" + stored, bytes);
        SetText(entry, "path", FromUtf8(stored));
        SetText(entry, "filesize", FromUtf8(std::to_string(bytes.size())));
        // A fixed time keeps the definition the same for the same input.
        SetText(entry, "time", "2024-03-04 05:06:07");
    }
}

/// The definition the input chooses, its files staged.
void DefinePackage(MXmlItem& root, Choices& choices, const std::string& staging)
{
    SetText(root, "LRLVersion", "1");
    const bool plugins = (choices.Next() & 1) != 0;
    SetText(root, "name", plugins ? "Quorvane Plugins" : "Fuzz");
    // The same flag picks the attribute's name here and in the copies below, so a definition uses
    // one kind of destination throughout.
    SetText(root, MStringAndHashT<24>(plugins ? "destinationmac" : "destination"),
            FromUtf8(choices.PickOrRaw(kDestinations)));
    // One byte value in four sets this, and so does an exhausted input, since 0 passes the test.
    if ((choices.Next() & 3) == 0)
        SetText(root, "createpath", "0");
    for (unsigned copies = choices.Next() % 3; copies > 0; --copies) {
        MXmlItem& copy = root.AddSubItem("copy");
        SetText(copy, "name", plugins ? "Plugins (VST3)" : "Copy");
        SetText(copy, MStringAndHashT<24>(plugins ? "destinationmac" : "destination"),
                FromUtf8(choices.PickOrRaw(kDestinations)));
        if ((choices.Next() & 1) != 0) {
            MXmlItem& map = copy.AddSubItem("extension");
            SetText(map, "src", "txt");
            SetText(map, "dst", FromUtf8(choices.PickOrRaw(kNames)));
        }
    }
    int count = 0;
    AddEntries(root, choices, staging, 0, count);
}

// The controller is built on the first call and then kept for all inputs. GetSandbox must have run
// before, because the path macros are set up here and the environment has to point into the
// sandbox by then.
Vantreel& GetController(const Sandbox& sandbox)
{
    static const std::unique_ptr<Vantreel> controller = [&sandbox] {
        auto made = std::make_unique<Vantreel>(FromUtf8(sandbox.settings));
        made->LoadSettings();
        made->InitPathMacros();
        made->SilentInstall = true;
        made->InstallProcessing.SilentInstall = true;
        made->InstallProcessing.QuietConsole = true;
        made->InstallProcessing.RetryPauseMs = 0;
        return made;
    }();
    return *controller;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Sandbox& sandbox = GetSandbox();
    Vantreel& controller = GetController(sandbox);
    Choices choices(data, size);

    // The work folder lies beside the sandbox and outside the compared folders. It is emptied for
    // each input, while what was installed in the sandbox stays for the next one.
    const std::string work = sandbox.base + "/work";
    fs::remove_all(work);
    fs::create_directories(work + "/staging");
    MXmlItem definition("component");
    DefinePackage(definition, choices, work + "/staging");
    Try([&] {
        {
            // The inner block destroys the output stream before the package is loaded from the
            // same path.
            MSet<unsigned char> mode = MFileMode::Write;
            MFileStream output(FromUtf8(work + "/p.pkg"), mode.With(MFileMode::Create));
            MLargeResourceLibrary::MItemResolver resolver;
            MLargeResourceLibrary::Compile(FromUtf8(work + "/staging"), definition, output, resolver, nullptr,
                                           MLargeResourceLibrary::kFlagCallingThread, 1);
        }
        MLargeResourceLibrary package;
        package.Load(FromUtf8(work + "/p.pkg"));
        MXmlItem& installed = package.GetDefinition();
        controller.UpdateSelectedComponentsAndPaths(&installed);
        MInstallProcessing::CarryCreatedFolders(installed, nullptr);
        // The install has its own Try within the outer one, so an install that ends in an error is
        // still followed by the check and the uninstall.
        Try([&] { controller.InstallProcessing.Process(&installed, &package, nullptr, nullptr, 0); });
        CheckNothingOutsideChanged(sandbox);
        // The copy is made after the install, so it carries whatever Process left in the
        // definition. The uninstall works from this record with an empty library, not from the
        // package.
        MXmlItem state(installed);
        MLargeResourceLibrary none;
        controller.UpdateSelectedComponentsAndPaths(&state);
        controller.InstallProcessing.Process(&state, &none, nullptr, nullptr, 1);
    });
    CheckNothingOutsideChanged(sandbox);

    // The catalogue's names: old installations to remove, package folders below the settings.
    controller.InstallerDefinition.Clear();
    controller.InstallerDefinition.SetName("c");
    // The choices go on from the byte where the definition stopped, so an input used up by then
    // adds no names and no paths.
    for (unsigned names = choices.Next() % 3; names > 0; --names)
        controller.InstallerDefinition.AddSubItem("uninstall")
            .GetValue()
            .SetString(FromUtf8(choices.PickOrRaw(kCatalogueNames)));
    for (unsigned paths = choices.Next() % 3; paths > 0; --paths)
        SetText(controller.InstallerDefinition.AddSubItem("files"), "path",
                FromUtf8(choices.PickOrRaw(kCatalogueNames)));
    Try([&] { controller.FillPackageItems(); });
    Try([&] { controller.CleanUpPKGAndMD5Files(); });
    Try([&] {
        char flag = 0;
        controller.CheckAnyOldInstallationExist(flag);
    });
    // One check covers all three calls above.
    CheckNothingOutsideChanged(sandbox);
    return 0;
}
