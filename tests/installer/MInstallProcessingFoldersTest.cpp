// The folders an installation makes and an uninstallation removes, run through the engine
// program as the controller runs it: the user's own files and folders, the well-known folders
// and the installer's own files stay whatever a package names.
#include "installer/catalogue/Vantreel.h"
#include "installer/engine/MInstallProcessing.h"
#include "tests/installer/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

/// The user's music folder as the engine finds it (the sandbox's holds " (x86)").
std::string MusicFolder()
{
    InstallerSandbox();
    return Std(MFile::SystemPath::Locate(MFile::SystemPath::mymusic));
}

/// Every file below folder with its bytes' MD5 (md5sum), mode and time; folders by name; "no
/// folder" when there is none.
std::string Fingerprint(const std::string& folder)
{
    int status = 0;
    return RunWithStatus("cd " + Quote(folder) +
                             " 2>/dev/null || { echo 'no folder'; exit 0; }; find . -mindepth 1 \\( -type d "
                             "-printf 'dir %P\\n' \\) -o \\( -type f "
                             "-printf '%P %m %T@ ' -exec sh -c 'md5sum < \"$1\"' sh {} \\; \\) | sort",
                         status);
}

/// Every folder (unless filesOnly) and file below folder with its bytes' MD5 (md5sum), sorted.
std::string Contents(const std::string& folder, bool filesOnly = false)
{
    int status = 0;
    return RunWithStatus(
        "cd " + Quote(folder) + " && find . -mindepth 1 \\( -type d -printf '" +
            (filesOnly ? "" : "dir %P\\n") +
            "' \\) -o \\( -type f -printf '%P ' -exec sh -c 'md5sum < \"$1\"' sh {} \\; \\) -o -printf '%P "
            "?\\n' | sort",
        status);
}

/// Writes each file below folder and returns the folder's Contents.
std::string ContentsOf(const std::string& folder, const std::map<std::string, std::string>& files)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : files)
        WriteFileAt(folder + "/" + name, bytes);
    return Contents(folder);
}

/// Two versions of a content package whose zipped folder ^Extras differs: files changed,
/// dropped (one in a folder of its own, one a file where the new version has a folder) and new.
struct ExtrasVersions
{
    std::map<std::string, std::string> oldFiles = {
        {"common.txt", "common, first version"},   {"same.txt", "same in both"},
        {"only-in-A.txt", "dropped later"},        {"Old/only-in-A2.txt", "dropped with its folder"},
        {"Maps", "a file, then a folder"},         {"Notes/edited.txt", "as shipped"},
        {"Docs/guide.txt", "guide, first version"}};
    std::map<std::string, std::string> newFiles = {{"common.txt", "common, second version!"},
                                                   {"same.txt", "same in both"},
                                                   {"only-in-B.txt", "new"},
                                                   {"Maps/one.txt", "one map"},
                                                   {"Docs/guide.txt", "guide, second version"},
                                                   {"Docs/More/extra.txt", "extra"}};
    /// The user's files: saved beside the package's, and one of the first version's edited.
    std::map<std::string, std::string> userFiles = {{"mine.txt", "the user's"},
                                                    {"Docs/mine.txt", "the user's notes"},
                                                    {"Notes/edited.txt", "edited by the user"}};
    std::string oldPackage;
    std::string newPackage;

    explicit ExtrasVersions(const std::string& folder)
    {
        const auto zips = MakeZipsWithPython(folder, {{"old", oldFiles}, {"new", newFiles}});
        for (const bool second : {false, true}) {
            PackageBuilder builder(folder + (second ? "/new" : "/old"));
            PackageBuilder::Set(builder.Root(), "name", "Content");
            PackageBuilder::Set(builder.Root(), "destination", "{mymusic32}");
            builder.File(nullptr, "^Extras", zips.at(second ? "new" : "old"),
                         second ? "2024-06-01 10:00:00" : "2024-03-04 05:06:07");
            (second ? newPackage : oldPackage) = builder.Compile(folder + (second ? "/new.pkg" : "/old.pkg"));
        }
    }

    /// The Contents of a folder holding Extras with the files: the new version's and the user's
    /// (all but the edited one when editedToo is cleared), or the user's alone.
    std::string Expected(const std::string& scratch, bool newToo, bool editedToo = true,
                         bool filesOnly = false) const
    {
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : newToo ? newFiles : std::map<std::string, std::string>())
            files["Extras/" + name] = bytes;
        for (const auto& [name, bytes] : userFiles)
            if (editedToo || name != "Notes/edited.txt")
                files["Extras/" + name] = bytes;
        ContentsOf(scratch, files);
        return Contents(scratch, filesOnly);
    }

    /// Saves and edits the user's files in the installed folder.
    void SaveUserFiles(const std::string& extras) const
    {
        for (const auto& [name, bytes] : userFiles)
            WriteFileAt(extras + "/" + name, bytes);
    }
};

class EngineFoldersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = FreshFolder("-folders");
        setenv("VANTREEL_LOG", (mFolder + "/log.txt").c_str(), 1);
    }
    void TearDown() override { unsetenv("VANTREEL_LOG"); }

    /// Installs the package, then uninstalls it from its state record (stripped of the
    /// made-folders list when legacy is set, as records of earlier versions are).
    void InstallAndUninstall(PackageBuilder& builder, bool legacy)
    {
        const std::string package = builder.Compile(mFolder + "/p.pkg");
        const std::string state = mFolder + "/p.state";
        std::filesystem::remove(state);
        std::string output;
        ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
        if (legacy) {
            MXmlItem record;
            record.LoadXML(Utf8(state));
            ASSERT_NE(record.GetExistingSubItem(MInstallProcessing::kCreatedFolders), nullptr);
            record.DeleteSubItems(MInstallProcessing::kCreatedFolders);
            record.SaveXML(Utf8(state), 0);
        }
        ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output), 0) << output;
    }

    std::string mFolder;
};

TEST_F(EngineFoldersTest, UninstallLeavesEveryUserFileAndFolderAsItWas)
{
    // The user's music: an album the package also names, loose files, an empty folder.
    const std::string music = MusicFolder();
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "record without made folders" : "record with made folders");
        std::filesystem::remove_all(music);
        WriteFileAt(music + "/Old.Album/01 Intro.flac", "intro");
        WriteFileAt(music + "/Old.Album/cover.jpg", "cover");
        WriteFileAt(music + "/Old.Album/Stems/bass.wav", "bass");
        WriteFileAt(music + "/notes.txt", "notes");
        if (!legacy) // an old record cannot tell the user's empty folder from one it made
            std::filesystem::create_directories(music + "/Empty.Album");
        const std::string before = Fingerprint(music);

        PackageBuilder builder(mFolder + (legacy ? "/b2" : "/b1"));
        PackageBuilder::Set(builder.Root(), "name", "Demo Songs");
        PackageBuilder::Set(builder.Root(), "destination", "{mymusic32}");
        MXmlItem& old = builder.Dir(nullptr, "Old.Album");
        builder.File(&old, "bonus.wav", "bonus");
        builder.File(&builder.Dir(&old, "Stems"), "drums.wav", "drums");
        if (!legacy)
            builder.Dir(nullptr, "Empty.Album");
        MXmlItem& fresh = builder.Dir(nullptr, "New.Album");
        builder.File(&builder.Dir(&fresh, "Stems"), "lead.wav", "lead");
        builder.File(nullptr, "readme.txt", "readme");
        InstallAndUninstall(builder, legacy);

        EXPECT_EQ(Fingerprint(music), before);
    }
}

TEST_F(EngineFoldersTest, AZippedFolderOverTheUsersFolderLeavesEveryUserFileAsItWas)
{
    const std::string music = MusicFolder();
    const std::string album = music + "/Album";
    const std::string zip =
        MakeZipsWithPython(
            mFolder,
            {{"album", {{"Tracks/01.wav", "one"}, {"Tracks/Live/02.wav", "two"}, {"readme.txt", "ours"}}}})
            .at("album");
    // The user's files, md5sum, mode and time each.
    const std::vector<std::string> mine = {"mine.txt", "Tracks/bass.wav", "Notes/n.txt"};
    const std::vector<std::string> later = {"Tracks/new.wav", "later.txt"};
    const auto print = [&album](const std::vector<std::string>& files) {
        std::string command = "cd " + Quote(album);
        for (const std::string& file : files)
            command += " && stat -c '%n %a %.9Y' " + Quote(file) + " && md5sum " + Quote(file);
        int status = 0;
        const std::string text = RunWithStatus(command, status);
        EXPECT_EQ(status, 0) << text;
        return text;
    };
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "record without unpacked files" : "record with unpacked files");
        std::filesystem::remove_all(music);
        for (const std::string& file : mine)
            WriteFileAt(album + "/" + file, "the user's " + file);
        WriteFileAt(album + "/readme.txt", "theirs");
        const std::string before = print(mine);

        PackageBuilder builder(mFolder + (legacy ? "/z2" : "/z1"));
        PackageBuilder::Set(builder.Root(), "name", "Albums");
        PackageBuilder::Set(builder.Root(), "destination", "{mymusic32}");
        builder.File(nullptr, "^Album", zip);
        const std::string package = builder.Compile(mFolder + "/z.pkg");
        const std::string state = mFolder + "/z.state";
        std::filesystem::remove(state);
        std::string output;
        ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
        EXPECT_EQ(ReadBytes(album + "/Tracks/Live/02.wav"), "two");
        EXPECT_EQ(ReadBytes(album + "/readme.txt"), "ours"); // the package's file replaces theirs
        EXPECT_EQ(print(mine), before);

        // The user saves files into it; a repair installs the package again.
        for (const std::string& file : later)
            WriteFileAt(album + "/" + file, "saved later: " + file);
        const std::string saved = print(later);
        std::filesystem::remove(album + "/Tracks/01.wav");
        ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
        EXPECT_EQ(ReadBytes(album + "/Tracks/01.wav"), "one");
        EXPECT_EQ(print(mine), before);
        EXPECT_EQ(print(later), saved);

        if (legacy) {
            MXmlItem record;
            record.LoadXML(Utf8(state));
            MPointerList<MXmlItem, 0> files;
            record.GetListOfSubItemsAnyLevel("file", files);
            ASSERT_EQ(files.GetCount(), 1);
            ASSERT_NE(files[0]->GetExistingSubItem(MInstallProcessing::kUnpacked), nullptr);
            files[0]->DeleteSubItems(MInstallProcessing::kUnpacked);
            record.SaveXML(Utf8(state), 0);
        }
        ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output), 0) << output;
        EXPECT_EQ(print(mine), before);
        EXPECT_EQ(print(later), saved);
        for (const char* gone : {"Tracks/01.wav", "Tracks/Live", "readme.txt"})
            EXPECT_FALSE(std::filesystem::exists(album + "/" + gone)) << gone;
    }

    // A folder the archive made whole goes whole at its uninstallation.
    std::filesystem::remove_all(music);
    std::filesystem::create_directories(music);
    PackageBuilder builder(mFolder + "/z3");
    PackageBuilder::Set(builder.Root(), "name", "Albums");
    PackageBuilder::Set(builder.Root(), "destination", "{mymusic32}");
    builder.File(nullptr, "^Album", zip);
    const std::string package = builder.Compile(mFolder + "/z.pkg");
    const std::string state = mFolder + "/z3.state";
    std::string output;
    ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
    ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output), 0) << output;
    EXPECT_TRUE(std::filesystem::is_empty(music));
}

