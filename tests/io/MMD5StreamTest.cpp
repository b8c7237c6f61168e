/*
 * Feeds messages to an MD5 stream and compares the results with the RFC 1321 digests, with the
 * md5sum tool and, for files, with the same bytes hashed from memory. Data goes in through Write,
 * Finalize closes the message, and the hash is then read as upper-case hex text or as raw bytes.
 * The Digest helper runs that sequence and can cut the message into pieces, which shows that the
 * result does not depend on how a caller splits its writes.
 */
#include "io/MMD5Stream.h"

#include "tests/io/TestCompression.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The default piece is larger than the messages used here, so they go in with one Write. An empty
// message skips the loop and is finalized without a Write. A piece of 0 would keep the loop from
// advancing.
std::string Digest(const std::string& message, size_t piece = 1 << 30)
{
    MMD5Stream stream;
    for (size_t done = 0; done < message.size(); done += piece)
        stream.Write(message.data() + done, static_cast<long long>(std::min(piece, message.size() - done)));
    stream.Finalize();
    return ToUTF8(stream.GetHashString());
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(MMD5Stream, GivesTheDigestsOfRfc1321)
{
    const struct
    {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Digest(c.message), c.digest) << c.message;
}

TEST(MMD5Stream, AgreesWithMd5sumAcrossLengthsAndSplits)
{
    // MD5 pads with one byte and an 8-byte length up to a multiple of 64. So 55 is the longest
    // message that fits one block (55 + 1 + 8 = 64) and 56 needs a second; 119 and 120 are the
    // same edge one block later.
    const size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 1000, 1 << 20, (3 << 20) + 10};
    const std::string all = RandomBytes((3 << 20) + 10, 11);
    std::vector<std::string> inputs;
    for (size_t length : lengths)
        inputs.push_back(all.substr(0, length));
    std::vector<std::string> tool = RunToolOnEach("md5sum", inputs);
    std::erase(tool, std::string()); // md5sum ends its own line
    ASSERT_EQ(tool.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i].size());
        // The first 32 characters of an md5sum line are the digest in lower case, while the stream
        // gives upper case.
        const std::string expected = Upper(tool[i].substr(0, 32));
        for (size_t piece : {size_t(1) << 30, size_t(1), size_t(63), size_t(64), size_t(65)}) {
            if (piece < 64 && inputs[i].size() > 100000)
                continue; // byte-wise feeding of megabytes proves nothing more
            EXPECT_EQ(Digest(inputs[i], piece), expected) << piece;
        }
    }
}

TEST(MMD5Stream, ResetStartsANewMessageAndTheDigestIsSixteenBytes)
{
    MMD5Stream stream;
    stream.Write("first", 5);
    stream.Finalize();
    // Without the Reset, state left from "first" would enter the second digest, which has to be
    // that of "abc" alone.
    stream.Reset();
    stream.Write("abc", 3);
    stream.Finalize();
    EXPECT_EQ(ToUTF8(stream.GetHashString()), "900150983CD24FB0D6963F7D28E17F72");
    MMemoryStream digest;
    stream.WriteHash(digest);
    EXPECT_EQ(digest.GetSize(), 16);
    EXPECT_EQ(stream.GetHashSize(), 16);
}

TEST(MMD5Stream, DigestsWholeFiles)
{
    const std::string path = testing::TempDir() + "md5-file";
    // The extra 77 bytes keep the length off a multiple of 64, so the file ends in a partial
    // block.
    const std::string content = RandomBytes((1 << 20) + 77, 4);
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(descriptor);
    EXPECT_EQ(ToUTF8(MMD5Stream::GenerateMD5(path.c_str())), Digest(content));
    // With the file gone, the same call now has to fail in opening it and report the system's
    // error text.
    unlink(path.c_str());
    EXPECT_TRUE(
        ThrowsMException([&] { (void)MMD5Stream::GenerateMD5(path.c_str()); },
                         u"File \"" + ToU16(MStringT<60>(path.c_str())) +
                             u"\" could not be opened. Make sure that it exists. No such file or directory",
                         257));
}

} // namespace
