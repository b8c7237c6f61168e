#pragma once

#include "kernel/MColor.h"
#include "kernel/MList.h"
#include "kernel/MString.h"

#include <cstdint>

class MBitmap;
class MEnvelopeComputer;
class MStream;
class MWAVCustomChunks;

/// Planar multichannel audio: a number of channels of equal length, each its own array of
/// 32-bit floats (full scale -1 .. 1), one rate for all. A buffer owns its channel memory (made
/// by Allocate, with one zeroed guard sample before each channel and three after it) or refers
/// to memory of someone else (Attach). One thread changes a buffer at a time.
class MAudioBuffer
{
public:
    /// The longest channel a buffer holds: the block of a channel (length + 4 samples of 4
    /// bytes) must stay addressable by a 32-bit length.
    static constexpr int kMaxLength = 2147483647 - 4;
    /// The sample rates a file may carry: the readers refuse a file outside them as broken.
    static constexpr double kMinSampleRate = 1;
    static constexpr double kMaxSampleRate = 768000;
    /// True for a rate within kMinSampleRate .. kMaxSampleRate (not a number: false).
    static constexpr bool IsValidSampleRate(double rate)
    {
        return rate >= kMinSampleRate && rate <= kMaxSampleRate;
    }

    /// Empty: no channels, length 0, 48000 Hz, 32 bits per sample, FloatSource set.
    MAudioBuffer();
    ~MAudioBuffer();
    MAudioBuffer(const MAudioBuffer&) = delete;
    MAudioBuffer& operator=(const MAudioBuffer&) = delete;

    // --- Memory ---------------------------------------------------------------------------------

    /// Frees owned channel memory and the custom chunks; keeps the channel count, rate, bits,
    /// peak, the source flags and the file name.
    void Clear();
    /// Gives the buffer channels owned channels of length samples, unless it has exactly that
    /// shape already. A negative count or a length beyond kMaxLength throws "Out of memory.".
    void Allocate(int channels, int length);
    /// Makes the block of one channel; Allocate has sized the lists before.
    void AllocateChannel(int channel, int length);
    /// Refers to caller-owned arrays without copying; channel c starts at arrays[c] + offset.
    void Attach(float** arrays, int channels, int length, int offset);
    /// Refers to the samples of source from sample offset on, without copying; the caller keeps
    /// offset + length within the source.
    void Attach(MAudioBuffer& source, int length, int offset);
    /// Forgets the channel pointers without freeing anything (for attached buffers).
    void Detach();
    /// Exchanges everything with other: samples, shape, rate, flags, chunks and file name. Costs
    /// no copy; a load into a fresh buffer is swapped in only once it succeeded.
    void Swap(MAudioBuffer& other) noexcept;
    /// Sets the shape and rate, reallocating only on a change; zeroes every sample when clear
    /// is set.
    void Create(int channels, double rate, int length, char clear);

    // --- Files ----------------------------------------------------------------------------------

    /// Loads a file of any supported kind: by its extension, or else by trying every reader.
    void Load(const MStringT<60>& path);
    /// The system decoder; there is none on this platform, so it always fails.
    void LoadOSX(const MStringT<60>& path);
    /// The WAV file entry; also reads the file's custom chunks into CustomChunks.
    void LoadWAV(const MStringT<60>& path);
    void LoadAIFF(const MStringT<60>& path);
    void LoadMAF(const MStringT<60>& path);
    void LoadFLAC(const MStringT<60>& path, int maxSamples);
    void LoadMP3(const MStringT<60>& path);

    /// Reads a RIFF WAVE stream whole.
    void LoadWAV(MStream& stream);
    /// Reads an AIFF or AIFC stream whole.
    void LoadAIFF(MStream& stream);
    /// Reads a MAF stream (60-byte header, then each channel's 32-bit samples in turn).
    void LoadMAF(MStream& stream);
    /// Decodes a FLAC stream; fails once channel 0 holds maxSamples samples.
    void LoadFLAC(MStream& stream, int maxSamples);
    /// As LoadFLAC, but a stream reaching maxSamples samples gives false, decoding no further and
    /// leaving the buffer as it was; other failures throw as there.
    [[nodiscard]] bool TryLoadFLAC(MStream& stream, int maxSamples);
    /// Writes the buffer as FLAC (16-bit below 24 bits per sample, else 24-bit) at the stream's
    /// position.
    void SaveFLAC(MStream& stream);
    /// Decodes an MPEG audio stream from its position to its end.
    void LoadMP3(MStream& stream);

