#include "xml/detail/ByteScan.h"

#include "kernel/MUTF8.h"
#include "xml/detail/Utf8Names.h"

#include <emmintrin.h>

#include <climits>
#include <new>

namespace ByteScan {

namespace {

inline __m128i Load(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

/// Mask of the bytes that are a carriage return or zero.
inline int LineBreakers(__m128i v)
{
    return _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, _mm_set1_epi8(13))));
}

/// Bytes of the well-formed sequence at bytes (not U+FEFF); 0 when it is not one.
std::size_t WellFormedLength(const uint8_t* bytes, std::size_t size)
{
    const std::size_t length = Utf8Names::SequenceLength(bytes, size);
    if (length == 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return 0; // U+FEFF vanishes when decoded
    return length;
}

} // namespace

std::size_t CleanUTF8Length(const uint8_t* bytes, std::size_t size)
{
    std::size_t i = 0;
    while (i < size) {
        if (size - i >= 16) {
            const __m128i v = Load(bytes + i);
            const int flagged = _mm_movemask_epi8(v) | LineBreakers(v);
            if (flagged == 0) {
                i += 16;
                continue;
            }
            i += static_cast<std::size_t>(
                __builtin_ctz(static_cast<unsigned>(flagged))); // plain ASCII before it
        }
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            if (b == 0 || b == 13)
                return i;
            ++i;
            continue;
        }
        const std::size_t length = WellFormedLength(bytes + i, size - i);
        if (length == 0)
            return i;
        i += length;
    }
    return size;
}

void NormalizeUTF8(const uint8_t* bytes, std::size_t size, std::vector<uint8_t>& text)
{
    TextWriter writer(text);
    MUTF8Decoder decoder;
    const auto emit = [&](char16_t c) {
        if (c == 0)
            writer.Put(u'\n');
        else if (c != u'\r')
            writer.Put(c);
    };
    std::size_t i = 0;
    while (i < size) {
        if (size - i >= 16 && !decoder.IsPending()) {
            const __m128i v = Load(bytes + i);
            if (_mm_movemask_epi8(v) == 0 && LineBreakers(v) == 0) {
                writer.Finish();
                text.insert(text.end(), bytes + i, bytes + i + 16);
                i += 16;
                continue;
            }
        }
        decoder.Put(bytes[i++], emit);
    }
    writer.Finish();
}

void TextWriter::PutCode(uint32_t p)
{
    if (p < 0x80) {
        mText.push_back(static_cast<uint8_t>(p));
    } else if (p < 0x800) {
        const uint8_t b[2] = {static_cast<uint8_t>(0xC0 | (p >> 6)), static_cast<uint8_t>(0x80 | (p & 0x3F))};
        mText.insert(mText.end(), b, b + 2);
    } else if (p < 0x10000) {
        const uint8_t b[3] = {static_cast<uint8_t>(0xE0 | (p >> 12)),
                              static_cast<uint8_t>(0x80 | ((p >> 6) & 0x3F)),
                              static_cast<uint8_t>(0x80 | (p & 0x3F))};
        mText.insert(mText.end(), b, b + 3);
    } else {
        const uint8_t b[4] = {
            static_cast<uint8_t>(0xF0 | (p >> 18)), static_cast<uint8_t>(0x80 | ((p >> 12) & 0x3F)),
            static_cast<uint8_t>(0x80 | ((p >> 6) & 0x3F)), static_cast<uint8_t>(0x80 | (p & 0x3F))};
        mText.insert(mText.end(), b, b + 4);
    }
}

void TextWriter::Put(char16_t unit)
{
    const bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
    const bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
    if (isLow && mPendingHigh != 0) {
        PutCode((uint32_t(mPendingHigh) - 0xD800) * 1024 + (unit - 0xDC00) + 0x10000);
        mPendingHigh = 0;
        return;
    }
    Finish();
    if (isHigh)
        mPendingHigh = unit;
    else
        PutCode(unit);
}

void TextWriter::Finish()
{
    if (mPendingHigh != 0)
        PutCode(mPendingHigh);
    mPendingHigh = 0;
}

