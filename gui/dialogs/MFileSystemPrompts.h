#pragma once

#include "kernel/MString.h"

#include <functional>

class MControl;

/// What the folder and file controls ask the user: a text to type (a new folder's name), an
/// error or a notice to show, a yes/no question (its text is mark-up). The defaults are the
/// toolkit's text-entry dialog and message boxes, which answer by their rules where nobody can
/// be asked; tests may install their own.
/// GUI thread only.
struct MFileSystemPrompts
{
    /// Edits text under a title; false when the user did not confirm.
    std::function<bool(MControl& parent, const MStringT<60>& title, MStringT<60>& text)> EditText;
    /// Shows an error text (an exception's message).
    std::function<void(MControl& parent, const MStringT<60>& text)> ShowError;
    /// Shows a notice.
    std::function<void(MControl& parent, const MStringT<60>& text)> ShowInfo;
    /// Asks a yes/no question; true for yes. yesIsDefault tells which answer Return gives.
    std::function<bool(MControl& parent, const MStringT<60>& text, bool yesIsDefault)> YesNo;

    /// The prompts in use; every member is set.
    static MFileSystemPrompts& Get();
    /// Installs prompts (an unset member keeps the default); returns the previous ones.
    static MFileSystemPrompts Install(MFileSystemPrompts prompts);
};
