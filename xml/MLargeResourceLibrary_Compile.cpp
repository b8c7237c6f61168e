// Writing a large resource library.
#include "xml/MLargeResourceLibrary.h"

#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "io/MPathFormat.h"
#include "io/MZSTDStream.h"
#include "kernel/MComputationPool.h"
#include "kernel/MException.h"
#include "kernel/MList.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MThreadPool.h"
#include "xml/MLargeResourceLibraryCompileTask.h"
#include "xml/MProgressReporter.h"
#include "xml/MXmlItemIterators.h"

namespace {

// Packs source streams one behind the other into an output and closes it with the definition and
// tail. Compile walks the definition and asks the resolver for a stream per item, then either
// hands batches of tasks to the thread pool or packs on the calling thread. Both routes record
// each entry's offset and size on its item, so WriteTail, which serialises those items, must run
// last. On the pool, tasks share the output under one lock, and entries land in the order in which
// tasks get that lock, not in definition order.
constexpr long long kCompilePieceSize = 65536;
// Pool tasks use this fixed level whatever quality is asked for. The calling thread uses quality /
// 5 instead, so a quality of 100 gives level 20 there too.
constexpr int kPoolLevel = 20;
constexpr int kTasksPerRun = 16;

// Copies the rest of input into output, through a zstd frame when compressing; returns the
// number of input bytes.
long long Pack(MStream& input, MStream& output, bool compress, int level, bool scramble)
{
    MZSTDStream compressor;
    MStream* target = &output;
    if (compress) {
        compressor.Reset(&output, 1, level);
        // Scrambling is done by the compressor, so bytes stored plain are not scrambled even when
        // the flag is set. The loader mirrors this by unscrambling only in its decompressors.
        compressor.scramble = scramble ? 1 : 0;
        target = &compressor;
    }
    unsigned char piece[kCompilePieceSize];
    long long total = 0;
    for (long long read; (read = input.Read(piece, kCompilePieceSize)) > 0; total += read)
        target->Write(piece, read);
    // Ends the zstd frame. Without it, data still held by the compressor would be missing from the
    // output.
    if (compress)
        compressor.Finalize();
    // This is the unpacked size, which readers need as the length of the entry's window. Callers
    // that want the stored size must compare output positions.
    return total;
}

void SetInt64(MXmlItem& item, const MStringAndHashT<24>& name, long long value)
{
    MVariant variant;
    variant.SetInt64(value);
    item.SetAttribute(name, variant);
}

void Record(MXmlItem& item, long long start, long long size)
{
    SetInt64(item, MLargeResourceLibrary::AttributeFileStart, start);
    SetInt64(item, MLargeResourceLibrary::AttributeFileSize, size);
}

// Runs tasks [first, count) on the pool and reports them done.
void RunTasks(MList<MLargeResourceLibraryCompileTask>& tasks, int first, MProgressReporter* progress)
{
    const int last = tasks.GetCount();
    MComputationPool().ProcessTasks(tasks, 2, first, last, nullptr);
    // The last batch can be empty, for instance with exactly 17 files, which all run in the first
    // one. Progress counts files here, not bytes.
    if (progress != nullptr && last > first)
        progress->Increase(last - first);
}

} // namespace

MLargeResourceLibraryCompileTask::MLargeResourceLibraryCompileTask(MXmlItem& item,
                                                                   std::unique_ptr<MStream> input, int flags,
                                                                   int quality, MStream& output, MLock& lock,
                                                                   long long start)
    : mItem(item), mInput(std::move(input)), mFlags(flags), mQuality(quality), mOutput(output), mLock(lock),
      mStart(start)
{}

void MLargeResourceLibraryCompileTask::ProcessTask()
{
    // Compression goes into the task's own memory outside the lock, so tasks can do the slow part
    // in parallel.
    const long long size = Pack(*mInput, mMemory, (mFlags & MLargeResourceLibrary::kFlagFilesCompressed) != 0,
                                kPoolLevel, (mFlags & MLargeResourceLibrary::kFlagScrambled) != 0);
    {
        const MLockerT<1> locker(mLock);
        // Reading the position, appending and recording have to stay under one lock: another task
        // writing in between would make the recorded offset point at its bytes.
        const long long position = mOutput.GetPosition();
        mMemory.Seek(0, MStream::SeekOrigin::Start);
        mMemory.CopyTo(mOutput, mMemory.GetSize());
        Record(mItem, position - mStart, size);
    }
    // The task stays in Compile's list until the end for its error text, so the source and the
    // packed bytes are let go here rather than piling up for all files.
    mInput.reset();
    mMemory.Clear();
}

std::unique_ptr<MStream> MLargeResourceLibrary::MItemResolver::IsFile(const MStringT<60>& basePath,
                                                                      MXmlItem& item)
{
    // The root is not packed even if it is named "file". Items with other names, such as "dir",
    // give null, and Compile skips them.
    if (item.GetParent() == nullptr || !item.HasName(FileItemName))
        return nullptr;
    // "srcpath" only says where to read from; extraction still uses "path". An item with neither
    // attribute raises an error.
    const MStringT<60> relative = item.HasAttribute(AttributeSourcePath)
                                      ? item.GetAttribute().GetString()
                                      : item.GetExistingAttribute(AttributePath).GetString();
    return std::make_unique<MFileStream>(MPathFormat<0>::AppendPath(basePath, relative), MFileMode::Read);
}