    /// Converts bytes of interleaved little-endian samples of bits 8 (unsigned, 128 silence), 16, 24, 32 or
    /// 64 (integer, or IEEE float for 32 and 64 with isFloat) into the first channels channels; skipChannels
    /// more samples per frame are passed over. At startFrame 0 the buffer first takes the shape
    /// of the data; otherwise the frames must lie within Length.
    void Convert(void* data, int bytes, int bits, int channels, char isFloat, int skipChannels,
                 int startFrame);

    // --- Analysis and pictures ------------------------------------------------------------------

    /// The value scales of a waveform picture.
    struct BitmapTransformation
    {
        enum Enum : int32_t
        {
            None = 0,
            Abs = 1,
            Sqr = 2,
            dBLR1 = 3, ///< 80 dB: 1e-4 gives 0, 1 gives 1
            dBLR0 = 4, ///< 120 dB: 1e-6 gives 0, 1 gives 1
        };
    };

    /// Paints samples first .. last of every channel (colour1 for even channels, colour2 for odd
    /// ones), value high at the top (or left) and low at the bottom (or right): a polyline when
    /// the range has fewer steps than the time axis has pixels, else min-max spans. Throws
    /// "Bitmap is not initialized." (0) for a bitmap without pixels; an empty buffer draws nothing.
    void CreateBitmap(MBitmap& bitmap, char vertical, int first, int last, double low, double high,
                      MColor colour1, MColor colour2, BitmapTransformation::Enum transformation,
                      char normalise);
    /// The largest sample magnitude over every channel, also stored in Peak.
    float UpdatePeak();

    /// Resamples every channel to length samples (sinc: the 37-tap sinc table, else the cubic
    /// stretch); scaleGain multiplies by the old over the new length. A length of 0 or less
    /// clears the channels.
    void ResampleToLength(int length, char sinc, char scaleGain);
    /// Writes (or adds) count frames at destinationStart from source read at sourcePosition
    /// advancing by step (> 0), times gain or the envelope, panned and widened when this buffer
    /// is stereo; returns the source position after the frames read.
    double TransferStretch(int destinationStart, int count, MAudioBuffer& source, double sourcePosition,
                           double step, float gain, float pan, float width, MEnvelopeComputer* envelope,
                           char add);

    // --- Reading --------------------------------------------------------------------------------

    int GetChannelCount() const { return ChannelCount; }
    int GetLength() const { return Length; }
    double GetSampleRate() const { return SampleRate; }
    float* GetChannel(int channel) { return ChannelData[channel]; }
    const float* GetChannel(int channel) const { return ChannelData[channel]; }
    bool IsExternalMemory() const { return (Flags & kExternalMemory) != 0; }
    bool IsFloatSource() const { return (Flags & kFloatSource) != 0; }
    void SetFloatSource(bool on) { SetFlag(kFloatSource, on); }
    bool IsSamples16Bit() const { return (Flags & kSamples16Bit) != 0; }
    void SetSamples16Bit(bool on) { SetFlag(kSamples16Bit, on); }

    /// Drops the samples after newLength (at most Length), zeroing the guard samples after the
    /// new end of owned channels; the memory stays.
    void Shorten(int newLength);

    static constexpr uint8_t kExternalMemory = 1;
    static constexpr uint8_t kFloatSource = 2;
    static constexpr uint8_t kSamples16Bit = 4;

    MListT<float*, (MItemType::Enum)0, 1, 2> ChannelData;
    MListT<float*, (MItemType::Enum)0, 1, 2> ChannelMemory;
    int Length = 0;
    double SampleRate = 48000.0;
    int ChannelCount = 0;
    float Peak = 0;
    int AllocatedLength = 0;
    /// When not 0, owned channels are reserved address space for this many samples (+ 4).
    int ReservedLength = 0;
    /// The kept chunks of the WAV file the buffer was loaded from; owned, or null.
    MWAVCustomChunks* CustomChunks = nullptr;
    int BitsPerSample = 32;
    uint8_t Flags = kFloatSource;
    MStringT<60> FileName;

private:
    void SetFlag(uint8_t flag, bool on) { Flags = on ? Flags | flag : Flags & ~flag; }
    void ZeroGuards(int channel, int length);
    void ResizeLists(int channels);
    void DeleteCustomChunks();
};
