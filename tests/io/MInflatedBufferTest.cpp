/*
 * Checks two ways to inflate zlib data held in memory or read from a stream: MInflatedBuffer
 * yields the whole result in one buffer, MInflatedPieces hands it over piece by piece through a
 * ring. Both are compared with the original bytes after compression by Python or by MZLibStream.
 * Damaged, cut and oversized inputs must be refused. For pieces that verdict comes from Finish,
 * asked after the pieces have been taken, since bytes are handed out before the checksum at the
 * end can be checked.
 */
#include "io/MInflatedBuffer.h"
#include "io/MInflatedPieces.h"
#include "tests/io/TestPieceRing.h"

#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "tests/io/TestCompression.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Each input compressed by Python's zlib at level 9, in one run of Python: the inputs and the
/// outputs travel as 8-byte lengths and bytes.
std::vector<std::string> PythonCompressEach(const std::vector<std::string>& inputs)
{
    std::string framed;
    for (const std::string& input : inputs) {
        // The length travels as raw memory, so the host must be little-endian to match the "<Q"
        // that Python unpacks.
        const uint64_t size = input.size();
        framed.append(reinterpret_cast<const char*>(&size), 8).append(input);
    }
    const std::string output = RunTool(
        "python3 -c 'import sys, zlib, struct\n"
        "data = sys.stdin.buffer.read(); at = 0\n"
        "while at < len(data):\n"
        "    n, = struct.unpack_from(\"<Q\", data, at); piece = zlib.compress(data[at + 8:at + 8 + n], 9)\n"
        "    sys.stdout.buffer.write(struct.pack(\"<Q\", len(piece)) + piece); at += 8 + n'",
        framed);
    std::vector<std::string> results;
    // Output too short for another length ends the loop, so a failed run gives fewer results; the
    // callers compare the counts before they index.
    for (size_t at = 0; at + 8 <= output.size();) {
        uint64_t size = 0;
        std::memcpy(&size, output.data() + at, 8);
        results.push_back(output.substr(at + 8, size));
        at += 8 + size;
    }
    return results;
}

std::string Inflated(const MInflatedBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()),
                       static_cast<size_t>(buffer.GetSize()));
}

} // namespace

TEST(MInflatedBuffer, InflatesWhatPythonAndOurStreamCompress)
{
    const std::vector<std::string> inputs = CompressionInputs();
    const std::vector<std::string> python = PythonCompressEach(inputs);
    ASSERT_EQ(python.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& data = inputs[i];
        SCOPED_TRACE(data.size());
        for (const std::string& compressed : {python[i], CompressWith<MZLibStream>(data, 100)}) {
            MInflatedBuffer buffer;
            // Bytes after the data's end are left alone and not counted.
            const std::string followed = compressed + "tail";
            // The limit is one byte above the real size, so it cannot be what ends the data. The
            // count of consumed bytes must leave out the four of "tail".
            ASSERT_TRUE(buffer.Inflate(followed.data(), static_cast<long long>(followed.size()),
                                       static_cast<long long>(data.size()) + 1));
            EXPECT_EQ(Inflated(buffer), data);
            EXPECT_EQ(buffer.GetConsumed(), static_cast<long long>(compressed.size()));
            char start[4] = {};
            // The result is the number of bytes delivered, so an input shorter than four bytes
            // gives its own length and not an error.
            EXPECT_EQ(MInflatedBuffer::InflateStart(compressed.data(),
                                                    static_cast<long long>(compressed.size()), start, 4),
                      static_cast<int>(std::min<size_t>(4, data.size())));
            EXPECT_EQ(std::string(start, std::min<size_t>(4, data.size())), data.substr(0, 4));
        }
    }
}