TEST_F(EngineFoldersTest, AnUpdatedZippedFolderHoldsTheNewArchivesFilesAndTheUsersOnly)
{
    const ExtrasVersions versions(mFolder);
    const std::string music = MusicFolder();
    const std::string extras = music + "/Extras";
    const std::string updated = versions.Expected(mFolder + "/updated", true);
    const std::string users = versions.Expected(mFolder + "/users", false);
    // The first version's record as this version writes it, and as earlier versions wrote it.
    struct Form
    {
        const char* what;
        std::function<void(MXmlItem& entry)> age;
    };
    const Form forms[] = {
        {"record of this version", [](MXmlItem&) {}},
        {"record without the files' sizes",
         [](MXmlItem& entry) {
             MPointerList<MXmlItem, 0> members;
             entry.GetListOfSubItemsAnyLevel("member", members);
             ASSERT_GT(members.GetCount(), 0);
             for (int i = 0; i < members.GetCount(); ++i)
                 members[i]->DeleteAttribute("size");
         }},
        {"record without unpacked files",
         [](MXmlItem& entry) {
             ASSERT_NE(entry.GetExistingSubItem(MInstallProcessing::kUnpacked), nullptr);
             entry.DeleteSubItems(MInstallProcessing::kUnpacked);
         }},
    };
    // A file system that keeps times in steps of 2 s moves each time set by up to a second: the
    // shim lowers each by one.
    const std::string coarseTimes =
        "LD_PRELOAD=" + Quote(BuiltProgram(VANTREEL_TEST_FSSHIM)) + " VANTREEL_TEST_TIME_SHIFT=-1 ";
    for (const bool coarse : {false, true})
        for (const Form& form : forms) {
            SCOPED_TRACE(form.what);
            SCOPED_TRACE(coarse ? "coarse times" : "exact times");
            const std::string prefix = coarse ? coarseTimes : "";
            std::filesystem::remove_all(music);
            const std::string state = mFolder + "/content.state";
            std::filesystem::remove(state);
            std::string output;
            ASSERT_EQ(
                RunEngine("install " + Quote(versions.oldPackage) + " " + Quote(state), &output, prefix), 0)
                << output;
            MXmlItem record;
            record.LoadXML(Utf8(state));
            MPointerList<MXmlItem, 0> files;
            record.GetListOfSubItemsAnyLevel("file", files);
            ASSERT_EQ(files.GetCount(), 1);
            form.age(*files[0]);
            record.SaveXML(Utf8(state), 0);
            versions.SaveUserFiles(extras);

            ASSERT_EQ(
                RunEngine("install " + Quote(versions.newPackage) + " " + Quote(state), &output, prefix), 0)
                << output << ReadBytes(state);
            EXPECT_EQ(Contents(music), updated);
            // A repair changes nothing, not even a file's place on the disk.
            const std::string placed = Listing(music);
            ASSERT_EQ(
                RunEngine("install " + Quote(versions.newPackage) + " " + Quote(state), &output, prefix), 0)
                << output;
            EXPECT_EQ(Listing(music), placed);
            ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output, prefix), 0) << output;
            EXPECT_EQ(Contents(music), users);
        }
}

