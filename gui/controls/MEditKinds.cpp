/*
 * Sets up two variants of the edit by changing fields the base constructor has already filled: a
 * masked password edit and a taller multi-line one.
 */
#include "gui/controls/MEditKinds.h"

#include "gui/controls/MButton.h"
#include "gui/layouts/MLayoutSide.h"

MEditPassword::MEditPassword(MControl& parent, const MStringT<60>& name, const MStringT<60>& text,
                             char keyboardButton)
    : MEdit(parent, name, text, keyboardButton)
{
    DisplayChar = '#';
    ShowButton =
        new MButton(*this, "Show", MContent("Show", MSet<char>(MContent::kValueTextFlags)), &ShowFlag);
    ShowButton->LayoutRatio = {0, 100};
    ShowButton->OnButtonClick.Add(this, &MEditPassword::OnChangeShowPassword);
    (new MLayoutRight(*this))->Add(*ShowButton);
}

void MEditPassword::OnChangeShowPassword(MOnClickParams&)
{
    // A display character of 0 turns masking off. The stored text is the same in both states.
    DisplayChar = ShowFlag ? MChar(0) : MChar('#');
    Invalidate();
}

MEditMultiLine::MEditMultiLine(MControl& parent, const MStringT<60>& name, const MStringT<60>& text,
                               char keyboardButton)
    : MEdit(parent, name, text, keyboardButton)
{
    SetEditFlag(MultiLine, true);
    // Replaces the 0 set by the base constructor, so the control can grow in height.
    LayoutRatio.y = 100;
    MinimalLines = 5;
}
