#pragma once

#include "gui/core/MControl.h"
#include "gui/dialogs/MQuestionRules.h"
#include "kernel/MCharFilter.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"

#include <functional>

class MButton;
class MEdit;

/// The toolkit's dialog for entering or showing a text: a one-line editor (mode 0), a one-line
/// name above a multi-line info editor (mode 2) or a multi-line editor (any other mode), the
/// on-screen keyboard, an add-on panel that value text editors and subclasses fill, Ok and
/// optionally Cancel. The window's id is the dialog's name, which keys its saved position.
/// OnTextEntered fires with the main editor's text when the dialog closes with Ok.
class MEditTextDialog : public MControl
{
public:
    /// What a maker is given: the parent control, the dialog's id, title and text, and the
    /// characters the edit accepts.
    using Maker =
        std::function<MEditTextDialog*(MControl& parent, const MStringT<60>& id, const MStringT<60>& title,
                                       const MStringT<60>& text, const MCharFilter::Interface& filter)>;

    MEditTextDialog(MControl& parent, const MStringT<60>& name, const MStringT<60>& title,
                    const MStringT<60>& text, char withCancel, const MCharFilter::Interface& filter,
                    char password, int mode, char readOnly);
    ~MEditTextDialog() override;

    /// Closing: the close event, then OnTextEntered at once when the result is Ok.
    int ExecuteOnClose() override;

    /// The text of the main editor.
    virtual MStringT<60> GetEditText() const;
    /// Replaces the main editor's text when it differs; fires no event.
    virtual void SetEditText(const MStringT<60>& text);
    /// The panel the add-ons go into (owned by the dialog).
    MControl& GetAddOnPanel() { return *mAddOnPanel; }
    /// Fires OnTextEntered with the main editor's text at once.
    void Confirm();

    /// Raised with the entered text when the dialog closes with Ok.
    MEvent<MOnStringParams> OnTextEntered;

    MEdit* Editor = nullptr;
    /// The info editor of mode 2; null otherwise.
    MEdit* InfoEditor = nullptr;
    MButton* OkButton = nullptr;
    MButton* CancelButton = nullptr;

    /// Installs the maker of the value controls' text dialogs (null: the standard dialog).
    static void SetMaker(Maker maker) { MakerSlot() = std::move(maker); }
    /// A new dialog from the installed maker, else the standard one-line dialog with Cancel;
    /// null where no window may be shown.
    static MEditTextDialog* Make(MControl& parent, const MStringT<60>& id, const MStringT<60>& title,
                                 const MStringT<60>& text, const MCharFilter::Interface& filter);

protected:
    /// A bare dialog under parent with only its empty add-on panel (for dialogs that bring their
    /// own editor).
    MEditTextDialog(MControl& parent, const MStringT<60>& id);

private:
    static Maker& MakerSlot()
    {
        static Maker maker;
        return maker;
    }

    MControl* mAddOnPanel = nullptr;
};

/// Asks for a one-line text; true and text replaced on Ok, else false and text unchanged.
bool MShowEditText(MControl& parent, const MStringT<60>& title, MStringT<60>& text, char withCancel = 1,
                   const MCharFilter::Interface& filter = MCharFilter::All, char password = 0,
                   MSilentAnswer silent = MSilentAnswer::Default());
/// The handler form: a new dialog on the heap, shown without a nested loop, handler added to
/// OnTextEntered; the caller owns it. Null where no window may be shown (the rule answers:
/// the handler runs at once with the text when the rule takes Ok).
MEditTextDialog* MShowEditText(MControl& parent, const MStringT<60>& title, MStringT<60> text,
                               MHandler<MOnStringParams, MEventTarget, MHandlerNoAdditionals> handler,
                               char withCancel = 1, const MCharFilter::Interface& filter = MCharFilter::All,
                               char password = 0, MSilentAnswer silent = MSilentAnswer::Default());
/// Asks for a multi-line text, as MShowEditText.
bool MShowEditTextMultiLine(MControl& parent, const MStringT<60>& title, MStringT<60>& text,
                            char withCancel = 1, const MCharFilter::Interface& filter = MCharFilter::All,
                            char password = 0, MSilentAnswer silent = MSilentAnswer::Default());
/// Shows a text read-only.
void MShowEditTextMultiLineReadOnly(MControl& parent, const MStringT<60>& title, MStringT<60> text);
/// Asks for a name and a description (under infoCaption); true and both replaced on Ok.
bool MShowEditTextAndInfo(MControl& parent, const MStringT<60>& title, MStringT<60>& name,
                          MStringT<60> infoCaption, MStringT<60>& info, char withCancel = 1,
                          const MCharFilter::Interface& filter = MCharFilter::All, char password = 0,
                          MSilentAnswer silent = MSilentAnswer::Default());
