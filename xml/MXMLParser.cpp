/*
 * Builds a tree of items under a root from mark-up, along two paths that share the item now open.
 * The quick path scans the word parser's bytes in place and works in rounds, each an optional text
 * and the tag or comment after it. A round enters the tree only once all of it has proved plain;
 * otherwise the parser's position stays at the round's start, so the tokenizer can read the same
 * bytes again. The other path receives tags and texts already split and raises the errors for
 * misplaced or mismatched ones. Both join the pieces of an element's text with one blank and
 * report when the root item closes.
 */
#include "xml/MXMLParser.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MWordParser.h"
#include "xml/MXmlItem.h"
#include "xml/detail/ByteScan.h"

#include <emmintrin.h>

#include <climits>
#include <cstring>
#include <memory>

namespace MLibraryInternals {

namespace {

// Uses code 256 and the same opening words as the word parser's missing-delimiter error, so both
// look alike to whoever catches them.
[[noreturn]] void ThrowContentError(const char* text)
{
    MStringT<60> message("Invalid file contents. ");
    message << MStringT<60>(text);
    throw MException("", message, 256);
}

/// Bytes the tokenizer reads as word characters: above 32 and not special.
struct WordBytes
{
    bool table[256] = {};
    constexpr WordBytes()
    {
        // Bytes from 0x80 on count as word characters, so a UTF-8 character is never split. The
        // set must agree with NotWords: SkipWord uses that mask for whole blocks and this table
        // for the last bytes, and a difference would make a name's end depend on how near it is to
        // the end of the text.
        for (int c = 33; c < 256; ++c)
            table[c] = c != '!' && c != '"' && c != '/' && c != '<' && c != '=' && c != '>';
    }
};
constexpr WordBytes kWordBytes;

inline bool IsWord(uint8_t b)
{
    return kWordBytes.table[b];
}

inline __m128i Load(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

/// Mask of the bytes of v of code 32 and below.
inline unsigned Blanks(__m128i v)
{
    // SSE2 has no unsigned byte comparison, so the test is min(b, 32) == b, which holds exactly
    // for 0 to 32. A signed comparison would also take bytes from 0x80 on for blanks.
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(32)), v)));
}

// Returns the index of the first byte above 32, or size when none is left. Here and in the other
// scans position must not exceed size, because size - position is unsigned and would wrap to a
// huge count, letting the block loop read past the end.
inline std::size_t SkipSeparators(const uint8_t* text, std::size_t size, std::size_t position)
{
    // Mostly none or one blank (cheap to tell without a block), or a line feed and an indentation.
    if (position + 1 >= size)
        return position < size && text[position] <= 32 ? size : position;
    if (text[position] > 32)
        return position;
    if (text[position + 1] > 32)
        return position + 1;
    while (size - position >= 16) {
        // The complement also sets the upper 16 bits, so they are masked off; otherwise a block of
        // 16 blanks would look as if it held another byte. With a line feed and four blanks before
        // "<", the lowest set bit is 5, the index of the "<".
        const unsigned other = ~Blanks(Load(text + position)) & 0xFFFF;
        if (other != 0)
            return position + static_cast<std::size_t>(__builtin_ctz(other));
        position += 16;
    }
    while (position < size && text[position] <= 32)
        ++position;
    return position;
}

/// Mask of the bytes of v the tokenizer does not read as word characters.
inline unsigned NotWords(__m128i v)
{
    // Tests from <= x <= from + span with one comparison: bytes below from wrap round to large
    // values in the subtraction and fail the minimum test. So ('!', 1) covers "!" and the
    // quotation mark, and ('<', 2) covers "<", "=" and ">".
    const auto within = [](__m128i x, char from, char span) {
        const __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8(from));
        return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(span)), offset);
    };
    const __m128i stop = _mm_or_si128(_mm_or_si128(within(v, 0, 32), within(v, '!', 1)),
                                      _mm_or_si128(within(v, '<', 2), _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))));
    return static_cast<unsigned>(_mm_movemask_epi8(stop));
}