// A new version's file takes the place of the earlier version's file of its name, which the
// record proves ours; the user's file at a name the new version adds, or the user's edit of
// ours, moves aside under a name that says so and is named, in a folder a flattening walk fills
// (and a bundle in it) as in a zipped folder. The uninstallation leaves what moved aside.
TEST_F(EngineFoldersTest, TheUsersFileAtANameANewVersionBringsMovesAsideInEveryKindOfFolder)
{
    // In a home whose name holds a dot, as /home/j.smith: a dot above the target turns no
    // flattening off.
    const std::string home = mFolder + "/j.smith";
    const std::string music = home + MusicFolder().substr(std::strlen(std::getenv("HOME")));
    const std::string prefix = "HOME=" + Quote(home) + " ";
    using Files = std::map<std::string, std::string>;
    struct Case
    {
        const char* what;
        bool zipped; // the files are the zipped folder "^Extras", else a flattening package's
        Files first, second;
        Files users;   // written below the music folder after the first version
        Files updated; // below the music folder after the second; the files moved aside hold "mine"
    };
    const Case cases[] = {
        {"a flattening package",
         false,
         {{"Flat/flat.txt", "flat 1"},
          {"Flat/Deep/deep.txt", "deep 1"},
          {"Flat/Kit.bundle/sound.txt", "sound 1"}},
         {{"Flat/flat.txt", "flat, second version"},
          {"Flat/Deep/deep.txt", "deep 2"},
          {"Flat/added.txt", "added"},
          {"Flat/Kit.bundle/sound.txt", "sound 2"},
          {"Flat/Kit.bundle/more.txt", "more"}},
         {{"added.txt", "mine"}, {"Kit.bundle/more.txt", "mine"}, {"flat.txt", "mine"}},
         {{"flat.txt", "flat, second version"},
          {"flat (the user's).txt", "mine"},
          {"deep.txt", "deep 2"},
          {"added.txt", "added"},
          {"added (the user's).txt", "mine"},
          {"Kit.bundle/sound.txt", "sound 2"},
          {"Kit.bundle/more.txt", "more"},
          {"Kit.bundle/more (the user's).txt", "mine"}}},
        {"a zipped folder",
         true,
         {{"common.txt", "common 1"}, {"Docs/guide.txt", "guide 1"}, {"same.txt", "same"}},
         {{"common.txt", "common, second version"},
          {"Docs/guide.txt", "guide 2"},
          {"same.txt", "same"},
          {"added.txt", "added"},
          {"Docs/More/extra.txt", "extra"}},
         {{"Extras/added.txt", "mine"},
          {"Extras/Docs/More/extra.txt", "mine"},
          {"Extras/common.txt", "mine"},
          {"Extras/kept.txt", "kept"}},
         {{"Extras/common.txt", "common, second version"},
          {"Extras/common (the user's).txt", "mine"},
          {"Extras/Docs/guide.txt", "guide 2"},
          {"Extras/same.txt", "same"},
          {"Extras/added.txt", "added"},
          {"Extras/added (the user's).txt", "mine"},
          {"Extras/Docs/More/extra.txt", "extra"},
          {"Extras/Docs/More/extra (the user's).txt", "mine"},
          {"Extras/kept.txt", "kept"}}},
    };
    const auto zips = MakeZipsWithPython(mFolder, {{"z1", cases[1].first}, {"z2", cases[1].second}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string packages[2];
        for (const int version : {0, 1}) {
            const std::string name = std::string(c.zipped ? "z" : "f") + std::to_string(version + 1);
            PackageBuilder builder(mFolder + "/" + name);
            PackageBuilder::Set(builder.Root(), "name", "Content");
            PackageBuilder::Set(builder.Root(), "destination", "{mymusic32}");
            const std::string time = version == 0 ? "2024-03-04 05:06:07" : "2024-06-01 10:00:00";
            if (c.zipped) {
                builder.File(nullptr, "^Extras", zips.at(name), time);
            } else {
                PackageBuilder::Set(builder.Root(), "ignoresubdirs", "1");
                std::map<std::string, MXmlItem*> folders;
                for (const auto& [path, bytes] : version == 0 ? c.first : c.second) {
                    MXmlItem* parent = nullptr;
                    size_t from = 0;
                    for (size_t slash; (slash = path.find('/', from)) != std::string::npos;
                         from = slash + 1) {
                        MXmlItem*& folder = folders[path.substr(0, slash)];
                        if (folder == nullptr)
                            folder = &builder.Dir(parent, path.substr(from, slash - from));
                        parent = folder;
                    }
                    builder.File(parent, path.substr(from), bytes, time);
                }
            }
            packages[version] = builder.Compile(mFolder + "/" + name + ".pkg");
        }
        std::filesystem::remove_all(music);
        const std::string state = mFolder + "/content.state";
        std::filesystem::remove(state);
        std::string output;
        ASSERT_EQ(RunEngine("install " + Quote(packages[0]) + " " + Quote(state), &output, prefix), 0)
            << output;
        for (const auto& [path, bytes] : c.users)
            WriteFileAt(music + "/" + path, bytes);
        std::filesystem::remove(mFolder + "/log.txt");
        ASSERT_EQ(RunEngine("install " + Quote(packages[1]) + " " + Quote(state), &output, prefix), 0)
            << output;
        EXPECT_EQ(Contents(music), ContentsOf(mFolder + "/expected", c.updated));

        // Each file moved aside is named once, with the place it went to.
        std::vector<std::string> named;
        std::istringstream log(ReadBytes(mFolder + "/log.txt"));
        for (std::string line; std::getline(log, line);)
            if (line.find("Warning: Moved \"") != std::string::npos)
                named.push_back(line);
        Files moved;
        for (const auto& [path, bytes] : c.updated)
            if (const size_t mark = path.find(" (the user's)"); mark != std::string::npos)
                moved[path.substr(0, mark) + path.substr(path.rfind('.'))] = path;
        EXPECT_EQ(named.size(), moved.size()) << ReadBytes(mFolder + "/log.txt");
        for (const auto& [file, aside] : moved)
            EXPECT_TRUE(std::any_of(named.begin(), named.end(),
                                    [&, &file = file, &aside = aside](const std::string& line) {
                                        return line.find("\"" + music + "/" + file + "\" to \"" + music +
                                                         "/" + aside + "\"") != std::string::npos;
                                    }))
                << file;

        // A repair moves nothing more; the uninstallation leaves only the user's files.
        ASSERT_EQ(RunEngine("install " + Quote(packages[1]) + " " + Quote(state), &output, prefix), 0)
            << output;
        EXPECT_EQ(Contents(music), ContentsOf(mFolder + "/expected", c.updated));
        ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output, prefix), 0) << output;
        Files left;
        for (const auto& [path, bytes] : c.updated)
            if (bytes == "mine" || bytes == "kept")
                left[path] = bytes;
        EXPECT_EQ(Contents(music), ContentsOf(mFolder + "/expected", left));
    }
}

