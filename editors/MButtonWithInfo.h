#pragma once

#include "gui/controls/MButton.h"

/// A push button whose face shows a bold title above a line of explanation, for tool windows
/// whose commands describe themselves. Title and info are mark-up: tags in them take effect.
class MButtonWithInfo : public MButton
{
public:
    MButtonWithInfo(MControl& parent, const MStringT<60>& name, const MStringT<60>& title,
                    const MStringT<60>& info);
};