/// True when the first size bytes at bytes (16 readable) equal those of block.
inline bool SameHead(const uint8_t* bytes, const uint8_t* block, unsigned mask)
{
    // The aligned load requires block to lie on a 16-byte boundary, while bytes may lie anywhere.
    // Bits outside mask are ignored, so whatever follows the name in the text does not matter; a
    // mask of 7 compares three bytes.
    const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(Load(bytes), _mm_load_si128(reinterpret_cast<const __m128i*>(block)))));
    return (equal & mask) == mask;
}

/// True when a name hint holds a name and the bytes at text (16 readable) start with it (an
/// attribute's with its "=").
template <class Hint>
inline bool HintMatches(const Hint& hint, const uint8_t* text)
{
    // A mask of 0 marks a hint not yet filled. Without this test it would match any text, since
    // comparing no bytes always succeeds.
    return hint.mask != 0 && SameHead(text, hint.bytes, hint.mask);
}

/// Keeps the name of length bytes (under 16) at name in hint, with the "=" after it when equals,
/// for the next name met at the hint's place.
template <class Hint, class Entry>
inline void Remember(Hint& hint, const uint8_t* name, std::size_t length, bool equals, const Entry* entry)
{
    std::memset(hint.bytes, 0, sizeof hint.bytes);
    std::memcpy(hint.bytes, name, length);
    if (equals)
        hint.bytes[length] = '=';
    // One bit for each byte to compare, the "=" included. For the name "id" with its "=" this is
    // (2 << 2) - 1 = 7, three bytes; without it (1 << 2) - 1 = 3. A length under 16 leaves room
    // for the "=" in the 16 bytes.
    hint.mask = ((equals ? 2u : 1u) << length) - 1;
    hint.size = static_cast<unsigned>(length);
    hint.entry = entry;
}

// Returns position itself when no word character stands there, which callers use to detect a
// missing name.
inline std::size_t SkipWord(const uint8_t* text, std::size_t size, std::size_t position)
{
    while (size - position >= 16) {
        const unsigned stop = NotWords(Load(text + position));
        if (stop != 0)
            return position + static_cast<std::size_t>(__builtin_ctz(stop));
        position += 16;
    }
    while (position < size && IsWord(text[position]))
        ++position;
    return position;
}

/// What a scan met before its stop byte.
constexpr unsigned kSawReference = 1;   // "&" (in attribute values also a line feed)
constexpr unsigned kSawNonASCII = 2;    // a byte from 0x80 on
constexpr unsigned kSawUncollapsed = 4; // a byte below 32 or two blanks in a row (trailing blanks count)

/// Index of the first "<" at or after position (size when none); flags what stands before it.
inline std::size_t ScanText(const uint8_t* text, std::size_t size, std::size_t position, unsigned& flags)
{
    const __m128i less = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i control = _mm_set1_epi8(31);
    unsigned references = 0, high = 0, uncollapsed = 0, lastBlank = 0;
    for (; size - position >= 16; position += 16) {
        const __m128i v = Load(text + position);
        const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, less)));
        unsigned a = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, amp)));
        unsigned h = static_cast<unsigned>(_mm_movemask_epi8(v));
        const unsigned b = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
        // Marks control characters and each blank whose left neighbour is a blank. With blanks at
        // 4 and 5, b is 0x30 and b << 1 is 0x60, so bit 5 remains. lastBlank carries bit 15 into
        // the next block, so a pair split between two blocks is still seen.
        unsigned u = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, control), v))) |
                     (b & ((b << 1) | lastBlank));
        lastBlank = b >> 15;
        if (stop != 0) {
            // Isolates the lowest stop bit and subtracts one, leaving a mask of the bytes before
            // the first "<". For stop 0x48 the lowest bit is 8 and the mask 7, so only bytes 0 to
            // 2 count; what follows the "<" must not affect the flags of this text.
            const unsigned before = (stop & (0u - stop)) - 1;
            a &= before;
            h &= before;
            u &= before;
        }
        references |= a;
        high |= h;
        uncollapsed |= u;
        if (stop != 0) {
            position += static_cast<std::size_t>(__builtin_ctz(stop));
            flags = (references ? kSawReference : 0u) | (high ? kSawNonASCII : 0u) |
                    (uncollapsed ? kSawUncollapsed : 0u);
            return position;
        }
    }
    // Fewer than 16 bytes remain, too few for a block load. lastBlank still holds the state of the
    // last block, so a blank there and one here count as a pair.
    for (; position < size && text[position] != '<'; ++position) {
        const uint8_t c = text[position];
        references |= c == '&';
        high |= c >> 7;
        uncollapsed |= c < 32 || (c == ' ' && lastBlank);
        lastBlank = c == ' ';
    }
    flags =
        (references ? kSawReference : 0u) | (high ? kSawNonASCII : 0u) | (uncollapsed ? kSawUncollapsed : 0u);
    return position;
}

