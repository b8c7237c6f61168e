// libFuzzer target for the audio readers: every input is read as WAV (with its kept chunks),
// AIFF, MAF, FLAC and MP3. Bad input must raise an MException, never crash, hang or allocate
// what the input cannot hold; what loads is saved as FLAC again when it is small.
#include "audio/MAudioBuffer.h"
#include "audio/MWAVReader.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

namespace {

void SaveSmall(MAudioBuffer& buffer)
{
    if (buffer.GetChannelCount() < 1 || buffer.GetChannelCount() > 8 ||
        int64_t{buffer.GetLength()} * buffer.GetChannelCount() > 65536)
        return;
    MMemoryStream out;
    Try([&] { buffer.SaveFLAC(out); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    MAudioBuffer buffer;
    Try([&] { buffer.LoadWAV(input.FromStart()); });
    SaveSmall(buffer);
    MWAVCustomChunks chunks;
    Try([&] { chunks.Load(input.FromStart()); });
    Try([&] { buffer.LoadAIFF(input.FromStart()); });
    SaveSmall(buffer);
    Try([&] { buffer.LoadMAF(input.FromStart()); });
    // A FLAC stream of a few bytes may decode to millions of silent samples (constant
    // subframes); the limit keeps each run quick. The buffer's own limit is tested by the unit
    // tests.
    Try([&] { buffer.LoadFLAC(input.FromStart(), 1 << 20); });
    SaveSmall(buffer);
    Try([&] { buffer.LoadMP3(input.FromStart()); });
    return 0;
}
