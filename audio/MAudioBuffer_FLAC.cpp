/*
 * Loads and saves FLAC through libFLAC's stream decoder and encoder, with callbacks that pass the
 * library's input and output to an MStream. When loading, the metadata callback records the format
 * and makes room, the write callback appends each decoded frame as floats to MFLACState, and
 * TryLoadFLAC copies the result into the buffer only after the run has passed its checks. When
 * saving, SaveFLAC feeds the encoder interleaved integer blocks, and the encoder writes through
 * its own callbacks. The callbacks catch exceptions from the stream and turn them into status
 * codes, so none unwinds through the C library.
 */
#include "audio/MAudioBuffer.h"

#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The client record of one decoding run.
struct MFLACState
{
    MStream* Stream = nullptr;
    // The decoded samples, already as floats, in channels made the size the stream announces
    // (growing by doubling when it announces none); the buffer is then made once at the final
    // length and filled by one copy. Held counts the samples per channel.
    std::unique_ptr<MAudioBuffer> Decoded;
    // Stays at or below the length of Decoded, which is capacity and may be larger.
    long long Held = 0;
    uint32_t TotalSamples = 0;
    // The announced length in samples per channel; 0 means the stream gave none, and then only
    // kMaxLength bounds the run.
    uint64_t TotalSamples64 = 0;
    uint32_t SampleRate = 0;
    uint32_t Channels = 0;
    uint32_t BitsPerSample = 0;
    // The power of two that lifts a sample to 32-bit scale, set together with the stream
    // information.
    uint32_t Multiplier = 0;
    int MaxSamples = 0;
    bool HasStreamInfo = false;
    // The run stopped because channel 0 reached MaxSamples.
    bool LimitReached = false;
    // A frame that does not fit the stream information stops the run and fails the load.
    bool Malformed = false;
};

