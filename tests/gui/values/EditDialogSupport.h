#pragma once

// A text-entry dialog for the add-on tests whose edit is a plain text. Test-only.

#include "gui/dialogs/MEditTextDialog.h"
#include "tests/gui/values/ValueTestSupport.h"

/// The dialog's edit is Text; Writes counts the writes that changed it (an edit replaces its
/// text only when it differs).
class TestEditDialog : public MEditTextDialog
{
public:
    TestEditDialog(MControl& parent, const char* text) : MEditTextDialog(parent, "EditText"), Text(text) {}

    MStringT<60> GetEditText() const override { return Text; }
    void SetEditText(const MStringT<60>& text) override
    {
        if (Utf8(text) == Utf8(Text))
            return;
        Text = text;
        ++Writes;
    }

    /// The add-on of type T in the add-on panel, null when none.
    template <class T>
    T* AddOn()
    {
        MControl& panel = GetAddOnPanel();
        for (int i = 0; i < panel.Children.GetCount(); ++i)
            if (auto* addOn = dynamic_cast<T*>(panel.Children[i]))
                return addOn;
        return nullptr;
    }

    MStringT<60> Text;
    int Writes = 0;
};
