#include "gui/dialogs/MFileSystemPrompts.h"

#include "gui/core/MControl.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "kernel/MCharFilter.h"
#include "kernel/MShowMessageBox.h"
#include "kernel/MShowQuestion.h"

#include <memory>

namespace {

MFileSystemPrompts DefaultPrompts()
{
    MFileSystemPrompts prompts;
    prompts.EditText = [](MControl& parent, const MStringT<60>& title, MStringT<60>& text) {
        std::unique_ptr<MEditTextDialog> dialog(
            MEditTextDialog::Make(parent, MStringT<60>("EditText"), title, text, MCharFilter::All));
        if (!dialog || dialog->DoModal() != MModalValue::Ok)
            return false;
        text = dialog->GetEditText();
        return true;
    };
    prompts.ShowError = [](MControl&, const MStringT<60>& text) { MShowMessageBox(text); };
    prompts.ShowInfo = [](MControl&, const MStringT<60>& text) { MShowMessageBox(text); };
    // A question nobody answers (a silent run) is never taken as yes.
    prompts.YesNo = [](MControl& parent, const MStringT<60>& text, bool) {
        return MShowYesNoIgnore(&parent, text) == MAnswer::Yes;
    };
    return prompts;
}

} // namespace

MFileSystemPrompts& MFileSystemPrompts::Get()
{
    static MFileSystemPrompts prompts = DefaultPrompts();
    return prompts;
}

MFileSystemPrompts MFileSystemPrompts::Install(MFileSystemPrompts prompts)
{
    MFileSystemPrompts previous = Get();
    const MFileSystemPrompts defaults = DefaultPrompts();
    MFileSystemPrompts& current = Get();
    current.EditText = prompts.EditText ? prompts.EditText : defaults.EditText;
    current.ShowError = prompts.ShowError ? prompts.ShowError : defaults.ShowError;
    current.ShowInfo = prompts.ShowInfo ? prompts.ShowInfo : defaults.ShowInfo;
    current.YesNo = prompts.YesNo ? prompts.YesNo : defaults.YesNo;
    return previous;
}
