#include "installer/catalogue/MProgramLog.h"
#include "tests/installer/TestInstaller.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

namespace {

const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )";

TEST(MProgramLog, WritesStampedCRLFLinesAsTheyCome)
{
    MProgramLog::Close();
    WriteToLog("dropped: the log is not open yet");
    const std::string path = OpenTestLog();
    WriteToLog("");
    WriteToLog("\nDownloading file /download/x");
    WriteToLog(Utf8("  info : Zoë ünï ✓"));
    MProgramLog::Close();

    const std::string text = ReadBytes(path);
    // An empty text leaves the trailing blank; a leading line feed breaks the stamped line.
    const std::regex expected(kStamp + "\r\n" + kStamp + "\n" + "Downloading file /download/x\r\n" + kStamp +
                              "  info : Zoë ünï ✓\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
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
    const std::regex line(kStamp + R"(thread (\d) line (\d+) ([a-z]+)\r)");
    std::vector<int> next(kThreads, 0);
    size_t start = 0, count = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++count) {
        std::smatch match;
        const std::string physical = text.substr(start, end - start);
        ASSERT_TRUE(std::regex_match(physical, match, line)) << physical;
        const int thread = std::stoi(match[1]);
        EXPECT_EQ(std::stoi(match[2]), next[thread]++); // each thread's lines in its own order
        EXPECT_EQ(match[3].length(), 40u + static_cast<size_t>(thread) * 7);
    }
    EXPECT_EQ(count, static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(start, text.size());
}

} // namespace