char16_t CharacterAt(const uint8_t* bytes, std::size_t size)
{
    const uint8_t lead = bytes[0];
    const std::size_t length = SequenceLength(lead);
    if (length == 1 || length > size)
        return lead;
    if (length == 2)
        return static_cast<char16_t>((lead & 0x1F) << 6 | (bytes[1] & 0x3F));
    if (length == 3)
        return static_cast<char16_t>((lead & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
    const uint32_t p =
        (lead & 0x07u) << 18 | (bytes[1] & 0x3Fu) << 12 | (bytes[2] & 0x3Fu) << 6 | (bytes[3] & 0x3Fu);
    return static_cast<char16_t>(((p - 0x10000) >> 10) + 0xD800);
}

bool IsASCII(const uint8_t* bytes, std::size_t size)
{
    std::size_t i = 0;
    __m128i any = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16)
        any = _mm_or_si128(any, Load(bytes + i));
    uint8_t tail = 0;
    for (; i < size; ++i)
        tail |= bytes[i];
    return _mm_movemask_epi8(any) == 0 && tail < 0x80;
}

namespace {

template <int N>
void AppendTextTo(MStringT<N>& text, const uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return;
    if (size >= static_cast<std::size_t>(INT_MAX) - static_cast<std::size_t>(text.GetLength()))
        throw std::bad_alloc();
    if (IsASCII(bytes, size)) {
        text.AppendString(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
        return;
    }
    // A sequence never gives more units than bytes.
    const int old = text.GetLength();
    text.PrepareToModifyAndResize(old + static_cast<int>(size));
    MChar* out = text.GetCharacters() + old;
    int count = 0;
    for (std::size_t i = 0; i < size;) {
        const uint8_t lead = bytes[i];
        const std::size_t length = SequenceLength(lead);
        if (length == 1 || length > size - i) {
            out[count++] = MChar(char16_t(lead < 0x80 ? lead : kUTF8BrokenCharacter));
            ++i;
            continue;
        }
        const char16_t first = CharacterAt(bytes + i, size - i);
        out[count++] = MChar(first);
        if (length == 4) {
            const uint32_t p = (lead & 0x07u) << 18 | (bytes[i + 1] & 0x3Fu) << 12 |
                               (bytes[i + 2] & 0x3Fu) << 6 | (bytes[i + 3] & 0x3Fu);
            out[count++] = MChar(char16_t((p & 0x3FF) | 0xDC00));
        }
        i += length;
    }
    text.SetLength(old + count);
}

} // namespace

void AppendText(MStringT<60>& text, const uint8_t* bytes, std::size_t size)
{
    AppendTextTo(text, bytes, size);
}

bool DecodeLatin1(const uint8_t* bytes, std::size_t size, std::string& latin1)
{
    latin1.resize(size);
    std::size_t count = 0;
    for (std::size_t i = 0; i < size;) {
        const uint8_t lead = bytes[i];
        const std::size_t length = SequenceLength(lead);
        if (length == 1 || length > size - i) {
            // As AppendText reads it: a stray byte is the broken-sequence character.
            latin1[count++] = static_cast<char>(lead < 0x80 ? lead : kUTF8BrokenCharacter);
            ++i;
            continue;
        }
        if ((lead != 0xC2 && lead != 0xC3) || (bytes[i + 1] & 0xC0) != 0x80)
            return false; // above U+00FF, or left to AppendText's own reading
        latin1[count++] = static_cast<char>((lead & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
        i += 2;
    }
    latin1.resize(count);
    return true;
}

bool IsCollapsed(const uint8_t* bytes, std::size_t size)
{
    std::size_t i = 0;
    const __m128i below = _mm_set1_epi8(31);
    const __m128i blank = _mm_set1_epi8(' ');
    for (; i + 17 <= size; i += 16) {
        const __m128i v = Load(bytes + i);
        const __m128i after = Load(bytes + i + 1);
        // v < 32 unsigned: min(v, 31) == v.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, below), v);
        const __m128i twice = _mm_and_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(after, blank));
        if (_mm_movemask_epi8(_mm_or_si128(control, twice)) != 0)
            return false;
    }
    for (; i < size; ++i) {
        if (bytes[i] < 32 || (bytes[i] == ' ' && i + 1 < size && bytes[i + 1] == ' '))
            return false;
    }
    return true;
}

std::size_t FindEither(const uint8_t* bytes, std::size_t size, uint8_t a, uint8_t b)
{
    std::size_t i = 0;
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    for (; i + 16 <= size; i += 16) {
        const __m128i v = Load(bytes + i);
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; i < size; ++i) {
        if (bytes[i] == a || bytes[i] == b)
            return i;
    }
    return size;
}

std::size_t FindWhitespaceOr(const uint8_t* bytes, std::size_t size, uint8_t stop)
{
    std::size_t i = 0;
    const __m128i space = _mm_set1_epi8(32);
    const __m128i vs = _mm_set1_epi8(static_cast<char>(stop));
    for (; i + 16 <= size; i += 16) {
        const __m128i v = Load(bytes + i);
        // v <= 32 unsigned: min(v, 32) == v.
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, space), v);
        const int mask = _mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(v, vs)));
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; i < size; ++i) {
        if (bytes[i] <= 32 || bytes[i] == stop)
            return i;
    }
    return size;
}

std::size_t FindFolded(std::string_view text, std::string_view pattern)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (pattern.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < pattern.size() && fold(text[i + k]) == fold(pattern[k]))
            ++k;
        if (k == pattern.size())
            return i;
    }
    return std::string_view::npos;
}

} // namespace ByteScan
