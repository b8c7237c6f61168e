/*
 * Checks who owns a buffer's sample memory and when it is kept, cleared or replaced. Channel
 * pointers are compared before and after a call to tell reuse from reallocation, and marker values
 * show whether the contents survived. The tests also read just outside the channels, where guard
 * samples must be zero, and attach buffers to memory they must not free.
 */
#include "audio/MAudioBuffer.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MAudioBuffer, NewBufferDefaults)
{
    MAudioBuffer buffer;
    EXPECT_EQ(buffer.GetChannelCount(), 0);
    EXPECT_EQ(buffer.GetLength(), 0);
    EXPECT_EQ(buffer.GetSampleRate(), 48000.0);
    EXPECT_EQ(buffer.BitsPerSample, 32);
    EXPECT_TRUE(buffer.IsFloatSource());
    EXPECT_FALSE(buffer.IsExternalMemory());
}

TEST(MAudioBuffer, AllocateZeroesGuardsAndKeepsSameShape)
{
    // The guards are one sample before the channel and three after it, here at -1 and 100 to 102.
    MAudioBuffer buffer;
    buffer.Allocate(2, 100);
    for (int c = 0; c < 2; ++c)
        for (int i : {-1, 100, 101, 102})
            EXPECT_EQ(buffer.GetChannel(c)[i], 0.0f);
    // The marker and the pointer show that allocating the same shape again neither moves nor
    // clears the samples, so a caller who needs silence must clear them itself.
    buffer.GetChannel(1)[5] = 0.25f;
    float* before = buffer.GetChannel(1);
    buffer.Allocate(2, 100);
    EXPECT_EQ(buffer.GetChannel(1), before);
    EXPECT_EQ(buffer.GetChannel(1)[5], 0.25f);
    buffer.Allocate(2, 101);
    EXPECT_EQ(buffer.GetLength(), 101);
    EXPECT_EQ(buffer.GetChannel(1)[101], 0.0f);

    // With no channels the requested length is still reported, so a length above zero does not
    // prove that there is a channel to read.
    buffer.Allocate(0, 100);
    EXPECT_EQ(buffer.GetChannelCount(), 0);
    EXPECT_EQ(buffer.GetLength(), 100);
    EXPECT_EQ(buffer.ChannelData.GetCount(), 0);
}

TEST(MAudioBuffer, SixteenBitGuards)
{
    MAudioBuffer buffer;
    buffer.SetSamples16Bit(true);
    buffer.Create(1, 44100.0, 9, 0);
    // GetChannel returns a float pointer for 16-bit samples too. Without the cast an index would
    // step four bytes instead of two and miss the guards.
    auto* samples = reinterpret_cast<int16_t*>(buffer.GetChannel(0));
    for (int i : {-1, 9, 10, 11})
        EXPECT_EQ(samples[i], 0);
}

// A cleared buffer still reports its channel count; allocating the same shape again must not
// trust that count and leave the buffer without channels.
TEST(MAudioBuffer, ClearedBufferAllocatesAgain)
{
    MAudioBuffer buffer;
    buffer.Allocate(2, 0);
    buffer.Clear();
    EXPECT_EQ(buffer.GetChannelCount(), 2);
    buffer.Allocate(2, 0);
    ASSERT_EQ(buffer.ChannelData.GetCount(), 2);
    EXPECT_EQ(buffer.GetChannel(1)[0], 0.0f); // the first guard after the end
    buffer.Clear();
    buffer.Create(2, 48000.0, 0, 1);
    EXPECT_EQ(buffer.ChannelData.GetCount(), 2);
}

TEST(MAudioBuffer, RefusesShapesItCannotAddress)
{
    MAudioBuffer buffer;
    // The init captures copy the structured bindings, because not every compiler lets a lambda
    // capture those directly.
    for (auto [channels, length] : {std::pair{-1, 10}, {1, -1}, {1, MAudioBuffer::kMaxLength + 1}})
        EXPECT_EQ(MessageOf([&, c = channels, l = length] { buffer.Allocate(c, l); }), "Out of memory.");
}

TEST(MAudioBuffer, CreateComparesRateWithTolerance)
{
    MAudioBuffer buffer;
    buffer.Create(1, 44100.0, 10, 0);
    float* memory = buffer.GetChannel(0);
    buffer.GetChannel(0)[3] = 1.0f;
    // A last argument of 1 clears the samples in place: the memory stays and sample 3 returns to
    // 0.
    buffer.Create(1, 44100.0, 10, 1);
    EXPECT_EQ(buffer.GetChannel(0), memory);
    EXPECT_EQ(buffer.GetChannel(0)[3], 0.0f);
    // Near 44100 doubles lie about 7.3e-12 apart, so adding 1e-11 gives the next one up. That must
    // count as the same rate, while the 1e-8 below must be taken over as a new one.
    buffer.Create(1, 44100.0 + 1e-11, 10, 0);
    EXPECT_EQ(buffer.GetChannel(0), memory);
    buffer.Create(1, 44100.00000001, 10, 0);
    EXPECT_EQ(buffer.GetSampleRate(), 44100.00000001);
}

