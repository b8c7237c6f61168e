#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"

class MXmlItem;

/// The system clipboard as a window system offers it: items, each holding data under one or
/// more type names (uniform type identifiers such as "public.utf16-plain-text"). A window system
/// hands it out through MWindowSystem::GetClipboard; the headless one keeps it in the process.
/// GUI thread only.
class MClipboardSystem
{
public:
    virtual ~MClipboardSystem() = default;

    /// Empties the clipboard and makes the program its owner; false when it cannot.
    virtual bool Clear() = 0;
    /// True while the program owns the clipboard and nobody changed it since Clear.
    virtual bool IsOwnedUnchanged() = 0;
    /// Adds the bytes as the first item under type; false when it cannot.
    virtual bool Put(const MStringT<60>& type, const MBuffer& data) = 0;
    /// The number of items; -1 when it cannot tell.
    virtual int GetItemCount() = 0;
    /// The type names of the first item, in its order; false when they cannot be had.
    virtual bool GetTypes(MStringList& types) = 0;
    /// Copies the first item's data under type into data; false when it cannot.
    virtual bool GetData(const MStringT<60>& type, MBuffer& data) = 0;
};

/// One place to exchange data with the system clipboard: raw data of one type, text, and XML
/// trees (as XML text or as "$" and the Base64 of their compressed MBX). Keeps no state; each
/// call opens the clipboard of the GUI root's window system and lets go of it. Every failure
/// throws MException (empty title, code 0) with the platform's message. GUI thread only.
class MClipboard
{
public:
    /// The type of text: UTF-16 code units in host order and a zero unit, no byte-order mark.
    static constexpr const char* kTextType = "public.utf16-plain-text";

    /// Replaces the clipboard's content by one item holding data under type.
    static void Set(const MStringT<60>& type, const MBuffer& data);
    /// The data of the first item under the types that conform to type (a later one replaces an
    /// earlier one); a leading byte-order mark is dropped. Throws "Clipboard is empty." when no
    /// type conforms or the last conforming one is empty.
    static void Get(const MStringT<60>& type, MBuffer& data);
    /// Puts a text.
    static void Set(const MStringT<60>& text);
    /// The clipboard's text: line ends made "\n", control characters other than tab and line
    /// feed removed.
    static MStringT<60> Get();
    /// Puts a tree: as Base64 text with base64 set, else as indented XML text.
    static void Set(const MXmlItem& tree, char base64);
    /// Replaces tree by the one on the clipboard (any form MXmlItem::Load reads); clears it when
    /// the clipboard's text is empty.
    static void Get(MXmlItem& tree);

    /// True when type conforms to wanted: equal (ASCII case ignored), or a kind of it by the
    /// public type tree (texts are "public.plain-text", "public.text" and "public.data").
    static bool ConformsTo(const MStringT<60>& type, const MStringT<60>& wanted);
};