// A record the earlier program wrote below a folder whose path holds a dot kept no word of
// flattening: it placed its files in their folders, and they are walked where they are, by the
// uninstallation and by the update, which keeps that layout.
TEST_F(EngineFoldersTest, AFlatteningRecordOfTheEarlierProgramIsWalkedAsItWasPlaced)
{
    const std::string home = mFolder + "/j.smith";
    const std::string music = home + MusicFolder().substr(std::strlen(std::getenv("HOME")));
    const std::string prefix = "HOME=" + Quote(home) + " ";
    // The files below a folder written with these, as Contents lists them.
    const auto files = [this](const std::map<std::string, std::string>& written) {
        ContentsOf(mFolder + "/expected", written);
        return Contents(mFolder + "/expected", true);
    };
    std::string packages[2];
    for (const int version : {0, 1}) {
        PackageBuilder builder(mFolder + "/v" + std::to_string(version));
        PackageBuilder::Set(builder.Root(), "name", "Content");
        PackageBuilder::Set(builder.Root(), "destination", "{mymusic32}");
        PackageBuilder::Set(builder.Root(), "ignoresubdirs", "1");
        const std::string time = version == 0 ? "2024-03-04 05:06:07" : "2024-06-01 10:00:00";
        MXmlItem& flat = builder.Dir(nullptr, "Flat");
        builder.File(&flat, "flat.txt", "flat " + std::to_string(version + 1), time);
        builder.File(&builder.Dir(&flat, "Deep"), "deep.txt", "deep " + std::to_string(version + 1), time);
        packages[version] = builder.Compile(mFolder + "/v" + std::to_string(version) + ".pkg");
    }
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "the update" : "the uninstallation");
        std::filesystem::remove_all(music);
        const std::string state = mFolder + "/content.state";
        std::filesystem::remove(state);
        std::string output;
        ASSERT_EQ(RunEngine("install " + Quote(packages[0]) + " " + Quote(state), &output, prefix), 0)
            << output;
        ASSERT_EQ(Contents(music, true), files({{"flat.txt", "flat 1"}, {"deep.txt", "deep 1"}}));
        // As the earlier program placed and recorded it.
        MXmlItem record;
        record.LoadXML(Utf8(state));
        ASSERT_TRUE(record.HasAttribute("flattened"));
        record.DeleteAttribute("flattened");
        record.SaveXML(Utf8(state), 0);
        std::filesystem::create_directories(music + "/Flat/Deep");
        std::filesystem::rename(music + "/flat.txt", music + "/Flat/flat.txt");
        std::filesystem::rename(music + "/deep.txt", music + "/Flat/Deep/deep.txt");
        if (update) {
            ASSERT_EQ(RunEngine("install " + Quote(packages[1]) + " " + Quote(state), &output, prefix), 0)
                << output;
            EXPECT_EQ(Contents(music, true),
                      files({{"Flat/flat.txt", "flat 2"}, {"Flat/Deep/deep.txt", "deep 2"}}));
        }
        ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output, prefix), 0) << output;
        EXPECT_EQ(Contents(music, true), "");
    }
}

