#include "audio/MAudioBuffer.h"

#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"

#include <mad.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The client record of the decoder.
struct mp3buffer
{
    const unsigned char* Data = nullptr;
    unsigned long Remaining = 0;
    int SampleRate = 0;
    int Channels = 0;
    std::vector<float> Samples[2];
};

mad_flow mp3input(void* client, mad_stream* stream)
{
    auto* state = static_cast<mp3buffer*>(client);
    if (state->Remaining == 0)
        return MAD_FLOW_STOP;
    mad_stream_buffer(stream, state->Data, state->Remaining);
    state->Remaining = 0;
    return MAD_FLOW_CONTINUE;
}

mad_flow mp3output(void* client, const mad_header* header, mad_pcm* pcm)
{
    auto* state = static_cast<mp3buffer*>(client);
    state->Channels = pcm->channels;
    state->SampleRate = static_cast<int>(header->samplerate);
    if (pcm->channels == 0)
        return MAD_FLOW_CONTINUE;
    const size_t at = state->Samples[0].size();
    const size_t n = pcm->length;
    // A stream that turns from one channel to two has no right samples before the change:
    // they are silence, so both channels stay the same length.
    const int channels = std::min<int>(pcm->channels, 2);
    for (int c = 0; c < channels; ++c) {
        std::vector<float>& samples = state->Samples[c];
        samples.resize(at + n, 0.0f);
        const mad_fixed_t* source = pcm->samples[c];
        for (size_t i = 0; i < n; ++i)
            samples[at + i] = std::clamp(static_cast<float>(source[i] * 0x1p-28), -1.0f, 1.0f);
    }
    return MAD_FLOW_CONTINUE;
}

mad_flow mp3error(void*, mad_stream*, mad_frame*)
{
    return MAD_FLOW_CONTINUE;
}

} // namespace

void MAudioBuffer::LoadMP3(MStream& stream)
{
    Clear();
    MMemoryStream memory;
    stream.CopyTo(memory, 9223372036854775807LL);
    // libmad decodes a frame only when the bytes after it are there: zero guard bytes let the
    // last frame through.
    const unsigned char guard[MAD_BUFFER_GUARD] = {};
    memory.Write(guard, MAD_BUFFER_GUARD);
    mp3buffer state;
    state.Data = memory.GetData();
    state.Remaining = static_cast<unsigned long>(memory.GetSize());

    mad_decoder decoder;
    mad_decoder_init(&decoder, &state, mp3input, nullptr, nullptr, mp3output, mp3error, nullptr);
    mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
    mad_decoder_finish(&decoder);

    const size_t frames = state.Samples[0].size();
    if (frames == 0)
        throw MException("", "Empty or incompatible mp3 file.", 0);
    if (frames > static_cast<size_t>(kMaxLength))
        throw MException("", "Out of memory.", 0);
    const int channels = std::clamp(state.Channels, 1, 2);
    const int length = static_cast<int>(frames);
    Create(channels, state.SampleRate, length, 0);
    for (int c = 0; c < channels; ++c) {
        std::vector<float>& samples = state.Samples[c];
        samples.resize(frames, 0.0f);
        std::memcpy(ChannelData[c], samples.data(), frames * sizeof(float));
    }
}
