#pragma once

#include "audio/analysis/MFFT.h"
#include "audio/analysis/MLogScaleConvertor.h"
#include "audio/analysis/MSignalWindow.h"
#include "kernel/MColor.h"
#include "kernel/MList.h"
#include "kernel/MThreadPool.h"

#include <cstdint>
#include <vector>

class MAudioBuffer;
class MBitmap;

/// Paints the spectrogram of a buffer's first channel: one windowed FFT per pixel of the time
/// axis, its magnitudes on 1024 log-spaced frequencies from 20 Hz to 20 kHz, in decibels between
/// Floor and Ceiling, coloured through Colors. The slices run as tasks on the first thread pool
/// of MGlobals and on the calling thread; the generator owns the tasks and keeps them (with
/// their tables) from the first call on. The owner sets the public fields; one caller at a time.
class MAudioBufferSpectrumBitmapGenerator
{
public:
    /// One slice of the time axis with its own FFT, window, tables and work area.
    class MProcessingTask final : public MThreadPool::Task
    {
    public:
        explicit MProcessingTask(MAudioBufferSpectrumBitmapGenerator& generator) : Generator(generator) {}

        /// Paints the columns (or rows) [SliceFirst, SliceEnd) of the time axis.
        void ProcessTask() override;

        MAudioBufferSpectrumBitmapGenerator& Generator;
        const MAudioBuffer* Buffer = nullptr;
        MBitmap* Bitmap = nullptr;
        int32_t SliceFirst = 0;
        int32_t SliceEnd = 0;
        float Gain = 1.0f;
        MFFT<float> FFT;
        MSignalWindowT<float> Window{MSignalWindowType::Hann, 170};
        std::vector<float> HeapWork;
        MLogScaleConvertor<float> Convertor;
    };

    MAudioBufferSpectrumBitmapGenerator();
    ~MAudioBufferSpectrumBitmapGenerator();

    /// Paints the whole bitmap; returns when every slice is done. Throws "Bitmap is not
    /// initialized." (0) for a bitmap without pixels; an empty buffer, or one whose rate is
    /// below 1000 Hz, gives a transparent picture.
    void GenerateBitmap(MAudioBuffer& buffer, MBitmap& bitmap, char normalise);

    /// The FFT size for a rate: the power of two nearest to rate x 4096 / 48000, at most 65536.
    static int GetFFTSize(double sampleRate);

    char Vertical = 0;
    int32_t FirstSample = 0;
    int32_t LastSample = 2147483647;
    double FrequencyLow = 0;
    double FrequencyHigh = 1;
    double DecibelFloor = -140;
    double DecibelCeiling = 0;
    MColor Colors[5] = {
        {0, 0, 0, 0}, {20, 60, 120, 255}, {190, 110, 0, 255}, {255, 190, 0, 255}, {255, 255, 255, 255}};
    MList<MProcessingTask> Tasks;

    /// The colour of a level v (0 at the floor, 1 at the ceiling) through the five colours.
    MColor GetColor(float v) const;
};
