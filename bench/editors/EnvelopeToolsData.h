#pragma once
// The files of the envelope tools' benchmarks, shared by the in-process benchmark and the
// whole-process program: 100,000 CSV lines "x;y" in shuffled x order, as a spreadsheet would
// write them, and ten minutes of one channel at 48 kHz (a tone under a slow swell), also as a
// 16-bit WAV file.
#include "audio/MAudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int kEnvelopeBenchLines = 100000;
constexpr int kEnvelopeBenchRate = 48000;
constexpr int kEnvelopeBenchSeconds = 600;

/// The samples per window the level analysis measures over length samples at 1 ms detail: the
/// analysis makes at most 65,536 windows, so ten minutes are measured in windows of 440 samples;
/// the peers measure the same windows.
inline int EnvelopeBenchLevelWindow(int length)
{
    const int span = length - 1;
    return std::max(kEnvelopeBenchRate / 1000, (span + 65535) / 65536);
}

inline bool WriteEnvelopeBenchCSV(const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    unsigned state = 77;
    for (int i = 0; i < kEnvelopeBenchLines; ++i) {
        state = state * 1664525u + 1013904223u;
        const double x = static_cast<double>(state >> 8) / (1 << 24);
        std::fprintf(out, "%.6f;%.6f\r\n", x, 0.5 + 0.5 * std::sin(x * 40));
    }
    return std::fclose(out) == 0;
}

inline void MakeEnvelopeBenchAudio(MAudioBuffer& audio)
{
    audio.Create(1, kEnvelopeBenchRate, kEnvelopeBenchRate * kEnvelopeBenchSeconds, 0);
    float* samples = audio.GetChannel(0);
    for (int i = 0; i < audio.GetLength(); ++i)
        samples[i] = (0.5f + 0.4f * std::sin(static_cast<float>(i) * 1e-5f)) *
                     std::sin(static_cast<float>(i % 480) * (2 * 3.14159265f / 480));
}

/// The first channel as a mono 16-bit PCM WAV file.
inline bool WriteEnvelopeBenchWAV(const std::string& path, const MAudioBuffer& audio)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const uint32_t rate = static_cast<uint32_t>(audio.GetSampleRate());
    const uint32_t data = static_cast<uint32_t>(audio.GetLength()) * 2;
    const auto le = [out](uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b)
            std::fputc(static_cast<int>((value >> (8 * b)) & 0xFF), out);
    };
    std::fputs("RIFF", out);
    le(36 + data, 4);
    std::fputs("WAVEfmt ", out);
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(rate, 4);
    le(rate * 2, 4);
    le(2, 2);
    le(16, 2);
    std::fputs("data", out);
    le(data, 4);
    std::vector<int16_t> pcm(static_cast<size_t>(audio.GetLength()));
    const float* samples = audio.GetChannel(0);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lrint(std::fmax(-1.0f, std::fmin(1.0f, samples[i])) * 32767));
    std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), out);
    return std::fclose(out) == 0;
}
