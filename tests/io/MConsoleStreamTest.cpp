/*
 * Checks what the console stream sends to standard output and standard error, and how it takes
 * lines and bytes from standard input. RedirectedChannel puts a file under a standard channel and
 * restores the old target when it is destroyed. The writing tests therefore read their files only
 * after the inner scope has ended, when the text has been flushed.
 */
#include "io/MConsoleStream.h"

#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Points one standard channel at a file for the scope of a test, then puts it back.
class RedirectedChannel
{
public:
    RedirectedChannel(FILE* channel, const std::string& path, int flags) : mChannel(channel)
    {
        // Text still buffered belongs to the old target and would otherwise end up in the file.
        std::fflush(channel);
        mSaved = dup(fileno(channel));
        const int file = open(path.c_str(), flags, 0600);
        // The channel keeps its descriptor number and only what stands behind it changes, so the
        // extra descriptor can be closed at once.
        dup2(file, fileno(channel));
        close(file);
        clearerr(channel);
    }
    ~RedirectedChannel()
    {
        // Flushed while the channel still points at the file; after the next line the text would
        // go to the old target.
        std::fflush(mChannel);
        dup2(mSaved, fileno(mChannel));
        close(mSaved);
        // Reading the file to its end leaves an end-of-file mark on the channel, which would
        // outlast the redirection.
        clearerr(mChannel);
    }

private:
    FILE* mChannel;
    // A duplicate of the original descriptor, owned by this object until the destructor puts it
    // back.
    int mSaved;
};

TEST(MConsoleStream, WriteLineAlwaysEndsWithALineFeed)
{
    const std::string path = FreshFolder() + "/out";
    {
        const RedirectedChannel redirected(stdout, path, O_WRONLY | O_CREAT | O_TRUNC);
        MConsoleStream console;
        // WriteLine ends the line whether its second argument is 0 or 1, while WriteText and Write
        // add nothing: "x", "yz" and the empty line together give "xyz" and one line feed.
        console.WriteLine(Utf8("Grüße"), 0);
        console.WriteText("x");
        console.Write("yz", 2);
        console.WriteLine("", 1);
    }
    EXPECT_EQ(ReadBytes(path), "Grüße\nxyz\n");
}

TEST(MConsoleStream, ReadsLinesFromStandardInput)
{
    const std::string path = FreshFolder() + "/in";
    WriteBytes(path, "first\r\nsecond line\nab");
    const RedirectedChannel redirected(stdin, path, O_RDONLY);
    MConsoleStream console;
    // Room for seven characters and the closing zero, so the 11 characters of "second line" arrive
    // as "second " and "line". Both parts are reported as kLineComplete.
    char buffer[8];
    EXPECT_EQ(console.ReadLineToBuffer(buffer, sizeof buffer), MStream::kLineComplete);
    EXPECT_EQ(std::string(buffer), "first");
    EXPECT_EQ(console.ReadLineToBuffer(buffer, sizeof buffer), MStream::kLineComplete);
    EXPECT_EQ(std::string(buffer), "second "); // a long line comes in parts
    EXPECT_EQ(console.ReadLineToBuffer(buffer, sizeof buffer), MStream::kLineComplete);
    EXPECT_EQ(std::string(buffer), "line");
    char bytes[4] = {};
    // Lines and plain reads share one position: the two bytes after the last line feed are still
    // there, though four are asked for.
    EXPECT_EQ(console.Read(bytes, 4), 2);
    EXPECT_EQ(std::string(bytes), "ab");
    EXPECT_EQ(console.ReadLineToBuffer(buffer, sizeof buffer), MStream::kLineAtEnd);
}

TEST(MConsoleStream, ReportsGoToStandardErrorAsOneLineInTheirPlace)
{
    // Both channels into one file, as "2>&1" or a terminal has them: the order stays.
    const std::string path = FreshFolder() + "/both";
    {
        // Each open has its own file offset, so without O_APPEND one channel would write over the
        // other's text. Only the first open truncates.
        const RedirectedChannel out(stdout, path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND);
        const RedirectedChannel err(stderr, path, O_WRONLY | O_APPEND);
        MConsoleStream console;
        console.WriteLine("progress", 1);
        console.WriteLine(Utf8("Error: a\nb\tc\x1b[2J\x7f d\u009b é\r"), 1);
        console.WriteLine("Warning: w", 1);
        // This line and the next are no reports: "Errors:" and a leading space do not match, so
        // the line feed inside is written as it is.
        console.WriteLine("Errors: a normal line\nof two", 1);
        console.WriteLine(" Error: indented", 1);
    }
    EXPECT_EQ(ReadBytes(path), "progress\n"
                               "Error: a\\nb\\tc\\x1B[2J\\x7F d\\u009B é\\r\n"
                               "Warning: w\n"
                               "Errors: a normal line\nof two\n"
                               " Error: indented\n");

    // Apart, standard output holds only what is not a report.
    const std::string outPath = FreshFolder() + "/out", errPath = FreshFolder() + "/err";
    {
        const RedirectedChannel out(stdout, outPath, O_WRONLY | O_CREAT | O_TRUNC);
        const RedirectedChannel err(stderr, errPath, O_WRONLY | O_CREAT | O_TRUNC);
        MConsoleStream console;
        console.WriteLine("All finished.", 1);
        console.WriteLine("Error: x", 1);
        // Goes to standard error although the text does not begin with "Error:" or "Warning:".
        console.WriteReportLine("Unknown option \"/x\".");
    }
    EXPECT_EQ(ReadBytes(outPath), "All finished.\n");
    EXPECT_EQ(ReadBytes(errPath), "Error: x\nUnknown option \"/x\".\n");
}

} // namespace