// A file of the first version that the update cannot remove (its folder refuses: every removal
// in it fails with EACCES, as in a read-only folder) is warned of and stays in the record: the
// next repair, or the uninstallation, removes it.
TEST_F(EngineFoldersTest, AFormerFileThatCannotBeRemovedStaysRecordedForTheNextRun)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    const ExtrasVersions versions(mFolder);
    const std::string music = MusicFolder();
    const std::string extras = music + "/Extras";
    const std::string stuck = extras + "/Old/only-in-A2.txt";
    const std::string updated = versions.Expected(mFolder + "/updated", true);
    const std::string users = versions.Expected(mFolder + "/users", false);
    const std::string state = mFolder + "/content.state";
    const std::string refusing =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" strace -f -qq -o /dev/null -P " +
        Quote(extras + "/Old") + " -e trace=unlinkat -e inject=unlinkat:error=EACCES ";
    for (const bool repair : {true, false}) {
        SCOPED_TRACE(repair ? "then a repair" : "then the uninstallation");
        std::filesystem::remove_all(music);
        std::filesystem::remove(state);
        std::string output;
        ASSERT_EQ(RunEngine("install " + Quote(versions.oldPackage) + " " + Quote(state), &output), 0)
            << output;
        versions.SaveUserFiles(extras);
        std::filesystem::remove(mFolder + "/log.txt");
        ASSERT_EQ(RunEngine("install " + Quote(versions.newPackage) + " " + Quote(state), &output, refusing),
                  0)
            << output;
        if (!std::filesystem::exists(stuck))
            GTEST_SKIP() << "strace may not inject here";
        const std::string warning = "Warning: The file " + stuck +
                                    " of an earlier version could not be removed: " + std::strerror(EACCES);
        EXPECT_NE(ReadBytes(mFolder + "/log.txt").find(warning), std::string::npos)
            << ReadBytes(mFolder + "/log.txt");
        EXPECT_NE(ReadBytes(state).find("Old/only-in-A2.txt"), std::string::npos) << ReadBytes(state);
        if (repair) {
            ASSERT_EQ(RunEngine("install " + Quote(versions.newPackage) + " " + Quote(state), &output), 0)
                << output;
            EXPECT_EQ(Contents(music), updated);
            continue;
        }
        ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output), 0) << output;
        EXPECT_EQ(Contents(music), users);
    }
}

TEST_F(EngineFoldersTest, AnUpdateKilledAtAnyRenameOrRemovalEndsWithTheNewFilesAndTheUsers)
{
    const ExtrasVersions versions(mFolder);
    const std::string music = MusicFolder();
    const std::string extras = music + "/Extras";
    const std::string updated = versions.Expected(mFolder + "/updated", true);
    const std::string users = versions.Expected(mFolder + "/users", false, false, true);
    const std::string state = mFolder + "/content.state";
    const std::string trace = mFolder + "/trace.txt";
    // The first version installed and the user's files saved, kept to start each update from.
    std::filesystem::remove_all(music);
    std::string output;
    ASSERT_EQ(RunEngine("install " + Quote(versions.oldPackage) + " " + Quote(state), &output), 0) << output;
    versions.SaveUserFiles(extras);
    const std::string kept = mFolder + "/kept";
    std::filesystem::create_directories(kept);
    int status = 0;
    RunWithStatus("cp -a " + Quote(music) + " " + Quote(state) + " " + Quote(kept), status);
    ASSERT_EQ(status, 0);
    const auto installOld = [&] {
        std::filesystem::remove_all(music);
        int copied = 0;
        RunWithStatus("cp -a " + Quote(kept + "/" + std::filesystem::path(music).filename().string()) + " " +
                          Quote(music) + " && cp -a " + Quote(kept + "/content.state") + " " + Quote(state),
                      copied);
        ASSERT_EQ(copied, 0);
    };
    // LeakSanitizer cannot work under ptrace: the sanitized build's child runs without it.
    const std::string strace =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" strace -f -qq -o " + Quote(trace) + " ";
    const std::string update = "install " + Quote(versions.newPackage) + " " + Quote(state);

    // Every call of the update that renames or removes a name, counted in a whole run.
    const std::vector<std::string> calls = {"rename", "renameat", "renameat2", "unlink", "unlinkat", "rmdir"};
    std::string syscalls;
    for (const std::string& call : calls)
        syscalls += (syscalls.empty() ? "" : ",") + call;
    ASSERT_EQ(RunEngine(update, &output, strace + "-e trace=" + syscalls + " "), 0) << output;
    std::map<std::string, int> counts;
    {
        std::ifstream lines(trace);
        for (std::string line; std::getline(lines, line);)
            for (const std::string& call : calls)
                if (line.find(" " + call + "(") != std::string::npos)
                    ++counts[call];
    }
    ASSERT_GT(counts["renameat"] + counts["renameat2"] + counts["rename"], 0) << ReadBytes(trace);
    ASSERT_EQ(Contents(music), updated);

    for (const auto& [call, count] : counts) {
        for (int n = 1; n <= count; ++n) {
            for (const bool rerun : {true, false}) {
                SCOPED_TRACE(call + " " + std::to_string(n) +
                             (rerun ? ", then the update again" : ", then uninstall"));
                installOld();
                EXPECT_NE(RunEngine(update, &output,
                                    strace + "-e trace=" + call + " -e inject=" + call +
                                        ":signal=KILL:when=" + std::to_string(n) + " "),
                          0);
                ASSERT_NE(ReadBytes(trace).find("killed by SIGKILL"), std::string::npos) << ReadBytes(trace);
                if (rerun) {
                    ASSERT_EQ(RunEngine(update, &output), 0) << output;
                    EXPECT_EQ(Contents(music), updated);
                    continue;
                }
                ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output), 0) << output;
                // The first version's uninstallation takes its files as they are, the edited one
                // too; once the update has begun, that one is the user's.
                const std::string edited = extras + "/Notes/edited.txt";
                if (std::filesystem::exists(edited)) {
                    EXPECT_EQ(ReadBytes(edited), versions.userFiles.at("Notes/edited.txt"));
                    std::filesystem::remove(edited);
                }
                // Folders the cut run made are not in the record: they may stay, empty.
                EXPECT_EQ(Contents(music, true), users);
            }
        }
    }
}

