#pragma once

#include "io/MMemoryStream.h"
#include "kernel/MLock.h"
#include "kernel/MThreadPool.h"

#include <memory>

class MXmlItem;

/// One file of a compilation on the thread pool: compresses its input into memory, then, under
/// the compilation's lock, appends the bytes to the output and records "filestart" and
/// "filesize" on its definition item.
class MLargeResourceLibraryCompileTask final : public MThreadPool::Task
{
public:
    /// Takes the input; borrows the item, the output and the lock. start is the output position
    /// at which the library begins.
    MLargeResourceLibraryCompileTask(MXmlItem& item, std::unique_ptr<MStream> input, int flags, int quality,
                                     MStream& output, MLock& lock, long long start);
    /// Compresses (zstd level 20) or copies the input, appends it and frees input and memory.
    void ProcessTask() override;
    /// The definition item the task fills in.
    MXmlItem& GetItem() const { return mItem; }

private:
    MXmlItem& mItem;
    std::unique_ptr<MStream> mInput;
    MMemoryStream mMemory;
    int mFlags;
    int mQuality;
    MStream& mOutput;
    MLock& mLock;
    long long mStart;
};