/// Index of the first quotation mark at or after position (size when none); flags what stands
/// before it.
inline std::size_t ScanValue(const uint8_t* text, std::size_t size, std::size_t position, unsigned& flags)
{
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i feed = _mm_set1_epi8('\n');
    unsigned references = 0, high = 0;
    for (; size - position >= 16; position += 16) {
        const __m128i v = Load(text + position);
        const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
        // A line feed shares the flag of "&" because the caller hands back a round whose value
        // holds either one: such a value cannot be stored just as its bytes stand.
        unsigned r = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, feed))));
        unsigned h = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (stop != 0) {
            const unsigned before = (stop & (0u - stop)) - 1;
            references |= r & before;
            high |= h & before;
            flags = (references ? kSawReference : 0u) | (high ? kSawNonASCII : 0u);
            return position + static_cast<std::size_t>(__builtin_ctz(stop));
        }
        references |= r;
        high |= h;
    }
    for (; position < size && text[position] != '"'; ++position) {
        const uint8_t c = text[position];
        references |= c == '&' || c == '\n';
        high |= c >> 7;
    }
    flags = (references ? kSawReference : 0u) | (high ? kSawNonASCII : 0u);
    return position;
}

} // namespace

bool MXMLParser::HasName(const MXmlItem& item, const uint8_t* bytes, std::size_t size)
{
    // Shared names are compared by address: when the item's name is the table's own text for these
    // bytes, no characters need comparing. The third argument is the number of bytes readable from
    // the name on, so mEnd must already be set for the text being scanned.
    const auto* entry = mElementNames.Find(bytes, size, static_cast<std::size_t>(mEnd - bytes));
    if (entry != nullptr && &item.GetName() == &entry->text)
        return true;
    MStringT<60> name;
    ByteScan::AppendText(name, bytes, size);
    return item.HasName(name);
}

// Expects an open item and a trimmed, non-empty text; TakePlainRounds checks both before calling.
// The flags may cover blanks that were trimmed off since, so a set kSawUncollapsed is only a hint
// and IsCollapsed decides whether a rewrite is needed.
void MXMLParser::AppendPlainText(const uint8_t* bytes, std::size_t size, unsigned flags)
{
    // As the tokenizer reads it: every run of codes 32 and below becomes one blank.
    if ((flags & kSawUncollapsed) != 0 && !ByteScan::IsCollapsed(bytes, size)) {
        mCollapsed.clear();
        for (std::size_t i = 0; i < size;) {
            if (bytes[i] > 32) {
                mCollapsed.push_back(static_cast<char>(bytes[i++]));
                continue;
            }
            mCollapsed.push_back(' ');
            // Has no bounds check: the last byte is above 32, so the loop stops inside the text.
            // An untrimmed text would be read past its end here.
            while (bytes[i] <= 32)
                ++i; // the text is trimmed: a character above 32 ends the run
        }
        bytes = reinterpret_cast<const uint8_t*>(mCollapsed.data());
        size = mCollapsed.size();
    }
    const bool ascii = (flags & kSawNonASCII) == 0;
    MVariant& value = mCurrent->GetValue();
    if (value.IsEmpty()) {
        StoreText(value, bytes, size, false, ascii);
        return;
    }
    // Text was stored before a child or comment, so one blank separates the pieces: "x", a child,
    // then "y" gives "x y".
    value.AppendText8(" ", 1);
    StoreText(value, bytes, size, true, ascii);
}

