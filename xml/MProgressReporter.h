#pragma once

#include "kernel/MString.h"

/// What the resource libraries report their progress to: the GUI's progress window or bar
/// implements it. Any call may raise MException ("Processing has been cancelled.") to end
/// the work.
class MProgressReporter
{
public:
    /// Shows text and sets the range lowest..highest and the value.
    virtual void SetAll(const MStringT<60>& text, double lowest, double highest, double value) = 0;
    /// Shows a status text.
    virtual void SetText(const MStringT<60>& text) = 0;
    /// Adds amount to the value.
    virtual void Increase(double amount) = 0;

protected:
    ~MProgressReporter() = default;
};
