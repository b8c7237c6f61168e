// The process-wide registry of textures and the queue of their names, which pictures change
// from whichever thread frees them (no OpenGL here: names are given, not generated).

#include "graphics/MBitmap.h"
#include "graphics/MOpenGLTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

TEST(MOpenGLTextureRegistry, ConcurrentBirthsAndDeathsKeepTheRegistryAndQueueEveryName)
{
    MOpenGLTexture::TakeQueuedNames();
    const int before = MOpenGLTexture::GetRegisteredCount();
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                MBitmap bitmap(MVector2DT<int>{1, 1});
                // A texture with one sub-texture: both names reach the queue.
                auto texture =
                    std::make_unique<MOpenGLTexture>(static_cast<uint32_t>(1 + 2 * (t * kEach + i)));
                texture->SubTextures.push_back(
                    std::make_unique<MOpenGLTexture>(static_cast<uint32_t>(2 + 2 * (t * kEach + i))));
                bitmap.SetTexture(std::move(texture));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(MOpenGLTexture::GetRegisteredCount(), before);
    std::vector<uint32_t> names = MOpenGLTexture::TakeQueuedNames();
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), static_cast<size_t>(2 * kThreads * kEach));
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(names[i], i + 1);
    EXPECT_TRUE(MOpenGLTexture::TakeQueuedNames().empty());
}

TEST(MOpenGLTextureRegistry, ATextureWithoutANameQueuesNothing)
{
    MOpenGLTexture::TakeQueuedNames();
    {
        MOpenGLTexture texture;
        EXPECT_EQ(MOpenGLTexture::GetLastRegistered(), &texture);
    }
    EXPECT_TRUE(MOpenGLTexture::TakeQueuedNames().empty());
}