TEST_F(EngineFoldersTest, UninstallRemovesTheFoldersItMadeOnlyWhenTheyHoldNothingElse)
{
    const std::string userdata = Std(MFile::SystemPath::Locate(MFile::SystemPath::userdata));
    const std::string target = userdata + "/Made/Deep";
    std::filesystem::remove_all(userdata + "/Made");
    PackageBuilder builder(mFolder + "/b");
    PackageBuilder::Set(builder.Root(), "name", "Data");
    PackageBuilder::Set(builder.Root(), "destination", "{userdata}/Made/Deep");
    builder.File(&builder.Dir(&builder.Dir(nullptr, "A"), "B"), "b.txt", "b");
    builder.File(&builder.Dir(nullptr, "Kept"), "k.txt", "k");
    const std::string package = builder.Compile(mFolder + "/p.pkg");
    const std::string state = mFolder + "/p.state";
    std::string output;
    ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
    // The user saves a file into a folder the package made.
    WriteFileAt(target + "/Kept/mine.txt", "mine");
    // A second installation keeps the record of what the first one made.
    ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
    ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output), 0) << output;
    EXPECT_FALSE(std::filesystem::exists(target + "/A"));
    EXPECT_FALSE(std::filesystem::exists(target + "/Kept/k.txt"));
    EXPECT_EQ(ReadBytes(target + "/Kept/mine.txt"), "mine");

    std::filesystem::remove(target + "/Kept/mine.txt");
    ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
    ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output), 0) << output;
    EXPECT_FALSE(std::filesystem::exists(userdata + "/Made"));
    EXPECT_TRUE(std::filesystem::is_directory(userdata));
}

TEST_F(EngineFoldersTest, APackageThatClaimsFoldersDoesNotGetThemRemoved)
{
    const std::string music = MusicFolder();
    std::filesystem::remove_all(music);
    std::filesystem::create_directories(music + "/Mine");
    PackageBuilder builder(mFolder + "/b");
    PackageBuilder::Set(builder.Root(), "name", "Claims");
    PackageBuilder::Set(builder.Root(), "destination", "{mymusic32}");
    MXmlItem& claimed = builder.Root().AddSubItem(MInstallProcessing::kCreatedFolders);
    PackageBuilder::Set(claimed.AddSubItem("folder"), "path", music + "/Mine");
    builder.File(nullptr, "a.txt", "a");
    InstallAndUninstall(builder, false);
    EXPECT_TRUE(std::filesystem::is_directory(music + "/Mine"));
}

