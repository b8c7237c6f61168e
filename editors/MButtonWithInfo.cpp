/*
 * Creates the button with empty content, then formats title and info into one mark-up face and
 * installs it.
 */
#include "editors/MButtonWithInfo.h"

#include "kernel/MStringFormatter.h"

MButtonWithInfo::MButtonWithInfo(MControl& parent, const MStringT<60>& name, const MStringT<60>& title,
                                 const MStringT<60>& info)
    : MButton(parent, name, MContent())
{
    SetFlag(MControlFlags::UpperCase, false);
    MContent face;
    face.Create();
    // Title "Open" and info "Loads a file" give "<p><b>Open</b><p>Loads a file", two paragraphs
    // with the first in bold.
    face.MakeWritable().SetSTML(MStringFormatter("<p><b>{0}</b><p>{1}").arg(title).arg(info).GetText());
    SetContentUnsafe(face);
    // After the button has adapted the content, which centres it.
    Content.MakeWritable().Alignment = MAlignment::Left | MAlignment::Center;
}
