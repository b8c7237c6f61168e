// Damaged local files under the real program: each settings file, saved list and state record
// truncated, emptied, replaced by junk, by a folder, by a link to /dev/zero or by a FIFO, after
// every plug-in was installed. A silent uninstallation either removes every bundle and says so,
// or fails with a reason and removes nothing it would lose track of; a window-less start ends as
// it does without a display. Nothing hangs or crashes, and nothing else of the settings folder
// goes.
#include "tests/app/ProgramTestSupport.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

enum class Damage
{
    Truncated,
    Empty,
    Junk,
    Folder,
    DevZero,
    Fifo,
    Unreadable,
    Missing
};

const char* GetDamageName(Damage damage)
{
    switch (damage) {
    case Damage::Truncated:
        return "truncated";
    case Damage::Empty:
        return "empty";
    case Damage::Junk:
        return "junk";
    case Damage::Folder:
        return "a folder";
    case Damage::DevZero:
        return "a link to /dev/zero";
    case Damage::Fifo:
        return "a FIFO";
    case Damage::Unreadable:
        return "unreadable";
    case Damage::Missing:
        return "missing";
    }
    return "";
}

void DamageFile(const std::string& path, Damage damage)
{
    const std::string bytes = ReadBytes(path);
    fs::remove_all(path);
    switch (damage) {
    case Damage::Truncated:
        WriteBytes(path, bytes.substr(0, bytes.size() / 2));
        break;
    case Damage::Empty:
        WriteBytes(path, "");
        break;
    case Damage::Junk: {
        static constexpr char kJunk[] = "\x89PNG junk \0\xff<";
        WriteBytes(path, std::string(kJunk, sizeof kJunk - 1));
    } break;
    case Damage::Folder:
        fs::create_directories(path + "/inside");
        break;
    case Damage::DevZero:
        fs::create_symlink("/dev/zero", path);
        break;
    case Damage::Fifo:
        mkfifo(path.c_str(), 0600);
        break;
    case Damage::Unreadable:
        WriteBytes(path, bytes);
        chmod(path.c_str(), 0);
        break;
    case Damage::Missing:
        break;
    }
}

// The text as the XML writer puts it in an attribute.
std::string EscapeXml(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// The plug-in binaries below a sandbox root.
std::vector<std::string> Bundles(const std::string& root)
{
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root + "/usr/local/lib", error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->path().extension() == ".so")
            found.push_back(it->path().string());
    return found;
}

class DamagedFiles : public ServedProgramTest
{
protected:
    struct Sandbox
    {
        std::string data, root, runtime;
    };

    void SetUp() override
    {
        ServedProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        // Run by root, an unreadable file is only unreadable for another user: that case runs
        // the program as "nobody", which needs a sandbox it can reach and the CA it can read.
        char base[] = "/tmp/vantreel-damaged-XXXXXX";
        ASSERT_NE(mkdtemp(base), nullptr);
        mBase = base;
        chmod(mBase.c_str(), 0755);
        fs::copy_file(mEnvironment["VANTREEL_CA_BUNDLE"], mBase + "/ca.pem");
        chmod((mBase + "/ca.pem").c_str(), 0644);
        mEnvironment["VANTREEL_CA_BUNDLE"] = mBase + "/ca.pem";
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!mBase.empty())
            fs::remove_all(mBase, ignored);
    }

    // Every plug-in installed once; the cases start from copies of it.
    void InstallTemplate()
    {
        // The default idle limit: every run here is to finish or fail by its damage, and seven
        // of them run side by side.
        const ProgramResult result = Run({"/silent"});
        ASSERT_EQ(result.code, 0) << result.out << ReadBytes(mSettings + "/log.txt");
        ASSERT_EQ(Bundles(mRoot).size(), 12u);
    }

    // A copy of the template at its own paths: the paths the settings and state records name
    // are rewritten.
    Sandbox CopyTemplate(const std::string& name)
    {
        const std::string base = mBase + "/" + name;
        fs::remove_all(base);
        fs::create_directories(base);
        const Sandbox copy{base + "/data", base + "/root", base + "/runtime"};
        fs::copy(mData, copy.data, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::copy(mRoot, copy.root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The installed files keep their times, as in the installation copied: by them (and
        // their sizes) an uninstallation tells the package's files from another maker's.
        for (const auto& entry : fs::recursive_directory_iterator(mRoot))
            if (entry.is_regular_file() && !entry.is_symlink())
                fs::last_write_time(copy.root + "/" + fs::relative(entry.path(), mRoot).string(),
                                    entry.last_write_time());
        fs::create_directories(copy.runtime);
        chmod(copy.runtime.c_str(), 0700);
        for (const auto& entry : fs::recursive_directory_iterator(copy.data)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".xml" && extension != ".state"))
                continue;
            std::string text = ReadBytes(entry.path().string());
            for (const auto& [from, to] : {std::pair{mData, copy.data}, std::pair{mRoot, copy.root}}) {
                ReplaceAll(text, from, to);
                ReplaceAll(text, EscapeXml(from), EscapeXml(to));
            }
            WriteBytes(entry.path().string(), text);
        }
        return copy;
    }

    // Starts the program on the sandbox; as "nobody" when asked and run by root (the sandbox
    // then becomes its own).
    pid_t Start(const Sandbox& sandbox, const std::vector<std::string>& words, int* out,
                bool asNobody = false)
    {
        std::map<std::string, std::string> environment = mEnvironment;
        environment["XDG_DATA_HOME"] = sandbox.data;
        environment["VANTREEL_ROOT"] = sandbox.root;
        environment["XDG_RUNTIME_DIR"] = sandbox.runtime;
        std::vector<std::string> argv = words;
        argv.insert(argv.begin(), BuiltProgram(VANTREEL_PROGRAM));
        if (asNobody && geteuid() == 0) {
            for (const std::string& folder : {sandbox.data, sandbox.root, sandbox.runtime}) {
                bool owned = lchown(folder.c_str(), 65534, 65534) == 0;
                for (const auto& entry : fs::recursive_directory_iterator(folder))
                    owned = lchown(entry.path().c_str(), 65534, 65534) == 0 && owned;
                EXPECT_TRUE(owned) << folder;
            }
            AsNobody(argv);
        }
        return StartWith(argv, environment, out);
    }

    std::string mBase;
};

