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
        std::fflush(channel);
        mSaved = dup(fileno(channel));
        const int file = open(path.c_str(), flags, 0600);
        dup2(file, fileno(channel));
        close(file);
        clearerr(channel);
    }
    ~RedirectedChannel()
    {
        std::fflush(mChannel);
        dup2(mSaved, fileno(mChannel));
        close(mSaved);
        clearerr(mChannel);
    }

private:
    FILE* mChannel;
    int mSaved;
};

TEST(MConsoleStream, WriteLineAlwaysEndsWithALineFeed)
{
    const std::string path = FreshFolder() + "/out";
    {
        const RedirectedChannel redirected(stdout, path, O_WRONLY | O_CREAT | O_TRUNC);
        MConsoleStream console;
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
    char buffer[8];
    EXPECT_EQ(console.ReadLineToBuffer(buffer, sizeof buffer), MStream::kLineComplete);
    EXPECT_EQ(std::string(buffer), "first");
    EXPECT_EQ(console.ReadLineToBuffer(buffer, sizeof buffer), MStream::kLineComplete);
    EXPECT_EQ(std::string(buffer), "second "); // a long line comes in parts
    EXPECT_EQ(console.ReadLineToBuffer(buffer, sizeof buffer), MStream::kLineComplete);
    EXPECT_EQ(std::string(buffer), "line");
    char bytes[4] = {};
    EXPECT_EQ(console.Read(bytes, 4), 2);
    EXPECT_EQ(std::string(bytes), "ab");
    EXPECT_EQ(console.ReadLineToBuffer(buffer, sizeof buffer), MStream::kLineAtEnd);
}

} // namespace
