#pragma once

#include "kernel/MString.h"

/// What a text edit tells the controls that type into it on its behalf (the on-screen
/// keyboard): its text, its text cursor and its selection. The edit control implements it; the
/// keyboard finds it on the control it sends its key events to. GUI thread only.
class MEditCaret
{
public:
    /// The edit's whole text.
    virtual MStringT<60> GetText() const = 0;
    /// The text cursor: the index in the text where typing inserts.
    virtual int GetCursorPosition() const = 0;
    /// The selected range, both ends cut to the text; last is -1 when nothing is selected.
    virtual void GetSelection(int& first, int& last) const = 0;

protected:
    ~MEditCaret() = default;
};
