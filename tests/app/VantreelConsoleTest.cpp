// The program's console as a user meets it: the usage, which lines go to standard error and
// which to standard output, names that are shown as text and given once, and a settings folder
// the user cannot write.
#include "tests/app/ProgramTestSupport.h"

#include <algorithm>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

size_t CountLines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class VantreelConsole : public ProgramTest
{};

TEST_F(VantreelConsole, TheUsageNamesTheProgramAsStartedAndEverySwitch)
{
    // Started through a link of another name: the usage says what the user typed.
    const std::string link = FreshFolder("-link") + "/vt";
    fs::create_symlink(fs::absolute(BuiltProgram(VANTREEL_PROGRAM)), link);
    int out = -1, err = -1;
    const pid_t child = StartWith({link, "/help"}, mEnvironment, &out, ErrorChannel::Apart, &err);
    const ProgramResult help = Finish(child, out, err);
    EXPECT_EQ(help.code, 3);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage: " + link + " [/silent]")) << help.out;
    for (const char* word : {"/silent", "/uninstall", "/flcloud", "/launchfromplugin", "/runtestafterbuild",
                             "/help", "-h", "--help", "--updated-from"})
        EXPECT_TRUE(Holds(help.out, word)) << word << "\n" << help.out;
    EXPECT_FALSE(Holds(help.out, "{") || Holds(help.out, "}")) << help.out;

    // A wrong switch is an error: it and the usage go to standard error, nothing to the output.
    for (const char* word : {"/unistall", "--silent"}) {
        const ProgramResult wrong = RunApart({"/silent", word});
        EXPECT_EQ(wrong.code, 3) << word;
        EXPECT_EQ(wrong.out, "") << word;
        const ProgramResult asked = RunApart({"-h"});
        EXPECT_EQ(wrong.err, "Unknown option \"" + std::string(word) + "\".\n" + asked.out) << word;
        EXPECT_TRUE(asked.out.starts_with("Usage: " + BuiltProgram(VANTREEL_PROGRAM) + " ")) << asked.out;
    }
}

