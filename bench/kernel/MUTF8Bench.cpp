/*
 * Measures UTF-8 encoding and decoding by MEncoding::UTF8Codec against iconv, on generated text
 * and on a real multilingual file. GetSample builds both samples once and keeps each as matching
 * UTF-16 and UTF-8, so every benchmark reads the same content in the form it needs. Label runs
 * after each loop and reports throughput in UTF-8 bytes for both directions, which keeps all the
 * rates comparable.
 */
#include "kernel/MUTF8.h"

#include "kernel/MBuffer.h"
#include "kernel/MEncoding.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// About 1 MiB of UTF-8: mostly ASCII words, then Latin-1, CJK and a few astral characters.
std::u16string MakeMixedText()
{
    // The fixed seed gives the same text on every run, so results can be compared between runs.
    std::mt19937 generator(7);
    std::u16string text;
    size_t utf8Size = 0;
    // The size is checked before a character is added, so the text ends at most 3 bytes past 1
    // MiB.
    while (utf8Size < (1u << 20)) {
        // The shares are 60% one-byte, 15% two-byte, 22% three-byte and 3% four-byte characters,
        // or about 1.68 UTF-8 bytes per character.
        const uint32_t kind = generator() % 100;
        if (kind < 60) {
            text.push_back(static_cast<char16_t>(u'a' + generator() % 26));
            utf8Size += 1;
        } else if (kind < 75) {
            text.push_back(static_cast<char16_t>(0xC0 + generator() % 0x40));
            utf8Size += 2;
        } else if (kind < 97) {
            // Stays within 0x4E00 to 0x9DFF, below the surrogates, so each unit is a complete
            // character.
            text.push_back(static_cast<char16_t>(0x4E00 + generator() % 0x5000));
            utf8Size += 3;
        } else {
            const uint32_t p = 0x1F300 + generator() % 0x300;
            // Splits p into a surrogate pair: 0x1F300 becomes 0xD83C and 0xDF00. The low half can
            // use p directly, because subtracting 0x10000 doesn't change the lowest ten bits.
            text.push_back(static_cast<char16_t>(((p - 0x10000) >> 10) + 0xD800));
            text.push_back(static_cast<char16_t>((p & 0x3FF) | 0xDC00));
            utf8Size += 4;
        }
    }
    return text;
}

// The same text as UTF-16 and as UTF-8.
struct Sample
{
    std::u16string text;
    std::string bytes;
};

Sample FromText(std::u16string text)
{
    // The text is moved first, so the encoding below has to read sample.text and no longer the
    // parameter.
    Sample sample{std::move(text), {}};
    MEncodeUTF8(sample.text.data(), static_cast<int>(sample.text.size()),
                [&](uint8_t b) { sample.bytes.push_back(static_cast<char>(b)); });
    return sample;
}

// Real multilingual text of this machine: the MIME database carries comments in about 70
// languages (package shared-mime-info).
Sample FromFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A missing file and an empty one both end here, which stops the run instead of timing empty
    // input.
    if (bytes.empty()) {
        std::fprintf(stderr, "%s is missing (package shared-mime-info)\n", path);
        std::abort();
    }
    MBuffer buffer;
    buffer.Attach(bytes.data(), static_cast<long long>(bytes.size()));
    const MStringT<60> text = MEncoding::UTF8Codec().Decode(buffer);
    // Copies the decoded units out, and FromText encodes them again, so both forms of the sample
    // come from the same units.
    std::u16string units(reinterpret_cast<const char16_t*>(text.GetText16()),
                         static_cast<size_t>(text.GetLength()));
    return FromText(std::move(units));
}

// Argument 0: generated mixed text; 1: the MIME database.
const Sample& GetSample(int64_t which)
{
    // Both statics are built on the first call, whichever sample is asked for. A run of the mixed
    // text alone therefore needs the MIME file too. The benchmarks make this call before their
    // timed loops.
    static const Sample mixed = FromText(MakeMixedText());
    static const Sample mime = FromFile("/usr/share/mime/packages/freedesktop.org.xml");
    return which == 0 ? mixed : mime;
}