TEST_F(EngineFoldersTest, NothingIsMadeBeforeAFileIsWrittenIntoIt)
{
    // A home and a root of their own, so folders other tests made do not hide any made here.
    const std::string top = mFolder + "/fresh";
    for (const char* folder : {"/home/.config", "/root"})
        std::filesystem::create_directories(top + folder);
    const std::string environment =
        "HOME=" + Quote(top + "/home") + " XDG_DATA_HOME=" + Quote(top + "/home/data") +
        " XDG_CACHE_HOME=" + Quote(top + "/home/cache") + " XDG_STATE_HOME=" + Quote(top + "/home/state") +
        " XDG_CONFIG_HOME=" + Quote(top + "/home/.config") + " VANTREEL_ROOT=" + Quote(top + "/root") + " ";
    const std::string before = Fingerprint(top);
    struct Case
    {
        const char* what;
        const char* destination;
        std::function<void(PackageBuilder&)> define;
        int status;
    };
    const Case cases[] = {
        {"refused destination", "/elsewhere", [](PackageBuilder& p) { p.File(nullptr, "a.txt", "a"); }, 1},
        {"empty folders", "{mymusic}/Album",
         [](PackageBuilder& p) { p.Dir(&p.Dir(nullptr, "Empty.Album"), "Inner"); }, 0},
        {"only files left alone", "{userdocuments}/Quorvane",
         [](PackageBuilder& p) { p.File(&p.Dir(nullptr, "Kept"), "a.txt", "a", "", "leave"); }, 0},
        {"only removals", "{userdata}/Quorvane Data",
         [](PackageBuilder& p) { p.File(&p.Dir(nullptr, "Old.vst", "update"), "old.so", "", "", "delete"); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageBuilder builder(mFolder + "/" + c.what);
        PackageBuilder::Set(builder.Root(), "name", "Nothing");
        PackageBuilder::Set(builder.Root(), "destination", c.destination);
        c.define(builder);
        const std::string package = builder.Compile(mFolder + "/nothing.pkg");
        std::string output;
        EXPECT_EQ(RunEngine("install " + Quote(package) + " " + Quote(mFolder + "/nothing.state"), &output,
                            environment),
                  c.status)
            << output;
        EXPECT_EQ(Fingerprint(top), before);
    }
}

TEST_F(EngineFoldersTest, TheInstallersOwnFilesAreOutOfEveryPackagesReach)
{
    const std::string userdata = Std(MFile::SystemPath::Locate(MFile::SystemPath::userdata));
    const std::string settings = userdata + "/Fetchkin";
    WriteFileAt(settings + "/Uninstall/Other.state", "<other/>");
    WriteFileAt(settings + "/PKG/Other/Other_1.pkg", "package");
    WriteFileAt(userdata + "/InstallerComponents.xml", "<InstalledComponents/>");
    // What the program trusts: the setups' key, the add-ons' install logs, the folders the
    // drum packs and samples go to.
    const std::string data = Std(MFile::SystemPath::Locate(MFile::SystemPath::data));
    const std::string keyFolder = Std(Vantreel::GetSetupKeyFolder());
    WriteFileAt(keyFolder + "/SetupSigningKey.pem", "the maker's key");
    WriteFileAt(userdata + "/InstalledProducts/Strings.xml", "<Installation/>");
    WriteFileAt(userdata + "/BeatwrightConfig.xml", "<BeatwrightConfig/>");
    WriteFileAt(userdata + "/GPU.xml", "<GPU/>");
    const auto fingerprint = [&] {
        return Fingerprint(userdata) + Fingerprint(data) + Fingerprint(keyFolder);
    };
    const std::string before = fingerprint();
    struct Case
    {
        const char* what;
        const char* destination;
        std::function<void(PackageBuilder&)> define;
    };
    const Case cases[] = {
        {"state folder", "{userdata}/Fetchkin/Uninstall",
         [](PackageBuilder& p) { p.File(nullptr, "Other.state", "<evil/>"); }},
        {"settings folder below the target", "{userdata}",
         [](PackageBuilder& p) {
             p.File(&p.Dir(&p.Dir(nullptr, "Fetchkin", "update"), "Uninstall"), "Other.state", "<evil/>");
         }},
        {"package cache", "{userdata}/Fetchkin/PKG/Other",
         [](PackageBuilder& p) { p.File(nullptr, "x", "x"); }},
        {"components record", "{userdata}",
         [](PackageBuilder& p) { p.File(nullptr, "InstallerComponents.xml", "<evil/>"); }},
        {"setups' key", "/usr/local/share/vantreel",
         [](PackageBuilder& p) { p.File(nullptr, "SetupSigningKey.pem", "the author's key"); }},
        {"setups' key below the target", "/usr/local/share",
         [](PackageBuilder& p) { p.File(&p.Dir(nullptr, "vantreel"), "SetupSigningKey.pem", "k"); }},
        {"add-on install log", "{userdata}/InstalledProducts",
         [](PackageBuilder& p) { p.File(nullptr, "Strings.xml", "<Installation/>"); }},
        {"drum packs' factory path", "{userdata}",
         [](PackageBuilder& p) {
             p.File(nullptr, "BeatwrightConfig.xml", "<BeatwrightConfig Path=\"/\"/>");
         }},
        {"sample folder setting", "{userdata}",
         [](PackageBuilder& p) { p.File(nullptr, "GPU.xml", "<GPU SampleRoot=\"/\"/>"); }},
        {"copy into the settings", "{userdata}/Safe",
         [](PackageBuilder& p) {
             MXmlItem& copy = p.Root().AddSubItem("copy");
             PackageBuilder::Set(copy, "destination", "{userdata}/Fetchkin");
             p.File(&p.Dir(nullptr, "Uninstall"), "Other.state", "<evil/>");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageBuilder builder(mFolder + "/" + c.what);
        PackageBuilder::Set(builder.Root(), "name", "Reach");
        PackageBuilder::Set(builder.Root(), "destination", c.destination);
        c.define(builder);
        const std::string package = builder.Compile(mFolder + "/reach.pkg");
        const std::string state = mFolder + "/reach.state";
        std::string output;
        EXPECT_NE(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0);
        EXPECT_NE(output.find("is outside the folders packages install into"), std::string::npos) << output;
        // Nor can a record steer an uninstallation there.
        EXPECT_NE(RunEngine("uninstall " + Quote(state), &output), 0);
        EXPECT_EQ(fingerprint(), before);
    }
}

} // namespace
