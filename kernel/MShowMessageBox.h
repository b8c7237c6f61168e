#pragma once

#include "kernel/MString.h"

/// Shows the text in a modal message box and returns when the user closes it. Until a window
/// system installs its own presenter the text goes to standard error.
void MShowMessageBox(const MStringT<60>& text);

/// What MShowMessageBox calls; a window system installs its own at start-up.
using MMessageBoxPresenter = void (*)(const MStringT<60>& text);

/// Installs the presenter (null restores the standard-error one); returns the previous one.
MMessageBoxPresenter MSetMessageBoxPresenter(MMessageBoxPresenter presenter);

/// Where MShowFatalError writes its text before it shows it (the program log installs one), so a
/// start that fails before any window exists leaves its reason in the log; null for none.
using MFatalErrorLog = void (*)(const MStringT<60>& text);
/// Installs the log (null removes it); returns the previous one.
MFatalErrorLog MSetFatalErrorLog(MFatalErrorLog log);