// Picks the narrowest form that holds the text: ASCII bytes as they are, characters up to U+00FF
// as 8-bit text, anything wider as UTF-8 with its UTF-16 length. With append set the value must
// keep what it has, so the forms that replace the whole value are tried only without it.
void MXMLParser::StoreText(MVariant& value, const uint8_t* bytes, std::size_t size, bool append, bool ascii)
{
    // Texts stay 8-bit when every character is below 256: most are ASCII, taken as they are.
    const char* narrow = reinterpret_cast<const char*>(bytes);
    if (!ascii && mCleanText && !append) {
        // Characters above U+00FF: a whole text is kept as the UTF-8 read.
        bool wide;
        const std::size_t units = ByteScan::CountCleanUTF16(bytes, size, wide);
        // The value takes its lengths as int, so a longer count falls through to the general
        // decoding below. A text that is not wide does too, as it fits in 8 bits.
        if (wide && units <= static_cast<std::size_t>(INT_MAX)) {
            value.SetTextUTF8(narrow, static_cast<int>(size), static_cast<int>(units));
            return;
        }
    }
    if (!ascii) {
        if (!ByteScan::DecodeLatin1(bytes, size, mLatin1)) {
            int units;
            if (!append && ByteScan::CountUTF16(bytes, size, units)) {
                value.SetTextUTF8(narrow, static_cast<int>(size), units);
                return;
            }
            // Reached when appending wide text, or when CountUTF16 refuses the bytes: the text is
            // decoded into a string first.
            MStringT<60> text;
            ByteScan::AppendText(text, bytes, size);
            if (append)
                value.AppendString(text);
            else
                value.SetString(text);
            return;
        }
        narrow = mLatin1.data();
        size = mLatin1.size();
    }
    if (append)
        value.AppendText8(narrow, static_cast<int>(size));
    else
        value.SetText8(narrow, static_cast<int>(size));
}

