/*
 * Routes storing through the setting's id and the available-value calls through ratios, so a
 * derived class need only supply a count and the ratio conversions.
 */
#include "gui/values/MValue.h"

#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

void MStorable::Store(MXmlStore& store)
{
    store.StoreStorable(MStringAndHashT<24>(MStringT<60>(mId)), *this);
}

void MValue::Store(MXmlStore& store)
{
    MStorable::Store(store);
    EnsureRange();
}

void MValue::LoadDefinition(MXmlItem& element)
{
    if (element.HasAttribute("id"))
        SetId(element.GetAttribute().GetString());
}

MContent MValue::GetAvailableValueContent(int index) const
{
    // Entry 2 of 5 becomes ratio 2 / 4 = 0.5.
    return GetRatioContent(AvailableRatio(index, GetAvailableValueCount()));
}

bool MValue::SetAvailableValue(int index)
{
    return SetRatio(AvailableRatio(index, GetAvailableValueCount()));
}