TEST_F(DamagedFiles, ASilentUninstallationRecoversOrFailsClearly)
{
    InstallTemplate();
    const std::vector<std::string> files = {
        "Quorvane/Fetchkin/SettingsPlugins.xml",
        "Quorvane/Fetchkin/SettingsPackage.xml",
        "Quorvane/Fetchkin/Settings.xml",
        "Quorvane/GPU.xml",
        "Quorvane/BeatwrightConfig.xml",
        "Quorvane/Fetchkin/PRODUCTSX.xml",
        "Quorvane/Fetchkin/VantreelDefinition.mbx",
        "Quorvane/Fetchkin/PACKAGEDATABASE.mbx",
        "Quorvane/Fetchkin/Uninstall/ROREradozo_binx64.state",
    };
    const Damage damages[] = {Damage::Truncated, Damage::Empty, Damage::Junk,      Damage::Folder,
                              Damage::DevZero,   Damage::Fifo,  Damage::Unreadable};
    for (const std::string& file : files) {
        // The damages of one file run side by side.
        struct Case
        {
            Damage damage;
            Sandbox sandbox;
            ProgramResult windowless;
            pid_t silent = -1;
            int silentOut = -1;
        };
        std::vector<Case> cases;
        for (const Damage damage : damages) {
            Case c{damage, CopyTemplate(std::to_string(cases.size())), {}, -1, -1};
            DamageFile(c.sandbox.data + "/" + file, damage);
            int out = -1;
            const pid_t windowless = Start(c.sandbox, {}, &out, damage == Damage::Unreadable);
            c.windowless = Finish(windowless, out);
            c.silent =
                Start(c.sandbox, {"/silent", "/uninstall"}, &c.silentOut, damage == Damage::Unreadable);
            cases.push_back(c);
        }
        for (Case& c : cases) {
            SCOPED_TRACE(file + " " + GetDamageName(c.damage));
            const std::string settings = c.sandbox.data + "/Quorvane/Fetchkin";
            EXPECT_EQ(c.windowless.code, 255) << c.windowless.out;
            EXPECT_TRUE(Holds(c.windowless.out, "No display")) << c.windowless.out;

            const ProgramResult silent = Finish(c.silent, c.silentOut);
            const std::vector<std::string> left = Bundles(c.sandbox.root);
            if (silent.code == 0) {
                EXPECT_TRUE(silent.out.ends_with("\nAll finished.\n")) << silent.out;
                EXPECT_TRUE(left.empty()) << silent.out << left.front();
            } else {
                // A failure names its reason and claims nothing.
                EXPECT_EQ(silent.code, 4) << silent.out << ReadBytes(settings + "/log.txt");
                EXPECT_TRUE(Holds(silent.out, "Error: ")) << silent.out;
                EXPECT_FALSE(Holds(silent.out, "All finished.")) << silent.out;
            }
            // The records and the package cache stay; so does every other settings file.
            for (const char* kept :
                 {"Uninstall/ROREradozo_binx64.state", "Uninstall/Presets_global.state",
                  "PKG/ROREradozo/binx64", "Settings.xml", "SettingsPackage.xml", "SettingsPlugins.xml"})
                EXPECT_TRUE(fs::exists(settings + "/" + std::string(kept))) << kept;
        }
    }
}

