// The self-update: the version check against nginx with scripted answers, setups for the offline
// folder, the signature against OpenSSL's own tool, and running a setup (tampered setups, a
// program that does not start, a killed update, no shell).
#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "installer/catalogue/MCompareVersions.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/MSetupSignature.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "io/MHTTPStream.h"
#include "io/MProgressWindow.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "tests/installer/ControllerBoxes.h"
#include "tests/installer/TestInstaller.h"
#include "tests/io/TestHTTPSServers.h"
#include "tests/platform/headless/ShownBox.h"
#include "tests/support/TestChildren.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/file.h>

namespace fs = std::filesystem;

namespace {

// Newer than the running 02.30, so a setup holding it counts as an update. Several expectations
// below spell out 02.31 in full, as does kSetupName, and have to change together with it.
constexpr char kNewVersion[] = "02.31";
constexpr char kSetupName[] = "Vantreel_02.31_setup_linux.zip";

std::string ToolsFolder()
{
    return BuiltProgram("tools");
}

// Folds the exit status into the text, so comparing with "" checks at once that the command
// succeeded and that it printed nothing, errors included. A command that prints "x" and exits with
// 1 gives "status 1: x". In a chain joined with && the redirection belongs to the last command.
std::string RunCommand(const std::string& command)
{
    int status = 0;
    std::string output = RunWithStatus(command + " 2>&1", status);
    return status == 0 ? output : "status " + std::to_string(status) + ": " + output;
}

// Keys made by OpenSSL's own tool, a served tree of setups signed with them, once per program.
struct SetupFixture
{
    // Two complete key pairs. The second is just as well formed as the first, so a test using it
    // fails because the keys do not match and not because a key cannot be read.
    std::string keys, key, publicKey, wrongKey, wrongPublicKey, stub;

    // Built at the first call and kept until the program ends, so a setup signed in one test still
    // verifies in a later one.
    static SetupFixture& Get()
    {
        static SetupFixture fixture;
        return fixture;
    }

private:
    SetupFixture()
    {
        keys = InstallerSandbox() + "/setup keys";
        fs::create_directories(keys);
        key = keys + "/test.pem";
        publicKey = keys + "/test.pub.pem";
        wrongKey = keys + "/other.pem";
        wrongPublicKey = keys + "/other.pub.pem";
        // The secret key has to be written first: the second command reads it back to derive the
        // public half.
        for (const auto& [secret, open] : {std::pair{key, publicKey}, std::pair{wrongKey, wrongPublicKey}}) {
            RunCommand("openssl genpkey -algorithm ed25519 -out " + ShellQuote(secret));
            RunCommand("openssl pkey -in " + ShellQuote(secret) + " -pubout -out " + ShellQuote(open));
        }
        stub = ToolsFolder() + "/vantreel_program_stub";
    }
};

// The list is laid out to catch a wrong choice: a Mac group with the higher 09.00 stands first,
// and the Linux group opens with 02.29. Only a reader that picks the Linux group and its last
// entry gets the given version. Both arguments go into the XML unescaped, so they must hold no
// quotes, ampersands or angle brackets.
std::string VersionList(const std::string& version, const std::string& setup = kSetupName)
{
    return "<VANTREELDATABASE>\n"
           " <vantreel_installers name=\"AVAILABLE_VERSIONS_MAC\"><vantreel version=\"09.00\" "
           "setupname=\"mac.zip\"/></vantreel_installers>\n"
           " <vantreel_installers name=\"AVAILABLE_VERSIONS_LINUX\">\n"
           "  <vantreel version=\"02.29\" setupname=\"old.zip\"/>\n"
           "  <vantreel version=\"" +
           version + "\" setupname=\"" + setup + "\"/>\n </vantreel_installers>\n</VANTREELDATABASE>\n";
}

// The progress windows the check opens, recorded instead of shown.
struct ProgressRecord
{
    // Static because the opener is a plain function with no object behind it. All windows write to
    // the same two lists, so SetUp has to clear them or one case would count the windows of the
    // one before.
    static inline std::vector<std::string> texts;
    static inline std::vector<double> fractions;

    class Window final : public MProgressWindowTarget
    {
    public:
        void SetFraction(double fraction) override { fractions.push_back(fraction); }
    };
    // Notes the text and hands the caller a window that it owns. The size of texts is therefore
    // the number of windows opened, which the decision table compares with its windows column.
    static std::unique_ptr<MProgressWindowTarget> Open(const MStringT<60>& text, const MStringT<60>&)
    {
        texts.push_back(Std(text));
        return std::make_unique<Window>();
    }
};

class VantreelSelfUpdate : public testing::Test
{
protected:
    void SetUp() override
    {
        // Starts or finds the shared servers. Without them the failure returns from SetUp before a
        // controller is made, and GoogleTest then skips the test body.
        HTTPSServers& servers = HTTPSServers::Get();
        if (!servers.IsRunning())
            GTEST_FAIL() << "the test servers did not start (nginx, openssl, python3)";
        SetupFixture& fixture = SetupFixture::Get();
        mServed = servers.FilePath("selfupdate/download");
        // Zipped and signed once, then reused. The decision table runs SetUp for each row but
        // reads the bytes to compare with before its loop, so this file must not be rewritten in
        // between.
        if (!fs::exists(mServed + "/vantreel/" + kSetupName)) {
            fs::create_directories(mServed + "/vantreel");
            ServerTree::WriteProgramSetup(Utf8(mServed + "/vantreel/" + kSetupName), kNewVersion,
                                          Utf8(fixture.stub), Utf8(fixture.key));
        }
        mAddress = "https://127.0.0.1:" + std::to_string(servers.port);
        // The address is HTTPS on the local machine, so the servers' own CA has to be added for
        // the certificate check to succeed.
        MHTTPStream::GetSettings().extraCABundle = Utf8(servers.ca);
        // Set anew each time because one row of the decision table points MainServer at an address
        // with no list.
        MainServer = Utf8(mAddress + "/selfupdate");
        Server = MainServer;
        // The setter returns the opener it replaces, which TearDown puts back. Two SetUp calls in
        // a row would save the recorder itself as the previous opener and lose the real one.
        mPreviousOpener = MSetProgressWindowOpener(&ProgressRecord::Open);
        ProgressRecord::texts.clear();
        ProgressRecord::fractions.clear();
        mQuestions.clear();
        mBoxes.clear();
        mVantreel = std::make_unique<Vantreel>(Utf8(FreshFolder("-settings")));
        mVantreel->LoadSettings();
        mVantreel->SetupKeyPath = Utf8(fixture.publicKey);
        // As if installed by its setup (this test program is not).
        mVantreel->ProgramsFolder = Utf8(FreshFolder("-programs"));
        // Reads mAnswer through this at the moment of the question, so a test may change the
        // answer after SetUp.
        mVantreel->AskYesNo = [this](const MStringT<60>& text, bool) {
            mQuestions.push_back(Std(text));
            return mAnswer;
        };
        mVantreel->ShowInfo = [this](const MStringT<60>& text) { mBoxes.push_back(Std(text)); };
        mDownloads = Std(MFile::SystemPath::Get(MFile::SystemPath::download));
        mTemporary = Std(MFile::SystemPath::Get(MFile::SystemPath::temp)) + "/Vantreel";
        // Opened last, so that nothing done while setting up gets into it. The offline row expects
        // a log that is completely empty.
        mLog = OpenTestLog();
    }
    void TearDown() override
    {
        // Harmless when Log() has closed it already, as most tests do before they get here.
        MProgramLog::Close();
        MSetProgressWindowOpener(mPreviousOpener);
        std::error_code ignored;
        // Removes recursively because the blocked rows put a folder at the setup's name. The error
        // code overloads keep a file that is not there from throwing.
        fs::remove_all(mDownloads + "/" + kSetupName, ignored);
        fs::remove(mDownloads + "/" + kSetupName + ".sig", ignored);
        fs::remove_all(mTemporary, ignored);
        // The served list goes too, so that a following row cannot read the list of the one before
        // it.
        fs::remove_all(mServed + "/VANTREELDATABASE.xml", ignored);
    }

