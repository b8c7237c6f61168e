#include "kernel/MUTF8.h"

#include "kernel/MBuffer.h"
#include "kernel/MEncoding.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <random>
#include <string>

namespace {

// About 1 MiB of UTF-8: mostly ASCII words, then Latin-1, CJK and a few astral characters.
std::u16string MakeMixedText()
{
    std::mt19937 generator(7);
    std::u16string text;
    size_t utf8Size = 0;
    while (utf8Size < (1u << 20)) {
        const uint32_t kind = generator() % 100;
        if (kind < 60) {
            text.push_back(static_cast<char16_t>(u'a' + generator() % 26));
            utf8Size += 1;
        } else if (kind < 75) {
            text.push_back(static_cast<char16_t>(0xC0 + generator() % 0x40));
            utf8Size += 2;
        } else if (kind < 97) {
            text.push_back(static_cast<char16_t>(0x4E00 + generator() % 0x5000));
            utf8Size += 3;
        } else {
            const uint32_t p = 0x1F300 + generator() % 0x300;
            text.push_back(static_cast<char16_t>(((p - 0x10000) >> 10) + 0xD800));
            text.push_back(static_cast<char16_t>((p & 0x3FF) | 0xDC00));
            utf8Size += 4;
        }
    }
    return text;
}

const std::u16string& MixedText()
{
    static const std::u16string text = MakeMixedText();
    return text;
}

const std::string& MixedUTF8()
{
    static const std::string bytes = [] {
        std::string result;
        MEncodeUTF8(MixedText().data(), static_cast<int>(MixedText().size()),
                    [&](uint8_t b) { result.push_back(static_cast<char>(b)); });
        return result;
    }();
    return bytes;
}

// Owns one iconv conversion descriptor.
class IconvHandle
{
public:
    IconvHandle(const char* to, const char* from) : mHandle(iconv_open(to, from)) {}
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    ~IconvHandle()
    {
        if (mHandle != reinterpret_cast<iconv_t>(-1))
            iconv_close(mHandle);
    }
    // Converts all of input into output (sized by the caller); the bytes written.
    size_t Convert(const char* input, size_t size, char* output, size_t room)
    {
        iconv(mHandle, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input);
        char* out = output;
        iconv(mHandle, &in, &size, &out, &room);
        return static_cast<size_t>(out - output);
    }

private:
    iconv_t mHandle;
};

void BM_UTF8Encode(benchmark::State& state)
{
    const auto text = MStringT<60>::CreateUTF16(MixedText().data(), static_cast<int>(MixedText().size()));
    const MEncoding::UTF8Codec codec;
    for (auto _ : state) {
        MBuffer bytes = codec.Encode(text, 0);
        benchmark::DoNotOptimize(bytes.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedUTF8().size()));
}
BENCHMARK(BM_UTF8Encode);

void BM_UTF8Decode(benchmark::State& state)
{
    MBuffer bytes;
    bytes.Attach(const_cast<char*>(MixedUTF8().data()), static_cast<long long>(MixedUTF8().size()));
    const MEncoding::UTF8Codec codec;
    for (auto _ : state) {
        MStringT<60> text = codec.Decode(bytes);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedUTF8().size()));
}
BENCHMARK(BM_UTF8Decode);

// Peer: iconv(3) from UTF-16LE to UTF-8.
void BM_IconvEncode(benchmark::State& state)
{
    IconvHandle handle("UTF-8", "UTF-16LE");
    const std::u16string& text = MixedText();
    std::string output(MixedUTF8().size() + 16, '\0');
    for (auto _ : state) {
        const size_t written = handle.Convert(reinterpret_cast<const char*>(text.data()), text.size() * 2,
                                              output.data(), output.size());
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedUTF8().size()));
}
BENCHMARK(BM_IconvEncode);

// Peer: iconv(3) from UTF-8 to UTF-16LE.
void BM_IconvDecode(benchmark::State& state)
{
    IconvHandle handle("UTF-16LE", "UTF-8");
    const std::string& bytes = MixedUTF8();
    std::string output(bytes.size() * 2 + 16, '\0');
    for (auto _ : state) {
        const size_t written = handle.Convert(bytes.data(), bytes.size(), output.data(), output.size());
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedUTF8().size()));
}
BENCHMARK(BM_IconvDecode);

} // namespace