void MLargeResourceLibrary::Compile(const MStringT<60>& basePath, MXmlItem& definition, MStream& output,
                                    MItemResolver& resolver, MProgressReporter* progress, int flags,
                                    int quality)
{
    const long long start = output.GetPosition();
    const bool compress = (flags & kFlagFilesCompressed) != 0;
    const bool scramble = (flags & kFlagScrambled) != 0;
    MXmlItem::IteratorRecursive walk;
    walk.Reset(definition);
    // The pool is used only when entries are compressed; plain copying stays on this thread
    // whatever kFlagCallingThread says.
    if (compress && (flags & kFlagCallingThread) == 0) {
        // Declared before the tasks, which hold a reference to it, so that it is destroyed after
        // them.
        MLock lock;
        MList<MLargeResourceLibraryCompileTask> tasks;
        int firstWaiting = 0;
        while (++walk) {
            MXmlItem& item = *walk.GetCurrent();
            std::unique_ptr<MStream> input = resolver.IsFile(basePath, item);
            if (!input)
                continue;
            tasks.Add(new MLargeResourceLibraryCompileTask(item, std::move(input), flags | kFlagZSTD, quality,
                                                           output, lock, start));
            // A batch starts once 17 tasks are waiting. With 20 files the loop runs tasks 0 to 16,
            // and the call after it runs the remaining 3. Batches limit how many sources are open
            // and how much packed data is held at once.
            if (tasks.GetCount() - firstWaiting > kTasksPerRun) {
                RunTasks(tasks, firstWaiting, progress);
                firstWaiting = tasks.GetCount();
            }
        }
        RunTasks(tasks, firstWaiting, progress);
        // A backup silently missing entries is worse than none: every failure fails the compile.
        MStringT<60> failures;
        // Looks at the tasks only after the last batch, so the message names every entry that
        // failed, one "path: error" per line. On the calling thread the first failure ends the
        // compile instead.
        for (int i = 0; i < tasks.GetCount(); ++i) {
            const MStringT<60>& error = tasks[i]->GetErrorText();
            if (error.IsEmpty())
                continue;
            failures << MStringT<60>("\n") << tasks[i]->GetItem().GetAttribute(AttributePath, MStringT<60>())
                     << MStringT<60>(": ") << error;
        }
        if (!failures.IsEmpty())
            throw MException("", MStringT<60>::Format("Could not compile the library:{0}").arg(failures), 0);
    } else {
        while (++walk) {
            MXmlItem& item = *walk.GetCurrent();
            std::unique_ptr<MStream> input = resolver.IsFile(basePath, item);
            if (!input)
                continue;
            // Offsets count from where the library begins in the output: a start of 100 and a
            // position of 150 record 50.
            const long long position = output.GetPosition();
            const long long size = Pack(*input, output, compress, quality / 5, scramble);
            Record(item, position - start, size);
        }
    }
    WriteTail(definition, output, flags | kFlagZSTD, quality);
}

void MLargeResourceLibrary::WriteTail(const MXmlItem& definition, MStream& output, int flags, int quality)
{
    MMemoryStream mbx;
    definition.SaveMBX(mbx, 1);
    mbx.Seek(0, MStream::SeekOrigin::Start);
    const long long blockStart = output.GetPosition();
    Pack(mbx, output, (flags & kFlagDefinitionCompressed) != 0, quality / 5, (flags & kFlagScrambled) != 0);
    // Measured from the output, because Pack returns the size before compression while the tail
    // needs the stored one.
    const long long blockSize = output.GetPosition() - blockStart;

    MMD5Stream digest;
    // Hashes the serialised definition before compression, matching Load, which inflates first and
    // then compares.
    digest.Write(mbx.GetData(), mbx.GetSize());
    digest.Finalize();
    unsigned char tail[kTailSize - MMD5Stream::kHashSize];
    const uint64_t size = static_cast<uint64_t>(blockSize);
    // Set here as well because WriteTail can be called on its own. Pack compresses only with zstd,
    // and this bit makes readers choose that codec even if the bzip2 bit is set.
    const uint32_t tailFlags = static_cast<uint32_t>(flags) | kFlagZSTD;
    // Writes the lowest byte first, as ReadLittleEndian expects: a size of 513 becomes 01 02
    // followed by six zero bytes.
    for (int i = 0; i < 8; ++i)
        tail[i] = static_cast<unsigned char>(size >> (8 * i));
    for (int i = 0; i < 4; ++i)
        tail[8 + i] = static_cast<unsigned char>(tailFlags >> (8 * i));
    digest.WriteHash(output);
    output.Write(tail, sizeof tail);
}

void MLargeResourceLibrary::AddToDefinition(const MStringT<60>& path, MXmlItem& definition)
{
    // A path that does not exist also becomes a "file" item; with the default resolver, the
    // problem shows only when Compile opens it.
    MXmlItem& child = definition.AddSubItem(MFile::IsDirectory(path) ? DirItemName : FileItemName);
    MVariant value;
    value.SetString(path);
    child.SetAttribute(AttributePath, value);
}

void MLargeResourceLibrary::CreateDefinitionFromPath(const MStringList& paths, MXmlItem& definition)
{
    for (int i = 0; i < paths.GetCount(); ++i)
        AddToDefinition(paths[i], definition);
}
