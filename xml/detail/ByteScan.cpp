#include "xml/detail/ByteScan.h"

#include "kernel/MSystemInformation.h"
#include "kernel/MUTF8.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <climits>
#include <cstring>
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

/// Index after the characters from i up to at least until (or the size), checked one at a
/// time; stops at a byte that is not clean (its index, with clean cleared).
std::size_t CheckCharacters(const uint8_t* bytes, std::size_t size, std::size_t i, std::size_t until,
                            bool& clean)
{
    clean = true;
    while (i < size && i < until) {
        const std::size_t length = CleanCharacterLength(bytes + i, size - i);
        if (length == 0) {
            clean = false;
            return i;
        }
        i += length;
    }
    return i;
}

/// The lead byte of the checked character that runs into position when carry (its continuation
/// bytes still due) is set; else position.
inline std::size_t CharacterStart(const uint8_t* bytes, std::size_t position, unsigned carry)
{
    if (carry == 0)
        return position;
    std::size_t start = position - 1;
    while ((bytes[start] & 0xC0) == 0x80)
        --start;
    return start;
}

} // namespace

namespace {

inline unsigned Mask(__m128i v)
{
    return static_cast<unsigned>(_mm_movemask_epi8(v));
}

inline __m128i Equal(__m128i v, uint8_t byte)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte)));
}

/// Bytes of v of code at most limit (unsigned).
inline __m128i AtMost(__m128i v, uint8_t limit)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(limit))), v);
}

/// Set bits of a 16-bit mask (no popcnt instruction in the baseline set).
inline unsigned CountBits(unsigned mask)
{
    mask = mask - ((mask >> 1) & 0x5555u);
    mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
    mask = (mask + (mask >> 4)) & 0x0F0Fu;
    return (mask + (mask >> 8)) & 0x1Fu;
}

/// 16-bit characters of the checked characters in bytes [from, to).
std::size_t CountCharacters(const uint8_t* bytes, std::size_t from, std::size_t to)
{
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i)
        count += (bytes[i] & 0xC0) != 0x80 ? (bytes[i] >= 0xF0 ? 2 : 1) : 0;
    return count;
}

/// CleanUTF8Length, adding the 16-bit characters of the clean part to units when counting.
/// Checks the 16 bytes at p (18 readable; those past the text zero, valid marking the others)
/// with carry continuation bytes due from the last block; true when they pass, carry then
/// the continuation bytes due in the next block. Adds their 16-bit characters to units.
template <bool kCount>
inline bool CheckBlock(const uint8_t* p, unsigned valid, unsigned& carry, std::size_t& units)
{
    const __m128i v = Load(p);
    const unsigned high = Mask(v);
    if ((static_cast<unsigned>(LineBreakers(v)) & valid) != 0)
        return false;
    if ((high | carry) == 0) {
        if constexpr (kCount)
            units += CountBits(valid);
        return true;
    }
    const unsigned continuation = Mask(_mm_cmpgt_epi8(_mm_set1_epi8(-64), v)); // 0x80..0xBF
    const unsigned lead = high & ~continuation;
    const unsigned three = Mask(_mm_cmpgt_epi8(v, _mm_set1_epi8(-33))) & high; // 0xE0 on
    const unsigned four = Mask(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17))) & high;  // 0xF0 on
    const __m128i next = Load(p + 1);
    const __m128i after = Load(p + 2);
    const __m128i bad = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(Equal(v, 0xC0), Equal(v, 0xC1)),
                     _mm_xor_si128(AtMost(v, 0xF4), _mm_set1_epi8(-1))),
        _mm_or_si128(
            _mm_or_si128(_mm_and_si128(Equal(v, 0xE0), AtMost(next, 0x9F)),
                         _mm_andnot_si128(AtMost(next, 0x9F), Equal(v, 0xED))),
            _mm_or_si128(_mm_and_si128(Equal(v, 0xEF), _mm_and_si128(Equal(next, 0xBB), Equal(after, 0xBF))),
                         _mm_or_si128(_mm_and_si128(Equal(v, 0xF0), AtMost(next, 0x8F)),
                                      _mm_andnot_si128(AtMost(next, 0x8F), Equal(v, 0xF4))))));
    const unsigned expected = (lead << 1) | (three << 2) | (four << 3) | carry;
    if (Mask(bad) != 0 || (expected & 0xFFFF) != continuation)
        return false;
    carry = (expected >> 16) & 0x7;
    if constexpr (kCount)
        units += CountBits(valid) - CountBits(continuation) + CountBits(four);
    return true;
}

