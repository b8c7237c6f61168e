/*
 * Shipped preset files are installed over a user's own, and each install is judged by its returned
 * number, its report and the bytes left on disk. A helper feeds the shipped file from memory to
 * MPresetManager::Install. The number counts the presets taken over; it is 0 when none were, -1
 * when the merge was refused and 2147483647 when the shipped file was written whole. Steps within
 * a test build on the file the step before left, so their order matters. The corrupt-file test
 * changes process-wide settings and puts them back, and the last test kills child processes in
 * mid-install.
 */
#include "presets/MPresetManager.h"

#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "kernel/MShowQuestion.h"
#include "xml/MLargeResourceLibrary.h"

#include "tests/kernel/TestTimeZone.h"
#include "tests/presets/TestPresets.h"
#include "tests/support/TestChildren.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

// Late in the evening on purpose: read as UTC, this moment is already 08:30:15 of the next day in
// Tokyo, so a stamp that mixed up local time and UTC would differ in date as well as in hour.
const MDateTime kShipped(MDate(2024, 3, 10), MTime(23, 30, 15));

// Returns the number from MPresetManager::Install and hands its report back as UTF-8. The stream
// is built anew in each call, so repeated installs of one string read it from its start. The null
// first argument means no parent window is given.
int Install(const std::string& path, const std::string& shipped, std::string& report,
            const MDateTime& time = kShipped)
{
    BytesStream stream(shipped);
    MStringT<60> text;
    const int result = MPresetManager::Install(nullptr, Utf8(path), stream, time, text);
    report = ToUTF8(text);
    return result;
}

/// Runs the test under a time zone; the offsets of both others differ from UTC by hours.
class MPresetManagerInstall : public testing::TestWithParam<const char*>
{
private:
    // As a member it is constructed before the test body and destroyed after it, so the zone is in
    // force for the whole body.
    ScopedTimeZone mZone{GetParam()};
};

// The names are spelled out because a test name may not hold the slash of "America/New_York". The
// lambda goes by index, so its order must follow the order of the values.
INSTANTIATE_TEST_SUITE_P(
    TimeZones, MPresetManagerInstall, testing::Values("UTC", "America/New_York", "Asia/Tokyo"),
    [](const testing::TestParamInfo<const char*>& info) {
        return std::string(info.index == 0 ? "UTC" : info.index == 1 ? "NewYork" : "Tokyo");
    });

