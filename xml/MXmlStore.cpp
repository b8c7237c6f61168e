#include "xml/MXmlStore.h"

#include "kernel/MStringFormatter.h"

MVariant MXmlStore::ToVariant(const MStringT<60>& value)
{
    MVariant variant;
    variant.SetString(value);
    return variant;
}

MVariant MXmlStore::ToVariant(double value)
{
    MVariant variant;
    variant.SetDouble(value);
    return variant;
}

MVariant MXmlStore::ToVariant(float value)
{
    MVariant variant;
    variant.SetFloat(value);
    return variant;
}

MVariant MXmlStore::ToVariant(int64_t value)
{
    MVariant variant;
    variant.SetInt64(value);
    return variant;
}

MVariant MXmlStore::ToVariant(int32_t value)
{
    MVariant variant;
    variant.SetInt32(value);
    return variant;
}

MVariant MXmlStore::ToVariant(int16_t value)
{
    MVariant variant;
    variant.SetInt16(value);
    return variant;
}

MVariant MXmlStore::ToVariant8(int8_t value)
{
    MVariant variant;
    variant.SetInt8(value);
    return variant;
}

MStringT<60> MXmlStore::GetElementName(const MStringT<60>& baseName, int index)
{
    return MStringT<60>::Format("{0}{1}").arg(baseName).arg(index);
}

bool MXmlStore::LoadElementText(const MStringT<60>& name, MStringT<60>& text) const
{
    if (const MXmlItem* child = mElement->GetExistingSubItem(name)) {
        text = child->GetExistingAttribute("value").GetString();
        return true;
    }
    const MStringAndHashT<24> key(name);
    if (!mElement->HasAttribute(key))
        return false;
    text = mElement->GetAttribute().GetString();
    return true;
}
