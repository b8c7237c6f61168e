#include "gui/values/MValueScales.h"

void MValueStepDouble::LoadDefinition(MXmlItem& element)
{
    MValueDouble::LoadDefinition(element);
    if (element.HasAttribute("step"))
        SetStep(element.GetAttribute().GetDouble());
}

void MValueStepDouble::EnsureRange()
{
    if (mStep > 0 && std::isfinite(mReciprocal) && std::isfinite(Get()))
        State() = std::floor(Get() * mReciprocal + 0.5) * mStep;
    mChanged = 1;
    MValueDouble::EnsureRange();
}
