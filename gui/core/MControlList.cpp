#include "gui/core/MControlList.h"

void MControlList::SetEnabled(char enabled)
{
    for (MControl* control : *this)
        control->SetEnabled(enabled);
}
