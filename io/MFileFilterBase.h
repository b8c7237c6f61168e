#pragma once

#include "kernel/MString.h"

/// A file-name filter for listings: which files pass. Folders are never filtered.
class MFileFilterBase
{
public:
    virtual ~MFileFilterBase() = default;
    /// True when a file of that name (or path) passes.
    virtual bool Is(const MStringT<60>& name) const = 0;
};
