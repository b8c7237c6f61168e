#pragma once

#include "xml/MXmlItem.h"

namespace MGuiDetail {
/// An attribute or element name as items are keyed.
inline MStringAndHashT<24> Key(const MStringT<60>& name)
{
    return MStringAndHashT<24>(name);
}

/// The value of the item's attribute of that name (ASCII case ignored); null when absent.
inline const MVariant* FindValue(const MXmlItem& item, const MStringT<60>& name)
{
    const MStringAndHashT<24> key{name};
    return item.HasAttribute(key) ? &const_cast<MXmlItem&>(item).GetExistingAttribute(key) : nullptr;
}

/// The attribute as a 32-bit integer; fallback when absent.
inline int32_t IntOf(const MXmlItem& item, const char* name, int32_t fallback)
{
    const MVariant* value = FindValue(item, name);
    return value != nullptr ? value->GetInt32() : fallback;
}
} // namespace MGuiDetail
