#pragma once
// Reading and writing the integer, flag and text attributes of catalogue and settings elements,
// and comparing the names they hold.
#include "io/MVariant.h"
#include "kernel/MString.h"
#include "kernel/MStringFolded.h"
#include "kernel/MStringList.h"
#include "xml/MXmlItem.h"

namespace CatalogueAttributes {

/// A tree without attributes and children: a list or database that was not loaded.
inline bool IsEmptyTree(const MXmlItem& tree)
{
    return tree.GetAttributes().IsEmpty() && tree.GetChildren().IsEmpty();
}

/// The attribute as a 64-bit integer (a text's leading integer); fallback when absent.
inline long long GetInt(const MXmlItem& item, const MStringAndHashT<24>& name, long long fallback)
{
    return item.HasAttribute(name) ? item.GetAttribute().GetInt64() : fallback;
}

/// A stored flag: set when the integer's low 8 bits are not 0.
inline char GetFlag(const MXmlItem& item, const MStringAndHashT<24>& name)
{
    return (GetInt(item, name, 0) & 0xFF) != 0 ? 1 : 0;
}

inline void SetInt8(MXmlItem& item, const MStringAndHashT<24>& name, int value)
{
    MVariant variant;
    variant.SetInt8(static_cast<int8_t>(value));
    item.SetAttribute(name, variant);
}

inline void SetInt32(MXmlItem& item, const MStringAndHashT<24>& name, int value)
{
    MVariant variant;
    variant.SetInt32(value);
    item.SetAttribute(name, variant);
}

inline void SetText(MXmlItem& item, const MStringAndHashT<24>& name, const MStringT<60>& value)
{
    MVariant variant;
    variant.SetString(value);
    item.SetAttribute(name, variant);
}

/// The same characters, case included.
inline bool EqualsExact(const MStringT<60>& a, const MStringT<60>& b)
{
    return a.GetSTDString() == b.GetSTDString();
}

/// Equal ignoring ASCII case and diacritics (the string's own test, under the name the
/// catalogue's sources use).
inline bool EqualsFolded(const MStringT<60>& a, const MStringT<60>& b)
{
    return MStringCompare::EqualsFolded(a, b);
}

/// Whether names holds name, case and diacritics ignored.
inline bool IsNamed(const MStringList& names, const MStringT<60>& name)
{
    for (int i = 0; i < names.GetCount(); ++i)
        if (EqualsFolded(names[i], name))
            return true;
    return false;
}

/// Whether names holds name as written (a bundle no record holds counts only by its exact name).
inline bool IsNamedExactly(const MStringList& names, const MStringT<60>& name)
{
    for (int i = 0; i < names.GetCount(); ++i)
        if (EqualsExact(names[i], name))
            return true;
    return false;
}

/// Begins with prefix, ignoring ASCII case and diacritics.
inline bool StartsWithFolded(const MStringT<60>& text, const MStringT<60>& prefix)
{
    return text.GetLength() >= prefix.GetLength() &&
           MStringT<60>::CompareStrings(text, 0, prefix, 0, prefix.GetLength()) == 0;
}

} // namespace CatalogueAttributes
