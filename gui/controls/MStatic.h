#pragma once

#include "gui/controls/MControlContent.h"

/// A static text (or picture): inert, no tab stop, painted at opacity 180. Made with grow
/// false it keeps its width in layouts. GUI thread only, like every control.
class MStatic : public MControlContent
{
public:
    MStatic(MControl& parent, const MStringT<60>& name, const MContent& content, char grow);
};

/// A static text that grows in both directions, for wrapped text.
class MStaticMultiLine : public MStatic
{
public:
    MStaticMultiLine(MControl& parent, const MStringT<60>& name, const MContent& content);
};

/// The label placed before another control: a static at the left of its cell that takes no
/// spare room and keeps the style's LabelSpace after its text.
class MLabel : public MControlContent
{
public:
    /// The flag has no effect.
    MLabel(MControl& parent, const MStringT<60>& name, const MContent& content, char unused = 0);

    /// The content's size, the width grown by the style's LabelSpace.
    void GetMinimalClientAreaSize(int& width, int& height) override;
};

/// A static text that opens a web address, or a new e-mail for an address with '@', when
/// pressed; it shows the link cursor and repaints when hovered and pressed. Addresses open
/// through MFile::ExecuteWWW, which takes only http, https, mailto and file addresses and runs
/// the opener with an argument vector, never a shell.
class MStaticLink : public MStatic
{
public:
    MStaticLink(MControl& parent, const MStringT<60>& name, const MContent& content,
                const MStringT<60>& address);

    /// A left press clicks and is handled; everything else goes to MControl.
    int Event(const MSystemEventParams& params) override;
    /// The link cursor while there is an address.
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    /// Opens the address; nothing when it is empty.
    virtual void Click();

    MStringT<60> LinkAddress;
};
