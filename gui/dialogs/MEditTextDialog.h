#pragma once

#include "gui/core/MControl.h"
#include "kernel/MCharFilter.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"

#include <functional>

/// The least of the text-entry dialog that the value model needs until the dialogs exist: the
/// text of its edit, read and written, its add-on panel, an initially empty container into
/// which a value's text-editor add-ons put themselves (they are deleted with the dialog), and
/// the text event raised when the user confirms. The dialogs install the maker that builds the
/// real dialog (SetMaker); without one no dialog opens.
class MEditTextDialog : public MControl
{
public:
    /// What a maker is given: the parent control, the dialog's id, title and text, and the
    /// characters the edit accepts.
    using Maker =
        std::function<MEditTextDialog*(MControl& parent, const MStringT<60>& id, const MStringT<60>& title,
                                       const MStringT<60>& text, const MCharFilter::Interface& filter)>;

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
    /// The user confirmed: raises OnText with the edit's text at once.
    void Confirm()
    {
        MOnStringParams params;
        params.text = GetEditText();
        OnText.ExecuteImmediately(params);
    }

    /// Raised with the confirmed text.
    MEvent<MOnStringParams> OnText;

    /// Installs the maker of text-entry dialogs (null: none).
    static void SetMaker(Maker maker) { MakerSlot() = std::move(maker); }
    /// A new dialog from the installed maker; null without one.
    static MEditTextDialog* Make(MControl& parent, const MStringT<60>& id, const MStringT<60>& title,
                                 const MStringT<60>& text, const MCharFilter::Interface& filter)
    {
        return MakerSlot() ? MakerSlot()(parent, id, title, text, filter) : nullptr;
    }

private:
    static Maker& MakerSlot()
    {
        static Maker maker;
        return maker;
    }

    MControl* mAddOnPanel = nullptr;
};
