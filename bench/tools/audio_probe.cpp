// One whole process of ours for the audio benchmarks: "load FILE" loads the file by its
// extension; "save FILE" loads it and writes it as FLAC to /dev/null; "spectrogram FILE" loads
// it and paints its 1920 x 512 spectrogram; "resample FILE" loads it and resamples it to 44.1 kHz.
#include "audio/MAudioBuffer.h"
#include "audio/analysis/MAudioBufferSonogramGenerator.h"
#include "graphics/MBitmap.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MException.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    try {
        MAudioBuffer buffer;
        buffer.Load(MStringT<60>(argv[2]));
        if (std::strcmp(argv[1], "save") == 0) {
            MFileStream out(MStringT<60>("/dev/null"), MFileMode::Write);
            buffer.SaveFLAC(out);
        } else if (std::strcmp(argv[1], "spectrogram") == 0) {
            MAudioBufferSpectrumBitmapGenerator generator;
            MBitmap bitmap(MVector2DT<int>{1920, 512});
            generator.GenerateBitmap(buffer, bitmap, 0);
        } else if (std::strcmp(argv[1], "resample") == 0) {
            buffer.ResampleToLength(static_cast<int>(int64_t{buffer.GetLength()} * 44100 / 48000), 1, 0);
        }
    } catch (const MException&) {
        std::fputs("failed\n", stderr);
        return 1;
    }
    return 0;
}