// Whatever is refused leaves nothing held; the stream then tells what is wrong.
TEST(MInflatedBuffer, RefusesDataBeyondTheLimitCutBrokenOrNotZlib)
{
    const std::string data = CompressionInputs()[2];
    const std::string compressed = CompressWith<MZLibStream>(data, 100);
    const long long size = static_cast<long long>(data.size());
    std::string badChecksum = compressed;
    // zlib data ends with a four-byte Adler-32 checksum, so this leaves the deflate data intact
    // and spoils only the check.
    badChecksum.back() ^= 1;
    std::string badBlock = compressed;
    // Two header bytes come first, so index 2 is the first deflate byte; its bits 1 and 2 give the
    // block type.
    badBlock[2] = static_cast<char>(0xFF); // a reserved block type
    // The limit is inclusive: a limit of exactly the data's size inflates, one byte less is
    // refused. From the fourth row on the limit would do, and the bytes alone are the reason for
    // refusal.
    const struct
    {
        std::string bytes;
        long long limit;
        bool inflates;
    } kCases[] = {
        {compressed, size, true},
        {compressed, size - 1, false},
        {compressed, 0, false},
        {compressed.substr(0, compressed.size() - 1), size, false},
        {compressed.substr(0, compressed.size() / 2), size, false},
        {badChecksum, size, false},
        {badBlock, size, false},
        {std::string("\0MBX", 4), size, false},
        {"x", size, false},
        {"", size, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes, limit " + std::to_string(c.limit));
        MInflatedBuffer buffer;
        EXPECT_EQ(buffer.Inflate(c.bytes.data(), static_cast<long long>(c.bytes.size()), c.limit),
                  c.inflates);
        EXPECT_EQ(buffer.GetData() != nullptr, c.inflates);
        EXPECT_EQ(buffer.GetSize(), c.inflates ? size : 0);
    }
}

// A header declaring a window smaller than the data's distances: zlib reads it all the same
// (it checks distances only against what came out), and so does this.
TEST(MInflatedBuffer, ReadsWhatZlibReadsWhateverWindowTheHeaderDeclares)
{
    // The same seed makes both halves equal, so the repeat lies 2000 bytes back, well beyond a
    // 256-byte window.
    const std::string twice = RandomBytes(2000, 3) + RandomBytes(2000, 3);
    std::string smallWindow = CompressWith<MZLibStream>(twice, 100);
    smallWindow[0] = 0x08; // a 256-byte window
    // Keeps the level and dictionary bits and clears the five check bits, which have to be
    // computed anew for the changed first byte.
    const int level = smallWindow[1] & 0xE0;
    // Both header bytes, read as one big-endian number, must be divisible by 31. With level 0x80
    // the number is 2176, which leaves 6, so 25 is added and 2201 is 31 * 71. The outer remainder
    // turns an addition of 31 into 0.
    smallWindow[1] = static_cast<char>(level + (31 - (0x08 * 256 + level) % 31) % 31);
    EXPECT_EQ(DecompressWith<MZLibStream>(smallWindow), twice);
    MInflatedBuffer buffer;
    ASSERT_TRUE(buffer.Inflate(smallWindow.data(), static_cast<long long>(smallWindow.size()), 4000));
    EXPECT_EQ(Inflated(buffer), twice);
}

namespace {

/// Every piece of the data joined, and whether it inflated whole: the data in memory, or read
/// from a stream as it is inflated.
std::pair<std::string, bool> InflateInPieces(const std::string& compressed, long long limit,
                                             bool read = false)
{
    const auto size = static_cast<long long>(compressed.size());
    MMemoryStream stream;
    stream.Write(compressed.data(), size);
    // Writing leaves the position at the end, so without this the reader would start where there
    // is nothing to read.
    stream.Seek(0, MStream::SeekOrigin::Start);
    // Declared after the stream so that it is destroyed first, while the stream it may read from
    // still exists.
    std::optional<MInflatedPieces> pieces;
    if (read)
        pieces.emplace(stream, size, limit);
    else
        pieces.emplace(compressed.data(), size, limit);
    std::string joined = TakeAllPieces(*pieces);
    // Finish is asked only once the pieces have run out, so its answer covers the whole data.
    return {joined, pieces->Finish()};
}

/// Long-distance matches across the pieces' ends: a random block repeated with changes.
std::string RepeatedBlocks()
{
    const std::string block = RandomBytes(20000, 11);
    std::string data;
    // Each round starts the block at another offset, 37 bytes further on until it wraps at 5000,
    // and the number appended breaks the match. The loop ends once 3 MiB are reached.
    for (int i = 0; data.size() < 3u << 20; ++i)
        data += block.substr(static_cast<size_t>(i * 37 % 5000)) + std::to_string(i);
    return data;
}

} // namespace

TEST(MInflatedPieces, ThreadsHandOverWhatPythonCompressedPieceByPiece)
{
    std::vector<std::string> inputs = CompressionInputs();
    inputs.push_back(RepeatedBlocks());
    const std::vector<std::string> python = PythonCompressEach(inputs);
    ASSERT_EQ(python.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        for (const bool read : {false, true}) {
            SCOPED_TRACE(std::to_string(inputs[i].size()) + (read ? " read" : " in memory"));
            const auto [joined, whole] =
                InflateInPieces(python[i] + "tail", static_cast<long long>(inputs[i].size()), read);
            EXPECT_TRUE(whole);
            // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of bytes.
            EXPECT_TRUE(joined == inputs[i]);
        }
    }
}

// Read input: the checksum and the deflate data's last bytes cut by the end of a read, in
// every place.
TEST(MInflatedPieces, ThreadsFindTheChecksumAcrossTheReadsEnds)
{
    constexpr long long kRead = MInflatedPieces::kReadSize;
    const std::string random = RandomBytes(kRead, 13);
    // Random bytes are stored: the compressed size grows with the data, by its blocks' headers.
    const long long overhead = static_cast<long long>(CompressWith<MZLibStream>(random, 100).size()) - kRead;
    int found = 0;
    // Tries 32 sizes whose compressed form ends close to the end of the first read. The overhead
    // was measured at one size and may differ by a block header at others, so the real distance is
    // computed again below.
    for (long long size = kRead - overhead - 16; size < kRead - overhead + 16; ++size) {
        const std::string data = random.substr(0, static_cast<size_t>(size));
        const std::string compressed = CompressWith<MZLibStream>(data, 100);
        // Counts the compressed bytes beyond the first read. At 2 the checksum is split in halves,
        // at 4 it lies wholly in the next read, and at 6 the last two deflate bytes are there too.
        const long long past = static_cast<long long>(compressed.size()) - kRead;
        if (past < -12 || past > 12)
            continue;
        ++found;
        for (const std::string& tail : {std::string(), std::string("tail")}) {
            SCOPED_TRACE(std::to_string(past) + " past the read's end" + (tail.empty() ? "" : ", tail"));
            const auto [joined, whole] = InflateInPieces(compressed + tail, 1 << 20, true);
            EXPECT_TRUE(whole);
            EXPECT_TRUE(joined == data);
            // The same cut with a wrong checksum must fail, which shows that the split checksum is
            // really compared and not skipped.
            std::string badChecksum = compressed;
            badChecksum.back() ^= 1;
            EXPECT_FALSE(InflateInPieces(badChecksum + tail, 1 << 20, true).second);
        }
    }
    // Without this the test could pass having skipped every size; about 25 of the 32 are expected
    // to fall within the 12 bytes either way.
    EXPECT_GE(found, 20);
}

// Two inflations at once, read in turns, each into a ring of its own:
// a ring kept from an earlier one goes to one of them only.
TEST(MInflatedPieces, ThreadsTwoInflationsAtOnceKeepTheirOwnBytes)
{
    const std::string data = RepeatedBlocks();
    const std::string compressed = CompressWith<MZLibStream>(data, 100);
    (void)InflateInPieces(compressed, 1LL << 30); // leaves a ring to take
    for (int round = 0; round < 2; ++round) {
        MInflatedPieces first(compressed.data(), static_cast<long long>(compressed.size()), 1LL << 30);
        MInflatedPieces second(compressed.data(), static_cast<long long>(compressed.size()), 1LL << 30);
        std::string joined[2];
        bool ended[2] = {};
        while (!ended[0] || !ended[1]) {
            // Takes one piece from each in turn, so both inflations stay under way together and
            // bytes landing in the wrong ring would show up in the joined text.
            for (int i = 0; i < 2; ++i) {
                if (ended[i])
                    continue;
                const MInflatedPieces::Piece piece = (i == 0 ? first : second).Next();
                // A null pointer marks the end, after which this inflation is not asked again
                // while the other goes on.
                ended[i] = piece.data == nullptr;
                if (!ended[i])
                    joined[i].append(reinterpret_cast<const char*>(piece.data),
                                     static_cast<size_t>(piece.size));
            }
        }
        EXPECT_TRUE(first.Finish());
        EXPECT_TRUE(second.Finish());
        EXPECT_TRUE(joined[0] == data);
        EXPECT_TRUE(joined[1] == data);
    }
}

// A failure ends the pieces early and Finish tells it, whatever the reader took.
TEST(MInflatedPieces, ThreadsTellDataBeyondTheLimitCutOrBroken)
{
    const std::string data = RepeatedBlocks();
    const std::string compressed = CompressWith<MZLibStream>(data, 100);
    const long long size = static_cast<long long>(data.size());
    std::string badChecksum = compressed;
    badChecksum.back() ^= 1;
    std::string badChecksumStart = compressed;
    // Flips the top bit of the checksum's first byte, where badChecksum changes its last, so both
    // ends of the four bytes must be compared.
    badChecksumStart[compressed.size() - 4] ^= 0x80;
    std::string badBlock = compressed;
    // Damage in the middle may still decode for a while into wrong bytes, so this case is marked
    // corrupt and its pieces are not compared.
    badBlock[compressed.size() / 2] ^= 0x55;
    // Headers whose check still holds: method 9, and a preset dictionary asked for.
    const auto withHeader = [&](int method, int flags) {
        std::string bytes = compressed;
        bytes[0] = static_cast<char>(method);
        // The sum again has to be divisible by 31, so that the header is refused for its content
        // and not for its check. For 0x79 and 0x80 the number 31104 leaves 11, so 20 is added and
        // the byte becomes 0x94.
        bytes[1] = static_cast<char>(flags + (31 - (method * 256 + flags) % 31) % 31);
        return bytes;
    };
    const std::string badMethod = withHeader(0x79, 0x80);
    // Bit 0x20 of the second byte asks for the dictionary; 0x78 keeps the method at 8, which is
    // deflate.
    const std::string withDictionary = withHeader(0x78, 0xA0);
    const struct
    {
        std::string bytes;
        long long limit;
        bool corrupt; // the pieces before the failure may hold other bytes
    } kCases[] = {
        {compressed, size - 1, false},
        {compressed, 1 << 20, false},
        {compressed.substr(0, compressed.size() - 1), size, false},
        {compressed.substr(0, compressed.size() - 4), size, false},
        {compressed.substr(0, compressed.size() / 2), size, false},
        {badChecksum, size, false},
        {badChecksumStart, size, false},
        {badBlock, size, true},
        {badMethod, size, false},
        {withDictionary, size, false},
        {std::string("\0MBX", 4), size, false},
        {"", size, false},
    };
    for (const auto& c : kCases) {
        for (const bool read : {false, true}) {
            SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes, limit " + std::to_string(c.limit) +
                         (read ? ", read" : ", in memory"));
            const auto [joined, whole] = InflateInPieces(c.bytes, c.limit, read);
            EXPECT_FALSE(whole);
            // Pieces already handed out may not exceed the limit, even though the failure is told
            // only afterwards.
            EXPECT_LE(static_cast<long long>(joined.size()), c.limit);
            // What came before the failure must be a true beginning of the data; an empty result
            // passes too.
            EXPECT_TRUE(c.corrupt || joined == data.substr(0, joined.size()));
        }
    }
}