// The first install merges four shipped presets, the second must recognise its own result. The
// merged bytes differ from the shipped ones, so here the time stamp has to tell that nothing is
// new.
TEST_P(MPresetManagerInstall, TheSecondInstallOfTheSameFileIsOmitted)
{
    const std::string path = FreshFolder() + "/kind.presets";
    const std::string user = MBX("<kindpresets><preset name='Mine'><s v='1'/></preset>"
                                 "<preset name='Shared' info='my note' Favourite='1'><s v='user'/></preset>"
                                 "<Directory Name='Bass'><preset name='B1'/></Directory></kindpresets>");
    WriteBytes(path, user);
    // One case of each kind: "Shared " matches the user's "Shared" once its blank is trimmed,
    // "New" is unknown, "bass" meets "Bass" in another letter case, and "Lead" is a new folder.
    MXmlItem shippedTree;
    LoadTree(shippedTree, "<x><preset name='Shared '><s v='shipped'/></preset><preset name='New'/>"
                          "<Directory Name='bass'><preset name='B2'/></Directory>"
                          "<Directory Name='Lead'><preset name='L1'/></Directory></x>");
    // Packing comes before saving, so the merged presets arrive with compressed=1 and their own
    // settings inside the packed value.
    MPresetManager::Compress(shippedTree);
    const std::string shipped = Saved([&](MStream& stream) { shippedTree.SaveMBX(stream, 0); });

    std::string report;
    // Four is Shared (replaced), New, B2 and L1. A replaced preset counts like an added one.
    EXPECT_EQ(Install(path, shipped, report), 4);
    EXPECT_EQ(report,
              "Merging.\nReturned count: 4\nSaving backup\nSaving new file " + path + "\nAdded presets : 4");
    // The backup's name is the target's with "backup" appended, without a dot, and it holds the
    // old bytes unchanged.
    EXPECT_EQ(ReadBytes(path + "backup"), user);

    // Read back by the independent reader (once: it is slow to start): the user's presets stay,
    // the shipped ones are marked.
    const std::string peer = std::string(GetParam()) == "UTC" ? PeerDump(path) : std::string();
    // In the two other zones the dump is the empty string, and these checks are skipped.
    if (!peer.empty()) {
        // The dump is cut where the packed value of Shared begins. Before it, the user's note and
        // favourite mark survive while the user's own settings child is gone, and the root keeps
        // the user's element name rather than the shipped "x".
        EXPECT_EQ(peer.substr(0, peer.find("](mbx")),
                  "kindpresets[](){preset[name=s:Mine;](){s[v=s:1;](){}}preset[name=s:Shared;info=s:my note;"
                  "Favourite=s:1;compressed=i:1;ExchangeIndex=i:0;");
        // The name is cleaned outside; the packed element keeps it as shipped.
        EXPECT_NE(peer.find("mbx:preset[name=s:Shared ;](){s[v=s:shipped;](){}}"), std::string::npos);
        // The folder keeps the user's spelling "Bass", and B2 lands behind B1.
        EXPECT_NE(peer.find("Directory[Name=s:Bass;](){preset[name=s:B1;](){}preset[name=s:B2;compressed=i:1;"
                            "ExchangeIndex=i:0;]"),
                  std::string::npos);
        // L1 came with a folder copied whole, which marks its presets with the text "0"; presets
        // merged one by one get the integer 0. Hence s:0 here and i:0 above.
        EXPECT_NE(peer.find("Directory[Name=s:Lead;](){preset[name=s:L1;compressed=i:1;ExchangeIndex=s:0;]"),
                  std::string::npos);
    }

    // The comparison is in whole seconds, and the install must have set the file's time to the
    // shipped time rather than to the moment of writing.
    MDateTime stamped;
    MFile::GetFileTime(Utf8(path), nullptr, &stamped, nullptr);
    EXPECT_EQ(stamped.DateTimeToSeconds(), kShipped.DateTimeToSeconds());

    // The same bytes and time again: the install stops before merging, so the report is one line.
    EXPECT_EQ(Install(path, shipped, report), 0);
    EXPECT_EQ(report, "Omitting because unchanged.");

    // A shipped time with a fraction (a clock's) is stamped and recognised the same way.
    MDateTime now = MDateTime::GetCurrentUTC();
    // The fraction is set by hand because the clock's own could happen to be 0, which would leave
    // the case untested.
    now.Time.Fraction = 123456;
    EXPECT_EQ(Install(path, MBX("<x><preset name='Newer'/></x>"), report, now), 1);
    EXPECT_EQ(Install(path, MBX("<x><preset name='Newer'/></x>"), report, now), 0);
    EXPECT_EQ(report, "Omitting because unchanged.");
}

// With no target to merge into, the shipped bytes are written as they are, and a later install can
// recognise them by content.
TEST_P(MPresetManagerInstall, AMissingTargetIsWrittenWholeAndThenUnchangedByItsBytes)
{
    const std::string path = FreshFolder() + "/new.presets";
    const std::string shipped = MBX("<x><preset name='A'/></x>");
    std::string report;
    // The largest int stands for "written whole", where no count of merged presets exists.
    EXPECT_EQ(Install(path, shipped, report), 2147483647);
    // The comparison with the absent target fails first and is reported. Its wording after the
    // prefix is left open, but it must stay on one line.
    EXPECT_EQ(report.rfind("COMPARISON ERROR: ", 0), 0u);
    EXPECT_EQ(report.find('\n'), std::string::npos) << report;
    EXPECT_EQ(ReadBytes(path), shipped);
    // A default time is passed instead of the shipped one, so the equal bytes have to decide.
    EXPECT_EQ(Install(path, shipped, report, MDateTime()), 0);
    EXPECT_EQ(report, "Omitting because unchanged.");
}