    // Closes the log before reading it, so what is logged afterwards is not recorded. A test that
    // wants to go on logging has to open a new one, as SetupsForTheOfflineFolder does.
    std::string Log()
    {
        MProgramLog::Close();
        return ReadBytes(mLog);
    }

    std::unique_ptr<Vantreel> mVantreel;
    std::string mServed, mAddress, mLog, mDownloads, mTemporary;
    std::vector<std::string> mQuestions, mBoxes;
    bool mAnswer = true;
    MProgressWindowOpener mPreviousOpener = nullptr;
};

// Each row is one program start: a fresh controller, a served list, the row's damage to the
// downloads or the server, then one call of CheckForSelfUpdates. What is compared afterwards is
// the boxes, the progress windows, the place and bytes of the setup, the leftovers and the log.
TEST_F(VantreelSelfUpdate, DecisionTable)
{
    SetupFixture& fixture = SetupFixture::Get();
    const std::string setup = mServed + "/vantreel/" + kSetupName;
    // Read once before the loop. It is the reference for every setup that arrives, and also the
    // content of the unsigned and wrongly signed setups, so those differ from the good one in
    // their signature alone.
    const std::string setupBytes = ReadBytes(setup);
    enum Prepare
    {
        Nothing,
        ValidInDownloads,
        TamperedInDownloads,
        DownloadsBlocked,
        BothBlocked,
        SetupMissing,
        SignatureMissing,
        SignedByOther,
        OlderInside, // validly signed, listed as 02.31, holding 02.29
        SameInside,  // validly signed, listed as 02.31, holding the running 02.30
        SameInDownloads,
        HtmlList,
        NoList,
        NotInstalledBySetup,
    };
    enum Where
    {
        None,
        Downloads,
        Temporary,
    };
    struct Case
    {
        const char* name;
        bool offline;
        const char* listVersion;
        // Absent and 1 both update without asking, and 0 asks first. The row with 1 has answer set
        // to false and still updates, which shows that the answer plays no part there.
        int autoUpdate; // -1: attribute absent
        bool answer;
        Prepare prepare;
        // True means the start goes on with the running program, whether there was no update or it
        // failed. The rows with false are exactly those with a setup ready at setupAt.
        bool upToDate;
        // The windows column counts downloads begun, not downloads that succeeded: a fetch error
        // still has 1, while a valid setup already in Downloads has 0.
        int questions, boxes, windows;
        Where setupAt;
        const char* logged; // a line the log must hold; "" for none
        const char* boxText;
    };
    // The row with 02.30.1 fixes how versions of unequal length compare. Against 02.30 the shared
    // components 02 and 30 are equal, so the extra 1 does not make it newer and no update is
    // offered.
    const Case cases[] = {
        {"offline", true, kNewVersion, -1, true, Nothing, true, 0, 0, 0, None, "", ""},
        {"list cannot be fetched", false, kNewVersion, -1, true, NoList, true, 0, 1, 0, None,
         "Could not download Vantreel version list", "Please check your internet connection.\n\n"},
        {"list corrupt", false, kNewVersion, -1, true, HtmlList, true, 0, 1, 0, None,
         "Downloaded list of available Vantreel versions is corrupt", "send this message to our support"},
        {"same version", false, VANTREELVERSION, -1, true, Nothing, true, 0, 0, 0, None, "up to date? : 1",
         ""},
        {"common components equal", false, "02.30.1", -1, true, Nothing, true, 0, 0, 0, None,
         "up to date? : 1", ""},
        {"newer, asking, No", false, kNewVersion, 0, false, Nothing, true, 1, 0, 0, None, "up to date? : 0",
         ""},
        {"newer, asking, Yes", false, kNewVersion, 0, true, Nothing, false, 1, 0, 1, Downloads,
         "Vantreel  installer sucesfully copied to: ", ""},
        {"newer, automatic (absent)", false, kNewVersion, -1, true, Nothing, false, 0, 0, 1, Downloads,
         "Performing Vantreel self update...", ""},
        {"newer, automatic (1)", false, kNewVersion, 1, false, Nothing, false, 0, 0, 1, Downloads,
         "Performing Vantreel self update...", ""},
        {"already in Downloads", false, kNewVersion, -1, true, ValidInDownloads, false, 0, 0, 0, Downloads,
         "for self update already exists!", ""},
        {"changed in Downloads: fetched again", false, kNewVersion, -1, true, TamperedInDownloads, false, 0,
         0, 1, Downloads, "does not verify, fetching it again", ""},
        {"Downloads unwritable", false, kNewVersion, -1, true, DownloadsBlocked, false, 0, 0, 1, Temporary,
         "Please download and install Vantreel manually from:https://www.quorvane.com/downloads", ""},
        {"both stores fail", false, kNewVersion, -1, true, BothBlocked, true, 0, 1, 1, None,
         "Cannot perform Vantreel self update, error: ", "Cannot perform Vantreel self update, error: "},
        {"fetch error", false, kNewVersion, -1, true, SetupMissing, true, 0, 0, 1, None,
         "Download error: ", ""},
        {"signature missing", false, kNewVersion, -1, true, SignatureMissing, true, 0, 1, 1, None,
         "Self update stopped: The setup unsigned.zip is not signed.", "is not signed"},
        {"signed by another key", false, kNewVersion, -1, true, SignedByOther, true, 0, 1, 1, None,
         "Self update stopped: The signature of the setup", "does not match"},
        // A setup no newer than the program is no update: logged, gone, and the start goes on.
        {"older program inside", false, kNewVersion, -1, true, OlderInside, true, 0, 0, 1, None,
         "holds Vantreel 02.29, which is not newer than this Vantreel 02.30: no update.", ""},
        {"same program inside", false, kNewVersion, -1, true, SameInside, true, 0, 0, 1, None,
         "holds Vantreel 02.30, which is not newer than this Vantreel 02.30: no update.", ""},
        {"same program inside, already in Downloads", false, kNewVersion, -1, true, SameInDownloads, true, 0,
         0, 0, None, "holds Vantreel 02.30, which is not newer than this Vantreel 02.30: no update.", ""},
        // Neither asked nor fetched: the copy starts as it is.
        {"newer, not installed by its setup", false, kNewVersion, 0, true, NotInstalledBySetup, true, 0, 0, 0,
         None, "Version 02.31 is available. This copy of Vantreel was not installed by its setup", ""},
    };
    // The question and the notes are the boxes a user sees at the start, before the main window
    // is shown, answered on the headless window system.
    ControllerBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run SetUp for this test and will run TearDown after it, so each
        // row first undoes the previous state and then builds its own. That order keeps the pairs
        // balanced and the real progress opener saved.
        TearDown();
        SetUp();
        // Needed in each row, since SetUp has just replaced the controller that the boxes were
        // attached to.
        boxes.Attach(mVantreel);
        // Has to come before the check, because the boxes are answered while CheckForSelfUpdates
        // is still running.
        boxes.Expect(c.questions + c.boxes, c.answer);
        mAnswer = c.answer;
        mVantreel->OfflineMode = c.offline;
        // With -1 nothing is written, so the row tests what the program does by default and not an
        // explicit value.
        if (c.autoUpdate >= 0)
            CatalogueAttributes::SetInt32(mVantreel->PackageSettings,
                                          MStringAndHashT<24>(MStringT<60>("CheckAutoSelfUpdate")),
                                          c.autoUpdate);
        std::string servedSetup = kSetupName;
        // Stands for a network that answers every address with its own page: the fetch succeeds,
        // but what arrives is not the list. NoList writes no file at all, which gives the other
        // error.
        if (c.prepare == HtmlList)
            WriteBytes(mServed + "/VANTREELDATABASE.xml",
                       "<!DOCTYPE html>\n<html><body>blocked</body></html>");
        else if (c.prepare != NoList)
            WriteBytes(mServed + "/VANTREELDATABASE.xml",
                       VersionList(c.listVersion, c.prepare == SetupMissing       ? "missing.zip"
                                                  : c.prepare == SignatureMissing ? "unsigned.zip"
                                                  : c.prepare == SignedByOther    ? "other.zip"
                                                  : c.prepare == OlderInside      ? "older.zip"
                                                  : c.prepare == SameInside       ? "same.zip"
                                                  : c.prepare == SameInDownloads  ? "same.zip"
                                                                                  : kSetupName));
        // The list promises 02.31 and the signature is good, so the version held inside the setup
        // is the only thing that can refuse it.
        if (c.prepare == OlderInside)
            ServerTree::WriteProgramSetup(Utf8(mServed + "/vantreel/older.zip"), "02.29", Utf8(fixture.stub),
                                          Utf8(fixture.key));
        if (c.prepare == SameInside || c.prepare == SameInDownloads)
            ServerTree::WriteProgramSetup(Utf8(mServed + "/vantreel/same.zip"), VANTREELVERSION,
                                          Utf8(fixture.stub), Utf8(fixture.key));
        // With its signature beside it the setup is accepted from Downloads without a fetch, hence
        // no progress window in this row. The refusal must then remove both files.
        if (c.prepare == SameInDownloads) {
            WriteBytes(mDownloads + "/same.zip", ReadBytes(mServed + "/vantreel/same.zip"));
            WriteBytes(mDownloads + "/same.zip.sig", ReadBytes(mServed + "/vantreel/same.zip.sig"));
        }
        // The good bytes with no .sig file next to them on the server.
        if (c.prepare == SignatureMissing)
            WriteBytes(mServed + "/vantreel/unsigned.zip", setupBytes);
        if (c.prepare == SignedByOther) {
            WriteBytes(mServed + "/vantreel/other.zip", setupBytes);
            const std::vector<uint8_t> bytes(setupBytes.begin(), setupBytes.end());
            // A well-formed signature over the right bytes, made with the other key. It tells a
            // wrong signer apart from a missing signature or a changed file.
            const std::vector<uint8_t> signature = ServerTree::Sign(bytes, Utf8(fixture.wrongKey));
            WriteBytes(mServed + "/vantreel/other.zip.sig", std::string(signature.begin(), signature.end()));
        }
        const std::string inDownloads = mDownloads + "/" + kSetupName;
        if (c.prepare == ValidInDownloads || c.prepare == TamperedInDownloads) {
            // Flips the lowest bit of the middle byte and keeps the good signature beside it. The
            // size stays the same, so a check by size or by name would accept the file, and only
            // the signature shows the change.
            std::string bytes = setupBytes;
            if (c.prepare == TamperedInDownloads)
                bytes[bytes.size() / 2] ^= 1;
            WriteBytes(inDownloads, bytes);
            WriteBytes(inDownloads + ".sig", ReadBytes(setup + ".sig"));
        }
        // Root may write anywhere: a folder standing at the name is what cannot be written.
        if (c.prepare == DownloadsBlocked || c.prepare == BothBlocked)
            fs::create_directories(inDownloads + "/blocked");
        // Blocks the fallback place as well, which leaves nowhere to store the setup. The inner
        // folder keeps the outer one from being empty, so a plain remove cannot clear the way.
        if (c.prepare == BothBlocked)
            fs::create_directories(mTemporary + "/" + kSetupName + "/blocked");
        // The server still answers, but there is nothing under this path, so the list itself
        // cannot be fetched.
        if (c.prepare == NoList)
            MainServer = Utf8(mAddress + "/nothinghere");
        // An empty programs folder is how the controller knows a copy that its setup did not
        // install. This row would otherwise ask, since its attribute is 0, yet it expects no
        // question.
        if (c.prepare == NotInstalledBySetup)
            mVantreel->ProgramsFolder = MStringT<60>();

        mVantreel->CheckForSelfUpdates();
        const std::vector<ShownBox> shown = boxes.Take();

        EXPECT_EQ(mVantreel->UpToDate, c.upToDate);
        // Fatal, because the lines below index into shown. It ends the whole test and not just
        // this row.
        ASSERT_EQ(shown.size(), static_cast<size_t>(c.questions + c.boxes));
        for (const ShownBox& box : shown)
            EXPECT_TRUE(box.topLevel);
        if (c.questions > 0) {
            EXPECT_EQ(shown[0].picture, MStdBitmap::Question);
            EXPECT_EQ(shown[0].text,
                      "A new version 02.31 of Vantreel is available. Would you like to update now? ");
        }
        if (c.boxes > 0) {
            // The question comes before any error box, so the number of questions is the index of
            // the first error box. In the rows that have an error box it is 0.
            const ShownBox& box = shown[static_cast<size_t>(c.questions)];
            EXPECT_EQ(box.title, "Error");
            EXPECT_EQ(box.picture, MStdBitmap::Exclamation);
            EXPECT_NE(box.text.find(c.boxText), std::string::npos) << box.text;
        }
        EXPECT_EQ(ProgressRecord::texts.size(), static_cast<size_t>(c.windows));
        if (c.windows > 0) {
            EXPECT_EQ(ProgressRecord::texts[0],
                      "A new version 02.31 of Vantreel is available. Updating now...");
            // Asked of failed downloads too: in the fetch error row the window must also end at
            // 1.0.
            ASSERT_FALSE(ProgressRecord::fractions.empty());
            EXPECT_EQ(ProgressRecord::fractions.back(), 1.0);
        }
        const std::string path = Std(mVantreel->SelfUpdateSetupPath);
        if (c.setupAt != None) {
            const std::string expected =
                (c.setupAt == Downloads ? mDownloads : mTemporary) + "/" + kSetupName;
            EXPECT_EQ(path, expected);
            // The whole content is compared. In the row with a changed file in Downloads this
            // proves that the fetched setup replaced the damaged one.
            EXPECT_EQ(ReadBytes(path), setupBytes);
            EXPECT_NO_THROW(mVantreel->VerifySetup(Utf8(path)));
        }
        if (c.setupAt == Temporary) {
            // Only the owner may enter the folder, so other users of the machine cannot swap the
            // setup between the check and the start. The mask drops the file type bits from the
            // mode.
            EXPECT_EQ(GetMode(mTemporary) & 0777, 0700);
        }
        // Nothing unverified is left where the next start would find it.
        if (c.prepare == SignedByOther || c.prepare == SignatureMissing) {
            EXPECT_FALSE(fs::exists(mDownloads + "/other.zip") || fs::exists(mDownloads + "/unsigned.zip"));
        }
        // Nor a refused one: the next start would refuse it again, for ever.
        for (const char* name : {"/older.zip", "/older.zip.sig", "/same.zip", "/same.zip.sig"})
            EXPECT_FALSE(fs::exists(mDownloads + name)) << name;
        // Taken at the end of the row, since this closes the log.
        const std::string log = Log();
        if (c.offline) {
            // Offline the check ends before its first log line, not merely before the fetch.
            EXPECT_EQ(log, "");
        } else {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        // The two excluded rows never get a readable list, so there is no newest version for them
        // to log.
        if (!c.offline && c.prepare != NoList && c.prepare != HtmlList) {
            EXPECT_NE(log.find(std::string("Vantreel installed version: 02.30, Vantreel newest version: ") +
                               c.listVersion),
                      std::string::npos);
        }
    }
}

TEST_F(VantreelSelfUpdate, LatestVersionIsTheLastEntryOfTheFirstGroupEndingInOne)
{
    struct Case
    {
        const char* list;
        const char* version; // null: throws message
        const char* message;
    };
    // The first row shows that position counts and not the number: 1.5 is last and wins over 2.0.
    // In the second the first group ends in another element, so it is passed over, and the names
    // match whatever their case. The third throws on a group without a name although a good group
    // follows. The last has only Mac entries, which are not taken instead.
    const Case cases[] = {
        {"<r><vantreel_installers name=\"AVAILABLE_VERSIONS_LINUX\"><vantreel version=\"1.0\" "
         "setupname=\"a\"/>"
         "<vantreel version=\"2.0\" setupname=\"b\"/><vantreel version=\"1.5\" "
         "setupname=\"c\"/></vantreel_installers></r>",
         "1.5", nullptr},
        {"<r><vantreel_installers name=\"AVAILABLE_VERSIONS_LINUX\"><vantreel version=\"1\" "
         "setupname=\"a\"/><x/>"
         "</vantreel_installers><VANTREEL_INSTALLERS name=\"available_versions_linux\"><Vantreel "
         "version=\"2\" "
         "setupname=\"b\"/></VANTREEL_INSTALLERS></r>",
         "2", nullptr},
        {"<r><vantreel_installers><vantreel version=\"1\" setupname=\"a\"/></vantreel_installers>"
         "<vantreel_installers name=\"AVAILABLE_VERSIONS_LINUX\"><vantreel version=\"2\" setupname=\"b\"/>"
         "</vantreel_installers></r>",
         nullptr, "Could not find required attribute (name)."},
        {"<r><vantreel_installers name=\"AVAILABLE_VERSIONS_LINUX\"><vantreel "
         "version=\"2\"/></vantreel_installers></r>",
         nullptr, "Could not find required attribute (setupname)."},
        {"<r><vantreel_installers name=\"AVAILABLE_VERSIONS_MAC\"><vantreel version=\"2\" setupname=\"b\"/>"
         "</vantreel_installers><vantreel_installers name=\"AVAILABLE_VERSIONS_LINUX\"/></r>",
         nullptr, "No corresponding Vantreel version found in VANTREELDATABASE! XML is corrupted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        LoadXmlText(mVantreel->VersionList, c.list);
        // A marker for the out parameter: it has to be replaced when a version is found and left
        // alone when the call throws.
        MStringT<60> setup("unchanged");
        if (c.version != nullptr) {
            EXPECT_EQ(Std(mVantreel->GetLatestVantreelVersion(setup)), c.version);
            EXPECT_NE(Std(setup), "unchanged");
        } else {
            EXPECT_TRUE(
                Throws([&] { static_cast<void>(mVantreel->GetLatestVantreelVersion(setup)); }, c.message, 0));
            EXPECT_EQ(Std(setup), "unchanged");
        }
    }
    // Looked up once after the loop, since Log() closes the log and the cases share one. The
    // logged text ends in a space and a line break, unlike the exception's message.
    EXPECT_NE(
        Log().find("No corresponding Vantreel version found in VANTREELDATABASE! XML is corrupted. \r\n"),
        std::string::npos);
}

TEST_F(VantreelSelfUpdate, SetupsForTheOfflineFolder)
{
    ControllerBoxes boxes;
    boxes.Attach(mVantreel);
    const std::string folder = FreshFolder("-offline");
    mVantreel->OfflineFolderPath = Utf8(folder);
    // Fetches the setup and its signature into the offline folder. The check two lines below needs
    // both, as VerifySetup reads the .sig file beside the setup.
    mVantreel->DownloadInstaller(kSetupName);
    EXPECT_EQ(ReadBytes(folder + "/" + kSetupName), ReadBytes(mServed + "/vantreel/" + kSetupName));
    EXPECT_NO_THROW(mVantreel->VerifySetup(Utf8(folder + "/" + kSetupName)));
    // Present: neither fetched nor logged again.
    const std::string first = Log();
    // A new log for the second half. In the first one the setup's name is already present, so it
    // could not show that the repeated call logs nothing.
    mLog = OpenTestLog();
    mVantreel->DownloadInstaller(kSetupName);
    // A setup that is not on the server and a name that climbs out of the folder both end in a log
    // line. Neither call may throw, leave a file behind or open a box.
    mVantreel->DownloadInstaller("missing.zip");
    mVantreel->DownloadInstaller("../escape.zip");
    const std::string second = Log();
    EXPECT_NE(first.find("Vantreel  installer sucesfully copied to: " + folder + "/" + kSetupName),
              std::string::npos);
    EXPECT_EQ(second.find(kSetupName), std::string::npos);
    EXPECT_NE(second.find(" \nsetup file: missing.zip\r\n"), std::string::npos) << second;
    EXPECT_NE(second.find("Unsafe path \"../escape.zip\" refused."), std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "/missing.zip"));
    EXPECT_EQ(boxes.Take().size(), 0u);
}

// --- The signature, against OpenSSL's own tool ------------------------------------------------------

TEST(SetupSignature, AgreesWithOpensslBothWays)
{
    SetupFixture& fixture = SetupFixture::Get();
    const std::string folder = FreshFolder();
    const std::string file = folder + "/setup.zip";
    WriteBytes(file, std::string(100000, 'x') + "end");
    // Theirs verifies with ours.
    EXPECT_EQ(RunCommand("openssl pkeyutl -sign -rawin -inkey " + ShellQuote(fixture.key) + " -in " +
                         ShellQuote(file) + " -out " + ShellQuote(file + ".sig")),
              "");
    // Reads the signature from the file's name with .sig added, which is why the tool was told to
    // write it there.
    EXPECT_NO_THROW(MSetupSignature::VerifyFile(Utf8(file), Utf8(fixture.publicKey)));
    EXPECT_TRUE(Throws([&] { MSetupSignature::VerifyFile(Utf8(file), Utf8(fixture.wrongPublicKey)); },
                       "The signature of the setup " + file +
                           " does not match: it was not made by the maker, or the file was changed.",
                       0));
    // Ours verifies with theirs.
    const std::string bytes = ReadBytes(file);
    // Overwrites the tool's signature, so the verification that follows is of the one made here.
    // Ed25519 signs the message itself and not a digest of it, hence -rawin in the tool's calls.
    const std::vector<uint8_t> signature =
        ServerTree::Sign(std::vector<uint8_t>(bytes.begin(), bytes.end()), Utf8(fixture.key));
    WriteBytes(file + ".sig", std::string(signature.begin(), signature.end()));
    EXPECT_EQ(RunCommand("openssl pkeyutl -verify -rawin -pubin -inkey " + ShellQuote(fixture.publicKey) +
                         " -in " + ShellQuote(file) + " -sigfile " + ShellQuote(file + ".sig")),
              "Signature Verified Successfully\n");

    struct Broken
    {
        const char* name;
        std::function<void()> damage;
        std::string message;
        std::string key;
    };
    // The order of the rows matters, because no damage is undone. The first leaves a signature one
    // byte short, which counts as not signed and not as a mismatch. The second removes it, so the
    // two key rows run without any signature and still report the key: the key is read before the
    // signature is looked for.
    const std::vector<Broken> broken = {
        {"signature cut",
         [&] { WriteBytes(file + ".sig", std::string(signature.begin(), signature.end() - 1)); },
         "The setup " + file + " is not signed.", fixture.publicKey},
        {"signature missing", [&] { fs::remove(file + ".sig"); }, "The setup " + file + " is not signed.",
         fixture.publicKey},
        {"key is no public key", [] {},
         "The setup " + file + " cannot be checked: the trusted key " + file + " cannot be read.", file},
        {"key is RSA",
         [&] {
             // A perfectly readable public key of the wrong kind. It is reported like an
             // unreadable one, so a trusted key has to be Ed25519.
             RunCommand("openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024 -out " +
                        ShellQuote(folder + "/rsa.pem") + " && openssl pkey -pubout -in " +
                        ShellQuote(folder + "/rsa.pem") + " -out " + ShellQuote(folder + "/rsa.pub"));
         },
         "The setup " + file + " cannot be checked: the trusted key " + folder + "/rsa.pub cannot be read.",
         folder + "/rsa.pub"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        // Runs just before its own check and not when the table is built, since each damage works
        // on the files as the previous row left them.
        b.damage();
        EXPECT_TRUE(Throws([&] { MSetupSignature::VerifyFile(Utf8(file), Utf8(b.key)); }, b.message, 0));
    }
}

// --- Running a setup ----------------------------------------------------------------------------------

// A programs folder with "Vantreel-02.30" (the stub) and the link "Vantreel" to it.
std::string MakeInstalledProgram(std::string programs = {})
{
    if (programs.empty())
        programs = FreshFolder("-programs");
    fs::create_directories(programs + "/Vantreel-02.30");
    fs::copy_file(SetupFixture::Get().stub, programs + "/Vantreel-02.30/vantreel");
    // The target is relative, so it resolves inside the programs folder wherever that lies. The
    // tests compare the bare folder name that read_symlink returns.
    fs::create_symlink("Vantreel-02.30", programs + "/Vantreel");
    return programs;
}

// The programs folder as it stands: every name with its link target, kind and size.
std::string Listing(const std::string& programs)
{
    std::string text;
    std::vector<std::string> lines;
    // The iterator does not follow links to folders, so the program link gives one line and its
    // target is not listed a second time under it.
    for (const auto& entry : fs::recursive_directory_iterator(programs)) {
        const std::string name = entry.path().string().substr(programs.size());
        // The link has to be tested first: is_directory follows it and would report the program
        // link as a folder. A link reads "/Vantreel -> Vantreel-02.31", a folder ends in a slash,
        // and a file is followed by its size. Contents are not compared.
        lines.push_back(name + (entry.is_symlink()     ? " -> " + fs::read_symlink(entry.path()).string()
                                : entry.is_directory() ? "/"
                                                       : " " + std::to_string(entry.file_size())));
    }
    // A directory is read in no particular order, so two listings can be compared only when
    // sorted.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Goes through the link, so one call checks that the link resolves, that the program behind it
// runs, and which version it is.
std::string VersionOf(const std::string& programs)
{
    return RunCommand(ShellQuote(programs + "/Vantreel/vantreel") + " --version");
}

class SelfUpdateInstall : public testing::Test
{
protected:
    void SetUp() override
    {
        mFixture = &SetupFixture::Get();
        // Every test begins with version 02.30 installed and linked, in a folder of its own.
        mPrograms = MakeInstalledProgram();
        mVantreel.ProgramsFolder = Utf8(mPrograms);
        mVantreel.SetupKeyPath = Utf8(mFixture->publicKey);
        mVantreel.SelfUpdateStartWaitMs = 5000;
        mStubLog = FreshFolder("-stub") + "/started.txt";
        // Inherited by the programs the update starts. The stub notes there that it was started by
        // an update, while a run with --version leaves no note, so the file's absence proves that
        // no new program was started.
        setenv("VANTREEL_STUB_LOG", mStubLog.c_str(), 1);
    }

    // The file name stays the same whatever version is asked for. A refusal of 02.29 therefore
    // comes from what the setup holds and not from what it is called.
    std::string WriteSetup(const std::vector<ServerTree::ZipMember>& extra = {},
                           const std::string& version = kNewVersion)
    {
        const std::string path = FreshFolder("-setup") + "/" + kSetupName;
        ServerTree::WriteProgramSetup(Utf8(path), version, Utf8(mFixture->stub), Utf8(mFixture->key), extra);
        return path;
    }

    SetupFixture* mFixture = nullptr;
    std::string mPrograms, mStubLog;
    // The real boxes of the tests that look at them; declared first, so the controller's main
    // window goes before their window system.
    std::optional<ControllerBoxes> mRealBoxes;
    Vantreel mVantreel{Utf8(FreshFolder("-settings"))};
};

TEST_F(SelfUpdateInstall, NewVersionIsUnpackedBesideSwitchedToAndStarted)
{
    // One call does the whole update: verify the signature, unpack into a version folder of its
    // own, turn the link to it and start the program through the link.
    mVantreel.PerformSelfUpdate(Utf8(WriteSetup()));
    EXPECT_EQ(fs::read_symlink(mPrograms + "/Vantreel").string(), "Vantreel-02.31");
    EXPECT_EQ(VersionOf(mPrograms), "Vantreel 02.31\n");
    EXPECT_EQ(GetMode(mPrograms + "/Vantreel-02.31/vantreel") & 0777, 0755);
    EXPECT_EQ(ReadBytes(mPrograms + "/Vantreel-02.31/version.txt"), "02.31");
    // The second word is the folder that was replaced, handed to the new program at its start.
    // That is the name RemoveReplacedProgram takes to clear the old version away.
    EXPECT_EQ(ReadBytes(mStubLog), "started 02.31 Vantreel-02.30\n");
    // The old folder stays until the new program's first start removes it.
    EXPECT_TRUE(fs::exists(mPrograms + "/Vantreel-02.30/vantreel"));
    Vantreel::RemoveReplacedProgram(Utf8(mPrograms), "Vantreel-02.31"); // the link's: kept
    Vantreel::RemoveReplacedProgram(Utf8(mPrograms), "Vantreel-02.30");
    // A name that steps out of the programs folder must neither throw nor remove anything. The
    // listing below shows the new version whole after all three calls.
    Vantreel::RemoveReplacedProgram(Utf8(mPrograms), "../Vantreel-02.30");
    EXPECT_EQ(Listing(mPrograms), "/Vantreel -> Vantreel-02.31\n/Vantreel-02.31/\n/Vantreel-02.31/vantreel " +
                                      std::to_string(fs::file_size(mFixture->stub)) +
                                      "\n/Vantreel-02.31/version.txt 5\n");
}

TEST_F(SelfUpdateInstall, NothingUnverifiedOrUnsafeIsInstalled)
{
    using Member = ServerTree::ZipMember;
    // The state each refused setup has to leave behind, so a half-unpacked folder or a stray
    // temporary file fails the case as surely as a new link.
    const std::string before = Listing(mPrograms);
    struct Case
    {
        const char* name;
        std::function<std::string()> make; // the setup's path
        std::string message;               // the start of the error
    };
    const std::vector<Case> cases = {
        {"flipped byte",
         [&] {
             const std::string path = WriteSetup();
             std::string bytes = ReadBytes(path);
             // Flips a single bit and leaves the size and the signature file as they were.
             bytes[bytes.size() / 3] ^= 0x10;
             WriteBytes(path, bytes);
             return path;
         },
         "The signature of the setup "},
        {"wrong key",
         [&] {
             // The setup itself is good here. What changes is the key that the controller trusts.
             mVantreel.SetupKeyPath = Utf8(mFixture->wrongPublicKey);
             return WriteSetup();
         },
         "The signature of the setup "},
        {"missing signature",
         [&] {
             const std::string path = WriteSetup();
             fs::remove(path + ".sig");
             return path;
         },
         "The setup "},
        {"member with ..",
         [&] {
             // Signed with the right key, as are the link member and the setup without a program
             // folder. These three pass the signature check, so the refusal has to come from the
             // look at the contents.
             return WriteSetup({Member{"../../escaped", {'x'}}});
         },
         "Unsafe path "},
        {"link member",
         [&] {
             // The mode is octal: 0120000 marks a symbolic link and 0777 its permissions. The
             // member's content is then the link's target, here /etc, through which later members
             // could be written outside the program folder.
             return WriteSetup({Member{"lib", {'/', 'e', 't', 'c'}, 0120777}});
         },
         "Link "},
        {"no program folder",
         [&] {
             const std::string path = FreshFolder("-setup") + "/" + kSetupName;
             // Built by hand because WriteProgramSetup makes a well-formed setup. One member lies
             // at the top, next to the program folder and not in it.
             const std::vector<uint8_t> zip =
                 ServerTree::MakeZip({{"vantreel", {'x'}}, {"Vantreel-02.31/vantreel", {'x'}}});
             WriteBytes(path, std::string(zip.begin(), zip.end()));
             const std::vector<uint8_t> signature = ServerTree::Sign(zip, Utf8(mFixture->key));
             WriteBytes(path + ".sig", std::string(signature.begin(), signature.end()));
             return path;
         },
         "The setup "},
        {"older program, validly signed", [&] { return WriteSetup({}, "02.29"); }, "The setup "},
        {"key named in the user's settings",
         [&] {
             // Anyone who can write the settings file could name their own key there.
             mVantreel.SetupKeyPath = MStringT<60>();
             MVariant key;
             key.SetString(Utf8(mFixture->wrongPublicKey));
             // The setup is signed with the key that the settings name, so it would install if the
             // settings were consulted. It has to be refused because no trusted key is configured
             // elsewhere.
             mVantreel.PackageSettings.SetAttribute("SetupSigningKey", key);
             const std::string path = FreshFolder("-setup") + "/" + kSetupName;
             ServerTree::WriteProgramSetup(Utf8(path), kNewVersion, Utf8(mFixture->stub),
                                           Utf8(mFixture->wrongKey));
             return path;
         },
         "The setup "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two of the cases change the trusted key, so it is restored before make() runs and not
        // after, where it would undo the case.
        mVantreel.SetupKeyPath = Utf8(mFixture->publicKey);
        const std::string path = c.make();
        try {
            mVantreel.PerformSelfUpdate(Utf8(path));
            ADD_FAILURE() << "installed";
        } catch (const MException& e) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the message begins with the expected text. The paths further on in it vary.
            EXPECT_EQ(Std(e.message).rfind(c.message, 0), 0u) << Std(e.message);
        }
        EXPECT_EQ(Listing(mPrograms), before);
        EXPECT_EQ(VersionOf(mPrograms), "Vantreel 02.30\n");
    }
    // Checked once for all the cases: none of them got as far as starting a program.
    EXPECT_FALSE(fs::exists(mStubLog));
}

// The lock a running copy holds, taken as the program takes it (flock on VANTREEL_LOCK_PATH).
class HeldLock
{
public:
    explicit HeldLock(const std::string& path) : mPath(path)
    {
        // Set in this process's environment, so a program started by the update looks at the same
        // lock file.
        setenv("VANTREEL_LOCK_PATH", path.c_str(), 1);
        Take();
    }
    ~HeldLock()
    {
        Release();
        unsetenv("VANTREEL_LOCK_PATH");
    }
    bool Take()
    {
        // A second open of the file has a lock of its own, which would collide with the one still
        // held by this very process. The old descriptor therefore has to be closed first.
        Release();
        // Close-on-exec matters here. A flock lasts until every copy of its descriptor is closed,
        // so a started program that inherited it would keep the lock alive after Release. LOCK_NB
        // makes a lock held elsewhere fail at once and not wait.
        mDescriptor = open(mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return mDescriptor >= 0 && flock(mDescriptor, LOCK_EX | LOCK_NB) == 0;
    }
    void Release()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
        mDescriptor = -1;
    }
    bool IsHeld() const { return mDescriptor >= 0; }

private:
    std::string mPath;
    int mDescriptor = -1;
};

// A newer setup in a loaded offline folder: the running copy lets its single-instance lock go
// before the new program starts, or that program refuses to start and the update is rolled back.
TEST_F(SelfUpdateInstall, TheOfflineFolderSetupStartsOnceTheLockIsReleased)
{
    const std::string folder = FreshFolder("-offline");
    HeldLock lock(folder + "/vantreel.lock");
    mVantreel.LoadSettings();
    // The update calls these two around the start of the new program: release before it, and take
    // again if the program does not start.
    mVantreel.ReleaseInstanceLock = [&] { lock.Release(); };
    mVantreel.RetakeInstanceLock = [&] { return lock.Take(); };
    // Kept in the member and not in a local, because the boxes have to outlive mVantreel, which is
    // destroyed after this function returns.
    ControllerBoxes& boxes = mRealBoxes.emplace();
    boxes.Attach(mVantreel);

    // One that cannot start: the lock is taken again and this copy goes on.
    const std::string broken = WriteSetup({{"broken", {'1'}}});
    // The signature has to travel under the setup's new name, as it is looked for beside it. The
    // underscores in that name do not matter: the note still says 02.31.
    for (const std::string suffix : {"", ".sig"})
        fs::copy_file(broken + suffix, folder + "/Vantreel_02_31_setup_linux.zip" + suffix);
    // The note, the refusal, and the incomplete folder (it holds no database).
    boxes.Expect(3);
    mVantreel.LoadOfflineInstallationData(Utf8(folder));
    std::vector<ShownBox> shown = boxes.Take();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "A new version 02.31 of Vantreel is available. Updating now.");
    EXPECT_EQ(shown[1].picture, MStdBitmap::Exclamation);
    EXPECT_EQ(
        shown[1].text.rfind("The program setup in the offline folder cannot be used: The new version", 0), 0u)
        << shown[1].text;
    // The failed start has to give the lock back, or a second copy could be opened beside this
    // one.
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_EQ(VersionOf(mPrograms), "Vantreel 02.30\n");

    // Takes the broken setup's place under the same name, and the signature has to be replaced
    // with it. This time one note is expected, as the call ends with the update and does not go on
    // to read the incomplete folder.
    const std::string setup = WriteSetup();
    for (const std::string suffix : {"", ".sig"})
        fs::copy_file(setup + suffix, folder + "/Vantreel_02_31_setup_linux.zip" + suffix,
                      fs::copy_options::overwrite_existing);
    boxes.Expect(1);
    mVantreel.LoadOfflineInstallationData(Utf8(folder));
    shown = boxes.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].picture, MStdBitmap::Notice);
    EXPECT_EQ(shown[0].text, "A new version 02.31 of Vantreel is available. Updating now.");
    EXPECT_EQ(VersionOf(mPrograms), "Vantreel 02.31\n");
    // The whole content is compared, so this also shows that the broken program left no note of a
    // start.
    EXPECT_EQ(ReadBytes(mStubLog), "started 02.31 Vantreel-02.30\n");
    EXPECT_FALSE(mVantreel.UpToDate);
    // The new program finds the folder to load in the settings file.
    Vantreel next(mVantreel.SettingsPath);
    next.LoadSettings();
    EXPECT_EQ(Std(next.PackageSettings.GetAttribute("OfflineDataStartupPath", "")), folder);
}

