#pragma once

#include "gui/controls/MEdit.h"

/// A single-line edit whose text shows as "#" characters until its "Show" switch reveals it.
class MEditPassword : public MEdit
{
public:
    MEditPassword(MControl& parent, const MStringT<60>& name, const MStringT<60>& text = MStringT<60>(),
                  char keyboardButton = 1);

    /// The switch changed: the real text shows while it is on.
    void OnChangeShowPassword(MOnClickParams& params);

    /// Read and written by the "Show" switch.
    char ShowFlag = 0;
    MButton* ShowButton = nullptr;
};

/// The multi-line edit: stretches vertically and asks for five lines; lines wrap.
class MEditMultiLine : public MEdit
{
public:
    MEditMultiLine(MControl& parent, const MStringT<60>& name, const MStringT<60>& text = MStringT<60>(),
                   char keyboardButton = 1);
};
