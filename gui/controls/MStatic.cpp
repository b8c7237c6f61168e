/*
 * Sets up static text controls on top of MControlContent, giving them their shared look through
 * MakeStatic once the base constructor has taken the content. The layout ratios set afterwards
 * decide which of them take spare room. MStaticLink undoes part of that look so that a press can
 * reach Click.
 */
#include "gui/controls/MStatic.h"

#include "gui/core/MStyle.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "io/MFile.h"
#include "kernel/MException.h"

namespace F = MControlFlags;

namespace {
// The look every static text shares.
void MakeStatic(MControl& control, MControlContent& content)
{
    control.SetFlag(F::TabStop | F::UpperCase, false);
    control.SetFlag(F::Inert, true);
    control.ControlType = MControlType::Static;
    content.ContentOpacity = 180;
}
} // namespace

MStatic::MStatic(MControl& parent, const MStringT<60>& name, const MContent& content, char grow)
    : MControlContent(parent, name, content)
{
    MakeStatic(*this, *this);
    // Without grow only the horizontal ratio goes to 0; the vertical one stays as the base left
    // it.
    if (grow == 0)
        LayoutRatio.x = 0;
}

MStaticMultiLine::MStaticMultiLine(MControl& parent, const MStringT<60>& name, const MContent& content)
    : MStatic(parent, name, content, 0)
{
    LayoutRatio = {100, 100};
}

MLabel::MLabel(MControl& parent, const MStringT<60>& name, const MContent& content, char)
    : MControlContent(parent, name, content)
{
    MakeStatic(*this, *this);
    LayoutPlacement = MAlignment::Left;
    LayoutRatio = {0, 0};
}

void MLabel::GetMinimalClientAreaSize(int& width, int& height)
{
    MControlContent::GetMinimalClientAreaSize(width, height);
    width += GetWindowStyle().GetMetrics(MStyleMetrics::LabelSpace);
}

MStaticLink::MStaticLink(MControl& parent, const MStringT<60>& name, const MContent& content,
                         const MStringT<60>& address)
    : MStatic(parent, name, content, 0), LinkAddress(address)
{
    // MStatic's constructor has just made the control inert, so this has to run after it for the
    // link to take presses.
    SetFlag(F::Inert | F::UpperCase, false);
}

int MStaticLink::Event(const MSystemEventParams& params)
{
    if (params.Type != MSystemEventType::LMouseButtonDown)
        return MControl::Event(params);
    Click();
    return 1;
}

int MStaticLink::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    if (!LinkAddress.IsEmpty())
        return MStdCursor::Link;
    return MControl::GetCursor(position, cursor);
}

void MStaticLink::Click()
{
    if (LinkAddress.IsEmpty())
        return;
    // An '@' at position 0 counts too; only a negative result means there is none.
    if (LinkAddress.SearchCST(MStringT<60>("@"), 0) >= 0) {
        MFile::ExecuteMail(LinkAddress, MStringT<60>());
        return;
    }
    try {
        MFile::ExecuteWWW(LinkAddress);
    } catch (const MException& e) {
        // A failed opening ends in a message box, and Event still reports the press as handled.
        MShowError(*this, MContent(e.message, 24), MStringT<60>());
    }
}
