// Reading a large resource library and extracting its entries.
#include "xml/MLargeResourceLibrary.h"

#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MTargetFolder.h"
#include "kernel/MDateTime.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MLargeResourceLibraryLoader.h"
#include "xml/MPresetInstaller.h"
#include "xml/MProgressReporter.h"
#include "xml/MXmlItemIterators.h"
#include "xml/detail/InflationLimitStream.h"

#include <cstring>

// Opens a library backwards from its end: Load takes the size and flags from the tail, reads the
// definition block in front of it, inflates it if flagged, checks its digest and only then parses
// it. Loading also sets the source stream, the flags and the end of the entry data. GetFile relies
// on all three to choose a codec and bound an entry, so a load must come first. ExtractFiles makes
// the listed folders, then drives a single loader through GetFile for one file after another.
// Failures travel as exceptions, so an error ends the extraction at that entry.
const MStringT<60> MLargeResourceLibrary::FileItemName("file");
const MStringT<60> MLargeResourceLibrary::DirItemName("dir");
const MStringAndHashT<24> MLargeResourceLibrary::AttributePath("path");
const MStringAndHashT<24> MLargeResourceLibrary::AttributeSourcePath("srcpath");
const MStringAndHashT<24> MLargeResourceLibrary::AttributeFileStart("filestart");
const MStringAndHashT<24> MLargeResourceLibrary::AttributeFileSize("filesize");

namespace {

constexpr long long kPieceSize = 65536;
constexpr long long kCopySize = 131072; // stays in the cache between decompressing and writing

// The definition codec of a set of flags (zstd wins over bzip2; neither is zlib).
int GetCodec(uint32_t flags)
{
    if (flags & MLargeResourceLibrary::kFlagZSTD)
        return MLargeResourceLibraryLoader::ZSTD;
    if (flags & MLargeResourceLibrary::kFlagBZip2)
        return MLargeResourceLibraryLoader::BZip2;
    return MLargeResourceLibraryLoader::ZLib;
}

template <class T>
T ReadLittleEndian(const unsigned char* bytes)
{
    uint64_t value = 0;
    // Goes from the highest byte down, so the result does not depend on the machine's byte order.
    // The bytes 01 02 00 00 give 0, 0, 2 and then 2 * 256 + 1 = 513. The index is unsigned, so it
    // is tested before it is decremented.
    for (size_t i = sizeof(T); i-- > 0;)
        value = (value << 8) | bytes[i];
    return static_cast<T>(value);
}

[[noreturn]] void ThrowDefinitionSize(long long size)
{
    throw MException(
        "",
        MStringT<60>::Format("Invalid large resource library format (incorrect definition size {0}).")
            .arg(size),
        0);
}

// The value of an integer attribute, or 0 when it is missing.
long long GetIntegerOrZero(const MXmlItem& item, const MStringAndHashT<24>& name)
{
    // GetAttribute without a name refers to the attribute HasAttribute has just found, so the two
    // calls must stay together in this order.
    return item.HasAttribute(name) ? item.GetAttribute().GetInt64() : 0;
}

void AddToAttribute(MXmlItem& item, const char* name, long long amount, bool wide)
{
    const MStringAndHashT<24> key(name);
    MVariant value;
    // Byte totals are stored in 64 bits, counts in 32. A missing attribute counts as 0, so the
    // first addition creates it.
    if (wide)
        value.SetInt64(GetIntegerOrZero(item, key) + amount);
    else
        value.SetInt32(static_cast<int32_t>(GetIntegerOrZero(item, key) + amount));
    item.SetAttribute(key, value);
}

void AppendLog(MXmlItem& log, const MStringT<60>& name, const MStringT<60>& path)
{
    log.AddSubItem(name).GetValue().SetString(path);
}

// The definition as MBX or XML text, either maybe compressed. Unlike MXmlItem::Load, bytes of
// neither form (garbage that happens to carry its digest) are refused: an empty tree would
// extract nothing and report success.
void LoadDefinition(MMemoryStream& content, MXmlItem& definition)
{
    content.Seek(0, MStream::SeekOrigin::Start);
    try {
        definition.LoadMBXCompressed(content);
        return;
    } catch (const InflationLimitError&) {
        // Too much inflated data does not mean that the content is in the other format, so this
        // error must not fall through to the XML attempt.
        throw;
    } catch (const MException&) {
        // The failed MBX attempt may have consumed bytes; the XML attempt has to see the content
        // from its start.
        content.Seek(0, MStream::SeekOrigin::Start);
    }
    try {
        definition.LoadXMLCompressed(content);
    } catch (const InflationLimitError&) {
        throw;
    } catch (const MException&) {
        // Drops whatever a failed attempt may have put into the tree, so that no partial
        // definition remains after the error.
        definition.Clear();
        throw MException("", "Resource library file is corrupt.", 0);
    }
}

} // namespace