TEST_F(SelfUpdateInstall, ProgramThatDoesNotStartIsRolledBack)
{
    const std::string before = Listing(mPrograms);
    EXPECT_TRUE(Throws(
        [&] {
            // The stub exits with 3, which reappears in the message. The listing below has to
            // equal the one from before, so the link is turned back and the new folder removed.
            mVantreel.PerformSelfUpdate(Utf8(WriteSetup({{"broken", {'1'}}})));
        },
        "The new version in " + mPrograms +
            "/Vantreel-02.31 did not start (exit code 3); the installed version was kept. Please "
            "contact our support.",
        0));
    EXPECT_EQ(Listing(mPrograms), before);
    EXPECT_EQ(VersionOf(mPrograms), "Vantreel 02.30\n");

    // A program not running from a "Vantreel-<version>" folder (this test) has no place to update.
    EXPECT_EQ(Std(Vantreel::GetInstalledProgramsFolder()), "");
    // Without a programs folder the update is refused before anything is written, although the
    // setup is valid.
    mVantreel.ProgramsFolder = MStringT<60>();
    EXPECT_TRUE(
        Throws([&] { mVantreel.PerformSelfUpdate(Utf8(WriteSetup())); },
               "This copy of Vantreel was not installed by its setup and cannot update itself. Please "
               "install the new version manually.",
               0));
    EXPECT_EQ(Listing(mPrograms), before);
}

