#pragma once

// Reading mark-up attributes: names compared ignoring case and diacritics, numbers as an
// optional "-" and the digits up to the first other character (none give 0).

#include "io/MVariant.h"
#include "xml/MAttribute.h"

#include <cstddef>
#include <cstdint>

namespace STMLAttributes {

/// Calls read(name, value text) for every attribute in order.
template <class Read>
void ForEach(MAttributeList& attributes, Read&& read)
{
    for (MAttribute* attribute = attributes.GetFirst(); attribute; attribute = attribute->GetNext())
        read(attribute->GetName(), attribute->GetValue().GetString());
}

/// True when the attribute's name is name, ignoring case and diacritics.
template <std::size_t M>
bool Is(const MStringAndHashT<24>& attributeName, const char (&name)[M])
{
    return attributeName.Compare(MStringAndHashT<24>(name)) == 0;
}

inline int32_t ToInt(const MStringT<60>& text, int base = 10)
{
    return static_cast<int32_t>(text.GetInt64(base, nullptr));
}

inline MColor ToColor(const MStringT<60>& text)
{
    MColor colour;
    colour.ParseString(text);
    return colour;
}

} // namespace STMLAttributes