// Returns how many rounds were taken and sets stopped when the root item closed. Each plain return
// leaves the parser after the last round taken, with nothing of the next one in the tree. Hints
// and the open-name stack may have changed by then, but hints are checked against the text before
// use and the stack is emptied on the next call.
int MXMLParser::TakePlainRounds(MWordParser& parser, bool& stopped)
{
    stopped = false;
    if (!mPlainRounds)
        return 0;
    // Fetched anew on each call, since a codec switch between calls may move the text. mCleanText
    // and mEnd must be set before the loop, as StoreText and HasName rely on them.
    const uint8_t* const text = parser.GetText();
    mCleanText = parser.IsCleanUTF8();
    const std::size_t size = parser.GetSize();
    mEnd = text + size;
    std::size_t position = parser.GetPosition();
    mOpenCount = 0; // the tokenizer may have opened and closed items since
    int rounds = 0;
    // The position is handed to the parser only here, after a completed round; continue passes
    // through this step too. The returns that end the reading skip it and so set the position
    // themselves.
    for (;; ++rounds, parser.SetPosition(position)) {
        // Everything before position is already stored in the tree, so it can be given back.
        // Releasing in steps of kReleaseStep keeps the call rare.
        if (position >= mNextRelease) {
            parser.ReleaseBefore(position);
            mNextRelease = position + kReleaseStep;
        }
        // Mostly only blanks stand between tags.
        const std::size_t textStart = SkipSeparators(text, size, position);
        std::size_t less = textStart;
        unsigned textFlags = 0;
        if (less < size && text[less] != '<')
            less = ScanText(text, size, less, textFlags);
        if (less >= size)
            return rounds;
        std::size_t textEnd = less;
        while (textEnd > textStart && text[textEnd - 1] <= 32)
            --textEnd;
        const bool hasText = textStart < textEnd;
        // Text outside an element, or with a reference to resolve, ends the quick path before
        // anything is stored.
        if (hasText && (mCurrent == nullptr || (textFlags & kSawReference) != 0))
            return rounds;

        // A comment is a round of its own. In "<!--a-->" the search starts at index 3 and finds
        // the end at 5, so the next round starts at 8. Text before the comment is stored first,
        // and text after it becomes a separate piece.
        if (size - less > 3 && text[less + 1] == '!' && text[less + 2] == '-') {
            // A comment: the tokenizer skips to the first "-->" after the "-" (the sequence
            // holds no blank, so the words it reads cannot split it).
            const void* close = memmem(text + less + 3, size - less - 3, "-->", 3);
            if (close == nullptr)
                return rounds;
            if (hasText)
                AppendPlainText(text + textStart, textEnd - textStart, textFlags);
            position = static_cast<std::size_t>(static_cast<const uint8_t*>(close) - text) + 3;
            continue;
        }
        std::size_t at = SkipSeparators(text, size, less + 1);
        if (at >= size)
            return rounds;
        if (text[at] == '/') {
            const std::size_t name = SkipSeparators(text, size, at + 1);
            const std::size_t nameEnd = SkipWord(text, size, name);
            at = SkipSeparators(text, size, nameEnd);
            if (nameEnd == name || at >= size || text[at] != '>' || mCurrent == nullptr)
                return rounds;
            // The name as its start tag spelled it needs no look-up (other spellings may match
            // ignoring case).
            bool same = false;
            // The stack holds only names short enough to remember, so its top may belong to an
            // outer item. Comparing the item pointer keeps it in step: closing an item that was
            // not remembered pops nothing.
            if (mOpenCount > 0 && mOpenNames[mOpenCount - 1].item == mCurrent) {
                const OpenName& open = mOpenNames[--mOpenCount];
                same = open.size == nameEnd - name && size - name >= 16 &&
                       SameHead(text + name, open.bytes, (1u << open.size) - 1);
            }
            // A wrong closing name is handed back rather than reported, which leaves the error to
            // ProcessTag.
            if (!same && !HasName(*mCurrent, text + name, nameEnd - name))
                return rounds;
            if (hasText)
                AppendPlainText(text + textStart, textEnd - textStart, textFlags);
            position = at + 1;
            // The root may have a parent of its own in a larger tree, so it is compared by address
            // before GetParent is asked; otherwise reading would run on into that outer item.
            mCurrent = mCurrent == &mRoot ? nullptr : mCurrent->GetParent();
            if (mCurrent == nullptr) {
                parser.SetPosition(position);
                stopped = true;
                return rounds + 1;
            }
            continue;
        }
        // "?" is a word character in the table, so it needs its own test to keep "<?" out. "<!"
        // other than a comment fails the first test, as "!" is special.
        if (!IsWord(text[at]) || text[at] == '?')
            return rounds;
        const std::size_t name = at;
        // Mostly the name that followed the same parent and element last time.
        const auto parentKey =
            reinterpret_cast<std::uintptr_t>(mCurrent != nullptr ? &mCurrent->GetName() : nullptr);
        // The slot depends on the parent's name and the element opened last, both by address; the
        // multiplication spreads the bits and the shift keeps the top kElementHintBits as index.
        // Two contexts sharing a slot only cost a look-up, because the hint's bytes are compared
        // with the text.
        ElementHint& elementHint =
            mElementHints[((parentKey * 0x9E3779B97F4A7C15u) ^
                           (reinterpret_cast<std::uintptr_t>(mLastOpened) * 0xFF51AFD7ED558CCDu)) >>
                          (64 - kElementHintBits)];
        std::size_t nameEnd;
        const SharedNames::Entry<MStringT<60>>* elementEntry;
        // The byte after the hinted name must end the word, or a hint "item" would accept "items".
        // A remembered name is under 16 bytes, so that byte lies within the 16 known to be
        // readable.
        if (size - name >= 16 && HintMatches(elementHint, text + name) &&
            !IsWord(text[name + elementHint.size])) {
            nameEnd = name + elementHint.size;
            elementEntry = elementHint.entry;
        } else {
            nameEnd = SkipWord(text, size, name);
            elementEntry = mElementNames.Find(text + name, nameEnd - name, size - name);
            const std::size_t length = nameEnd - name;
            if (elementEntry != nullptr && length < 16)
                Remember(elementHint, text + name, length, false, elementEntry);
        }
        AttributeHint* const hints =
            mAttributeHints[(reinterpret_cast<std::uintptr_t>(elementEntry) * 0x9E3779B97F4A7C15u) >>
                            (64 - kHintGroupBits)];
        int count = 0;
        bool empty = false;
        at = nameEnd;
        for (;;) {
            at = SkipSeparators(text, size, at);
            if (at >= size)
                return rounds;
            const uint8_t c = text[at];
            if (c == '>') {
                ++at;
                break;
            }
            if (c == '/') {
                at = SkipSeparators(text, size, at + 1);
                if (at >= size || text[at] != '>')
                    return rounds;
                ++at;
                empty = true;
                break;
            }
            // A full mPlainAttributes hands the round back whole rather than dropping attributes.
            if (!IsWord(c) || c == '?' || count == kMostPlainAttributes)
                return rounds;
            PlainAttribute& attribute = mPlainAttributes[count];
            // Only offsets and flags are noted for now; no attribute is created until the tag's
            // end has been found, so a later return has nothing to undo.
            attribute.name = at;
            AttributeHint* const hint = count < kHintedAttributes ? &hints[count] : nullptr;
            // The hint includes the "=", which cannot be part of a name, so a match also proves
            // where the name ends. A blank before the "=" makes it miss, and the slower branch
            // handles that spelling.
            if (hint != nullptr && size - at >= 16 && HintMatches(*hint, text + at)) {
                // The name and its "=" as last time: the name ends at the "=".
                attribute.nameEnd = at + hint->size;
                attribute.entry = hint->entry;
                at = attribute.nameEnd + 1;
            } else {
                attribute.nameEnd = SkipWord(text, size, at);
                at = SkipSeparators(text, size, attribute.nameEnd);
                if (at >= size || text[at] != '=')
                    return rounds;
                ++at;
                const std::size_t length = attribute.nameEnd - attribute.name;
                attribute.entry = mAttributeNames.Find(text + attribute.name, length, size - attribute.name);
                if (hint != nullptr && attribute.entry != nullptr && length < 16)
                    Remember(*hint, text + attribute.name, length, true, attribute.entry);
            }
            at = SkipSeparators(text, size, at);
            // Only values in quotation marks are plain; an apostrophe here hands the round back.
            if (at >= size || text[at] != '"')
                return rounds;
            attribute.value = at + 1;
            unsigned valueFlags = 0;
            attribute.valueEnd = ScanValue(text, size, attribute.value, valueFlags);
            if (attribute.valueEnd >= size || (valueFlags & kSawReference) != 0)
                return rounds;
            attribute.ascii = (valueFlags & kSawNonASCII) == 0;
            at = attribute.valueEnd + 1;
            ++count;
        }

        // The round is plain: build it.
        if (hasText)
            AppendPlainText(text + textStart, textEnd - textStart, textFlags);
        // With no item open this tag is the root's: the existing root item takes the name and
        // attributes, and no child is created.
        MXmlItem* item = &mRoot;
        // A name found in the table is shared, which is what lets HasName compare addresses later.
        // Other names are spelled out as strings.
        if (elementEntry != nullptr) {
            const MSharedNameT<MStringT<60>> shared(elementEntry);
            if (mCurrent != nullptr)
                item = &mCurrent->AppendChild(std::unique_ptr<MXmlItem>(new MXmlItem(shared)));
            else
                mRoot.SetName(shared);
        } else {
            MStringT<60> spelled;
            ByteScan::AppendText(spelled, text + name, nameEnd - name);
            if (mCurrent != nullptr)
                item = &mCurrent->AddSubItem(spelled);
            else
                mRoot.SetName(spelled);
        }
        MAttributeList& attributes = item->GetAttributes();
        for (int i = 0; i < count; ++i) {
            const PlainAttribute& plain = mPlainAttributes[i];
            std::unique_ptr<MAttribute> attribute;
            if (plain.entry != nullptr) {
                attribute.reset(new MAttribute(MSharedNameT<MStringAndHashT<24>>(plain.entry)));
            } else {
                MStringT<60> spelled;
                ByteScan::AppendText(spelled, text + plain.name, plain.nameEnd - plain.name);
                attribute.reset(new MAttribute(MStringT<24>(spelled), MVariant()));
            }
            StoreText(attribute->GetValue(), text + plain.value, plain.valueEnd - plain.value, false,
                      plain.ascii);
            attributes.Append(std::move(attribute));
        }
        mCurrent = item;
        mLastOpened = elementEntry;
        position = at;
        // Copies 16 bytes whatever the name's length, hence the check that they are readable; size
        // tells how many count. Being a copy, it stays valid after ReleaseBefore has given the
        // start tag's bytes back. An empty element has no end tag to match and is not kept.
        if (!empty && mOpenCount < kMostOpenNames && nameEnd - name <= 16 && size - name >= 16) {
            OpenName& open = mOpenNames[mOpenCount++];
            _mm_store_si128(reinterpret_cast<__m128i*>(open.bytes), Load(text + name));
            open.item = item;
            open.size = nameEnd - name;
        }
        // An element ended by "/>" closes at once, so its parent becomes current again; for the
        // root this ends the reading, as its end tag would.
        if (empty) {
            mCurrent = item == &mRoot ? nullptr : item->GetParent();
            if (mCurrent == nullptr) {
                parser.SetPosition(position);
                stopped = true;
                return rounds + 1;
            }
        }
    }
}