TEST_F(VantreelConsole, ErrorsAndWarningsGoToStandardErrorProgressToTheOutput)
{
    if (!HTTPSServers::Get().IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    // A run that works prints its progress and the closing line, and nothing to standard error.
    ProgramResult result = RunApart({"/silent", "Orbisynth"});
    ASSERT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with("\nPlugins to be installed:\n  - Orbisynth\n")) << result.out;
    EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out;

    NoServer();
    struct Case
    {
        std::vector<std::string> words;
        int code;
        std::string out, err; // err: the line's beginning
    };
    const Case cases[] = {
        {{"/silent", "Orbisynth"},
         2,
         "\nPlugins to be installed:\n  - Orbisynth\n",
         "Error: Could not establish a connection to the company servers."},
        {{"/silent", "/uninstall"}, 0, "\nAll finished.\n", "Warning: Could not establish a connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        result = RunApart(c.words);
        EXPECT_EQ(result.code, c.code) << result.out << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
        EXPECT_EQ(CountLines(result.err), 1u) << result.err;
    }
}

TEST_F(VantreelConsole, ASilentRunSaysItRunsTheTestAfterBuild)
{
    if (!HTTPSServers::Get().IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    // The box nobody sees in a silent run: its text on standard error and in the log, which opens
    // after it; with /flcloud in the log alone. The run goes on as without the switch.
    const std::string line = "Information: Running test after build. Application is ready for release!";
    const struct
    {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"/silent", "/runtestafterbuild", "/uninstall"}, line + "\n"},
        {{"/silent", "/flcloud", "/runtestafterbuild", "/uninstall"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[1]);
        const ProgramResult result = RunApart(c.words);
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(Holds(result.out, "Running test")) << result.out;
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_TRUE(Holds(log, line + "\r\n")) << log;
    }
}

TEST_F(VantreelConsole, NamesAreShownEscapedAndGivenOnce)
{
    if (!HTTPSServers::Get().IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    // An escape sequence (clear the screen), a bell and a line break inside names; one name
    // three times over in other cases.
    const ProgramResult result = RunApart({"/silent",
                                           "Orbisynth;Gone\x1b[2Jby\x07"
                                           "e",
                                           "ORBISYNTH", "Two\nLines; orbisynth ;Orbisynth"});
    EXPECT_EQ(result.code, 6) << result.out << result.err;
    EXPECT_EQ(result.out,
              "\nPlugins to be installed:\n  - Orbisynth\n  - Gone\\x1B[2Jby\\x07e\n  - Two\\nLines\n");
    EXPECT_EQ(result.err, "Error: No plugins are named Gone\\x1B[2Jby\\x07e and Two\\nLines.\n");
    const std::string log = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Holds(log, "Argument 1: Orbisynth;Gone\\x1B[2Jby\\x07e\r\n")) << log;
    EXPECT_TRUE(Holds(log, "Argument 3: Two\\nLines; orbisynth ;Orbisynth\r\n")) << log;
    EXPECT_FALSE(Holds(log, "\x1b") || Holds(log, "\x07") || Holds(log, "Two\nLines")) << log;
}

TEST_F(VantreelConsole, ASettingsFolderTheUserCannotWriteEndsWith5AndSaysWhy)
{
    // Root may write anywhere: the program then runs as "nobody", for whom the folder is locked.
    const bool asNobody = geteuid() == 0;
    struct Case
    {
        const char* name;
        bool othersFolder; // owned by another user (root), else the user's own with mode 000
        const char* cause;
    };
    // The single-instance lock is the first file the run makes there.
    const Case cases[] = {
        {"another user's", true, "its folder belongs to another user, root"},
        {"mode 000", false, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersFolder && !asNobody) {
            ADD_FAILURE() << "a folder of another user needs the tests to run as root";
            continue;
        }
        const std::string data = FreshFolder("-locked");
        const std::string settings = data + "/Quorvane/Fetchkin";
        fs::create_directories(settings);
        // The log of an earlier run: a run that cannot take its lock there leaves it alone.
        WriteBytes(settings + "/log.txt", "an earlier run's log\n");
        // The user's own: the data folders, and the settings folder unless it is another's.
        std::vector<std::string> owned = {data, data + "/Quorvane"};
        if (!c.othersFolder)
            owned.push_back(settings);
        for (const std::string& folder : owned)
            ASSERT_TRUE(!asNobody || lchown(folder.c_str(), 65534, 65534) == 0) << folder;
        if (!c.othersFolder)
            chmod(settings.c_str(), 0);
        std::map<std::string, std::string> environment = mEnvironment;
        environment["XDG_DATA_HOME"] = data;
        if (asNobody) {
            const std::string runtime = FreshFolder("-locked-runtime");
            ASSERT_EQ(lchown(runtime.c_str(), 65534, 65534), 0);
            chmod(runtime.c_str(), 0700);
            environment["XDG_RUNTIME_DIR"] = runtime;
            ASSERT_EQ(lchown(mRoot.c_str(), 65534, 65534), 0);
        }
        std::vector<std::string> words = {BuiltProgram(VANTREEL_PROGRAM), "/silent", "Orbisynth"};
        if (asNobody)
            AsNobody(words);
        int out = -1, err = -1;
        const pid_t child = StartWith(words, environment, &out, ErrorChannel::Apart, &err);
        const ProgramResult result = Finish(child, out, err);
        chmod(settings.c_str(), 0755);
        EXPECT_EQ(result.code, 5) << result.out << result.err;
        // The log's warning may come first; the error is the last line, and names the folder
        // and the system's cause.
        const size_t error = result.err.find("Error: ");
        ASSERT_NE(error, std::string::npos) << result.err;
        EXPECT_TRUE(error == 0 || result.err[error - 1] == '\n') << result.err;
        const std::string line = result.err.substr(error);
        EXPECT_EQ(CountLines(line), 1u) << result.err;
        EXPECT_EQ(line, "Error: The single-instance lock \"" + settings +
                            "/vantreel.lock\" cannot be taken: " + c.cause + ".\n");
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
        // Taken before the log is opened: the log is not even tried.
        EXPECT_EQ(result.err, line);
        EXPECT_EQ(ReadBytes(settings + "/log.txt"), "an earlier run's log\n");
    }
}

} // namespace