// A program update from a loaded offline folder: the settings (with the folder the new program
// loads at its first start) are on disk when it starts, and this copy's window closes.
TEST_F(SelfUpdateInstall, AnOfflineFolderUpdateWritesTheSettingsAndClosesTheWindow)
{
    // Declared outside the inner block, so the window system outlives the controller and its main
    // window.
    ControllerBoxes boxes;
    const std::string settings = FreshFolder("-offline-settings");
    const std::string folder = FreshFolder("-offline-folder");
    const std::string setup = WriteSetup();
    fs::copy_file(setup, folder + "/" + kSetupName);
    fs::copy_file(setup + ".sig", folder + "/" + kSetupName + ".sig");
    {
        Vantreel v(Utf8(settings));
        v.LoadSettings();
        v.ProgramsFolder = Utf8(mPrograms);
        v.SetupKeyPath = Utf8(mFixture->publicKey);
        v.SelfUpdateStartWaitMs = 5000;
        v.CheckVST3Box = 0; // a tick changed in this run reaches the disk too
        // The lock goes before the new program starts, which would otherwise be refused.
        std::vector<std::string> lock;
        // The stub's note exists once the new program has run, so its absence at this moment
        // proves the order. A release after the start would be recorded as "released late".
        v.ReleaseInstanceLock = [&] { lock.push_back(fs::exists(mStubLog) ? "released late" : "released"); };
        v.RetakeInstanceLock = [&] {
            lock.push_back("taken");
            return true;
        };
        boxes.Attach(v);
        MControl& window = *v.GetMainWindow();
        window.Show();
        // Fatal, because the check at the end that the window is gone would mean nothing had it
        // never been shown.
        ASSERT_TRUE(window.IsWindowVisible());

        boxes.Expect(1);
        v.LoadOfflineInstallationData(Utf8(folder));
        const std::vector<ShownBox> shown = boxes.Take();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].picture, MStdBitmap::Notice);
        EXPECT_EQ(shown[0].text, "A new version 02.31 of Vantreel is available. Updating now.");
        EXPECT_EQ(ReadBytes(mStubLog), "started 02.31 Vantreel-02.30\n");
        // Compares the whole record: one release, in time, and no retaking, since the new program
        // did start.
        EXPECT_EQ(lock, std::vector<std::string>{"released"});
        // Read back by Python's own XML parser.
        int status = -1;
        // Read while v still exists, so the settings were written by the update itself and not by
        // the controller's destructor. The 0 is the tick changed above.
        const std::string written = RunWithStatus(
            "python3 -c 'import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
            "print(r.get(\"OfflineDataStartupPath\")); print(r.get(\"CheckVST3\"))' " +
                ShellQuote(settings + "/SettingsPackage.xml"),
            status);
        EXPECT_EQ(written, folder + "\n0\n");
        EXPECT_FALSE(window.IsWindowVisible());
    }
    // This copy wrote nothing after the new program started.
    EXPECT_NE(ReadBytes(settings + "/SettingsPackage.xml").find("OfflineDataStartupPath"), std::string::npos);
    // Runs the events still queued now that the controller and its window are gone.
    MEventProcessor::Global().ExecuteEvents();
}

