#pragma once

#include "kernel/MStream.h"

/// Base of the file streams: keeps the file's name and serves no stream operation of its own.
class MVirtualFileStream : public MStream
{
public:
    /// The file's name; empty until a subclass sets it.
    const MStringT<60>& GetFileName() const { return mFileName; }

protected:
    MVirtualFileStream() = default;
    /// Replaces the name.
    void SetFileName(const MStringT<60>& fileName) { mFileName = fileName; }

private:
    MStringT<60> mFileName;
};