TEST(MAudioBuffer, AttachToArraysAndClear)
{
    float left[80] = {};
    float right[80] = {};
    right[8] = 0.5f;
    float* arrays[2] = {left, right};
    MAudioBuffer buffer;
    buffer.SampleRate = 22050.0;
    // The offset of 8 makes sample 0 of the buffer element 8 of each array, and the 64 samples end
    // at element 71 of 80.
    buffer.Attach(arrays, 2, 64, 8);
    EXPECT_TRUE(buffer.IsExternalMemory());
    EXPECT_EQ(buffer.GetChannel(1)[0], 0.5f);
    buffer.Clear();
    EXPECT_EQ(buffer.GetLength(), 0);
    EXPECT_EQ(buffer.GetChannelCount(), 2);
    EXPECT_EQ(buffer.GetSampleRate(), 22050.0);
    EXPECT_EQ(right[8], 0.5f);

    buffer.Attach(arrays, 2, 64, 0);
    // Detach, like Clear above, leaves the caller's array untouched, and afterwards the buffer no
    // longer counts as external.
    buffer.Detach();
    EXPECT_EQ(buffer.GetLength(), 0);
    EXPECT_FALSE(buffer.IsExternalMemory());
    EXPECT_EQ(right[8], 0.5f);
}

TEST(MAudioBuffer, AttachToBuffer)
{
    MAudioBuffer source;
    source.Create(3, 96000.0, 500, 1);
    source.FileName = "a.wav";
    for (int i = 0; i < 500; ++i)
        source.GetChannel(2)[i] = static_cast<float>(i);
    MAudioBuffer whole;
    // A length beyond the source is cut to what it holds, here 500. The rate and the file name
    // come along with the samples.
    whole.Attach(source, 2147483647, 0);
    EXPECT_EQ(whole.GetChannelCount(), 3);
    EXPECT_EQ(whole.GetLength(), 500);
    EXPECT_EQ(whole.GetSampleRate(), 96000.0);
    EXPECT_EQ(ToUTF8(whole.FileName), "a.wav");
    EXPECT_EQ(whole.GetChannel(2), source.GetChannel(2));
    MAudioBuffer part;
    // The view covers source samples 50 to 149.
    part.Attach(source, 100, 50);
    EXPECT_EQ(part.GetLength(), 100);
    EXPECT_EQ(part.GetChannel(2)[0], 50.0f);
    EXPECT_EQ(part.GetChannel(2)[99], 149.0f);
}

TEST(MAudioBuffer, SwapExchangesSamplesWithoutCopyingAndEachFreesItsOwn)
{
    MAudioBuffer loaded;
    loaded.Create(2, 44100.0, 300, 1);
    loaded.GetChannel(1)[299] = 0.25f;
    loaded.FileName = "new.wav";
    const float* samples = loaded.GetChannel(1);
    MAudioBuffer source;
    // Locals are destroyed in reverse order, so source goes before loaded, which holds the view of
    // it after the swap. Destroying an attached buffer must therefore not touch the samples it
    // points to.
    source.Create(1, 8000.0, 10, 1);
    MAudioBuffer shown;
    shown.Attach(source, 10, 0);
    shown.Swap(loaded);
    EXPECT_EQ(shown.GetChannelCount(), 2);
    EXPECT_EQ(shown.GetLength(), 300);
    EXPECT_EQ(shown.GetSampleRate(), 44100.0);
    EXPECT_EQ(shown.GetChannel(1), samples);
    EXPECT_FALSE(shown.IsExternalMemory());
    EXPECT_EQ(ToUTF8(shown.FileName), "new.wav");
    // The attached view went the other way and frees nothing of source's.
    EXPECT_TRUE(loaded.IsExternalMemory());
    EXPECT_EQ(loaded.GetChannel(0), source.GetChannel(0));
}

TEST(MAudioBuffer, ReservedAddressSpace)
{
    MAudioBuffer buffer;
    // Set before the first Allocate, so that both lengths, 1000 and then 2000, fit within the
    // reservation of 1048576.
    buffer.ReservedLength = 1 << 20;
    buffer.Allocate(2, 1000);
    EXPECT_EQ(buffer.GetChannel(0)[500], 0.0f); // reserved pages read as zero
    buffer.GetChannel(1)[999] = 1.0f;
    buffer.Allocate(2, 2000);
    EXPECT_EQ(buffer.GetChannel(1)[2000], 0.0f);
}