void Label(benchmark::State& state)
{
    state.SetLabel(state.range(0) == 0 ? "mixed" : "freedesktop.org.xml");
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * GetSample(state.range(0)).bytes.size()));
}

// Owns one iconv conversion descriptor.
class IconvHandle
{
public:
    IconvHandle(const char* to, const char* from) : mHandle(iconv_open(to, from)) {}
    // Copying is forbidden because two handles would close the same descriptor.
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    ~IconvHandle()
    {
        // iconv_open reports failure as -1, not as null, and such a value must not be closed.
        if (mHandle != reinterpret_cast<iconv_t>(-1))
            iconv_close(mHandle);
    }
    // Converts all of input into output (sized by the caller); the bytes written.
    size_t Convert(const char* input, size_t size, char* output, size_t room)
    {
        // Puts the descriptor back into its initial state, so no shift state or partial character
        // carries over from the previous iteration.
        iconv(mHandle, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input);
        char* out = output;
        // iconv advances in and out and lowers size and room as it goes; the distance out has
        // moved is the number of bytes written.
        iconv(mHandle, &in, &size, &out, &room);
        return static_cast<size_t>(out - output);
    }

private:
    iconv_t mHandle;
};

void BM_UTF8Encode(benchmark::State& state)
{
    const Sample& sample = GetSample(state.range(0));
    const auto text = MStringT<60>::CreateUTF16(sample.text.data(), static_cast<int>(sample.text.size()));
    const MEncoding::UTF8Codec codec;
    for (auto _ : state) {
        // The buffer is local to the iteration, so its destruction is timed along with the
        // encoding.
        MBuffer bytes = codec.Encode(text, 0);
        benchmark::DoNotOptimize(bytes.data);
    }
    Label(state);
}
BENCHMARK(BM_UTF8Encode)->Arg(0)->Arg(1);

void BM_UTF8Decode(benchmark::State& state)
{
    const Sample& sample = GetSample(state.range(0));
    MBuffer bytes;
    // The static sample owns these bytes and outlives the benchmark; the cast only satisfies the
    // parameter type.
    bytes.Attach(const_cast<char*>(sample.bytes.data()), static_cast<long long>(sample.bytes.size()));
    const MEncoding::UTF8Codec codec;
    for (auto _ : state) {
        MStringT<60> text = codec.Decode(bytes);
        benchmark::DoNotOptimize(text);
    }
    Label(state);
}
BENCHMARK(BM_UTF8Decode)->Arg(0)->Arg(1);

// Peer: iconv(3) from UTF-16LE to UTF-8.
void BM_IconvEncode(benchmark::State& state)
{
    // Naming the byte order keeps iconv from expecting or writing a byte order mark, and matches
    // char16_t in memory on a little-endian machine.
    IconvHandle handle("UTF-8", "UTF-16LE");
    const Sample& sample = GetSample(state.range(0));
    std::string output(sample.bytes.size() + 16, '\0');
    for (auto _ : state) {
        const size_t written = handle.Convert(reinterpret_cast<const char*>(sample.text.data()),
                                              sample.text.size() * 2, output.data(), output.size());
        benchmark::DoNotOptimize(written);
    }
    Label(state);
}
BENCHMARK(BM_IconvEncode)->Arg(0)->Arg(1);

// Peer: iconv(3) from UTF-8 to UTF-16LE.
void BM_IconvDecode(benchmark::State& state)
{
    IconvHandle handle("UTF-16LE", "UTF-8");
    const std::string& bytes = GetSample(state.range(0)).bytes;
    // ASCII is the worst case, one byte growing to two. Longer sequences grow less or shrink, as
    // three bytes become two, so double the size is enough.
    std::string output(bytes.size() * 2 + 16, '\0');
    for (auto _ : state) {
        const size_t written = handle.Convert(bytes.data(), bytes.size(), output.data(), output.size());
        benchmark::DoNotOptimize(written);
    }
    Label(state);
}
BENCHMARK(BM_IconvDecode)->Arg(0)->Arg(1);

} // namespace
