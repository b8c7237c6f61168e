#pragma once

#include "kernel/MString.h"

class MControl;

/// The answers of a Yes/No/Ignore question.
enum class MAnswer
{
    Yes,
    No,
    Ignore,
};

/// Asks a Yes/No/Ignore question over the control (may be null). Until a window system installs
/// its presenter, and in every silent run, nobody is asked: the answer is Ignore, and the
/// question and that answer go to standard error, so no work ever waits for a user.
MAnswer MShowYesNoIgnore(MControl* parent, const MStringT<60>& text);

/// What MShowYesNoIgnore calls; the dialogs install their own in an interactive run.
using MQuestionPresenter = MAnswer (*)(MControl* parent, const MStringT<60>& text);

/// Installs the presenter (null restores the silent one); returns the previous one.
MQuestionPresenter MSetQuestionPresenter(MQuestionPresenter presenter);
