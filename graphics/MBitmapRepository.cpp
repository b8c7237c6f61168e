/*
 * Turns difference-coded knob strips back into plain pixels in place, with byte arithmetic that
 * wraps modulo 256. One method chains each frame to the one above it, the other refers later
 * frames to the first.
 */
#include "graphics/MBitmapRepository.h"

#include "graphics/MBitmap.h"
#include "kernel/MStream.h"

#include <algorithm>

void MBitmapRepository::DecompressKnobImage1(MBitmap& strip, int frameHeight)
{
    strip.MakeNonpalletized();
    const int64_t frame = int64_t{frameHeight} * strip.GetWidth();
    const int64_t count = int64_t{strip.GetWidth()} * strip.GetHeight();
    // With a single frame, or none, there is no difference to undo.
    if (frame <= 0 || frame >= count)
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(strip.GetPixels());
    // Upward, so the frame above is already decoded when the next one uses it.
    for (int64_t k = 0; k < (count - frame) * 4; ++k)
        bytes[k + frame * 4] = static_cast<uint8_t>(bytes[k + frame * 4] + bytes[k] + 128);
    strip.SetChanged();
}

void MBitmapRepository::DecompressKnobImage2(MBitmap& strip, int frameHeight, MStream& alpha)
{
    strip.MakeNonpalletized();
    const int width = strip.GetWidth();
    const int64_t count = int64_t{width} * strip.GetHeight();
    MColor* pixels = strip.GetPixels();
    uint8_t block[4096];
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min<int64_t>(sizeof block, count - done);
        if (alpha.ReadFully(block, n) != n)
            MStream::ThrowOperatorError();
        for (int64_t i = 0; i < n; ++i)
            pixels[done + i].Alpha = block[i];
        done += n;
    }
    strip.SetChanged();
    const int64_t frame = int64_t{width} * frameHeight;
    if (frameHeight >= strip.GetHeight() || frame <= 0)
        return;
    // The base is the first frame, already final, so later frames could be decoded in any order.
    // Stored 234 over a first-frame alpha of 200 gives 306, which wraps to 50. The inner bound
    // also covers a last frame cut short.
    for (int64_t start = frame; start < count; start += frame)
        for (int64_t i = 0; i < frame && start + i < count; ++i)
            pixels[start + i].Alpha = static_cast<uint8_t>(pixels[start + i].Alpha + pixels[i].Alpha - 128);
}