// Reading 0 bytes is how the end of the stream is reported. On an exception the count is set to 0
// as well, so the decoder does not take stale buffer content for data.
FLAC__StreamDecoderReadStatus MFLAC_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                         void* client)
{
    auto* state = static_cast<MFLACState*>(client);
    if (*bytes == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    try {
        *bytes = static_cast<size_t>(state->Stream->Read(buffer, static_cast<long long>(*bytes)));
    } catch (...) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                       : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus MFLAC_seek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
{
    try {
        static_cast<MFLACState*>(client)->Stream->Seek(static_cast<long long>(offset),
                                                       MStream::SeekOrigin::Start);
    } catch (...) {
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus MFLAC_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
{
    try {
        *offset = static_cast<FLAC__uint64>(static_cast<MFLACState*>(client)->Stream->GetPosition());
    } catch (...) {
        return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    }
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus MFLAC_length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
{
    try {
        *length = static_cast<FLAC__uint64>(static_cast<MFLACState*>(client)->Stream->GetSize());
    } catch (...) {
        return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
    }
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

// A stream that cannot answer counts as ended, so the decoder does not go on asking for data.
FLAC__bool MFLAC_eof(const FLAC__StreamDecoder*, void* client)
{
    try {
        return static_cast<MFLACState*>(client)->Stream->Eof();
    } catch (...) {
        return true;
    }
}

// More room for decoded samples: at least needed, by doubling.
void Grow(MFLACState& state, long long needed)
{
    // Doubling keeps the number of copies small for streams without a length: a store of 4096 that
    // needs 5000 grows to 8192. The caller has already checked that needed is within kMaxLength,
    // so the maximum stays within it too.
    const long long length =
        std::max(needed, std::min<long long>(state.Decoded->GetLength() * 2, MAudioBuffer::kMaxLength));
    auto larger = std::make_unique<MAudioBuffer>();
    larger->Allocate(static_cast<int>(state.Channels), static_cast<int>(length));
    // Only the Held samples are copied. The old store is replaced after the copy, so an allocation
    // that throws leaves it intact.
    for (int c = 0; c < static_cast<int>(state.Channels); ++c)
        std::memcpy(larger->GetChannel(c), state.Decoded->GetChannel(c),
                    static_cast<size_t>(state.Held) * sizeof(float));
    state.Decoded = std::move(larger);
}

// Appends one decoded frame behind the samples held so far. The tests run before anything is
// written, and Held moves only after every channel is stored. A refusal sets Malformed and aborts,
// while reaching the sample limit also aborts but sets LimitReached, which lets TryLoadFLAC tell
// the two apart.
FLAC__StreamDecoderWriteStatus MFLAC_writeoutput(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* client)
{
    auto* state = static_cast<MFLACState*>(client);
    const uint32_t n = frame->header.blocksize;
    // Without stream information, or with fewer channels or another width than it names, the
    // frame cannot be laid out into the channel lists.
    if (state->Malformed || !state->HasStreamInfo || state->Channels == 0 ||
        frame->header.channels < state->Channels || frame->header.bits_per_sample != state->BitsPerSample) {
        state->Malformed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // No more samples than the stream information promised (when it did), nor than a buffer holds.
    const auto held = static_cast<uint64_t>(state->Held);
    if ((state->TotalSamples64 != 0 && held + n > state->TotalSamples64) ||
        held + n > static_cast<uint64_t>(MAudioBuffer::kMaxLength)) {
        state->Malformed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    try {
        if (static_cast<long long>(held + n) > state->Decoded->GetLength())
            Grow(*state, static_cast<long long>(held + n));
        const uint32_t multiplier = state->Multiplier;
        // The product is unsigned because overflow of a signed one is undefined. A 16-bit value of
        // 16384 times 65536 is 1073741824, which scales to about 0.5.
        for (uint32_t c = 0; c < state->Channels; ++c) {
            float* samples = state->Decoded->GetChannel(static_cast<int>(c)) + held;
            const FLAC__int32* values = buffer[c];
            // The value at full 32-bit scale (a 32-bit product), then scaled in double.
            for (uint32_t i = 0; i < n; ++i)
                samples[i] = static_cast<float>(
                    static_cast<int32_t>(static_cast<uint32_t>(values[i]) * multiplier) * (1 / 2147483647.0));
        }
    } catch (...) {
        state->Malformed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    state->Held += n;
    // The test comes after a whole block is stored, so Held may pass the limit: with 10000 allowed
    // and blocks of 4096, the run stops at 12288. A stream of exactly MaxSamples samples counts as
    // having reached it.
    if (state->Held >= state->MaxSamples) {
        state->LimitReached = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Must run before the first frame is accepted, since it creates Decoded and sets the multiplier.
// Fields given as 0 keep their earlier value.
void MFLAC_meta(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    auto* state = static_cast<MFLACState*>(client);
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    if (info.total_samples != 0) {
        state->TotalSamples = static_cast<uint32_t>(info.total_samples);
        state->TotalSamples64 = info.total_samples;
    }
    if (info.sample_rate != 0)
        state->SampleRate = info.sample_rate;
    if (info.channels != 0)
        state->Channels = info.channels;
    if (info.bits_per_sample != 0)
        state->BitsPerSample = info.bits_per_sample;
    state->HasStreamInfo = true;
    // Room for the announced length, but no more than the stream could plausibly hold: a false
    // total must not reserve gigabytes.
    long long size = 0;
    try {
        size = state->Stream->GetSize();
    } catch (...) {
    }
    // This sizes only the first allocation: a stream of 1000 bytes gets room for at most 8000
    // samples per channel, and Grow supplies the rest if more really decode. With no announced
    // length or no known size, room is 0 and the first frame makes the store.
    const uint64_t room =
        std::min<uint64_t>({state->TotalSamples64, static_cast<uint64_t>(std::max(size, 0LL)) * 8,
                            static_cast<uint64_t>(MAudioBuffer::kMaxLength)});
    state->Decoded = std::make_unique<MAudioBuffer>();
    state->Held = 0;
    try {
        state->Decoded->Allocate(static_cast<int>(state->Channels), static_cast<int>(room));
    } catch (...) {
        // The exception must not leave the callback, so the flag makes the next frame abort the
        // run and the load fail.
        state->Malformed = true;
    }
    // Every width is brought to full 32-bit scale.
    const uint32_t bits = state->BitsPerSample;
    // 16 bits give 65536 and 24 bits give 256. The bounds keep the shift between 1 and 31, as
    // shifting a 32-bit value by 32 is undefined.
    state->Multiplier = bits >= 1 && bits < 32 ? uint32_t{1} << (32 - bits) : 1;
}

// libFLAC refuses to start without an error callback. The outcome is judged from the return value
// of the run and from MFLACState instead.
void MFLAC_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// On the encoder side the client pointer is the MStream itself, not an MFLACState.
FLAC__StreamEncoderWriteStatus MFLAC_write(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                           size_t bytes, uint32_t, uint32_t, void* client)
{
    if (bytes == 0)
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    try {
        static_cast<MStream*>(client)->Write(buffer, static_cast<long long>(bytes));
    } catch (...) {
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// The encoder seeks back at the end to complete the stream information at the start. Unsupported
// tells it that the stream cannot do this.
FLAC__StreamEncoderSeekStatus MFLAC_writeseek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client)
{
    try {
        static_cast<MStream*>(client)->Seek(static_cast<long long>(offset), MStream::SeekOrigin::Start);
    } catch (...) {
        return FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
    }
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus MFLAC_writetell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client)
{
    try {
        *offset = static_cast<FLAC__uint64>(static_cast<MStream*>(client)->GetPosition());
    } catch (...) {
        return FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED;
    }
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

void MFLAC_writemetadata(const FLAC__StreamEncoder*, const FLAC__StreamMetadata*, void*) {}

// Joins the fixed text and libFLAC's own name for the status. The names come from static tables,
// so they remain valid after the encoder is deleted.
[[noreturn]] void ThrowWithName(const char* text, const char* name)
{
    MStringT<60> message(text);
    message << MStringT<60>(name);
    throw MException("", message, 0);
}

// A sample at the output width: truncated toward zero, clamped to the width, NaN as silence.
int32_t Sample16(float x)
{
    // Full scale lands slightly below the largest 16-bit value: 1.0 gives 32765 and 0.5 gives
    // 16382, while 1.5 is clamped to 32767.
    const float v = x * 32765.0f;
    // Only NaN differs from itself; it has to be caught because clamp would let it through to the
    // integer cast.
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -32768.0f, 32767.0f));
}

int32_t Sample24(float x)
{
    // Computed in double, so the clamp limits and the product keep their fractions at 24 bits: 0.5
    // gives 4194302.5, cut to 4194302.
    const double v = x * 8388605.0;
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -8388608.0, 8388607.0));
}

} // namespace

// Returns false when the stream reaches maxSamples and throws when it cannot be decoded or its
// format is refused. In both cases the buffer keeps its content, because its fields are first
// written after the checks. The decoder is deleted on each path that leaves after its creation.
bool MAudioBuffer::TryLoadFLAC(MStream& stream, int maxSamples)
{
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        throw MException("", "Error allocating FLAC decoder.", 0);
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    MFLACState state;
    state.Stream = &stream;
    if (FLAC__stream_decoder_init_stream(decoder, MFLAC_read, MFLAC_seek, MFLAC_tell, MFLAC_length, MFLAC_eof,
                                         MFLAC_writeoutput, MFLAC_meta, MFLAC_error,
                                         &state) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        FLAC__stream_decoder_delete(decoder);
        throw MException("", "Error initializing FLAC decoder.", 0);
    }
    // Has to be set before processing starts; at the initial 0 the first frame would already end
    // the run.
    state.MaxSamples = maxSamples;
    const bool ok = FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_delete(decoder);
    // Tested ahead of ok, because stopping at the limit is an abort to the decoder and not a
    // damaged stream.
    if (state.LimitReached && !state.Malformed)
        return false;
    // Rates below 11000 are refused on top of the general check, so an 8000 Hz stream does not
    // load.
    if (!ok || state.Malformed || !state.HasStreamInfo || state.BitsPerSample < 8 ||
        state.BitsPerSample > 64 || state.SampleRate < 11000 || !IsValidSampleRate(state.SampleRate) ||
        state.Channels < 1 || state.Channels > 8)
        throw MException("", "Could not load FLAC file.", 0);

    BitsPerSample = static_cast<int>(state.BitsPerSample);
    // The length is what was really decoded, which may be less than the stream announced.
    const auto frames = static_cast<int>(state.Held);
    const auto channels = static_cast<int>(state.Channels);
    Create(channels, state.SampleRate, frames, 0);
    for (int c = 0; c < channels; ++c)
        std::memcpy(ChannelData[c], state.Decoded->GetChannel(c),
                    static_cast<size_t>(frames) * sizeof(float));
    return true;
}

// For callers to whom reaching the limit is an error too: the false result becomes an exception.
void MAudioBuffer::LoadFLAC(MStream& stream, int maxSamples)
{
    if (!TryLoadFLAC(stream, maxSamples))
        throw MException("", "Could not load FLAC file.", 0);
}

// Writes the samples at 16 bits, or at 24 when BitsPerSample is 24 or more, so 8-bit sources are
// stored as 16 and 32-bit ones as 24. The encoder is released before each throw that follows its
// creation.
void MAudioBuffer::SaveFLAC(MStream& stream)
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr)
        throw MException("", "Error allocating FLAC encoder.", 0);
    const bool wide = BitsPerSample >= 24;
    // Rates beyond what a FLAC stream carries are left to the encoder to refuse.
    const double rate = std::clamp(std::nearbyint(SampleRate), 0.0, 4294967295.0);
    // libFLAC accepts these settings only before the encoder is initialised. The chain stops at
    // the first one refused.
    const bool set =
        FLAC__stream_encoder_set_verify(encoder, true) &&
        FLAC__stream_encoder_set_compression_level(encoder, 8) &&
        FLAC__stream_encoder_set_channels(encoder, static_cast<uint32_t>(std::max(ChannelCount, 0))) &&
        FLAC__stream_encoder_set_bits_per_sample(encoder, wide ? 24 : 16) &&
        FLAC__stream_encoder_set_sample_rate(encoder, static_cast<uint32_t>(rate)) &&
        FLAC__stream_encoder_set_total_samples_estimate(encoder, static_cast<FLAC__uint64>(Length));
    if (!set) {
        FLAC__stream_encoder_delete(encoder);
        throw MException("", "Error initializing FLAC encoder.", 0);
    }
    const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
        encoder, MFLAC_write, MFLAC_writeseek, MFLAC_writetell, MFLAC_writemetadata, &stream);
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        FLAC__stream_encoder_delete(encoder);
        ThrowWithName("Error initializing FLAC encoder.", FLAC__StreamEncoderInitStatusString[status]);
    }
    const int channels = ChannelCount;
    // Initialisation refuses 0 channels and more than 8, so the division is defined and gives at
    // least 512 frames. Six channels use 682 frames, or 4092 of the 4096 values.
    const int framesPerBlock = 4096 / channels;
    int32_t block[4096];
    // Advances by the frames really taken: 5000 stereo frames go out as 2048, 2048 and 904.
    for (int p = 0; p < Length;) {
        const int k = std::min(Length - p, framesPerBlock);
        for (int c = 0; c < channels; ++c) {
            const float* samples = ChannelData[c] + p;
            if (wide)
                for (int i = 0; i < k; ++i)
                    block[i * channels + c] = Sample24(samples[i]);
            else
                for (int i = 0; i < k; ++i)
                    block[i * channels + c] = Sample16(samples[i]);
        }
        if (!FLAC__stream_encoder_process_interleaved(encoder, block, static_cast<uint32_t>(k))) {
            // The state belongs to the encoder, so it is read before the encoder is deleted.
            const FLAC__StreamEncoderState failed = FLAC__stream_encoder_get_state(encoder);
            FLAC__stream_encoder_delete(encoder);
            ThrowWithName("Error encoding FLAC stream.", FLAC__StreamEncoderStateString[failed]);
        }
        p += k;
    }
    // Finishing encodes the samples still held back and completes the stream information, so the
    // output is whole only once this succeeds.
    if (!FLAC__stream_encoder_finish(encoder)) {
        const FLAC__StreamEncoderState failed = FLAC__stream_encoder_get_state(encoder);
        FLAC__stream_encoder_delete(encoder);
        ThrowWithName("Error finishing FLAC stream.", FLAC__StreamEncoderStateString[failed]);
    }
    FLAC__stream_encoder_delete(encoder);
}