// Kills the update program at random points of its run; whatever it had done, the link names a
// whole program folder that starts, and the next run completes the update.
TEST_F(SelfUpdateInstall, KilledUpdateAlwaysLeavesAProgramThatStarts)
{
    // Several megabytes make the unpacking long enough for some of the random kills to fall into
    // it.
    const std::string setup = WriteSetup({{"data/large.bin", std::vector<uint8_t>(4 << 20, 7)},
                                          {"data/more.bin", std::vector<uint8_t>(1 << 20, 9)}});
    const std::string program = ToolsFolder() + "/vantreel_self_update";
    // Holds pointers into the strings above, which have to live as long as start() is used.
    // posix_spawn needs the null at the end.
    const char* argv[] = {program.c_str(), setup.c_str(), mPrograms.c_str(), mFixture->publicKey.c_str(),
                          nullptr};
    const auto start = [&] {
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        return pid;
    };
    // Turns back only the link. An unpacked Vantreel-02.31 stays where it is, so the later rounds
    // also cover an update that finds the remains of an earlier one.
    const auto restoreOld = [&] {
        fs::remove(mPrograms + "/Vantreel");
        fs::create_symlink("Vantreel-02.30", mPrograms + "/Vantreel");
    };
    // One whole run tells how long a run takes here (sanitizers make it several times longer).
    const auto begin = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(start(), &status, 0);
    const long long wholeUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin)
            .count();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    restoreOld();
    // A fixed seed gives the same sequence of random numbers in each run. The moments of the kills
    // still vary with the measured time.
    std::srand(20261215);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = start();
        // Waits between 0 and one microsecond less than a whole run: with a run of 200000 the
        // longest wait is 199999. The maximum with 1 keeps the divisor from being zero.
        usleep(static_cast<useconds_t>(std::rand() % std::max(1LL, wholeUs)));
        // The update program cannot catch this signal, so it gets no chance to clean up. One that
        // has already finished keeps its process id until the wait below, so the signal cannot hit
        // another process.
        SignalTestChild(pid, SIGKILL);
        waitpid(pid, &status, 0);
        const std::string version = VersionOf(mPrograms);
        EXPECT_TRUE(version == "Vantreel 02.30\n" || version == "Vantreel 02.31\n") << version;
        if (version == "Vantreel 02.31\n") {
            // If the link already names the new version, the unpacking must have been complete:
            // the large member has all its 4194304 bytes. This would fail if the link were turned
            // before the files were written.
            EXPECT_EQ(fs::file_size(mPrograms + "/Vantreel/data/large.bin"), 4u << 20);
        }
        // Back to the old version for the next round, as a user might reinstall it.
        restoreOld();
    }
    // A last run, left alone, sweeps what the killed ones left and completes.
    mVantreel.PerformSelfUpdate(Utf8(setup));
    // Both are needed: the link names the new version, and no temporary folder of a killed run is
    // left over.
    EXPECT_EQ(VersionOf(mPrograms), "Vantreel 02.31\n");
    EXPECT_EQ(Listing(mPrograms).find(".vantreel-tmp-"), std::string::npos) << Listing(mPrograms);
}

