/*
 * Runs MHTTPStream against loopback HTTPS servers, some of which cut, stall, corrupt or refuse a
 * transfer as the address or port asks. In the download tests ServeFile writes random bytes and
 * returns the MD5 digest of each chunk, Download fetches them into the fixture's target file, and
 * the target is compared with the served file. Download turns the outcome into a string and leaves
 * the verified count and the whole file's digest in the fixture. The last tests keep the response
 * in memory instead. GetSettings is shared by the streams, so SetUp sets again what a test may
 * have changed.
 */
#include "io/MHTTPStream.h"

#include "io/MMemoryStream.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MList.h"
#include "kernel/MLockerT.h"

#include "../kernel/TestCommand.h"
#include "TestHTTPSServers.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// The chunk size: one listed digest covers this many bytes, and the last chunk may be shorter. It
// must agree with the split command in ServeFile.
constexpr long long kMiB = 1048576;

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compares two files without printing megabytes of bytes on a failure.
testing::AssertionResult SameFile(const std::string& actual, const std::string& expected)
{
    const std::string a = ReadFile(actual), b = ReadFile(expected);
    if (a == b)
        return testing::AssertionSuccess();
    // If one file is the beginning of the other, this ends at the shorter one's size.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return testing::AssertionFailure()
           << "sizes " << a.size() << " and " << b.size() << ", first difference at " << i;
}

// Writes size random bytes (seeded by the size) to the served folder and returns the chunk
// digests as the "md5" side file lists them, made by md5sum and split, not by our code.
MStringList ServeFile(const std::string& name, long long size)
{
    const std::string path = HTTPSServers::Get().FilePath(name);
    // Seeding with the size gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(static_cast<size_t>(size), '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // md5sum reads them.
    std::ofstream(path, std::ios::binary) << bytes;
    // The output is the whole file's digest, its size, an empty line and then one digest per
    // chunk. The name goes into the command unquoted, so it must be a plain word.
    const std::string sideFile =
        RunCommand("cd '" + HTTPSServers::Get().work + "/files' && md5sum " + name + " && stat -c %s " +
                   name + " && echo && split -b 1048576 --filter=md5sum " + name);
    MStringList digests;
    std::istringstream lines(sideFile);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        // Skips the three lines before the chunk digests. For 3 MiB + 10 bytes four digests
        // follow, the last one for the 10 bytes; the first 32 characters of a line are the digest.
        if (i >= 3)
            digests.Add(MStringT<60>(line.substr(0, 32).c_str()));
    }
    return digests;
}

// Gives each test running servers, the test CA and an empty place for the target. Tests read
// target, verified and fileDigest after calling Download.
class MHTTPStreamServer : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!HTTPSServers::Get().IsRunning())
            GTEST_FAIL() << "the loopback HTTPS servers did not start (nginx, openssl, python3)";
        SandboxRoot();
        // Set for each test, since one of them clears the bundle and others shorten the time
        // allowed for a stall.
        MHTTPStream::GetSettings().extraCABundle = MStringT<60>(HTTPSServers::Get().ca.c_str());
        MHTTPStream::GetSettings().lowSpeedSeconds = 30;
        // The process id keeps test programs that run at the same time from sharing a target.
        target = testing::TempDir() + "download-" + std::to_string(getpid()) + ".bin";
        // A target left from an earlier run could pass for this test's download.
        std::filesystem::remove(target);
    }

    // Downloads url into the target; returns the exception's message, "" on success, "false"
    // when Process returned false.
    std::string Download(const std::string& url, const MStringList& digests, unsigned long resume = 0,
                         MHTTPStream::MDownloadProgress* progress = nullptr, MStream* log = nullptr)
    {
        try {
            MHTTPStream http;
            http.InitGET(MStringT<60>(url.c_str()), MStringT<60>(target.c_str()), resume, digests, progress);
            http.SetLogStream(log);
            // Read before Process as well: if that throws, the count of an earlier download must
            // not remain. The digest is cleared for the same reason.
            verified = http.GetVerifiedCount();
            fileDigest.clear();
            const bool done = http.Process(5);
            verified = http.GetVerifiedCount();
            // The digest is asked for only when the whole file has arrived.
            if (done)
                fileDigest = http.GetFileDigest().GetSTDString();
            return done ? "" : "false";
        } catch (const MException& e) {
            // Failures reported by exception are all expected to carry this code, whatever their
            // message.
            EXPECT_EQ(e.code, 513);
            return e.message.GetSTDString();
        }
    }

    std::string target;
    // The count after Process returned; if it threw, the count from before the transfer.
    uint64_t verified = 0;
    // The whole-file digest of the last completed download.
    std::string fileDigest;
};