TEST_F(DamagedFiles, AnOfflineUninstallationGoesByTheRecordsOrFailsNamingTheList)
{
    // Without a server the saved lists stand in for the server's. The add-on list and the
    // package database are not needed to remove plug-ins; without the plug-ins' definition
    // nothing tells which bundles are plug-ins, so nothing is removed and nothing marked.
    InstallTemplate();
    NoServer();
    const std::string settingsBefore = ReadBytes(mSettings + "/SettingsPlugins.xml");
    struct Case
    {
        std::string file;
        Damage damage;
        std::vector<std::string> words;
        Sandbox sandbox;
        pid_t child = -1;
        int out = -1;
    };
    std::vector<Case> cases;
    for (const char* file : {"PRODUCTSX.xml", "PACKAGEDATABASE.mbx", "VantreelDefinition.mbx"})
        for (const Damage damage :
             {Damage::Truncated, Damage::Junk, Damage::Empty, Damage::DevZero, Damage::Missing}) {
            Case c{file, damage, {"/silent", "/uninstall"}, {}, -1, -1};
            // A named plug-in is no different, however the list was damaged.
            if (damage == Damage::Junk && c.file == "VantreelDefinition.mbx")
                c.words.push_back("Zyxt");
            c.sandbox = CopyTemplate(std::to_string(cases.size()));
            DamageFile(c.sandbox.data + "/Quorvane/Fetchkin/" + c.file, damage);
            c.child = Start(c.sandbox, c.words, &c.out);
            cases.push_back(c);
        }
    for (Case& c : cases) {
        SCOPED_TRACE(c.file + " " + GetDamageName(c.damage));
        const std::string settings = c.sandbox.data + "/Quorvane/Fetchkin";
        const ProgramResult result = Finish(c.child, c.out);
        const std::vector<std::string> errors = LinesStartingWith(result.out, "Error: ");
        if (c.file != "VantreelDefinition.mbx") {
            EXPECT_EQ(result.code, 0) << result.out << ReadBytes(settings + "/log.txt");
            EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out;
            EXPECT_TRUE(errors.empty()) << result.out;
            EXPECT_TRUE(Bundles(c.sandbox.root).empty()) << result.out;
            EXPECT_FALSE(Holds(ReadBytes(settings + "/SettingsPlugins.xml"), "Installed=\"1\""));
            continue;
        }
        EXPECT_EQ(result.code, 4) << result.out << ReadBytes(settings + "/log.txt");
        ASSERT_EQ(errors.size(), 1u) << result.out;
        EXPECT_TRUE(Holds(errors[0], settings + "/VantreelDefinition.mbx\" ")) << errors[0];
        EXPECT_TRUE(Holds(errors[0], "nothing was uninstalled")) << errors[0];
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
        EXPECT_EQ(Bundles(c.sandbox.root).size(), 12u);
        // What is installed stays as the last run that could tell wrote it.
        std::string expected = settingsBefore;
        ReplaceAll(expected, mData, c.sandbox.data);
        EXPECT_EQ(ReadBytes(settings + "/SettingsPlugins.xml"), expected);
    }
}

TEST_F(DamagedFiles, AListOrRecordThatIsNoFileIsNamedForWhatItIs)
{
    // The plug-ins' definition or a plug-in's record a FIFO or a link to a device: the offline
    // uninstallation cannot tell what to remove, removes nothing and says what stands there,
    // not that the file may be missing.
    InstallTemplate();
    NoServer();
    struct Case
    {
        std::string file;
        Damage damage;
        std::string kind;
        Sandbox sandbox;
        pid_t child = -1;
        int out = -1;
    };
    std::vector<Case> cases;
    for (const char* file : {"VantreelDefinition.mbx", "Uninstall/ROREradozo_binx64.state"})
        for (const auto& [damage, kind] :
             {std::pair{Damage::Fifo, "a named pipe (FIFO)"}, std::pair{Damage::DevZero, "a device"}}) {
            Case c{file, damage, kind, CopyTemplate(std::to_string(cases.size())), -1, -1};
            DamageFile(c.sandbox.data + "/Quorvane/Fetchkin/" + c.file, damage);
            c.child = Start(c.sandbox, {"/silent", "/uninstall"}, &c.out);
            cases.push_back(c);
        }
    for (Case& c : cases) {
        SCOPED_TRACE(c.file + " " + GetDamageName(c.damage));
        const std::string settings = c.sandbox.data + "/Quorvane/Fetchkin";
        const ProgramResult result = Finish(c.child, c.out);
        EXPECT_EQ(result.code, 4) << result.out << ReadBytes(settings + "/log.txt");
        EXPECT_EQ(Bundles(c.sandbox.root).size(), 12u);
        const std::vector<std::string> errors = LinesStartingWith(result.out, "Error: ");
        ASSERT_EQ(errors.size(), 1u) << result.out;
        EXPECT_TRUE(Holds(errors[0], settings + "/" + c.file + "\"")) << errors[0];
        EXPECT_TRUE(Holds(errors[0], "is not a regular file but " + c.kind)) << errors[0];
        EXPECT_FALSE(Holds(errors[0], "Make sure that it exists")) << errors[0];
        EXPECT_FALSE(Holds(errors[0], "Invalid argument")) << errors[0];
    }
}

} // namespace