TEST_F(SelfUpdateInstall, NoShellIsStarted)
{
    // RunCommand begins its text with "status" when the command fails. When strace is found, the
    // text is its path.
    if (RunCommand("command -v strace").find("status") == 0)
        GTEST_SKIP() << "strace is missing (scripts/setup installs it)";
    // Plain names, so the trace shows the paths as they are.
    const std::string plain = testing::TempDir() + "vantreel-noshell-" + std::to_string(getpid());
    fs::remove_all(plain);
    mPrograms = MakeInstalledProgram(plain + "/programs");
    const std::string trace = plain + "/execve.txt";
    const std::string setup = plain + "/" + kSetupName;
    ServerTree::WriteProgramSetup(Utf8(setup), kNewVersion, Utf8(mFixture->stub), Utf8(mFixture->key));
    // LeakSanitizer cannot run under ptrace; the sanitized build's programs run without it here.
    EXPECT_EQ(RunCommand("ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=execve -o " + ShellQuote(trace) +
                         " " + ShellQuote(ToolsFolder() + "/vantreel_self_update") + " " + ShellQuote(setup) +
                         " " + ShellQuote(mPrograms) + " " + ShellQuote(mFixture->publicKey)),
              "");
    const std::string calls = ReadBytes(trace);
    std::vector<std::string> programs;
    // Each match is 8 characters long, so the path starts at at + 8 and ends before the next
    // quote. For a line starting with execve("/a/b" the quote is at 12, and 12 - 0 - 8 gives the 4
    // characters of /a/b.
    for (size_t at = 0; (at = calls.find("execve(\"", at)) != std::string::npos; at += 8)
        programs.push_back(calls.substr(at + 8, calls.find('"', at + 8) - at - 8));
    // The trace follows child processes, so these two are all the programs run: the update program
    // and the new version, started through the link. It is fatal because the next line reads the
    // second entry.
    ASSERT_EQ(programs.size(), 2u) << calls;
    EXPECT_EQ(programs[1], mPrograms + "/Vantreel/vantreel");
    // Looks at the whole trace and not just at the programs' paths, so a shell named among the
    // arguments would be found as well.
    EXPECT_EQ(calls.find("/sh\""), std::string::npos);
    EXPECT_EQ(VersionOf(mPrograms), "Vantreel 02.31\n");
    fs::remove_all(plain);
}

} // namespace
