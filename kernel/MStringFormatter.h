#pragma once

#include "kernel/MString.h"

#include <cstdint>

/// Builds a text from a format with numbered placeholders ("{0}" to "{31}") and a chain of
/// arg calls that fill them in index order, whatever their order in the format. Options after
/// the index: " " or "0" then a width (integers), "." then a precision (floating point,
/// default 4), "+" explicit plus sign, "x" hexadecimal. "{{" writes "{", "}c" writes c.
/// A placeholder whose index lies outside 0 to 31 produces nothing, and an arg call whose slot
/// no placeholder named inserts nothing. Lives for one expression on the creating thread.
class MStringFormatter
{
public:
    /// Parses the format; throws MException (code 0) when it ends inside a placeholder.
    explicit MStringFormatter(MStringT<60> format);
    MStringFormatter(const MStringFormatter& other) = default;
    MStringFormatter& operator=(const MStringFormatter& other) = default;

    /// Fills the next placeholder with a text (width and other options ignored).
    MStringFormatter& arg(const MStringT<60>& text);
    /// Fills the next placeholder with a short text.
    template <int M>
    MStringFormatter& arg(const MStringT<M>& text)
    {
        return arg(MStringT<60>(text));
    }
    /// Fills the next placeholder with one character (zero written as a blank).
    MStringFormatter& argchar(MChar c);
    /// Fills the next placeholder with a signed integer (width, fill, "+" and "x" apply).
    MStringFormatter& arg(long long value);
    MStringFormatter& arg(int value) { return arg(static_cast<long long>(value)); }
    MStringFormatter& arg(long value) { return arg(static_cast<long long>(value)); }
    /// Fills the next placeholder with an unsigned integer.
    MStringFormatter& arg(unsigned long long value);
    MStringFormatter& arg(unsigned value) { return arg(static_cast<unsigned long long>(value)); }
    MStringFormatter& arg(unsigned long value) { return arg(static_cast<unsigned long long>(value)); }
    /// Fills the next placeholder with a floating-point value (precision, "+" apply).
    MStringFormatter& arg(double value);

    /// The text built so far; after the last arg call, the result.
    const MStringT<60>& GetText() const { return mText; }

private:
    struct Slot
    {
        int32_t position = -1;
        uint8_t flags = 0;
        int8_t width = 0;
        char fill = ' ';
        int8_t precision = 4;
        int8_t order = 0;
    };
    static constexpr int kSlotCount = 32;
    static constexpr uint8_t kHexadecimal = 1;
    static constexpr uint8_t kPlusSign = 2;

    template <class CharT>
    void Parse(const CharT* format, int length);
    template <class CharT>
    const CharT* ParsePlaceholder(const CharT* p, int position, bool shared);
    /// The slot the next arg call fills; null when no placeholder named it.
    const Slot* GetNextSlot() const;
    /// Moves on to the next slot; returns this formatter for chaining.
    MStringFormatter& AdvanceArgument();
    /// Inserts n characters at the next slot's position, which must exist, and moves the later slots.
    template <class CharT>
    void InsertAtNextSlot(const CharT* text, int n);
    static int GetBase(const Slot& slot) { return (slot.flags & kHexadecimal) != 0 ? 16 : 10; }
    static char16_t GetFill(const Slot& slot) { return static_cast<unsigned char>(slot.fill); }

    Slot mSlots[kSlotCount];
    MStringT<60> mText;
    int32_t mSlotCount = 0;
    int32_t mNextArgument = 0;
};

template <int N>
MStringFormatter MStringT<N>::Format(const MStringT<60>& format)
{
    return MStringFormatter(format);
}

template <int N>
MStringT<N>::MStringT(const MStringFormatter& formatter) : MStringT(formatter.GetText())
{}

template <int N>
MStringT<N>& MStringT<N>::operator=(const MStringFormatter& formatter)
{
    return *this = MStringT<N>(formatter.GetText());
}

template <int N>
void MStringAndHashT<N>::SetString(const MStringFormatter& formatter)
{
    SetString(formatter.GetText());
}