/// CleanUTF8Length, adding the 16-bit characters of the clean part to units when counting.
template <bool kCount>
std::size_t CleanLength(const uint8_t* bytes, std::size_t size, std::size_t& units)
{
    // 16 bytes at a time: ASCII passes at once; other bytes pass when each lead byte is followed
    // by exactly the continuation bytes it calls for and no lead's next bytes make an overlong
    // form, a surrogate, a code past U+10FFFF or U+FEFF; anything else is checked one character
    // at a time. The last bytes are checked from a copy with zeros after them.
    std::size_t i = 0;
    unsigned carry = 0; // continuation bytes the last block's leads call for in this one
    while (i < size) {
        // Runs of ASCII without line breakers, 32 bytes at a time.
        if (carry == 0) {
            const std::size_t from = i;
            while (size - i >= 32) {
                const __m128i a = Load(bytes + i);
                const __m128i b = Load(bytes + i + 16);
                if ((Mask(_mm_or_si128(a, b)) | LineBreakers(a) | LineBreakers(b)) != 0)
                    break;
                i += 32;
            }
            if constexpr (kCount)
                units += i - from;
            if (i == size)
                break;
        }
        const std::size_t left = size - i;
        const uint8_t* block = bytes + i;
        unsigned valid = 0xFFFF;
        alignas(16) uint8_t padded[32];
        if (left < 18) {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, block, left);
            block = padded;
            if (left < 16)
                valid = (1u << left) - 1;
        }
        const unsigned due = carry;
        const std::size_t counted = units;
        const std::size_t step = left < 16 ? left : 16;
        if (CheckBlock<kCount>(block, valid, carry, units) && (left > 16 || carry == 0)) {
            i += step;
            continue;
        }
        // From the start of the character that runs into this block, one at a time.
        bool clean;
        const std::size_t end = CheckCharacters(bytes, size, CharacterStart(bytes, i, due), i + 16, clean);
        if constexpr (kCount)
            units = counted + CountCharacters(bytes, i, end);
        i = end;
        if (!clean)
            return i;
        carry = 0;
    }
    return size;
}

#define WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline

WIDE_INLINE __m256i LoadWide(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

WIDE_INLINE __m256i EqualWide(__m256i v, uint8_t byte)
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(byte)));
}

/// A table of 16 bytes looked up in both halves by the nibbles of v.
WIDE_INLINE __m256i LookUp(__m256i nibbles, __m128i table)
{
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(table), nibbles);
}

#undef WIDE_INLINE

