#pragma once

#include "kernel/MString.h"

class MDateTime;
class MStream;

/// What extracting a package needs of the preset manager: merging a shipped preset file into
/// the one already installed. The preset manager implements it; the GUI parent it asks the
/// user through is its own business.
class MPresetInstaller
{
public:
    /// Merges the presets read from stream (the shipped file from its start) into the preset
    /// file at path, gives the file the date and time (UTC, as file dates are read), and appends
    /// what it did to log.
    virtual void Install(const MStringT<60>& path, MStream& stream, const MDateTime& time,
                         MStringT<60>& log) = 0;

protected:
    ~MPresetInstaller() = default;
};
