#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"
#include "kernel/MStreamWriter.h"
#include "tests/kernel/TestCommand.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

/// Whether f throws an MException with exactly this message and code.
template <class F>
testing::AssertionResult ThrowsMException(F&& f, const std::u16string& message, int code)
{
    try {
        f();
    } catch (const MException& e) {
        if (ToU16(e.message) == message && e.code == code)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "threw \"" << ToUTF8(e.message) << "\" code " << e.code;
    }
    return testing::AssertionFailure() << "threw nothing";
}

/// A stream that only reads from bytes held in memory, delivering at most maxPerRead bytes per
/// Read (as decompressors and sockets do), and tells its position and size. Counts its Reads.
class ChunkedStream : public MStream
{
public:
    explicit ChunkedStream(std::string bytes, long long maxPerRead = 1LL << 40)
        : mBytes(std::move(bytes)), mMaxPerRead(maxPerRead)
    {}

    long long Read(void* data, long long count) override
    {
        ++readCount;
        const long long n = std::min({count, mMaxPerRead, static_cast<long long>(mBytes.size()) - mPosition});
        if (n <= 0)
            return 0;
        std::memcpy(data, mBytes.data() + mPosition, static_cast<size_t>(n));
        mPosition += n;
        return n;
    }
    long long GetPosition() override { return mPosition; }
    long long GetSize() override { return static_cast<long long>(mBytes.size()); }

    int readCount = 0;

private:
    std::string mBytes;
    long long mMaxPerRead;
    long long mPosition = 0;
};

/// A seekable stream over bytes in memory that reads and writes (overwriting, then appending)
/// through the base operations only, so the base line reader serves it.
class BytesStream : public MStream
{
public:
    explicit BytesStream(std::string initial = {}) : bytes(std::move(initial)) {}

    long long Read(void* data, long long count) override
    {
        const long long n = std::min(count, static_cast<long long>(bytes.size()) - mPosition);
        if (n <= 0)
            return 0;
        std::memcpy(data, bytes.data() + mPosition, static_cast<size_t>(n));
        mPosition += n;
        return n;
    }
    void Write(const void* data, long long count) override
    {
        bytes.replace(static_cast<size_t>(mPosition), static_cast<size_t>(count),
                      static_cast<const char*>(data), static_cast<size_t>(count));
        mPosition += count;
    }
    void Seek(long long offset, SeekOrigin origin) override
    {
        const long long base = origin == SeekOrigin::Start     ? 0
                               : origin == SeekOrigin::Current ? mPosition
                                                               : static_cast<long long>(bytes.size());
        mPosition = std::clamp(base + offset, 0LL, static_cast<long long>(bytes.size()));
    }
    long long GetPosition() override { return mPosition; }
    long long GetSize() override { return static_cast<long long>(bytes.size()); }

    std::string bytes;

private:
    long long mPosition = 0;
};

/// A stream that only writes: keeps the bytes and the size of each Write, and fails with
/// "disk full" (code 256) once more than failAfter bytes would have been written.
class RecordingStream : public MStream
{
public:
    explicit RecordingStream(long long failAfter = 1LL << 40) : mFailAfter(failAfter) {}

    void Write(const void* data, long long count) override
    {
        if (static_cast<long long>(bytes.size()) + count > mFailAfter)
            throw MException("", "disk full", 256);
        bytes.append(static_cast<const char*>(data), static_cast<size_t>(count));
        writes.push_back(count);
    }

    std::string bytes;
    std::vector<long long> writes;

private:
    long long mFailAfter;
};

/// Lower-case hexadecimal pairs of bytes.
inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

/// count pseudo-random bytes, the same for the same seed.
inline std::string RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

/// The standard output of a shell command run with input as its standard input.
inline std::string RunTool(const std::string& command, const std::string& input);

/// The outputs of a simple command (no pipe) run once per input as its standard input, all in
/// one shell: for commands whose output holds no line feed.
inline std::vector<std::string> RunToolOnEach(const std::string& command,
                                              const std::vector<std::string>& inputs)
{
    std::string pattern = testing::TempDir() + "vantreel-io-test-XXXXXX";
    char* folder = pattern.data();
    if (mkdtemp(folder) == nullptr)
        return {};
    const std::string base = folder;
    std::string script;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string path = base + "/" + std::to_string(i);
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(inputs[i].data(), 1, inputs[i].size(), file);
            std::fclose(file);
        }
        script += command + " < " + path + "; echo; ";
    }
    const std::string output = RunTool(script, "");
    std::vector<std::string> results;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        results.push_back(output.substr(start, end - start));
    for (size_t i = 0; i < inputs.size(); ++i)
        std::remove((base + "/" + std::to_string(i)).c_str());
    rmdir(folder);
    return results;
}

inline std::string RunTool(const std::string& command, const std::string& input)
{
    std::string pattern = testing::TempDir() + "vantreel-io-test-XXXXXX";
    char* path = pattern.data();
    const int descriptor = mkstemp(path);
    if (descriptor < 0)
        return "<mkstemp failed>";
    const bool written = write(descriptor, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(descriptor);
    std::string output;
    if (written)
        output = RunCommand("(" + command + ") < " + path);
    unlink(path);
    return output;
}

/// The bytes of a buffer as a string.
inline std::string Bytes(const MBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data), static_cast<size_t>(buffer.size));
}

/// What write(writer) puts through an MStreamWriter, flushed.
template <class F>
std::string Written(F&& write)
{
    RecordingStream stream;
    {
        MStreamWriter writer(stream);
        write(writer);
        writer.Flush();
    }
    return stream.bytes;
}
