#pragma once

// What the toolkit's file and folder dialogs share: where their windows live and how they read
// their remembered attributes.

#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "xml/MXmlItem.h"

namespace MDialogSupport {

/// The owner window of a dialog over parent: none when parent is the module's root control.
inline MControl* OwnerWindowOf(MControl& parent)
{
    if (&parent == &::ModuleRootOf(parent))
        return nullptr;
    return parent.Window != nullptr ? parent.Window : &parent;
}

/// The window id of a dialog that remembers its state per name: prefix and name.
inline MStringT<60> WindowId(const char* prefix, const MStringT<60>& name)
{
    MStringT<60> id(prefix);
    id << name;
    return id;
}

/// A text attribute; present tells whether it exists.
inline MStringT<60> TextAttribute(const MXmlItem& state, const char* name, bool& present)
{
    const MStringAndHashT<24> key{MStringT<60>(name)};
    present = state.HasAttribute(key);
    return present ? state.GetAttribute(key, MStringT<60>()) : MStringT<60>();
}

} // namespace MDialogSupport