MLargeResourceLibrary::~MLargeResourceLibrary()
{
    mMapping.Clear();
}

int MLargeResourceLibrary::GetEntryCodec() const
{
    // Entries and definition share the codec bits, but each has its own "compressed" bit. Flags
    // 0x21 mean zstd entries beside a definition stored plain.
    return (mFlags & kFlagFilesCompressed) ? GetCodec(mFlags) : MLargeResourceLibraryLoader::None;
}

void MLargeResourceLibrary::Load(const MStringT<60>& path)
{
    mMapping.Open(path);
    // Passing the mapping itself as the stream makes mSource equal &mMapping, which GetFile later
    // tests to read through the file descriptor.
    Load(mMapping);
}

void MLargeResourceLibrary::Load(MStream& stream)
{
    mSource = &stream;
    const long long fileSize = stream.GetSize();
    if (fileSize < kTailSize)
        MStream::ThrowOperatorError();
    unsigned char tail[kTailSize];
    stream.Seek(fileSize - kTailSize, MStream::SeekOrigin::Start);
    if (stream.ReadFully(tail, kTailSize) != kTailSize)
        MStream::ThrowOperatorError();
    // The digest fills bytes 0 to 15 of the tail, the stored definition size bytes 16 to 23 and
    // the flags bytes 24 to 27. WriteTail must keep the same layout.
    const long long definitionSize = ReadLittleEndian<int64_t>(tail + 16);
    mFlags = ReadLittleEndian<uint32_t>(tail + 24);
    // The unsigned comparison also refuses negative sizes: -1 turns into the largest 64-bit value.
    // Below this check the size lies between 0 and kMaxDefinitionSize, so it can be subtracted and
    // allocated.
    if (static_cast<unsigned long long>(definitionSize) > static_cast<unsigned long long>(kMaxDefinitionSize))
        ThrowDefinitionSize(definitionSize);
    if (definitionSize > fileSize - kTailSize)
        ThrowDefinitionSize(definitionSize); // the block would start before the file
    // With a file of 1000 bytes and a definition of 100, the entry data ends at 1000 - 28 - 100 =
    // 872, which is also where the block begins.
    mDataEnd = fileSize - kTailSize - definitionSize;

    MMemoryStream block;
    block.SetSize(definitionSize);
    stream.Seek(mDataEnd, MStream::SeekOrigin::Start);
    if (stream.ReadFully(block.GetData(), definitionSize) != definitionSize)
        MStream::ThrowOperatorError();

    MMemoryStream inflated;
    MMemoryStream* content = &block;
    if (mFlags & kFlagDefinitionCompressed) {
        MLargeResourceLibraryLoader loader;
        // The inflated size is not recorded, so the window is set one byte past the limit. A block
        // of exactly the limit passes, while a larger one yields that extra byte and trips the
        // check in the loop.
        loader.Initialize(block.GetData(), block, 0, kMaxInflatedDefinitionSize + 1, definitionSize,
                          GetCodec(mFlags), (mFlags & kFlagScrambled) ? 1 : 0);
        unsigned char piece[kPieceSize];
        // Decompressors may return short reads before their end: read on until nothing comes.
        long long read;
        while ((read = loader.GetStream().Read(piece, kPieceSize)) > 0) {
            inflated.Write(piece, read);
            if (inflated.GetSize() > kMaxInflatedDefinitionSize)
                throw InflationLimitError(kMaxInflatedDefinitionSize);
        }
        content = &inflated;
    }

    // The digest covers the inflated bytes, as WriteTail computes it before compressing. It is
    // compared before parsing, so the parsers do not see content that fails it.
    MMD5Stream digest;
    digest.Write(content->GetData(), content->GetSize());
    digest.Finalize();
    MMemoryStream actual;
    digest.WriteHash(actual);
    if (std::memcmp(actual.GetData(), tail, MMD5Stream::kHashSize) != 0)
        throw MException("", "Resource library file is corrupt.", 0);

    LoadDefinition(*content, mDefinition);
    const MStringAndHashT<24> version("LRLVersion");
    // A definition without the version attribute is accepted, as is version 1; 2 and above are
    // refused.
    if (mDefinition.HasAttribute(version) && mDefinition.GetAttribute().GetInt32() > 1)
        throw MException("", "Unsupported data format, please update the software.", 0);
}