/// The leading part of bytes that CleanLength passes, checked 32 bytes at a time without a
/// branch on their kind (in text of many scripts ASCII and other blocks alternate at random) up
/// to a block that fails or the last 31 bytes; it ends at a character boundary. Each byte is judged with
/// the one before it by three tables of the faults a pair of nibbles may show (a lead without
/// its continuation bytes, a stray continuation byte, an overlong form, a surrogate, a code
/// past U+10FFFF); the third and fourth bytes of longer sequences are told apart from the
/// bytes two and three before them.
[[gnu::target("avx2")]] std::size_t CleanHeadWide(const uint8_t* bytes, std::size_t size)
{
    constexpr char kTooShort = 1 << 0;  // a lead or ASCII after a lead
    constexpr char kTooLong = 1 << 1;   // a continuation byte after ASCII
    constexpr char kOverlong3 = 1 << 2; // E0 80..9F
    constexpr char kTooLarge = 1 << 3;  // F4 90..BF, F5 on
    constexpr char kSurrogate = 1 << 4; // ED A0..BF
    constexpr char kOverlong2 = 1 << 5; // C0, C1
    constexpr char kTooLarge1000 = 1 << 6;
    constexpr char kOverlong4 = 1 << 6; // F0 80..8F
    constexpr char kTwoContinuations = static_cast<char>(1 << 7);
    constexpr char kCarry = kTooShort | kTooLong | kTwoContinuations;
    constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
    const __m128i firstHigh = _mm_setr_epi8(
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoContinuations,
        kTwoContinuations, kTwoContinuations, kTwoContinuations, kTooShort | kOverlong2, kTooShort,
        kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
    const __m128i firstLow =
        _mm_setr_epi8(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
                      kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
                      kLarge | kSurrogate, kLarge, kLarge);
    constexpr char kContinuation = kTooLong | kOverlong2 | kTwoContinuations;
    const __m128i secondHigh =
        _mm_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                      kContinuation | kOverlong3 | kTooLarge1000 | kOverlong4,
                      kContinuation | kOverlong3 | kTooLarge, kContinuation | kSurrogate | kTooLarge,
                      kContinuation | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort, kTooShort);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i last = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; size - i >= 32; i += 32) {
        const __m256i v = LoadWide(bytes + i);
        const __m256i joined = _mm256_permute2x128_si256(last, v, 0x21);
        const __m256i before1 = _mm256_alignr_epi8(v, joined, 15);
        const __m256i before2 = _mm256_alignr_epi8(v, joined, 14);
        const __m256i before3 = _mm256_alignr_epi8(v, joined, 13);
        const __m256i faults = _mm256_and_si256(
            _mm256_and_si256(LookUp(_mm256_and_si256(_mm256_srli_epi16(before1, 4), nibble), firstHigh),
                             LookUp(_mm256_and_si256(before1, nibble), firstLow)),
            LookUp(_mm256_and_si256(_mm256_srli_epi16(v, 4), nibble), secondHigh));
        // Third and fourth bytes: 0x80 where one is due (a lead of 0xE0 on two before, 0xF0 on three).
        const __m256i due =
            _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(before2, _mm256_set1_epi8(0x60)),
                                             _mm256_subs_epu8(before3, _mm256_set1_epi8(0x70))),
                             _mm256_set1_epi8(static_cast<char>(0x80)));
        const __m256i byteOrderMark = _mm256_and_si256(
            _mm256_and_si256(EqualWide(before2, 0xEF), EqualWide(before1, 0xBB)), EqualWide(v, 0xBF));
        const __m256i wrong =
            _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(faults, due), byteOrderMark),
                            _mm256_or_si256(EqualWide(v, 0), EqualWide(v, 13))); // zero, carriage return
        if (!_mm256_testz_si256(wrong, wrong))
            break;
        last = v;
    }
    // A sequence starting in the last three bytes passed may not have been checked whole.
    std::size_t start = i >= 3 ? i - 3 : 0;
    while (start > 0 && (bytes[start] & 0xC0) == 0x80)
        --start;
    return start;
}

} // namespace

std::size_t CleanUTF8Length(const uint8_t* bytes, std::size_t size)
{
    static const bool wide = MSystemInformationBase::GetInstructionSet() >= 8;
    return CleanUTF8Length(bytes, size, wide);
}