// What md5sum says of the file, upper case as the stream gives it.
std::string Md5Sum(const std::string& path)
{
    std::string sum = RunCommand("md5sum '" + path + "'").substr(0, 32);
    // md5sum prints lower case; "a" to "z" lie 32 above "A" to "Z", so "d4" becomes "D4".
    std::transform(sum.begin(), sum.end(), sum.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    return sum;
}

TEST(MHTTPStream, ParseURLSplitsHostPathAndPort)
{
    struct Case
    {
        const char* url;
        const char* host;
        const char* path;
        int port;
    };
    constexpr Case cases[] = {
        {"https://server:8080/a/b", "server", "/a/b", 8080},
        {"https://server", "server", "/", 443},
        {"server:0/x", "server", "/x", 443},
        {"http://server:/x", "server", "/x", 443},
        {"server/a?q=1", "server", "/a?q=1", 443},
        {"ftp://h:21", "h", "/", 21},
        {"https://b\xC3\xBC"
         "cher.de:8080/a/b",
         "b\xC3\xBC"
         "cher.de",
         "/a/b", 8080},
        {"https://\xE6\x97\xA5\xE6\x9C\xAC.jp/\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC.jp",
         "/\xC3\xA9t\xC3\xA9", 443},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        MStringT<60> host, path;
        MPORT port = 0;
        MHTTPStream::ParseURL(Utf8(c.url), host, path, port);
        EXPECT_EQ(ToUTF8(host), c.host);
        EXPECT_EQ(ToUTF8(path), c.path);
        EXPECT_EQ(port, c.port);
    }
}

TEST(MHTTPStream, GetHTTPStringEncodesAllButLettersAndDigits)
{
    EXPECT_EQ(MHTTPStream::GetHTTPString(MStringT<60>("a b-c")).GetSTDString(), "a%20b%2Dc");
    // The letter is two bytes in UTF-8 but comes out as the single code E9, so it is encoded by
    // character, not by UTF-8 byte.
    EXPECT_EQ(MHTTPStream::GetHTTPString(Utf8("\xC3\xA9")).GetSTDString(), "%E9");
    // The dot, underscore and tilde are encoded too, although a URL may hold them as they are.
    EXPECT_EQ(MHTTPStream::GetHTTPString(MStringT<60>("Az09._~")).GetSTDString(), "Az09%2E%5F%7E");
}

TEST_F(MHTTPStreamServer, FreshDownloadsVerifyEveryChunkAndTheTail)
{
    // No data, a tail alone, whole chunks alone, and whole chunks with a tail of 10 bytes.
    const long long sizes[] = {0, 1, 3 * kMiB, 3 * kMiB + 10};
    for (const long long size : sizes) {
        SCOPED_TRACE(size);
        const std::string name = "fresh" + std::to_string(size) + ".bin";
        const MStringList digests = ServeFile(name, size);
        // The target is not removed between the sizes, so each download has to replace what the
        // one before left.
        EXPECT_EQ(Download(HTTPSServers::Get().Url(name), digests), "");
        EXPECT_EQ(verified, static_cast<uint64_t>(size));
        EXPECT_TRUE(SameFile(target, HTTPSServers::Get().FilePath(name)));
        EXPECT_EQ(fileDigest, Md5Sum(HTTPSServers::Get().FilePath(name)));
    }
}

TEST_F(MHTTPStreamServer, CutTransfersKeepOnlyVerifiedBytesAndResumeToTheEnd)
{
    const MStringList digests = ServeFile("cut.bin", 5 * kMiB + 123);
    const auto& servers = HTTPSServers::Get();
    // Of the 1500000 bytes sent, the first 1048576 make a whole chunk. The other 451424 cannot be
    // checked and must not stay in the file.
    EXPECT_NE(Download(servers.Url("cut/1500000/cut.bin", servers.faultPort), digests), "");
    EXPECT_EQ(std::filesystem::file_size(target), static_cast<uintmax_t>(kMiB));
    // This cut falls on a chunk boundary: the resume at 1 MiB adds two whole chunks and nothing
    // has to be dropped.
    EXPECT_NE(Download(servers.Url("cut/" + std::to_string(3 * kMiB) + "/cut.bin", servers.faultPort),
                       digests, static_cast<unsigned long>(kMiB)),
              "");
    EXPECT_EQ(std::filesystem::file_size(target), static_cast<uintmax_t>(3 * kMiB));
    // The rest is two whole chunks and the tail of 123 bytes.
    EXPECT_EQ(Download(servers.Url("cut.bin"), digests, static_cast<unsigned long>(3 * kMiB)), "");
    EXPECT_TRUE(SameFile(target, servers.FilePath("cut.bin")));
    // The part on disk before the resume is in the whole file's digest.
    EXPECT_EQ(fileDigest, Md5Sum(servers.FilePath("cut.bin")));
}

TEST_F(MHTTPStreamServer, TellsAServerReachedAndTheSizeItAnnounced)
{
    // A server that took the connection and answered nothing is told apart from one never
    // reached; the size is the whole file's, however much of it came.
    const long long size = 2 * kMiB + 7;
    const MStringList digests = ServeFile("reach.bin", size);
    const auto& servers = HTTPSServers::Get();
    struct Case
    {
        const char* name;
        std::string url;
        unsigned long resume;
        bool reached;
        // Stays -1 when no size was announced.
        long long served;
    };
    // The resumed case asks for the part after 1 MiB but still expects the size of the whole file.
    // A server whose certificate is refused counts as not reached, although it took the
    // connection.
    const Case cases[] = {
        {"whole", servers.Url("reach.bin"), 0, true, size},
        {"resumed", servers.Url("reach.bin"), static_cast<unsigned long>(kMiB), true, size},
        {"cut short", servers.Url("cut/1500000/reach.bin", servers.faultPort), 0, true, size},
        {"closed without an answer", servers.Url("answer/close/reach.bin/reach.bin", servers.faultPort), 0,
         true, -1},
        {"refused", "https://127.0.0.1:1/reach.bin", 0, false, -1},
        {"a certificate of another CA", servers.Url("reach.bin", servers.wrongPort), 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(target);
        // A resume needs the bytes before its offset on disk, so they are planted first.
        if (c.resume != 0)
            std::ofstream(target, std::ios::binary)
                << ReadFile(servers.FilePath("reach.bin")).substr(0, c.resume);
        // Download would hide the stream, whose state after the failure is what counts here.
        MHTTPStream http;
        http.InitGET(MStringT<60>(c.url.c_str()), MStringT<60>(target.c_str()), c.resume, digests, nullptr);
        try {
            http.Process(5);
        } catch (const MException&) {
            // what failed is the case's; the state after it is the test's
        }
        EXPECT_EQ(http.HasReachedServer(), c.reached);
        EXPECT_EQ(http.GetServedSize(), c.served);
    }
}

TEST_F(MHTTPStreamServer, ChunkFailuresAreNeverWritten)
{
    const MStringList digests = ServeFile("check.bin", 3 * kMiB + 10);
    const auto& servers = HTTPSServers::Get();
    std::string source = ReadFile(servers.FilePath("check.bin"));

    // The damaged chunk is the second, counted from 0, so the first one is verified and stays in
    // the target.
    EXPECT_EQ(Download(servers.Url("corrupt/1/check.bin", servers.faultPort), digests),
              "MD5 mismatch detected, retrying.");
    // Compared inside EXPECT_TRUE, so that a failure does not print megabytes.
    EXPECT_TRUE(ReadFile(target) == source.substr(0, kMiB));

    MStringList wrongTail = digests;
    // Entry 3 belongs to the tail of 10 bytes. The three whole chunks before it are correct and
    // stay.
    wrongTail[3] = MStringT<60>("00000000000000000000000000000000");
    EXPECT_EQ(Download(servers.Url("check.bin"), wrongTail), "MD5 mismatch detected after retries.");
    EXPECT_TRUE(ReadFile(target) == source.substr(0, 3 * kMiB));

    // The same digests in lower case must be accepted: the comparison ignores case.
    MStringList lowerCase;
    for (const auto& digest : digests)
        lowerCase.Add(
            MStringT<60>(RunCommand("printf %s " + digest.GetSTDString() + " | tr A-F a-f").c_str()));
    EXPECT_EQ(Download(servers.Url("check.bin"), lowerCase), "");

    MStringList tooFew = digests;
    // After the first Delete the fourth digest has moved to index 2, so the second call removes
    // it. Two digests remain for a file of four chunks.
    tooFew.Delete(2);
    tooFew.Delete(2);
    EXPECT_EQ(Download(servers.Url("check.bin"), tooFew), "MD5 mismatch detected, retrying.");
    // Without digests not even the first chunk can be verified, so the target ends up empty.
    EXPECT_EQ(Download(servers.Url("check.bin"), MStringList()), "MD5 mismatch detected, retrying.");
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

TEST_F(MHTTPStreamServer, ATransferEndingAtAChunkBoundaryMustHoldEveryListedChunk)
{
    // The server's file ends after three whole chunks, but the list names a fourth.
    MStringList digests = ServeFile("short.bin", 3 * kMiB);
    // The three chunks received match their digests, so only the entry left over tells that the
    // file is too short.
    digests.Add(MStringT<60>("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(Download(HTTPSServers::Get().Url("short.bin"), digests),
              "MD5 mismatch detected after retries.");
}

TEST_F(MHTTPStreamServer, ResumeFailures)
{
    const MStringList digests = ServeFile("resume.bin", 3 * kMiB);
    const auto& servers = HTTPSServers::Get();
    // Not at a chunk boundary: the first chunk cannot match.
    std::ofstream(target, std::ios::binary) << ReadFile(servers.FilePath("resume.bin")).substr(0, 1000);
    EXPECT_EQ(Download(servers.Url("resume.bin"), digests, 1000), "MD5 mismatch detected, retrying.");

    std::filesystem::remove(target);
    // A resume must not create the missing file: it would lack the first 1 MiB.
    EXPECT_EQ(Download(servers.Url("resume.bin"), digests, static_cast<unsigned long>(kMiB)),
              "Failed to open file " + target + " for writing. No such file or directory");

    std::ofstream(target, std::ios::binary) << ReadFile(servers.FilePath("resume.bin")).substr(0, kMiB);
    // An answer from the file's start cannot be appended at 1 MiB, so the part on disk is given
    // up. The next download has to begin at 0.
    EXPECT_EQ(
        Download(servers.Url("norange/resume.bin"), digests, static_cast<unsigned long>(kMiB)),
        "Server refused partial download (Range Error). Temporary file deleted, restarting from scratch.");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(MHTTPStreamServer, TransportFailures)
{
    const MStringList digests = ServeFile("fail.bin", 1000);
    const auto& servers = HTTPSServers::Get();
    struct Case
    {
        std::string url;
        const char* outcome; // the start of the message
    };
    const Case cases[] = {
        {servers.Url("missing.bin"), "HTTP response code said error"},
        {servers.Url("tohttp/fail.bin"), "Unsupported protocol"},
        // A refused certificate is named with the verifier's reason.
        {servers.Url("fail.bin", servers.wrongPort),
         "The server's certificate was refused: it is not trusted ("},
        {servers.Url("fail.bin", servers.wrongNamePort),
         "The server's certificate was refused: it was issued for another host name ("},
        {"http://127.0.0.1:" + std::to_string(servers.port) + "/fail.bin", "Unsupported protocol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // rfind with position 0 looks only at the start, so 0 means that the message begins with
        // the expected text. The messages go on with details that are not compared. When the check
        // fails, the download runs again to print its message.
        EXPECT_EQ(Download(c.url, digests).rfind(c.outcome, 0), 0u) << Download(c.url, digests);
        // The target may have been created, but it must not hold a byte.
        EXPECT_FALSE(std::filesystem::exists(target) && std::filesystem::file_size(target) > 0);
    }
    // Without the test CA the server is not trusted; nothing turns verification off.
    MHTTPStream::GetSettings().extraCABundle = MStringT<60>();
    EXPECT_EQ(
        Download(servers.Url("fail.bin"), digests)
            .rfind("The server's certificate was refused: it is not trusted (SSL certificate problem: ", 0),
        0u);
    MHTTPStream::GetSettings().extraCABundle = MStringT<60>(servers.ca.c_str());

    // A refused connection is tried once more, then reported by the result only.
    EXPECT_EQ(Download("https://127.0.0.1:1/fail.bin", digests), "false");
}

TEST_F(MHTTPStreamServer, ASecondAttemptAfterARefusedConnectionCompletesTheDownload)
{
    const MStringList digests = ServeFile("late.bin", 2 * kMiB + 5);
    const auto& servers = HTTPSServers::Get();
    MHTTPStream arm;
    arm.InitGET(MStringT<60>(servers.Url("arm-late", servers.faultPort).c_str()), nullptr);
    // This request must finish before the download begins, because it prepares the servers for the
    // first attempt on latePort.
    ASSERT_TRUE(arm.Process(1));
    // The empty result means that the second attempt happened inside the one call of Process.
    EXPECT_EQ(Download(servers.Url("late.bin", servers.latePort), digests), "");
    EXPECT_TRUE(SameFile(target, servers.FilePath("late.bin")));
}

TEST_F(MHTTPStreamServer, ARetryAfterAStallResumesFromTheVerifiedChunks)
{
    const MStringList digests = ServeFile("stall.bin", 3 * kMiB + 77);
    const auto& servers = HTTPSServers::Get();
    // Much shorter than the 30 seconds of SetUp, so the stall is given up soon and the test does
    // not wait long.
    MHTTPStream::GetSettings().lowSpeedSeconds = 2;
    // The process id gives each run its own address for the stall that happens once.
    const std::string token = std::to_string(getpid());
    EXPECT_EQ(Download(servers.Url("stallonce/" + token + "/stall.bin", servers.faultPort), digests), "");
    EXPECT_TRUE(SameFile(target, servers.FilePath("stall.bin")));
    // The cut attempt's unverified bytes never reached the digest.
    EXPECT_EQ(fileDigest, Md5Sum(servers.FilePath("stall.bin")));
}

TEST_F(MHTTPStreamServer, ARetryAfterAStalledHTTP2ConnectionOpensAFreshOne)
{
    // nginx speaks HTTP/2 behind a relay whose first connection stalls after 1.5 MiB; a retry
    // on that connection would stall as well.
    const MStringList digests = ServeFile("stall2.bin", 3 * kMiB + 11);
    const auto& servers = HTTPSServers::Get();
    // The curl tool confirms the server behind the relay speaks HTTP/2.
    EXPECT_EQ(RunCommand("curl -s --http2 --cacert '" + servers.ca + "' -o /dev/null -w '%{http_version}' " +
                         servers.Url("stall2.bin", servers.http2Port)),
              "2");
    MHTTPStream::GetSettings().lowSpeedSeconds = 1;
    // curl asked http2Port while this goes to stallPort, so the check above has not used up the
    // relay's one stalling connection.
    EXPECT_EQ(Download(servers.Url("stall2.bin", servers.stallPort), digests), "");
    EXPECT_TRUE(SameFile(target, servers.FilePath("stall2.bin")));
}

TEST_F(MHTTPStreamServer, AbortRequestStopsTheTransferAndIsCleared)
{
    const MStringList digests = ServeFile("abort.bin", 2 * kMiB);
    MHTTPStream::MDownloadProgress progress;
    // Sets the flag from a second thread, as a window's button would, under the lock that guards
    // the progress object. The wait lets the transfer get under way first.
    std::thread gui([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const MLockerT<1> locker(progress.lock);
        progress.abortRequest = true;
    });
    const auto& servers = HTTPSServers::Get();
    // Still at progress 0: the message is empty.
    EXPECT_EQ(Download(servers.Url("stall/abort.bin", servers.faultPort), digests, 0, &progress), "");
    // After the join no other thread touches progress, so the flag can be read without the lock.
    gui.join();
    EXPECT_FALSE(progress.abortRequest);
    EXPECT_EQ(std::filesystem::file_size(target), 0u);

    // Above 0 the abort has a message. The flag is set before the download starts and must still
    // count, not be cleared at the beginning.
    progress.progress = 0.5;
    progress.abortRequest = true;
    EXPECT_EQ(Download(servers.Url("abort.bin"), digests, 0, &progress),
              "Current download has been aborted.");
}

TEST_F(MHTTPStreamServer, ProgressLinesAreLoggedOncePerMiB)
{
    const MStringList digests = ServeFile("progress.bin", 6 * kMiB);
    MHTTPStream::MDownloadProgress progress;
    progress.totalSize = 6.0 * kMiB;
    progress.itemName = MStringT<60>("Orbisynth");
    progress.isPackage = true;
    // The file is one part of a longer job: its progress must stay between these two values, not
    // run from 0 to 1.
    progress.rangeLow = 0.25f;
    progress.rangeHigh = 0.5f;
    MMemoryStream log;
    EXPECT_EQ(Download(HTTPSServers::Get().Url("slow/progress.bin"), digests, 0, &progress, &log), "");
    const std::string lines = log.GetString(1).GetSTDString();
    EXPECT_NE(lines.find(" Downloading package Orbisynth ... "), std::string::npos) << lines;
    EXPECT_NE(lines.find(" MB/s, downloaded "), std::string::npos);
    // How many lines appear depends on the speed. With one line per MiB at the most, 6 MiB give no
    // more than 6.
    const size_t count = static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n'));
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, 6u);
    EXPECT_GE(progress.progress, 0.25);
    EXPECT_LE(progress.progress, 0.5);
}

// A field as the requests take them: a name and a tagged value.
struct Field
{
    MStringT<60> name;
    MVariant value;
    const MStringT<60>& GetName() const { return name; }
    const MVariant& GetValue() const { return value; }
};

TEST_F(MHTTPStreamServer, RequestsIntoMemory)
{
    const auto& servers = HTTPSServers::Get();
    std::ofstream(servers.FilePath("lines.txt"), std::ios::binary) << "x\r\ny\n";
    MHTTPStream get;
    get.InitGET(MStringT<60>(servers.Url("lines.txt").c_str()), nullptr);
    // There is no response code before Process has run.
    EXPECT_EQ(get.GetResponseCode(), -1);
    ASSERT_TRUE(get.Process(1));
    EXPECT_EQ(get.GetResponseCode(), 200);
    // A line ends at the line feed alone, so the carriage return stays in the text.
    EXPECT_EQ(get.ReadLine().GetSTDString(), "x\r");
    EXPECT_EQ(get.ReadLine().GetSTDString(), "y");
    // Past the end ReadLine gives an empty string, not an error.
    EXPECT_EQ(get.ReadLine().GetSTDString(), "");
    // Starts at the beginning again although ReadLine has already used up the text; CopyTo below
    // also gives all 5 bytes.
    EXPECT_EQ(get.ReadAllLines().GetSTDString(), "x\r\ny\n");
    MMemoryStream copy;
    get.CopyTo(copy);
    EXPECT_EQ(copy.GetSize(), 5);

    MList<Field> fields;
    fields.Add(new Field{MStringT<60>("name1"), {}});
    fields[0]->value.SetString(MStringT<60>("value1"));
    fields.Add(new Field{MStringT<60>("name2"), {}});
    fields[1]->value.SetString(MStringT<60>("value 2"));
    MHTTPStream post;
    // This stream is never processed; it only shows the URL, in which the port is spelled out even
    // when it is 443.
    post.InitPOST(MStringT<60>("https://127.0.0.1"), MStringT<60>("/echo"), &fields, 443);
    EXPECT_EQ(post.GetURL().GetSTDString(), "https://127.0.0.1:443/echo");
    MHTTPStream echo;
    echo.InitPOST(MStringT<60>("https://127.0.0.1"), MStringT<60>("/echo"), &fields,
                  static_cast<MPORT>(servers.faultPort));
    ASSERT_TRUE(echo.Process(1));
    // The echoed body shows the fields joined in list order, with the space encoded as %20.
    EXPECT_EQ(echo.ReadAllLines().GetSTDString(), "name1=value1&name2=value%202");

    // A body above the library's 8,000,000-byte limit of copied texts goes out whole.
    MList<Field> large;
    large.Add(new Field{MStringT<60>("big"), {}});
    large[0]->value.SetString(MStringT<60>(std::string(8100000, 'x').c_str()));
    MHTTPStream echoLarge;
    echoLarge.InitPOST(MStringT<60>("https://127.0.0.1"), MStringT<60>("/echo"), &large,
                       static_cast<MPORT>(servers.faultPort));
    ASSERT_TRUE(echoLarge.Process(1));
    MMemoryStream echoed;
    echoLarge.CopyTo(echoed);
    // "big=" is 4 bytes, and the value adds 8100000.
    EXPECT_EQ(echoed.GetSize(), 8100004);

    MHTTPStream query;
    const std::string host = "https://127.0.0.1:" + std::to_string(servers.port);
    // The host already names a port, and that one is kept instead of the 443 given here. The POST
    // above had none in its host, so its port argument was added.
    query.InitGET(MStringT<60>(host.c_str()), MStringT<60>("/lines.txt"), &fields, 443);
    EXPECT_EQ(query.GetURL().GetSTDString(), host + "/lines.txt?name1=value1&name2=value%202");
    ASSERT_TRUE(query.Process(1));
    EXPECT_EQ(query.ReadAllLines().GetSTDString(), "x\r\ny\n");
}

// Keeps the fractions reported to it, and can cancel by throwing, which is how a progress target
// ends a transfer.
class RecordingProgress : public MProgressTarget
{
public:
    void SetFraction(double fraction) override
    {
        // Stored before the check, so the fraction that cancels is recorded too.
        fractions.push_back(fraction);
        if (cancelAt >= 0 && fraction >= cancelAt)
            throw MException("", "Processing has been cancelled.", 0);
    }
    std::vector<double> fractions;
    // Below 0 means that this target does not cancel.
    double cancelAt = -1;
};

TEST_F(MHTTPStreamServer, MemoryRequestsReportToTheProgressTargetWhichMayCancel)
{
    ServeFile("memory.bin", 4 * kMiB);
    RecordingProgress progress;
    MHTTPStream get;
    get.InitGET(MStringT<60>(HTTPSServers::Get().Url("slow/memory.bin").c_str()), &progress);
    ASSERT_TRUE(get.Process(1));
    ASSERT_FALSE(progress.fractions.empty());
    // The last report must be the full 1.0, not the fraction of the last but one block.
    EXPECT_DOUBLE_EQ(progress.fractions.back(), 1.0);

    RecordingProgress cancelling;
    // The first report of 0.3 or more throws, while part of the 4 MiB is still to come.
    cancelling.cancelAt = 0.3;
    MHTTPStream cancelled;
    cancelled.InitGET(MStringT<60>(HTTPSServers::Get().Url("slow/memory.bin").c_str()), &cancelling);
    try {
        cancelled.Process(1);
        // Reached only if Process returned normally; without this line the test would pass even
        // though nothing was cancelled.
        ADD_FAILURE() << "the cancellation did not end the transfer";
    } catch (const MException& e) {
        // The target's own exception must come out of Process with its message unchanged.
        EXPECT_EQ(e.message.GetSTDString(), "Processing has been cancelled.");
    }
}

} // namespace
