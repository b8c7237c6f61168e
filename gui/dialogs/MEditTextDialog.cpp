/*
 * Builds the text-entry window and runs it in its one-line, multi-line and name-plus-description
 * forms. The long constructor lays out the editors, the add-on panel and the buttons, and the
 * MShow functions choose the form through its mode number. The blocking functions keep the dialog
 * on the stack, run it and copy the text back only after Ok; the handler form leaves it on the
 * heap and gets the text through OnTextEntered when ExecuteOnClose sees Ok. Each MShow function
 * first asks MQuestionRules whether a window may be shown, and where none may, the question is
 * settled or the text reported without one.
 */
#include "gui/dialogs/MEditTextDialog.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MEditKinds.h"
#include "gui/controls/MKeyboardControl.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayout.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutSide.h"

#include <climits>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

// What the rule answers for a text entry nobody can type: the declared button (0 Ok, 1 Cancel),
// else Ok, the default button; the text stays as given. True for Ok.
bool EnterByRule(const MStringT<60>& title, const MStringT<60>& text, char withCancel,
                 const MSilentAnswer& rule)
{
    // A rule that names Cancel counts only when the dialog would have had that button: Button 1
    // with withCancel 0 still answers Ok.
    const bool cancel = withCancel && rule.Button == 1;
    MQuestionRules::Answered(title.IsEmpty() ? MStringT<60>("Enter text") : title, text,
                             cancel ? MStringT<60>("Cancel") : MStringT<60>("Ok"), rule, cancel);
    return !cancel;
}

// Runs a dialog modally with the cursor override suspended; true when it closed with Ok.
bool RunEditDialog(MEditTextDialog& dialog)
{
    MNormalCursor normal(dialog);
    return dialog.DoModal() == MModalValue::Ok;
}

} // namespace

MEditTextDialog::MEditTextDialog(MControl& parent, const MStringT<60>& id) : MControl(parent, id)
{
    // This form creates no editor and no buttons, so those pointers stay null; GetEditText and
    // SetEditText test Editor for that reason.
    mAddOnPanel = new MControl(*this, MStringT<60>());
}

