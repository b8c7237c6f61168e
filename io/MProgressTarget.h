#pragma once

/// What a transfer into memory reports its progress to: the GUI's progress window or bar
/// implements it. SetFraction may throw MException (a cancelled window) to end the transfer.
class MProgressTarget
{
public:
    /// Shows the fraction done, 0 to 1; throws MException when the user cancelled.
    virtual void SetFraction(double fraction) = 0;

protected:
    ~MProgressTarget() = default;
};
