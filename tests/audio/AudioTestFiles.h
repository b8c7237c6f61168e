#pragma once

#include "audio/MAudioBuffer.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

inline std::string ReadAudioFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline void WriteAudioFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The files made by sox, Python, flac, lame and mpg123 (tests/audio/make_audio.sh). CTest runs
// every test as a process of its own, so they are made once per script version into a folder
// named after the script's hash: into a private folder first, then renamed.
inline const std::string& AudioFolder()
{
    static const std::string folder = [] {
        const char* source = std::getenv("VANTREEL_SOURCE_DIR");
        const std::string script = std::string(source ? source : ".") + "/tests/audio/make_audio.sh";
        const std::string path = testing::TempDir() + "vantreel-audio-" +
                                 std::to_string(std::hash<std::string>{}(ReadAudioFileBytes(script)));
        if (access((path + "/done").c_str(), F_OK) != 0) {
            const std::string work = path + "-" + std::to_string(getpid());
            EXPECT_EQ(std::system((script + " " + work + " >/dev/null && touch " + work + "/done").c_str()),
                      0);
            if (std::rename(work.c_str(), path.c_str()) != 0) // another test was quicker
                std::system(("rm -rf '" + work + "'").c_str());
        }
        return path + "/";
    }();
    return folder;
}

// A folder of this process for files the tests write.
inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        const std::string path = testing::TempDir() + "vantreel-audio-scratch-" + std::to_string(getpid());
        std::system(("mkdir -p '" + path + "'").c_str());
        return path + "/";
    }();
    return folder;
}

template <class T>
std::vector<T> ReadValues(const std::string& path)
{
    const std::string bytes = ReadAudioFileBytes(path);
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// Bytes of a file built field by field.
struct FileBytes
{
    std::string bytes;

    FileBytes& Text(const char* text)
    {
        bytes += text;
        return *this;
    }
    FileBytes& LE(uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>(value >> (8 * i));
        return *this;
    }
    FileBytes& BE(uint64_t value, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            bytes += static_cast<char>(value >> (8 * i));
        return *this;
    }
    FileBytes& Raw(const std::string& raw)
    {
        bytes += raw;
        return *this;
    }
    FileBytes& Zeros(size_t count)
    {
        bytes.append(count, '\0');
        return *this;
    }
};

// A WAV header and "fmt " chunk of 16 bytes.
inline FileBytes WavStart(int tag, int channels, int rate, int bits)
{
    FileBytes file;
    file.Text("RIFF").LE(0, 4).Text("WAVE").Text("fmt ").LE(16, 4).LE(tag, 2).LE(channels, 2).LE(rate, 4);
    file.LE(static_cast<uint64_t>(rate) * channels * bits / 8, 4).LE(channels * bits / 8, 2).LE(bits, 2);
    return file;
}

// Runs a loader on the bytes as a memory stream.
template <class Load>
void LoadBytes(MAudioBuffer& buffer, const std::string& bytes, Load load)
{
    MMemoryStream stream;
    stream.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
    load(buffer, stream);
}

// A stream that cannot tell its size or its end, delivering a few bytes per read.
struct UnsizedStream : ChunkedStream
{
    explicit UnsizedStream(std::string bytes) : ChunkedStream(std::move(bytes), 7) {}
    long long GetSize() override { ThrowServiceError("stream size detection"); }
    bool Eof() override { return false; }
};

inline std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const MException& e) {
        return ToUTF8(e.message);
    }
    return "(nothing thrown)";
}
