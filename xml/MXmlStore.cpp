/*
 * Builds the names of array elements and fetches their text for loading, where a child element
 * wins over an attribute of the same name.
 */
#include "xml/MXmlStore.h"

#include "kernel/MStringFormatter.h"

MStringT<60> MXmlStore::GetElementName(const MStringT<60>& baseName, int index)
{
    // Base "Gain" with index 3 gives "Gain3".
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