// One folder serves a chain of cases; those on k.presets each expect the user's bytes to be back
// in place or untouched.
TEST(MPresetManagerInstallCases, ReportsAndResults)
{
    const std::string folder = FreshFolder();
    std::string report;

    // The older text file beside the target is merged; it is not the target.
    const std::string older = folder + "/oldpresets.xml";
    // The older name is the stem plus "presets.xml": old.presets goes with oldpresets.xml.
    WriteBytes(older, "<x><preset name=\"Old\"/></x>");
    // The result is 1, for A alone: Old was the user's already and is not counted.
    EXPECT_EQ(Install(folder + "/old.presets", MBX("<x><preset name='A'/></x>"), report), 1);
    // The search starts at the blank line because the text before it tells of the failed
    // comparison with the absent target. Were the marker missing, substr would throw and fail the
    // test.
    EXPECT_EQ(report.substr(report.find("\n\nMerging.")), "\n\nMerging.\nReturned count: 1\nSaving backup\n"
                                                          "Saving new file " +
                                                              folder + "/old.presets\nAdded presets : 1");
    MXmlItem merged;
    merged.Load(Utf8(folder + "/old.presets"));
    EXPECT_EQ(Names(merged), "Old,A");

    // Nothing to add: the file stays.
    const std::string path = folder + "/k.presets";
    const std::string user = MBX("<k><preset name='U'/></k>");
    WriteBytes(path, user);
    // Both files differ here, so this 0 comes out of the merge itself. The report ends at the
    // count, with no line about a backup or a save.
    EXPECT_EQ(Install(path, MBX("<x/>"), report), 0);
    EXPECT_EQ(report.substr(report.find("Merging.")), "Merging.\nReturned count: 0");
    EXPECT_EQ(ReadBytes(path), user);

    // A shipped preset without a name but with content cannot be merged: nothing is saved.
    EXPECT_EQ(Install(path, MBX("<x><preset a='1'><c/></preset></x>"), report), -1);
    // The result -1 keeps a refused merge apart from 0, a merge that had nothing to add.
    EXPECT_EQ(report.substr(report.find("Merging.")),
              "Merging.\nCannot merge: Cannot merge presets without names.");
    EXPECT_EQ(ReadBytes(path), user);

    // Folders nested beyond any stack: refused with the merge error.
    std::string deep = "<x>";
    // Both trees hold the same chain of 50000 folders named "d", so the merge has a matching
    // folder to descend into at each level. The shipped preset "new" sits at the root beside the
    // chain, not at its bottom.
    for (int i = 0; i < 50000; ++i)
        deep += "<Directory Name='d'>";
    for (int i = 0; i < 50000; ++i)
        deep += "</Directory>";
    WriteBytes(path, MBX(deep + "</x>"));
    EXPECT_EQ(Install(path, MBX(deep + "<preset name='new'/></x>"), report), -1);
    EXPECT_EQ(report.substr(report.find("Cannot")), "Cannot merge: Preset folders are nested too deeply.");

    // A shipped file that does not load leaves Install.
    WriteBytes(path, user);
    // An empty stream throws out of Install instead of giving -1, and the user's file, written
    // afresh just before, keeps its bytes.
    EXPECT_TRUE(
        Throws([&] { Install(path, "", report); }, "Could not read the required data from stream.", 256));
    EXPECT_EQ(ReadBytes(path), user);
}

// The inverted merge starts from the shipped presets and appends the user's behind them. The count
// is therefore 2, for the user's presets, and those carry the ExchangeIndex mark. These presets
// have no names to match, so a=1 appears twice.
TEST(MPresetManagerInstallCases, StyleSettingsPutTheShippedPresetsFirst)
{
    const std::string path = FreshFolder() + "/stylesettings_Dark.presets";
    WriteBytes(path, MBX("<s><preset a='1'/><preset a='2'/></s>"));
    std::string report;
    EXPECT_EQ(Install(path, MBX("<s><preset a='1'/><preset a='3'/></s>"), report), 2);
    EXPECT_NE(report.find("Merging.\nStyle settings -> inverted merging\nReturned count: 2"),
              std::string::npos);
    MXmlItem tree;
    tree.Load(Utf8(path));
    EXPECT_EQ(Dump(tree, false), "s[](){preset[a=1;](){}preset[a=3;](){}preset[a=1;ExchangeIndex=0;](){}"
                                 "preset[a=2;ExchangeIndex=0;](){}}");
}