std::unique_ptr<MLargeResourceLibraryLoader> MLargeResourceLibrary::GetFile(MXmlItem& entry, char)
{
    auto loader = std::make_unique<MLargeResourceLibraryLoader>();
    GetFile(entry, *loader);
    return loader;
}

void MLargeResourceLibrary::GetFile(MXmlItem& entry, MLargeResourceLibraryLoader& loader)
{
    const long long start = entry.GetExistingAttribute(AttributeFileStart).GetInt64();
    const long long size = entry.GetExistingAttribute(AttributeFileSize).GetInt64();
    const int codec = GetEntryCodec();
    // Testing start first keeps mDataEnd - start from going negative, and subtracting avoids the
    // overflow that start + size could cause. With mDataEnd 872 and start 800, a plain entry may
    // have 72 bytes but not 73. For compressed entries the recorded size is the unpacked one,
    // which may exceed the stored bytes, so only start is checked; the loader is then given
    // everything up to the definition as available input.
    if (mSource == nullptr || start < 0 || size < 0 || start > mDataEnd ||
        (codec == MLargeResourceLibraryLoader::None && size > mDataEnd - start))
        throw MException("",
                         MStringT<60>::Format("Entry \"{0}\" lies outside the library file.")
                             .arg(entry.GetAttribute(AttributePath, MStringT<60>())),
                         0);
    const char scramble = (mFlags & kFlagScrambled) ? 1 : 0;
    // A package may be larger than the memory to spare: its entries are read from the file in
    // blocks, not through the mapping, whose touched pages would count as this process's own.
    if (mSource == &mMapping)
        loader.Initialize(mMapping.GetDescriptor(), mMapping.GetFileName(), start, size, mDataEnd - start,
                          codec, scramble);
    else
        loader.Initialize(nullptr, *mSource, start, size, mDataEnd - start, codec, scramble);
}

