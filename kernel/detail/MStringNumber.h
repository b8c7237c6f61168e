#pragma once
// Number text members of MStringT; included once by MString.cpp.
#include "kernel/MString.h"

#include "kernel/detail/NumberText.h"

#include <cstdlib>
#include <locale.h>
#include <string>

namespace MStringNumberDetail {

// The C locale, so that number texts read the same under any LC_NUMERIC. Kept for the life of
// the process: static destructors may still read numbers.
inline locale_t GetCLocale()
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return cLocale;
}

template <class CharT>
double ParseDouble(const CharT* chars, int length)
{
    // Only ASCII characters can belong to a number, so the 8-bit copy may stop at the first
    // other one; this also keeps characters from 256 up whose low byte is a digit out of it.
    int n = 0;
    while (n < length && MCharCode(chars[n]) != 0 && MCharCode(chars[n]) < 128)
        ++n;
    char small[128];
    std::string large;
    char* text = small;
    if (n >= static_cast<int>(sizeof small)) {
        large.resize(n + 1);
        text = large.data();
    }
    for (int i = 0; i < n; ++i) {
        const char16_t c = MCharCode(chars[i]);
        text[i] = c == u',' ? '.' : static_cast<char>(c);
    }
    text[n] = 0;
    return strtod_l(text, nullptr, GetCLocale());
}

} // namespace MStringNumberDetail

// The scratch areas are plain char16_t: an MChar array would be zero-filled on every call.
template <int N>
void MStringT<N>::InitializeInt(long long value, char base, char width, MChar fill)
{
    char16_t scratch[NumberText::kIntegerScratchSize];
    char16_t* const end = scratch + NumberText::kIntegerScratchSize;
    const char16_t* const first = NumberText::WriteInteger(end, value, base, width, fill);
    InitializeCopy(reinterpret_cast<const MChar*>(first), static_cast<int>(end - first));
}

template <int N>
void MStringT<N>::InitializeUInt(unsigned long long value, char base, char width, MChar fill)
{
    char16_t scratch[NumberText::kIntegerScratchSize];
    char16_t* const end = scratch + NumberText::kIntegerScratchSize;
    const char16_t* const first = NumberText::WriteInteger(end, value, false, base, width, fill);
    InitializeCopy(reinterpret_cast<const MChar*>(first), static_cast<int>(end - first));
}

template <int N>
void MStringT<N>::InitializeFloat(double value, char precision)
{
    char buffer[NumberText::kFloatScratchSize];
    const char* const end = NumberText::WriteFloat(buffer, value, precision);
    InitializeCopy(buffer, static_cast<int>(end - buffer));
}

template <int N>
long long MStringT<N>::GetInt64(int base, int* used) const
{
    return VisitText([&](const auto* chars) {
        int i = 0;
        const bool negative = mLength > 0 && MCharCode(chars[0]) == u'-';
        if (negative)
            i = 1;
        // Unsigned arithmetic: overflow wraps as documented instead of being undefined.
        unsigned long long value = 0;
        for (; i < mLength; ++i) {
            const int digit = MGetHexaDigitValue(MCharCode(chars[i]));
            if (digit < 0 || digit >= base)
                break;
            value = value * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(digit);
        }
        if (used != nullptr)
            *used = i;
        return static_cast<long long>(negative ? 0ULL - value : value);
    });
}

template <int N>
double MStringT<N>::GetDouble() const
{
    return VisitText([&](const auto* chars) { return MStringNumberDetail::ParseDouble(chars, mLength); });
}

template <int N>
MStringT<N>& MStringT<N>::operator=(int value)
{
    // Built aside first, so a failed allocation leaves this string as it was.
    MStringT text;
    text.InitializeInt(value, 10, 0, u' ');
    return *this = static_cast<MStringT&&>(text);
}
