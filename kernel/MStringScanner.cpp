#include "kernel/MStringScanner.h"

#include "kernel/detail/PlaceholderParser.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace {

// Blanks and control characters, the terminator excluded.
bool IsBlank(char16_t c)
{
    return c != 0 && c <= 32;
}

// Walks the rest of a pattern with the formatter's grammar, so that a malformed pattern is
// rejected whatever text it meets, not only when the match gets that far.
template <class CharT>
void CheckPlaceholders(const CharT* p)
{
    for (;;) {
        const char16_t c = MCharCode(*p);
        if (c == 0)
            return;
        const char16_t next = MCharCode(p[1]);
        if (c == u'{' && next != u'{') {
            ++p;
            PlaceholderParser::ReadIndex(p);
            PlaceholderParser::Options ignored;
            p = PlaceholderParser::ReadOptions(p, ignored);
        } else if (c == u'{' || c == u'}') {
            if (next == 0)
                return;
            p += 2;
        } else {
            ++p;
        }
    }
}

// An optional sign and digits of base, as GetInt64 reads them, but a "+" before a digit is also
// taken: the formatter's "+" option writes one, and its texts must read back.
long long ReadIntegerText(const MStringT<60>& piece, int base, int* used)
{
    const int length = piece.GetLength();
    if (length < 2 || MCharCode(piece[0]) != u'+' || MCharCode(piece[1]) == u'-')
        return piece.GetInt64(base, used);
    return piece.GetSubString(1, length - 1).GetInt64(base, used);
}

float NarrowToFloat(double value)
{
    // Converting a double beyond the float range is undefined behaviour.
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (value > kLargest)
        return std::numeric_limits<float>::infinity();
    if (value < -kLargest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

MStringScanner::MStringScanner(MStringT<60> pattern, const MStringT<60>& text) : mText(text)
{
    static_assert(kHexadecimal == PlaceholderParser::kHexadecimal);
    pattern.VisitText([&](const auto* p) {
        mText.VisitText([&](const auto* chars) { CheckPlaceholders(Match(p, chars, mText.GetLength())); });
    });
}

// One pass without backtracking; returns where the pattern stopped. Both strings end with a
// zero character, which is never a digit, an option or a brace, so looking one pattern
// character ahead stays inside the pattern; the text is read by index below its length.
template <class PatternChar, class TextChar>
const PatternChar* MStringScanner::Match(const PatternChar* p, const TextChar* text, int length)
{
    int cursor = 0;
    while (cursor < length) {
        char16_t expected = MCharCode(*p);
        int step = 1;
        if (expected == 0)
            break;
        if (expected == u'{') {
            if (MCharCode(p[1]) != u'{') {
                p = Capture(p + 1, text, length, cursor);
                continue;
            }
            step = 2;
        } else if (expected == u'}') {
            // "}c" stands for c alone; a closing brace at the very end ends the pattern.
            expected = MCharCode(p[1]);
            if (expected == 0)
                break;
            step = 2;
        } else if (expected <= 32) {
            // One blank or more meets a run of one or more blanks.
            if (MCharCode(text[cursor]) > 32)
                break;
            while (IsBlank(MCharCode(*p)))
                ++p;
            while (cursor < length && MCharCode(text[cursor]) <= 32)
                ++cursor;
            continue;
        }
        if (MCharCode(text[cursor]) != expected)
            break;
        p += step;
        ++cursor;
    }
    return p;
}

// p is just past the "{". The piece runs up to the character the pattern expects next, or up
// to the next blank when that is a blank or the pattern ends; it is never retried.
template <class PatternChar, class TextChar>
const PatternChar* MStringScanner::Capture(const PatternChar* p, const TextChar* text, int length,
                                           int& cursor)
{
    const int index = PlaceholderParser::ReadIndex(p);
    PlaceholderParser::Options options;
    p = PlaceholderParser::ReadOptions(p, options);
    char16_t stop = MCharCode(*p);
    if (stop == u'}')
        stop = MCharCode(p[1]);
    const int start = cursor;
    if (stop > 32) {
        while (cursor < length && MCharCode(text[cursor]) != stop)
            ++cursor;
    } else {
        while (cursor < length && MCharCode(text[cursor]) > 32)
            ++cursor;
    }
    if (index < 0 || index >= kSlotCount)
        return p;
    Slot& slot = mSlots[index];
    slot.text = mText.GetSubString(start, cursor - start);
    slot.flags |= options.flags;
    mSlotCount = std::max(mSlotCount, index + 1);
    ++Count;
    return p;
}

const MStringScanner::Slot* MStringScanner::GetNextSlot() const
{
    // A pattern that repeats indexes can count more values than the table holds.
    if (mNextValue >= Count || mNextValue >= kSlotCount)
        return nullptr;
    return &mSlots[mNextValue];
}

template <class T>
MStringScanner& MStringScanner::ReadInteger(T& value)
{
    const Slot* const slot = GetNextSlot();
    if (slot == nullptr)
        return *this;
    const int base = (slot->flags & kHexadecimal) != 0 ? 16 : 10;
    int used = 0;
    const long long number = ReadIntegerText(slot->text, base, &used);
    value = static_cast<T>(used == 0 ? 0 : number);
    // Narrow reads end at the first piece without a number; 64-bit reads carry on.
    if constexpr (!std::is_same_v<T, long long>) {
        if (used == 0) {
            Count = mNextValue;
            return *this;
        }
    }
    ++mNextValue;
    return *this;
}

MStringScanner& MStringScanner::arg(long long& value)
{
    return ReadInteger(value);
}

MStringScanner& MStringScanner::arg(int& value)
{
    return ReadInteger(value);
}

MStringScanner& MStringScanner::arg(short& value)
{
    return ReadInteger(value);
}

MStringScanner& MStringScanner::arg(char& value)
{
    return ReadInteger(value);
}

MStringScanner& MStringScanner::arg(double& value)
{
    if (const Slot* const slot = GetNextSlot()) {
        value = slot->text.GetDouble();
        ++mNextValue;
    }
    return *this;
}

MStringScanner& MStringScanner::arg(float& value)
{
    double wide = 0;
    const int32_t index = mNextValue;
    arg(wide);
    if (mNextValue != index)
        value = NarrowToFloat(wide);
    return *this;
}