// Takes one tag from the general path and returns true when it closed the root item. A start tag
// empties attributes: ownership of each one moves to the item, in order.
bool MXMLParser::ProcessTag(const MStringT<60>& name, MAttributeList& attributes, char closing)
{
    if (closing) {
        if (mCurrent == nullptr)
            ThrowContentError("Unexpected closing element, no current element exists.");
        if (!mCurrent->HasName(name))
            ThrowContentError("Invalid closing element name.");
        // The item being loaded may sit inside a larger tree: its closing ends the reading.
        mCurrent = mCurrent == &mRoot ? nullptr : mCurrent->GetParent();
        return mCurrent == nullptr;
    }
    MXmlItem* item = &mRoot;
    if (mCurrent != nullptr)
        item = &mCurrent->AddSubItem(name);
    else
        mRoot.SetName(name);
    while (MAttribute* attribute = attributes.GetFirst())
        item->GetAttributes().Append(attributes.Detach(*attribute));
    mCurrent = item;
    return false;
}

// Returns false in every case, since text cannot close the root. Blank text is dropped before the
// check for an open item, so line ends around the root element raise nothing, while other text
// there raises with code 0 and at most its first 32 characters.
bool MXMLParser::ProcessText(const MStringT<60>& text)
{
    MStringT<60> trimmed(text);
    trimmed.CutOffFromBeginningT<MStringT<60>::CutOffClassificators::Whitespace>();
    trimmed.CutOffFromEndT<MStringT<60>::CutOffClassificators::Whitespace>();
    if (trimmed.IsEmpty())
        return false;
    if (mCurrent == nullptr)
        throw MException(
            "", MStringT<60>::Format("Text outside of any element. '{0}'").arg(trimmed.GetSubString(0, 32)),
            0);
    MVariant& value = mCurrent->GetValue();
    if (!value.IsEmpty())
        value.AppendString(" ");
    value.AppendString(trimmed);
    return false;
}

} // namespace MLibraryInternals
