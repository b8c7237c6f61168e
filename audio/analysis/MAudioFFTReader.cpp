/*
 * Gathers the samples of one channel into overlapping frames and takes each through window, FFT
 * and three hooks, which do nothing here. Actualise sizes the window and frames from N and
 * Overlap, and Process takes no samples until they match the current N. FillPosition carries a
 * partly filled frame from one call to the next.
 */
#include "audio/analysis/MAudioFFTReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

MAudioFFTReader::MAudioFFTReader() = default;
MAudioFFTReader::~MAudioFFTReader() = default;

void MAudioFFTReader::Actualise()
{
    // After N shrinks, a larger fill count would give Process a negative copy length.
    FillPosition = std::min(FillPosition, N);
    Window.Actualise(N, MSignalWindowType::Hann, false);
    // The product is truncated in double; an overlap beyond 1 or NaN still keeps 0 .. N - 1.
    const double kept = Overlap * N;
    // N 1024 with overlap 0.875 keeps 896 samples, so each following frame needs 128 new ones. K
    // stays below N because a frame kept whole would never take in new samples.
    K = kept >= 1 ? static_cast<int32_t>(std::min<double>(N - 1, std::trunc(kept))) : 0;
    KeptFraction = N > 0 ? double(K) / N : 0;
    HopFraction = 1 - Overlap;
    if (static_cast<int>(InputFrame.size()) < N)
        InputFrame.resize(N);
    if (static_cast<int>(WorkFrame.size()) < N)
        WorkFrame.resize(N);
}

void MAudioFFTReader::Reset()
{
    if (N == 0)
        return;
    FillPosition = 0;
    std::fill(InputFrame.begin(), InputFrame.end(), 0.0f);
    std::fill(WorkFrame.begin(), WorkFrame.end(), 0.0f);
}

void MAudioFFTReader::SetOverlap(double overlap)
{
    if (std::fabs(overlap - Overlap) < 1e-10)
        return;
    Overlap = overlap;
    if (N > 0)
        Actualise();
}

void MAudioFFTReader::Process(const float* samples, int count)
{
    FFT.SetSize(N);
    // A reader whose frames were not grown by Actualise would write past them.
    if (count < 1 || N < 2 || static_cast<int>(InputFrame.size()) < N || Window.Length != N)
        return;
    float* input = InputFrame.data();
    float* work = WorkFrame.data();
    const float* window = Window.GetData();
    while (count > 0) {
        const int m = std::min(count, N - FillPosition);
        std::memcpy(input + FillPosition, samples, sizeof(float) * m);
        FillPosition += m;
        if (FillPosition == N) {
            ProcessBeforeWindowing(N, input);
            for (int i = 0; i < N; ++i)
                work[i] = input[i] * window[i];
            ProcessBeforeFFT(N, work);
            FFT.Forward(work);
            ProcessFFT(N, work);
            // Source and target overlap once K exceeds half of N, which memcpy does not allow.
            std::memmove(input, input + (N - K), sizeof(float) * K);
            FillPosition = K;
        }
        count -= m;
        samples += m;
    }
}

void MAudioFFTReader::ProcessBeforeWindowing(int, float*) {}
void MAudioFFTReader::ProcessBeforeFFT(int, float*) {}
void MAudioFFTReader::ProcessFFT(int, float*) {}