MEditTextDialog::MEditTextDialog(MControl& parent, const MStringT<60>& name, const MStringT<60>& title,
                                 const MStringT<60>& text, char withCancel,
                                 const MCharFilter::Interface& filter, char password, int mode, char readOnly)
    : MControl(ModuleRootOf(parent), name)
{
    MControl& root = ModuleRootOf(parent);
    // The control itself lives under the module root, while parent only becomes the owner of the
    // window. When parent is the root there is no separate owner, hence null.
    MakeWindow(&parent == &root ? nullptr : &parent, title, 0, {0, 0}, {1, 1}, 0, 0);
    if (readOnly)
        MinClientSize.x = GetScreenSizeDPI().x / 4;
    else
        SetFlag2(F2::SaveWindowSize, false);
    // The texts come from the caller on each opening, so the states of the editors are not kept
    // with the window.
    SetFlag2(F2::SaveSubControlState, false);
    SetFlag(F::LeftPressed, false);
    if (title.IsEmpty())
        CaptionType = MCaptionType::None;

    // The row is made here but filled at the end, once the buttons exist.
    auto* buttons = new MLayoutBottom(*this);
    new MLayoutOccupyBorder(*this, 0, 0, 0, 8);

    auto* panel = new MContainer(*this, MStringT<60>());
    panel->LayoutRatio.y = 0;
    mAddOnPanel = panel;

    // Only 0 and 2 are tested, so 1 and any other number give the multi-line editor. A read-only
    // text needs such a mode, because the one-line form sets up the keyboard without looking at
    // readOnly.
    if (mode == 0) {
        Editor = new MEdit(*this, "Editor", text);
        Editor->LayoutBorder = {5, 5};
        Editor->SetCharFilter(filter);
        Editor->OnChange.Add(this, &MControl::OnChangeForward);
        SetClientLayout(Editor->CreateVirtualKeyboard(*this));
        (new MLayoutBottom(*this))->Add(*panel);
        (new MLayoutTop(*this))->Add(*Editor);
    } else {
        auto* column = new MLayoutVertical(*this);
        if (mode == 2) {
            Editor = new MEdit(*this, "Editor", text);
            Editor->MinClientSize = {20, 20};
            Editor->LayoutRatio.y = 0;
            Editor->LayoutBorder = {5, 5};
            column->Add(*Editor);
            // It starts with the same text as the name editor; MShowEditTextAndInfo puts the
            // description in before the dialog runs.
            InfoEditor = new MEditMultiLine(*this, "Editor", text);
            InfoEditor->SetCharFilter(filter);
            InfoEditor->LayoutBorder = {5, 5};
            InfoEditor->MinClientSize = {200, 200};
            InfoEditor->OnChange.Add(this, &MControl::OnChangeForward);
            column->Add(*InfoEditor);
        } else {
            Editor = new MEditMultiLine(*this, "Editor", text);
            Editor->LayoutBorder = {5, 5};
            Editor->MinClientSize = {200, 200};
            column->Add(*Editor);
        }
        Editor->OnChange.Add(this, &MControl::OnChangeForward);
        // A read-only text gets neither filter nor keyboard. The panel joins the column after this
        // block, so it comes below the keyboard when there is one.
        if (!readOnly) {
            Editor->SetCharFilter(filter);
            MControl* keyboard = Editor->CreateVirtualKeyboard(*this);
            keyboard->LayoutRatio.y = 0;
            column->Add(*keyboard);
        }
        column->Add(*panel);
    }
    // An editable text starts fully selected, so the first key typed replaces it; INT_MAX reaches
    // the end of a text of any length.
    if (readOnly)
        Editor->SetReadOnly(1);
    else
        Editor->SetSelection(0, INT_MAX);
    // Only the main editor is masked. GetEditText still hands out the text itself, not the mask.
    if (password)
        Editor->DisplayChar = u'#';

    OkButton = new MButton(*this, "Ok", MContent("Ok", MStdIcon::Ok, MSide::Right));
    // ExecuteOnClose compares the modal result with this value, so Ok is what makes the text reach
    // OnTextEntered.
    OkButton->ModalValue = MModalValue::Ok;
    OkButton->MinClientSize.y = 24;
    OkButton->SetDefault();
    buttons->Add(*OkButton);
    if (withCancel) {
        CancelButton = new MButton(*this, "Cancel", MContent("Cancel", MStdIcon::Cancel, MSide::Right));
        CancelButton->ModalValue = MModalValue::Cancel;
        CancelButton->MinClientSize.y = 24;
        buttons->Add(*CancelButton);
    }
    Editor->SetFocus();
    // Only a control inside a window has the dialog placed over it; a top-level parent or the
    // module root leaves the position as it is.
    if (&parent != &root && !parent.IsTopLevel())
        PlaceWindowOverControl(parent, 1);
}

MEditTextDialog::~MEditTextDialog() = default;

// The modal result has to be set before closing starts. With Cancel, or with no result,
// OnTextEntered stays silent; the return value is that of the base class in both cases.
int MEditTextDialog::ExecuteOnClose()
{
    const int result = MControl::ExecuteOnClose();
    if (ModalResult == MModalValue::Ok)
        Confirm();
    return result;
}

MStringT<60> MEditTextDialog::GetEditText() const
{
    return Editor != nullptr ? Editor->GetText() : MStringT<60>();
}

void MEditTextDialog::SetEditText(const MStringT<60>& text)
{
    // The comparison is exact, so a text that differs only in case is set, while an equal one
    // leaves the editor untouched.
    if (Editor != nullptr && Editor->GetText().GetSTDString() != text.GetSTDString())
        Editor->SetText(text);
}

void MEditTextDialog::Confirm()
{
    MOnStringParams params;
    params.control = this;
    params.text = GetEditText();
    // The handlers have run when this returns, so they can still use the dialog through
    // params.control, and params may live on the stack.
    OnTextEntered.ExecuteImmediately(params);
}

