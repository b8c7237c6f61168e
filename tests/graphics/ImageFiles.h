#pragma once

#include "graphics/MBitmap.h"
#include "kernel/MException.h"
#include "tests/kernel/TestCommand.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

inline std::string ReadFileBytes(const std::string& path);

// The pictures made by PIL and ImageMagick (tests/graphics/make_images.py). Making them takes
// seconds and CTest runs every test as a process of its own, so they are made once per script
// version into a folder named after the script's hash: into a private folder first, then
// renamed, so parallel tests never see half a folder.
inline const std::string& ImageFolder()
{
    static const std::string folder = [] {
        const char* source = std::getenv("VANTREEL_SOURCE_DIR");
        const std::string script = std::string(source ? source : ".") + "/tests/graphics/make_images.py";
        const std::string path = testing::TempDir() + "vantreel-images-" +
                                 std::to_string(std::hash<std::string>{}(ReadFileBytes(script)));
        if (access((path + "/done").c_str(), F_OK) != 0) {
            const std::string work = path + "-" + std::to_string(getpid());
            // Debian's python: it is the one with PIL.
            EXPECT_EQ(
                std::system(
                    ("/usr/bin/python3 " + script + " " + work + " && touch " + work + "/done").c_str()),
                0);
            if (std::rename(work.c_str(), path.c_str()) != 0) // another test was quicker
                std::system(("rm -rf '" + work + "'").c_str());
        }
        return path + "/";
    }();
    return folder;
}

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// True when every channel of the bitmap is within tolerance of the reference's RGBA bytes.
inline testing::AssertionResult MatchesRGBA(const MBitmap& bitmap, int width, int height,
                                            const std::string& rgba, int tolerance)
{
    if (bitmap.GetWidth() != width || bitmap.GetHeight() != height)
        return testing::AssertionFailure() << "size " << bitmap.GetWidth() << "x" << bitmap.GetHeight()
                                           << ", expected " << width << "x" << height;
    if (rgba.size() != static_cast<size_t>(width) * height * 4)
        return testing::AssertionFailure() << "reference has " << rgba.size() << " bytes";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const MColor c = bitmap.GetItem(x, y);
            const int ours[4] = {c.Red, c.Green, c.Blue, c.Alpha};
            for (int k = 0; k < 4; ++k) {
                const int theirs =
                    static_cast<unsigned char>(rgba[(static_cast<size_t>(y) * width + x) * 4 + k]);
                if (std::abs(ours[k] - theirs) > tolerance)
                    return testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << k
                                                       << ": " << ours[k] << " vs " << theirs;
            }
        }
    return testing::AssertionSuccess();
}

// Delivers bytes a few at a time and throws "disk gone" (code 256) once past failAt bytes.
class FailingStream : public ChunkedStream
{
public:
    FailingStream(std::string bytes, long long failAt, long long maxPerRead)
        : ChunkedStream(std::move(bytes), maxPerRead), mFailAt(failAt)
    {}
    long long Read(void* data, long long count) override
    {
        if (GetPosition() > mFailAt)
            throw MException("", "disk gone", 256);
        return ChunkedStream::Read(data, count);
    }

private:
    long long mFailAt;
};
