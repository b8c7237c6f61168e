#pragma once

#include "io/MMemoryStream.h"
#include "tests/kernel/TestStreams.h"

#include <string>

/// The bytes a memory stream holds.
inline std::string Contents(MMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()),
                       static_cast<size_t>(stream.GetSize()));
}

/// data compressed by a fresh Stream at quality, written in pieces of at most piece bytes.
template <class Stream>
std::string CompressWith(const std::string& data, int quality, size_t piece = 1 << 20)
{
    MMemoryStream memory;
    Stream stream;
    stream.Reset(&memory, 1, quality);
    for (size_t done = 0; done < data.size(); done += piece)
        stream.Write(data.data() + done, static_cast<long long>(std::min(piece, data.size() - done)));
    stream.Finalize();
    return Contents(memory);
}

/// Everything a fresh Stream decompresses from bytes delivered maxPerRead at a time.
template <class Stream>
std::string DecompressWith(const std::string& bytes, long long maxPerRead = 1LL << 40)
{
    ChunkedStream source(bytes, maxPerRead);
    Stream stream;
    stream.Reset(&source, 0, 100);
    std::string result;
    char piece[3000];
    for (long long got; (got = stream.Read(piece, sizeof piece)) > 0;)
        result.append(piece, static_cast<size_t>(got));
    EXPECT_TRUE(stream.Eof());
    EXPECT_EQ(stream.GetPosition(), static_cast<long long>(result.size()));
    return result;
}

/// Inputs that matter to a compressor: empty, one byte, repetitive, random (incompressible).
inline std::vector<std::string> CompressionInputs()
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i % 97) + "\n";
    return {"", "x", text, RandomBytes(300000, 7)};
}

/// The exact message and code a function throws, for bad-input tables.
template <class F>
std::pair<std::string, int> ThrownBy(F&& f)
{
    try {
        f();
    } catch (const MException& e) {
        return {ToUTF8(e.message), e.code};
    }
    return {"<nothing>", -1};
}

/// The content error of a decompressor for good data cut short or emptied (code 0) and for good
/// data with the byte at corruptAt changed (code 256).
template <class Stream>
void ExpectContentErrors(const std::string& good, std::initializer_list<size_t> corruptAt)
{
    std::vector<std::pair<std::string, int>> cases = {{good.substr(0, good.size() - 5), 0}, {"", 0}};
    for (size_t at : corruptAt) {
        std::string corrupt = good;
        corrupt[at] ^= 0x55;
        cases.emplace_back(corrupt, 256);
    }
    for (const auto& [bytes, code] : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(ThrownBy([&] { DecompressWith<Stream>(bytes); }),
                  std::make_pair(std::string("Source compressed stream has invalid content."), code));
    }
}

/// Compressed data written with the scramble flag reads back only with the flag, from the
/// first byte after every Reset; the scrambled bytes differ from the plain ones.
template <class Stream>
void ExpectScrambledRoundTrip(int quality)
{
    const std::string data = CompressionInputs()[2];
    const std::string plain = CompressWith<Stream>(data, quality);
    MMemoryStream memory;
    Stream writer;
    writer.Reset(&memory, 1, quality);
    writer.scramble = 1;
    writer.Write(data.data(), static_cast<long long>(data.size()));
    writer.Finalize();
    const std::string scrambled = Contents(memory);
    ASSERT_EQ(scrambled.size(), plain.size());
    EXPECT_NE(scrambled, plain);

    ChunkedStream source(scrambled, 1000);
    Stream reader;
    reader.Reset(&source, 0, quality);
    reader.scramble = 1;
    std::string read(data.size(), '\0');
    EXPECT_EQ(reader.ReadFully(read.data(), static_cast<long long>(read.size())),
              static_cast<long long>(data.size()));
    EXPECT_EQ(read, data);

    BytesStream again(scrambled);
    reader.Reset(&again, 0, quality); // the state restarts
    EXPECT_EQ(reader.ReadFully(read.data(), 100), 100);
    EXPECT_EQ(read.substr(0, 100), data.substr(0, 100));

    EXPECT_ANY_THROW(DecompressWith<Stream>(scrambled));
}
