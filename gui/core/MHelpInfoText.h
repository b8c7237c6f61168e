#pragma once

#include "gui/core/MControl.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

/// Appends one usage line (MControl::HelpInfoControlItemElement) to a control's help item.
inline void MAddHelpInfoLine(MXmlItem& help, const char* text)
{
    MXmlItem& line = help.AddSubItem(MStringT<60>(MControl::HelpInfoControlItemElement));
    line.GetValue().SetString(MStringT<60>(text));
}

/// Sets a text attribute of a control's help item.
inline void MSetHelpInfoText(MXmlItem& help, const char* name, const char* text)
{
    MVariant value;
    value.SetString(MStringT<60>(text));
    help.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), value);
}
