#include "installer/catalogue/MProgramLog.h"

#include "kernel/MException.h"
#include "kernel/MShowMessageBox.h"
#include "tests/installer/TestInstaller.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// "YYYY-MM-DD hh:mm:ss " at the start of text: digits where the pattern has 9.
bool StartsWithStamp(const std::string& text)
{
    const std::string pattern = "9999-99-99 99:99:99 ";
    if (text.size() < pattern.size())
        return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != pattern[i])
            return false;
    }
    return true;
}

// Checks that text is stamped lines with these texts, each ended by CR LF.
void ExpectStampedLines(std::string text, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        ASSERT_TRUE(StartsWithStamp(text)) << text;
        text.erase(0, 20);
        ASSERT_EQ(text.substr(0, line.size() + 2), line + "\r\n");
        text.erase(0, line.size() + 2);
    }
    EXPECT_EQ(text, "");
}

TEST(MProgramLog, WritesStampedCRLFLinesAsTheyCome)
{
    MProgramLog::Close();
    WriteToLog("dropped: the log is not open yet");
    const std::string path = OpenTestLog();
    WriteToLog("");
    WriteToLog("\nDownloading file /download/x");
    WriteToLog(Utf8("  info : Zoë ünï ✓"));
    MProgramLog::Close();

    // An empty text leaves the trailing blank; a leading line feed breaks the stamped line.
    ExpectStampedLines(ReadBytes(path), {"", "\nDownloading file /download/x", "  info : Zoë ünï ✓"});
}

TEST(MProgramLog, EachRunStartsAnEmptyLog)
{
    const std::string path = OpenTestLog();
    WriteToLog("first run");
    MProgramLog::Open(Utf8(path));
    WriteToLog("second run");
    MProgramLog::Close();
    const std::string text = ReadBytes(path);
    EXPECT_EQ(text.find("first run"), std::string::npos);
    EXPECT_NE(text.find("second run"), std::string::npos);
}

// The test support works before any test runs: a suite opens one log for all its tests.
class ProgramLogOpenedForSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sLog = OpenTestLog();
        sFolder = FreshFolder("-shared");
        WriteToLog("suite set up");
    }
    static void TearDownTestSuite() { MProgramLog::Close(); }
    static inline std::string sLog, sFolder;
};

TEST_F(ProgramLogOpenedForSuite, LogAndFolderMadeInSuiteSetUpAreNamedAfterTheSuite)
{
    EXPECT_NE(sLog.find("/ProgramLogOpenedForSuite.suite ß-log/log.txt"), std::string::npos) << sLog;
    EXPECT_NE(sFolder.find("/ProgramLogOpenedForSuite.suite ß-shared"), std::string::npos) << sFolder;
    EXPECT_TRUE(std::filesystem::is_directory(sFolder));
    WriteToLog("in the test");
    MProgramLog::Close();
    ExpectStampedLines(ReadBytes(sLog), {"suite set up", "in the test"});
}

TEST(MProgramLog, AnOpenLogTakesFatalErrorsBeforeTheirBox)
{
    const std::string path = OpenTestLog();
    const MMessageBoxPresenter presenter = MSetMessageBoxPresenter([](const MStringT<60>&) {});
    MShowFatalError("Could not initialize the GUI subsystem.");
    MProgramLog::Close();
    MShowFatalError("after closing: not logged");
    MSetMessageBoxPresenter(presenter);
    ExpectStampedLines(ReadBytes(path), {"Could not initialize the GUI subsystem."});
}

// Two threads (GUI and download thread) writing at once: every line stays whole.
TEST(MProgramLogConcurrent, LinesFromSeveralThreadsNeverMix)
{
    const std::string path = OpenTestLog();
    constexpr int kThreads = 4, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const std::string body(40 + t * 7, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i)
                WriteToLog(Utf8("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + body));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    MProgramLog::Close();

    const std::string text = ReadBytes(path);
    std::vector<int> next(kThreads, 0);
    size_t start = 0, count = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++count) {
        const std::string physical = text.substr(start, end - start);
        ASSERT_TRUE(StartsWithStamp(physical)) << physical;
        int thread = -1, index = -1, length = 0;
        char body[256] = {};
        ASSERT_EQ(std::sscanf(physical.c_str() + 20, "thread %d line %d %255[a-z]%n", &thread, &index, body,
                              &length),
                  3)
            << physical;
        ASSERT_TRUE(thread >= 0 && thread < kThreads);
        EXPECT_EQ(physical.substr(20 + static_cast<size_t>(length)), "\r");
        EXPECT_EQ(index, next[thread]++); // each thread's lines in its own order
        EXPECT_EQ(std::string(body), std::string(40 + thread * 7, static_cast<char>('a' + thread)));
    }
    EXPECT_EQ(count, static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(start, text.size());
}

} // namespace
