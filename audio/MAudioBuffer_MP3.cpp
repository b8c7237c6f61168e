#include "audio/MAudioBuffer.h"
#include "audio/MAudioStreams.h"

#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"

#include <mad.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The client record of the decoder.
struct mp3buffer
{
    const unsigned char* Data = nullptr;
    unsigned long Remaining = 0;
    int SampleRate = 0;
    int Channels = 0;
    // Two channels of decoded samples, grown by doubling; Count holds each one's samples. A
    // channel that starts later than the first (a stream turning from mono to stereo) is
    // silent before its start, so both stay aligned.
    std::unique_ptr<MAudioBuffer> Samples;
    long long Count[2] = {};
    long long Room = 0;
    // The samples did not fit in memory: decoding stopped and the load fails.
    bool OutOfMemory = false;
};

void Grow(mp3buffer& state, long long needed)
{
    if (needed > MAudioBuffer::kMaxLength)
        throw MException("", "Out of memory.", 0);
    const long long length = std::max(needed, std::min<long long>(state.Room * 2, MAudioBuffer::kMaxLength));
    auto larger = std::make_unique<MAudioBuffer>();
    larger->Allocate(2, static_cast<int>(length));
    if (state.Samples)
        for (int c = 0; c < 2; ++c)
            std::memcpy(larger->GetChannel(c), state.Samples->GetChannel(c),
                        static_cast<size_t>(state.Count[c]) * sizeof(float));
    state.Samples = std::move(larger);
    state.Room = length;
}

/// Samples per channel the frames hold, from their headers alone: the decoder then writes into
/// one block of the right size instead of growing and copying it. 0 when no header is found.
long long CountSamples(const unsigned char* data, unsigned long size)
{
    mad_stream stream;
    mad_stream_init(&stream);
    mad_stream_buffer(&stream, data, size);
    mad_header header;
    mad_header_init(&header);
    long long total = 0;
    for (;;) {
        if (mad_header_decode(&header, &stream) == 0)
            total += 32 * static_cast<long long>(MAD_NSBSAMPLES(&header));
        else if (!MAD_RECOVERABLE(stream.error))
            break; // the end of the data, or no memory
    }
    mad_header_finish(&header);
    mad_stream_finish(&stream);
    return total;
}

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
    const long long at = state->Count[0];
    const long long n = pcm->length;
    try {
        if (at + n > state->Room)
            Grow(*state, at + n);
    } catch (...) {
        state->OutOfMemory = true;
        return MAD_FLOW_BREAK;
    }
    const int channels = std::min<int>(pcm->channels, 2);
    for (int c = 0; c < channels; ++c) {
        float* samples = state->Samples->GetChannel(c);
        std::fill(samples + state->Count[c], samples + at, 0.0f);
        const mad_fixed_t* source = pcm->samples[c];
        for (long long i = 0; i < n; ++i)
            samples[at + i] = std::clamp(static_cast<float>(source[i] * 0x1p-28), -1.0f, 1.0f);
        state->Count[c] = at + n;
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
    // The whole stream in memory, followed by zero guard bytes: libmad decodes a frame only
    // when the bytes after it are there, and the guard lets the last frame through.
    std::vector<unsigned char> bytes;
    const long long left = MAudioStreams::BytesLeft(stream);
    if (left >= 0) {
        bytes.resize(static_cast<size_t>(left) + MAD_BUFFER_GUARD);
        bytes.resize(static_cast<size_t>(stream.ReadFully(bytes.data(), left)) + MAD_BUFFER_GUARD);
    } else {
        MMemoryStream memory;
        stream.CopyTo(memory, 9223372036854775807LL);
        bytes.assign(memory.GetData(), memory.GetData() + memory.GetSize());
        bytes.resize(bytes.size() + MAD_BUFFER_GUARD);
    }
    mp3buffer state;
    state.Data = bytes.data();
    state.Remaining = static_cast<unsigned long>(bytes.size());
    // Room for every frame's samples; without headers, about two samples per encoded byte
    // (192 kbit/s at 44.1 kHz). A frame beyond still grows the block.
    const long long counted = CountSamples(bytes.data(), static_cast<unsigned long>(bytes.size()));
    Grow(state,
         std::min<long long>(counted > 0 ? counted : static_cast<long long>(bytes.size()) * 2, kMaxLength));

    mad_decoder decoder;
    mad_decoder_init(&decoder, &state, mp3input, nullptr, nullptr, mp3output, mp3error, nullptr);
    mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
    mad_decoder_finish(&decoder);

    if (state.OutOfMemory)
        throw MException("", "Out of memory.", 0);
    const long long frames = state.Count[0];
    if (frames == 0)
        throw MException("", "Empty or incompatible mp3 file.", 0);
    const int channels = std::clamp(state.Channels, 1, 2);
    if (ReservedLength == 0) {
        // The decoder's channels become this buffer's: a second full-size block would cost
        // fresh pages and a copy of every sample.
        MAudioBuffer& decoded = *state.Samples;
        SampleRate = state.SampleRate;
        ResizeLists(channels);
        for (int c = 0; c < channels; ++c) {
            std::swap(ChannelMemory[c], decoded.ChannelMemory[c]);
            std::swap(ChannelData[c], decoded.ChannelData[c]);
            std::fill(ChannelData[c] + std::min(state.Count[c], frames), ChannelData[c] + frames, 0.0f);
        }
        Length = decoded.Length;
        AllocatedLength = decoded.AllocatedLength;
        Shorten(static_cast<int>(frames));
        return;
    }
    Create(channels, state.SampleRate, static_cast<int>(frames), 0);
    for (int c = 0; c < channels; ++c) {
        const long long filled = std::min(state.Count[c], frames);
        std::memcpy(ChannelData[c], state.Samples->GetChannel(c),
                    static_cast<size_t>(filled) * sizeof(float));
        std::fill(ChannelData[c] + filled, ChannelData[c] + frames, 0.0f);
    }
}