void MLargeResourceLibrary::ExtractFiles(const MStringT<60>& target, MProgressReporter* progress,
                                         MXmlItem* subtree, MXmlItem* log, MPresetInstaller* presets)
{
    MXmlItem& root = subtree != nullptr ? *subtree : mDefinition;
    if (progress != nullptr) {
        long long total = 0;
        MXmlItem::IteratorName files;
        for (files.Reset(root, FileItemName); ++files;)
            total += GetIntegerOrZero(*files.GetCurrent(), AttributeFileSize);
        // The range is at least 1, so a definition with no files or only empty ones does not give
        // the reporter a zero total.
        progress->SetAll(MStringT<60>(), 0, static_cast<double>(total > 1 ? total : 1), 0);
    }

    MTargetFolder folder(target);
    MXmlItem::IteratorName dirs;
    // Listed folders come first, so that even those without files are created. Parents that are
    // not listed are made later, per file.
    for (dirs.Reset(root, DirItemName); ++dirs;) {
        const MStringT<60> path = dirs.GetCurrent()->GetExistingAttribute(AttributePath).GetString();
        folder.CreateFolder(path);
        if (log != nullptr)
            AppendLog(*log, DirItemName, path);
    }

    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kCopySize]);
    MLargeResourceLibraryLoader loader;
    long long bytes = 0;
    int count = 0;
    MXmlItem::IteratorName files;
    for (files.Reset(root, FileItemName); ++files;) {
        MXmlItem& entry = *files.GetCurrent();
        const MStringT<60> path = entry.GetExistingAttribute(AttributePath).GetString();
        // The path comes from the library, so it is checked before it is logged or used to build a
        // folder or file name.
        MRelativePath::Check(path);
        if (progress != nullptr)
            progress->SetText(MStringT<60>::Format("Extracting {0}").arg(path));
        // For "a/b.txt" this is 7 - 5 - 1 = 1, giving the folder "a". A bare "b.txt" gives 5 - 5 -
        // 1 = -1 and so no folder.
        const int slash = path.GetLength() - MPathFormat<0>::ExtractFileName(path).GetLength() - 1;
        const MStringT<60> folderPath = slash > 0 ? path.GetSubString(0, slash) : MStringT<60>();
        if (log != nullptr) {
            AppendLog(*log, FileItemName, path);
            // Has to run before CreateFolder below: afterwards the folder would exist and the log
            // would miss that this extraction made it.
            if (!folderPath.IsEmpty() && !folder.Exists(folderPath))
                AppendLog(*log, DirItemName, folderPath);
        }
        if (!folderPath.IsEmpty())
            folder.CreateFolder(folderPath);
        GetFile(entry, loader);
        MStream& input = loader.GetStream();

        const MStringT<60> extension = MPathFormat<0>::ExtractExtension(path);
        // Only a preset file already on disk takes this branch; on a first extraction it is
        // written like any other file. The shipped copy is gathered in memory and rewound, because
        // Install takes it as a stream.
        if (presets != nullptr && folder.Exists(path) &&
            MStringT<60>::CompareStrings(extension, 0, MStringT<60>("presets"), 0, 2147483647) == 0) {
            MMemoryStream shipped;
            input.CopyTo(shipped, loader.GetSize());
            shipped.Seek(0, MStream::SeekOrigin::Start);
            MStringT<60> ignoredLog;
            presets->Install(folder.GetFullPath(path), shipped, MDateTime::GetCurrentUTC(), ignoredLog);
        } else {
            MFileStream output;
            folder.CreateFile(path, output);
            long long written = 0;
            // Read on until nothing comes: a short read is not the end of the entry.
            long long read;
            while ((read = input.Read(buffer.get(), kCopySize)) > 0) {
                output.Write(buffer.get(), read);
                written += read;
                bytes += read;
                if (progress != nullptr)
                    progress->Increase(static_cast<double>(read));
            }
            // The entry's window stops at the recorded size, so a difference means that the data
            // ended early. An empty entry passes with 0 on both sides.
            if (written != loader.GetSize())
                throw MException(
                    "", MStringT<60>::Format("Entry \"{0}\" is shorter than its recorded size.").arg(path),
                    0);
        }
        ++count;
    }

    // Adds the totals to the log item and to each of its ancestors, so a parent sums up several
    // extractions: 100 bytes before and 50 now make 150. An exception above skips this, leaving
    // the totals as they were.
    for (MXmlItem* item = log; item != nullptr; item = item->GetParent()) {
        AddToAttribute(*item, "size", bytes, true);
        AddToAttribute(*item, "count", count, false);
    }
}

MStringT<60> MLargeResourceLibrary::GetInstallLogPath()
{
    return MModule::GetDataPath_User(MStringT<60>(kInstallLogFolderName), 0);
}