MEditTextDialog* MEditTextDialog::Make(MControl& parent, const MStringT<60>& id, const MStringT<60>& title,
                                       const MStringT<60>& text, const MCharFilter::Interface& filter)
{
    // An installed maker is asked before the window check, so it is called even where no window
    // may be shown.
    if (MakerSlot())
        return MakerSlot()(parent, id, title, text, filter);
    if (!MQuestionRules::CanShowWindows())
        return nullptr;
    // The dialog is returned without being shown; the one-line form with Cancel, unmasked and
    // editable.
    return new MEditTextDialog(parent, id, title, text, 1, filter, 0, 0, 0);
}

namespace {

// The modal one-editor forms: text replaced and true on Ok.
bool AskForText(MControl& parent, const char* name, int mode, const MStringT<60>& title, MStringT<60>& text,
                char withCancel, const MCharFilter::Interface& filter, char password,
                const MSilentAnswer& silent)
{
    // Without a window the text stays as passed in, and the result alone tells Ok from Cancel.
    if (!MQuestionRules::CanShowWindows())
        return EnterByRule(title, text, withCancel, silent);
    MEditTextDialog dialog(parent, name, title, text, withCancel, filter, password, mode, 0);
    if (!RunEditDialog(dialog))
        return false;
    // The text is read while the dialog still exists, as it is destroyed on return.
    text = dialog.GetEditText();
    return true;
}

} // namespace

bool MShowEditText(MControl& parent, const MStringT<60>& title, MStringT<60>& text, char withCancel,
                   const MCharFilter::Interface& filter, char password, MSilentAnswer silent)
{
    return AskForText(parent, "EditDialog", 0, title, text, withCancel, filter, password, silent);
}

MEditTextDialog* MShowEditText(MControl& parent, const MStringT<60>& title, MStringT<60> text,
                               MHandler<MOnStringParams, MEventTarget, MHandlerNoAdditionals> handler,
                               char withCancel, const MCharFilter::Interface& filter, char password,
                               MSilentAnswer silent)
{
    if (!MQuestionRules::CanShowWindows()) {
        if (EnterByRule(title, text, withCancel, silent)) {
            // The handler gets the suggested text unchanged; there is no dialog to name as the
            // control. When the rule takes Cancel it is not called.
            MOnStringParams params;
            params.text = text;
            handler.Call(params);
        }
        return nullptr;
    }
    auto* dialog = new MEditTextDialog(parent, "EditDialog", title, text, withCancel, filter, password, 0, 0);
    // The handler is added before the window appears, so no closing can come ahead of it.
    dialog->OnTextEntered.AddHandler(handler);
    dialog->ShowModal();
    return dialog;
}

bool MShowEditTextMultiLine(MControl& parent, const MStringT<60>& title, MStringT<60>& text, char withCancel,
                            const MCharFilter::Interface& filter, char password, MSilentAnswer silent)
{
    return AskForText(parent, "EditDialogMultiLine", 1, title, text, withCancel, filter, password, silent);
}

void MShowEditTextMultiLineReadOnly(MControl& parent, const MStringT<60>& title, MStringT<60> text)
{
    // There is nothing to answer here, so the text is reported instead of going through
    // EnterByRule.
    if (!MQuestionRules::CanShowWindows()) {
        MQuestionRules::Report(title, text);
        return;
    }
    MEditTextDialog dialog(parent, "EditDialogMultiLine", title, text, 0, MCharFilter::All, 0, 1, 1);
    RunEditDialog(dialog);
}

bool MShowEditTextAndInfo(MControl& parent, const MStringT<60>& title, MStringT<60>& name,
                          MStringT<60> infoCaption, MStringT<60>& info, char withCancel,
                          const MCharFilter::Interface& filter, char password, MSilentAnswer silent)
{
    // The rule is applied to the name only; neither name nor info changes, whichever button it
    // takes.
    if (!MQuestionRules::CanShowWindows())
        return EnterByRule(title, name, withCancel, silent);
    MEditTextDialog dialog(parent, "EditDialogWithInfo", title, name, withCancel, filter, password, 2, 0);
    dialog.InfoEditor->SetCaption(infoCaption, MCaptionType::Small);
    dialog.InfoEditor->SetText(info);
    if (!RunEditDialog(dialog))
        return false;
    // Both texts are written after the Ok test, so a cancelled dialog leaves the caller's pair as
    // it was.
    name = dialog.GetEditText();
    info = dialog.InfoEditor->GetText();
    return true;
}
