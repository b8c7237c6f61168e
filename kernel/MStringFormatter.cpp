#include "kernel/MStringFormatter.h"

#include "kernel/MException.h"
#include "kernel/detail/NumberText.h"
#include "kernel/detail/PlaceholderParser.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

template <class CharT>
bool IsPlainText(const CharT* format, int length)
{
    return std::none_of(format, format + length, [](CharT c) {
        const char16_t code = MCharCode(c);
        return code == u'{' || code == u'}' || code == 0;
    });
}

} // namespace

MStringFormatter::MStringFormatter(MStringT<60> format)
{
    const bool plain =
        format.VisitText([&](const auto* chars) { return IsPlainText(chars, format.GetLength()); });
    if (plain) {
        // Nothing to resolve: borrow the constant or share the block.
        mText = static_cast<MStringT<60>&&>(format);
        return;
    }
    format.VisitText([&](const auto* chars) { Parse(chars, format.GetLength()); });
}

// The literal text is never longer than the format, so it is written straight into storage
// sized for the whole format: one allocation at most, and placeholder positions are plain
// output indexes.
template <class CharT>
void MStringFormatter::Parse(const CharT* format, int length)
{
    mText.PrepareToModifyAndResize(length);
    MChar* const out = mText.GetCharacters();
    int written = 0;
    int lastPlaceholder = -1;
    const CharT* p = format;
    for (;;) {
        char16_t c = MCharCode(*p);
        // Literal runs are the common case; one comparison rules out both braces.
        while (c < u'{' ? c != 0 : c != u'{' && c != u'}') {
            out[written++] = c;
            c = MCharCode(*++p);
        }
        if (c == 0)
            break;
        const char16_t next = MCharCode(p[1]);
        if (c == u'}') {
            // "}x" writes x; a closing brace at the very end writes nothing.
            if (next == 0)
                break;
            out[written++] = next;
            p += 2;
        } else if (next == u'{') {
            out[written++] = u'{';
            p += 2;
        } else {
            p = ParsePlaceholder(p + 1, written, lastPlaceholder == written);
            lastPlaceholder = written;
        }
    }
    if (written == 0) {
        mText = MStringT<60>();
        return;
    }
    mText.SetLength(written);
}

// Reads the index and options that follow a "{", records them in the slot (indexes outside
// the table are read and dropped) and returns the character just past the closing "}".
// shared tells that an earlier placeholder stands at the same output position.
template <class CharT>
const CharT* MStringFormatter::ParsePlaceholder(const CharT* p, int position, bool shared)
{
    const int index = PlaceholderParser::ReadIndex(p);
    Slot ignored;
    Slot* slot = &ignored;
    if (index >= 0 && index < kSlotCount) {
        slot = &mSlots[index];
        mSlotCount = std::max(mSlotCount, index + 1);
        slot->position = position;
        // Placeholders at one position keep their format order whatever order they are filled in.
        // Output positions only grow, so other slots can stand here only right after a placeholder.
        if (shared) {
            int earlier = slot->order;
            for (int j = 0; j < mSlotCount; ++j) {
                if (j != index && mSlots[j].position == position)
                    ++earlier;
            }
            slot->order = static_cast<int8_t>(std::min(earlier, 127));
        }
    }
    static_assert(kHexadecimal == PlaceholderParser::kHexadecimal &&
                  kPlusSign == PlaceholderParser::kPlusSign);
    return PlaceholderParser::ReadOptions(p, *slot);
}

const MStringFormatter::Slot* MStringFormatter::GetNextSlot() const
{
    if (mNextArgument >= kSlotCount || mSlots[mNextArgument].position < 0)
        return nullptr;
    return &mSlots[mNextArgument];
}

MStringFormatter& MStringFormatter::AdvanceArgument()
{
    // Saturates, so any number of surplus calls keeps the index inside the table's range.
    if (mNextArgument < kSlotCount)
        ++mNextArgument;
    return *this;
}

// One insertion: the tail moves once, then the later slots move by the inserted length.
template <class CharT>
void MStringFormatter::InsertAtNextSlot(const CharT* text, int n)
{
    const Slot& slot = mSlots[mNextArgument];
    const int position = slot.position;
    const int length = mText.GetLength();
    assert(slot.position >= 0 && position <= length && "no place for the argument");
    if (n == 0)
        return;
    mText.PrepareToModifyAndResize(length + n);
    MChar* const chars = mText.GetCharacters();
    std::memmove(chars + position + n, chars + position, (length - position) * sizeof(MChar));
    MStringHeapBlock::CopyWidened(chars + position, text, n);
    mText.SetLength(length + n);
    for (int j = mNextArgument + 1; j < mSlotCount; ++j) {
        Slot& later = mSlots[j];
        if (later.position > position || (later.position == position && later.order > slot.order))
            later.position += n;
    }
}

MStringFormatter& MStringFormatter::arg(const MStringT<60>& text)
{
    if (GetNextSlot() == nullptr)
        return AdvanceArgument();
    // The formatter's own text would move under the copy.
    if (&text == &mText)
        return arg(MStringT<60>(text));
    text.VisitText([&](const auto* chars) { InsertAtNextSlot(chars, text.GetLength()); });
    return AdvanceArgument();
}

MStringFormatter& MStringFormatter::argchar(MChar c)
{
    if (GetNextSlot() != nullptr) {
        const MChar character = c == 0 ? MChar(u' ') : c;
        InsertAtNextSlot(&character, 1);
    }
    return AdvanceArgument();
}

// Number texts are written into scratch space with one slot in front for the plus sign, and
// inserted from there without building a string.
MStringFormatter& MStringFormatter::arg(long long value)
{
    if (const Slot* const slot = GetNextSlot()) {
        char16_t scratch[1 + NumberText::kIntegerScratchSize];
        char16_t* const end = scratch + 1 + NumberText::kIntegerScratchSize;
        char16_t* first = NumberText::WriteInteger(end, value, GetBase(*slot), slot->width, GetFill(*slot));
        if ((slot->flags & kPlusSign) != 0 && value > 0)
            *--first = u'+';
        InsertAtNextSlot(reinterpret_cast<const MChar*>(first), static_cast<int>(end - first));
    }
    return AdvanceArgument();
}

MStringFormatter& MStringFormatter::arg(unsigned long long value)
{
    if (const Slot* const slot = GetNextSlot()) {
        char16_t scratch[1 + NumberText::kIntegerScratchSize];
        char16_t* const end = scratch + 1 + NumberText::kIntegerScratchSize;
        char16_t* first =
            NumberText::WriteInteger(end, value, false, GetBase(*slot), slot->width, GetFill(*slot));
        if ((slot->flags & kPlusSign) != 0 && value != 0)
            *--first = u'+';
        InsertAtNextSlot(reinterpret_cast<const MChar*>(first), static_cast<int>(end - first));
    }
    return AdvanceArgument();
}

MStringFormatter& MStringFormatter::arg(double value)
{
    if (const Slot* const slot = GetNextSlot()) {
        char scratch[1 + NumberText::kFloatScratchSize];
        const char* const end = NumberText::WriteFloat(scratch + 1, value, slot->precision);
        char* first = scratch + 1;
        if ((slot->flags & kPlusSign) != 0 && value > 1e-10)
            *--first = '+';
        InsertAtNextSlot(first, static_cast<int>(end - first));
    }
    return AdvanceArgument();
}