// A reader that leaves while the ring is full (or at once) stops the thread and waits for it.
TEST(MInflatedPieces, ThreadsStopWhenTheReaderLeavesEarly)
{
    const std::string compressed = CompressWith<MZLibStream>(RepeatedBlocks(), 100);
    // With 0 or 1 pieces taken, the destructor alone has to end the work. With 2, Stop is called
    // first, and Finish must then say that the data did not come whole.
    for (int taken = 0; taken < 3; ++taken) {
        MInflatedPieces pieces(compressed.data(), static_cast<long long>(compressed.size()), 1LL << 30);
        for (int i = 0; i < taken; ++i)
            EXPECT_NE(pieces.Next().data, nullptr);
        if (taken == 2) {
            pieces.Stop();
            EXPECT_FALSE(pieces.Finish());
        }
    }
}

TEST(MInflatedPieces, ASecondThreadOnlyForLargeDataAndTwoProcessors)
{
    const long long large = MInflatedPieces::MinimumSize.load();
    // Both flags start at the value that fails, so an ASSERT that leaves the lambda early cannot
    // let the test pass.
    bool onOne = true;
    bool onAll = false;
    // Affinity set with pid 0 applies to the calling thread only, so the narrowed mask ends with
    // this thread. The join makes both flags ready to read.
    std::thread([&] {
        cpu_set_t allowed;
        ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        // Where only one processor is allowed there is nothing to compare, and the check counts as
        // met.
        onAll = CPU_COUNT(&allowed) < 2 || MInflatedPieces::IsWorthAThread(large);
        // Processor 0 may be outside the allowed set, so the first allowed one is looked up before
        // pinning to it.
        int first = 0;
        while (!CPU_ISSET(first, &allowed))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        onOne = MInflatedPieces::IsWorthAThread(large);
    }).join();
    EXPECT_TRUE(onAll) << "large data, two processors or more";
    EXPECT_FALSE(onOne) << "pinned to one processor the threads would only take turns";
    // Asked on the test's own thread, which was not pinned: one byte under the minimum is refused
    // for its size, however many processors there are.
    EXPECT_FALSE(MInflatedPieces::IsWorthAThread(large - 1));
}
