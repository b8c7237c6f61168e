#pragma once

#include "gui/core/MControl.h"

/// The least of the text-entry dialog that the value model needs until the dialogs exist: the
/// text of its edit, read and written, and its add-on panel, an initially empty container into
/// which a value's text-editor add-ons put themselves (they are deleted with the dialog).
class MEditTextDialog : public MControl
{
public:
    /// The dialog under parent with its empty add-on panel.
    MEditTextDialog(MControl& parent, const MStringT<60>& id) : MControl(parent, id)
    {
        mAddOnPanel = new MControl(*this, MStringT<60>());
    }

    /// The text of the dialog's edit.
    virtual MStringT<60> GetEditText() const = 0;
    /// Replaces the edit's text when it differs; fires no event.
    virtual void SetEditText(const MStringT<60>& text) = 0;
    /// The panel the add-ons go into (owned by the dialog).
    MControl& GetAddOnPanel() { return *mAddOnPanel; }

private:
    MControl* mAddOnPanel = nullptr;
};