// A package unpacked with an installer merges its preset file into the one already there, while
// other.txt is simply overwritten.
TEST(MPresetManagerInstallCases, PackageExtractionMergesShippedPresetFilesThatExist)
{
    const std::string source = FreshFolder("source");
    const std::string target = FreshFolder("target");
    WriteBytes(source + "/k.presets", MBX("<x><preset name='Shipped'/></x>"));
    WriteBytes(source + "/other.txt", "shipped");
    WriteBytes(target + "/k.presets", MBX("<k><preset name='Mine'/></k>"));
    WriteBytes(target + "/other.txt", "mine");
    // Extraction ships its files with the current time, and a preset file of that very second
    // counts as unchanged: the user's file is an hour older.
    std::filesystem::last_write_time(target + "/k.presets",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    MXmlItem definition(MStringT<60>("package"));
    MLargeResourceLibrary::CreateDefinitionFromPath({MStringT<60>("k.presets"), MStringT<60>("other.txt")},
                                                    definition);
    const std::string library = source + "/p.lrl";
    {
        // The block ends the stream's life, so the library file is complete before it is loaded
        // below.
        MFileStream output(Utf8(library), MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
        MLargeResourceLibrary::MItemResolver resolver;
        MLargeResourceLibrary::Compile(Utf8(source), definition, output, resolver, nullptr,
                                       MLargeResourceLibrary::kFlagCallingThread | 35, 80);
    }
    MLargeResourceLibrary package;
    package.Load(Utf8(library));
    MPresetManager installer;
    package.ExtractFiles(Utf8(target), nullptr, nullptr, nullptr, &installer);
    MXmlItem merged;
    merged.Load(Utf8(target + "/k.presets"));
    // The user's preset stays first and the shipped one follows, as in a direct install.
    EXPECT_EQ(Names(merged), "Mine,Shipped");
    EXPECT_EQ(ReadBytes(target + "/other.txt"), "shipped");
}

// The presenter is a plain function without data of its own, so the reply it gives and the count
// of its calls live in globals.
MAnswer sAnswer = MAnswer::Ignore;
int sAsked = 0;
MAnswer Answer(MControl*, const MStringT<60>& text)
{
    ++sAsked;
    EXPECT_NE(ToUTF8(text).find("<b>Preset file seems to be corrupt<b>"), std::string::npos);
    return sAnswer;
}

// One file that cannot be loaded meets the silent run and then the answers No and Yes. The steps
// share the file, which must stay corrupt until Yes replaces it.
TEST(MPresetManagerInstallCases, TheCorruptFileQuestion)
{
    // A compressed file that inflates beyond the limit of one load does not load.
    const std::string path = FreshFolder() + "/c.presets";
    MXmlItem big;
    // A name of 100000 equal letters packs small but inflates to twice the limit of 50000 set
    // below.
    LoadTree(big, "<k><preset name='" + std::string(100000, 'x') + "'/></k>");
    const std::string corrupt = Saved([&](MStream& stream) { big.SaveMBX(stream, 1); });
    // The limit is shared by the whole process; exchange hands back the old value, which is
    // restored at the end. The file is built before the limit drops.
    const long long limit = MXmlItem::MaxInflatedSize.exchange(50000);
    const std::string shipped = MBX("<x><preset name='A'/></x>");
    std::string report;

    // Nobody to ask (a silent run): Ignore, never waiting.
    WriteBytes(path, corrupt);
    // No presenter is set yet, so the question is answered without a call to Answer.
    EXPECT_EQ(Install(path, shipped, report), 0);
    EXPECT_NE(report.find("Couldn't load existing presets. Ignoring."), std::string::npos);
    EXPECT_EQ(ReadBytes(path), corrupt);

    const MQuestionPresenter previous = MSetQuestionPresenter(&Answer);
    sAnswer = MAnswer::No;
    // No ends the install by an exception that carries the loader's own reason, and the file is
    // left as it was.
    EXPECT_TRUE(Throws(
        [&] { Install(path, shipped, report); },
        "Couldn't load existing presets. Terminating. The data inflates to more than 50000 bytes.", 0));
    EXPECT_EQ(ReadBytes(path), corrupt);
    sAnswer = MAnswer::Yes;
    // Yes gives up the old content: the shipped bytes are written whole, with the same result as
    // for a missing target.
    EXPECT_EQ(Install(path, shipped, report), 2147483647);
    EXPECT_NE(report.find("Couldn't load existing presets. Rewriting."), std::string::npos);
    EXPECT_EQ(ReadBytes(path), shipped);
    // Two questions, one for No and one for Yes; the silent run must not have added a third.
    EXPECT_EQ(sAsked, 2);
    MSetQuestionPresenter(previous);
    MXmlItem::MaxInflatedSize = limit;
}

// However an install dies, the target must load, hold at least the user's 1000 presets and still
// begin with "user 0".
TEST(MPresetManagerInstallCases, AKilledInstallNeverLeavesTheUsersFileMissingOrCutShort)
{
    const std::string path = FreshFolder() + "/killed.presets";
    std::string user = "<k>";
    for (int i = 0; i < 1000; ++i)
        user +=
            "<preset name='user " + std::to_string(i) + "'><s v='" + std::string(40, 'u') + "'/></preset>";
    WriteBytes(path, MBX(user + "</k>"));
    // Two shipped sets with different names, so alternating installs always bring content other
    // than the last one did.
    std::string shipped[2];
    for (int s = 0; s < 2; ++s) {
        std::string tree = "<x>";
        for (int i = 0; i < 1000; ++i)
            tree += "<preset name='shipped " + std::to_string(s) + " " + std::to_string(i) + "'/>";
        shipped[s] = MBX(tree + "</x>");
    }
    // Loops without end and never returns, so only a signal stops it. Each pass uses a time one
    // second later, which keeps an install from being dismissed as unchanged.
    const auto installAll = [&](int first) {
        for (int i = first;; ++i) {
            BytesStream stream(shipped[i % 2]);
            MStringT<60> report;
            MPresetManager::Install(nullptr, Utf8(path), stream, MDateTime::FromUnixTimeUTC(1000000 + i),
                                    report);
        }
    };

    // Even rounds: the child installs over and over and is killed at a random time. Odd rounds:
    // it installs once under a file size limit, which kills it inside the writing of a file (the
    // backup or the merged file) at a random byte.
    std::mt19937 random(12345);
    // The seed is fixed, so limits and delays repeat from run to run; where the kill lands still
    // depends on scheduling.
    for (int round = 0; round < 40; ++round) {
        // The limit is drawn from 1 to one and a half times the current size: for 100000 bytes, up
        // to 150000. Merging makes the file grow, so some limits cut a write short and others let
        // it finish.
        const long long size = static_cast<long long>(ReadBytes(path).size());
        const rlim_t limit =
            static_cast<rlim_t>(std::uniform_int_distribution<long long>(1, size * 3 / 2)(random));
        const int delay = std::uniform_int_distribution<int>(0, 100000)(random);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // In even rounds the call does not come back, so the code below belongs to odd rounds.
            if (round % 2 == 0)
                installAll(round);
            const rlimit sizeLimit{limit, limit};
            setrlimit(RLIMIT_FSIZE, &sizeLimit);
            // Halving the round first makes odd rounds alternate: 1 takes set 0, 3 takes set 1, 5
            // takes set 0 again.
            BytesStream stream(shipped[round / 2 % 2]);
            MStringT<60> report;
            MPresetManager::Install(nullptr, Utf8(path), stream, MDateTime::FromUnixTimeUTC(2000000 + round),
                                    report);
            // Leaves at once when the limit was not reached, without running the test framework's
            // exit code in the child.
            _exit(0);
        }
        if (round % 2 == 0) {
            usleep(static_cast<useconds_t>(delay));
            SignalTestChild(child, SIGKILL);
        }
        int status = 0;
        // The child must be gone before its files are read. Its status is not examined, since
        // being killed and finishing are both expected.
        waitpid(child, &status, 0);

        MXmlItem tree;
        ASSERT_NO_THROW(tree.Load(Utf8(path))) << "round " << round;
        // The merge may have added shipped presets, so the count is a lower bound.
        ASSERT_GE(tree.GetChildren().GetCount(), 1000) << "round " << round;
        EXPECT_EQ(
            ToUTF8(tree.GetChildren().GetFirst()->GetAttribute(MStringAndHashT<24>("name"), MStringT<60>())),
            "user 0");
        MXmlItem backup;
        // An early kill can come before any backup was written; one that has bytes must load
        // completely.
        if (!ReadBytes(path + "backup").empty()) {
            ASSERT_NO_THROW(backup.Load(Utf8(path + "backup"))) << "round " << round;
        }
    }
}

} // namespace
