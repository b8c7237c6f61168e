#pragma once

#include "kernel/MString.h"

#include <ostream>
#include <string>

/// The characters of a string as UTF-16, for comparisons in tests.
template <int N>
std::u16string ToU16(const MStringT<N>& text)
{
    return text.VisitText([&](const auto* chars) {
        std::u16string result;
        for (int i = 0; i < text.GetLength(); ++i)
            result.push_back(MCharCode(chars[i]));
        return result;
    });
}

/// A string made from UTF-16 code units.
inline MStringT<60> FromU16(const std::u16string& units)
{
    return MStringT<60>::CreateUTF16(units.data(), static_cast<int>(units.size()));
}

/// The UTF-8 form of a string, for comparisons with 8-bit expectations.
template <int N>
std::string ToUTF8(const MStringT<N>& text)
{
    return text.GetSTDString();
}

/// Lets GoogleTest print strings in failure messages.
template <int N>
void PrintTo(const MStringT<N>& text, std::ostream* out)
{
    *out << '"' << text.GetSTDString() << '"';
}
