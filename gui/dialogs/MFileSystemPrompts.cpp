/*
 * Keeps one shared set of prompt functions that controls call when they need to ask or tell the
 * user something. The set starts out wired to the toolkit's dialogs and can be replaced one
 * function at a time through Install.
 */
#include "gui/dialogs/MFileSystemPrompts.h"

#include "gui/core/MControl.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "kernel/MCharFilter.h"

namespace {

MFileSystemPrompts DefaultPrompts()
{
    MFileSystemPrompts prompts;
    prompts.EditText = [](MControl& parent, const MStringT<60>& title, MStringT<60>& text) {
        return MShowEditText(parent, title, text, 1, MCharFilter::All, 0);
    };
    // Messages go in with the value-text flags, not through SetSTML as the questions do.
    prompts.ShowError = [](MControl& parent, const MStringT<60>& text) {
        MShowError(parent, MContent(text, MSet<char>(MContent::kValueTextFlags)));
    };
    prompts.ShowInfo = [](MControl& parent, const MStringT<60>& text) {
        MShowInfo(parent, MContent(text, MSet<char>(MContent::kValueTextFlags)));
    };
    // The questions carry mark-up (the name in red); where nobody can be asked, the default
    // button answers, which is No for every destructive question.
    prompts.YesNo = [](MControl& parent, const MStringT<60>& text, bool yesIsDefault) {
        MContent content;
        content.MakeWritable().SetSTML(text);
        return MShowYesNo(parent, content, yesIsDefault ? 1 : 0);
    };
    return prompts;
}

} // namespace

MFileSystemPrompts& MFileSystemPrompts::Get()
{
    // Built on the first call and shared from then on; callers get a reference, so they see later
    // installs.
    static MFileSystemPrompts prompts = DefaultPrompts();
    return prompts;
}

MFileSystemPrompts MFileSystemPrompts::Install(MFileSystemPrompts prompts)
{
    // Copied before the members are overwritten, since Get refers to the live set. Passing this
    // copy back to Install restores it.
    MFileSystemPrompts previous = Get();
    const MFileSystemPrompts defaults = DefaultPrompts();
    MFileSystemPrompts& current = Get();
    // Calling an empty std::function throws, so each unset member is filled from the defaults.
    current.EditText = prompts.EditText ? prompts.EditText : defaults.EditText;
    current.ShowError = prompts.ShowError ? prompts.ShowError : defaults.ShowError;
    current.ShowInfo = prompts.ShowInfo ? prompts.ShowInfo : defaults.ShowInfo;
    current.YesNo = prompts.YesNo ? prompts.YesNo : defaults.YesNo;
    return previous;
}