std::size_t CleanUTF8Length(const uint8_t* bytes, std::size_t size, bool wideBlocks)
{
    // The wide blocks pass most of the text; the rest is checked 16 bytes at a time from the
    // character boundary where they stopped.
    const std::size_t head = wideBlocks ? CleanHeadWide(bytes, size) : 0;
    std::size_t units = 0;
    return head + CleanLength<false>(bytes + head, size - head, units);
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
    std::size_t i = 0;
    // While three bytes follow the lead, one, two and three-byte characters are chosen without a
    // branch (texts of other scripts mix them with blanks and ASCII punctuation at random).
    while (i + 3 < size) {
        const uint8_t lead = bytes[i];
        if (lead >= 0xF0)
            break;
        const unsigned b1 = bytes[i + 1] & 0x3Fu;
        const unsigned b2 = bytes[i + 2] & 0x3Fu;
        const unsigned one = lead < 0x80 ? lead : kUTF8BrokenCharacter;
        const unsigned two = (lead & 0x1Fu) << 6 | b1;
        const unsigned three = (lead & 0x0Fu) << 12 | b1 << 6 | b2;
        const std::size_t length = SequenceLength(lead);
        out[count++] = MChar(char16_t(length == 1 ? one : length == 2 ? two : three));
        i += length;
    }
    while (i < size) {
        const uint8_t lead = bytes[i];
        const std::size_t length = SequenceLength(lead);
        if (length == 1 || length > size - i) {
            out[count++] = MChar(char16_t(lead < 0x80 ? lead : kUTF8BrokenCharacter));
            ++i;
            continue;
        }
        const uint8_t b1 = bytes[i + 1] & 0x3F;
        if (length == 2) {
            out[count++] = MChar(char16_t((lead & 0x1F) << 6 | b1));
        } else if (length == 3) {
            out[count++] = MChar(char16_t((lead & 0x0F) << 12 | b1 << 6 | (bytes[i + 2] & 0x3F)));
        } else {
            const uint32_t p = (lead & 0x07u) << 18 | uint32_t(b1) << 12 | (bytes[i + 2] & 0x3Fu) << 6 |
                               (bytes[i + 3] & 0x3Fu);
            out[count++] = MChar(char16_t(((p - 0x10000) >> 10) + 0xD800));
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
        if (lead < 0x80 && size - i >= 16) {
            const __m128i v = Load(bytes + i);
            if (_mm_movemask_epi8(v) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(latin1.data() + count), v);
                i += 16;
                count += 16;
                continue;
            }
        }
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

bool CountUTF16(const uint8_t* bytes, std::size_t size, int& units)
{
    std::size_t count = 0;
    if (CleanLength<true>(bytes, size, count) != size || count > static_cast<std::size_t>(INT_MAX))
        return false;
    units = static_cast<int>(count);
    return true;
}

std::size_t CountCleanUTF16(const uint8_t* bytes, std::size_t size, bool& wide)
{
    // Every byte but a continuation byte starts a character; a four-byte one makes two.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    __m128i continuations = zero; // per 64-bit half, summed 16 bytes at a time
    __m128i fours = zero;
    unsigned wideLeads = 0;
    std::size_t i = 0;
    for (; size - i >= 16; i += 16) {
        const __m128i v = Load(bytes + i);
        const __m128i continuation = _mm_cmpgt_epi8(_mm_set1_epi8(-64), v);       // 0x80..0xBF
        const __m128i four = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)), // 0xF0 on
                                           _mm_cmpgt_epi8(zero, v));
        // Leads from 0xC4 on start characters above U+00FF (0x80..0xBF is below -64 as signed).
        wideLeads |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(-61)))) &
                     static_cast<unsigned>(_mm_movemask_epi8(v));
        continuations = _mm_add_epi64(continuations, _mm_sad_epu8(_mm_and_si128(continuation, one), zero));
        fours = _mm_add_epi64(fours, _mm_sad_epu8(_mm_and_si128(four, one), zero));
    }
    std::size_t count = i - static_cast<std::size_t>(_mm_cvtsi128_si64(continuations)) -
                        static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(continuations, zero))) +
                        static_cast<std::size_t>(_mm_cvtsi128_si64(fours)) +
                        static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(fours, zero)));
    wide = wideLeads != 0;
    for (; i < size; ++i) {
        const uint8_t b = bytes[i];
        count += (b & 0xC0) != 0x80 ? (b >= 0xF0 ? 2 : 1) : 0;
        wide = wide || b >= 0xC4;
    }
    return count;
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
