#pragma once

#include "io/MFileMapping.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"
#include "xml/MAttribute.h"
#include "xml/MXmlItem.h"

#include <cstdint>
#include <memory>

class MLargeResourceLibraryLoader;
class MPresetInstaller;
class MProgressReporter;
class MStream;

/// The container of packages and preset backups: the entries' bytes, then a definition tree
/// listing them ("dir" and "file" children of the root), then a 28-byte tail (MD5 of the
/// definition, its stored size, flags). Opening verifies the definition; entries are read one
/// by one through loaders or extracted into a folder. Every offset and size the file gives is
/// checked against the file before it is used. One thread at a time.
class MLargeResourceLibrary
{
public:
    /// Tail flag: "file" entries are compressed.
    static constexpr uint32_t kFlagFilesCompressed = 0x01;
    /// Tail flag: the definition block is compressed.
    static constexpr uint32_t kFlagDefinitionCompressed = 0x02;
    /// Tail flag: bzip2 (when zstd is not set; neither means zlib).
    static constexpr uint32_t kFlagBZip2 = 0x04;
    /// Compile flag: compress on the calling thread instead of the thread pool.
    static constexpr uint32_t kFlagCallingThread = 0x08;
    /// Tail flag: compressed zlib and zstd bytes are scrambled.
    static constexpr uint32_t kFlagScrambled = 0x10;
    /// Tail flag: zstd, winning over bzip2.
    static constexpr uint32_t kFlagZSTD = 0x20;
    /// Bytes of the tail.
    static constexpr long long kTailSize = 28;
    /// The largest stored definition block.
    static constexpr long long kMaxDefinitionSize = 0x200000;
    /// The most bytes a compressed definition block may inflate to.
    static constexpr long long kMaxInflatedDefinitionSize = 64LL << 20;

    static const MStringT<60> FileItemName;               ///< "file"
    static const MStringT<60> DirItemName;                ///< "dir"
    static const MStringAndHashT<24> AttributePath;       ///< "path"
    static const MStringAndHashT<24> AttributeSourcePath; ///< "srcpath"
    static const MStringAndHashT<24> AttributeFileStart;  ///< "filestart"
    static const MStringAndHashT<24> AttributeFileSize;   ///< "filesize"

    /// Chooses the source of each definition item to pack.
    class MItemResolver
    {
    public:
        virtual ~MItemResolver() = default;
        /// A new stream to pack for item, or null when it is not a file to pack: the default
        /// opens base path joined with "srcpath" (else "path") of every "file" item below the
        /// root.
        [[nodiscard]] virtual std::unique_ptr<MStream> IsFile(const MStringT<60>& basePath, MXmlItem& item);
    };

    /// Empty: nothing loaded.
    MLargeResourceLibrary() = default;
    MLargeResourceLibrary(const MLargeResourceLibrary&) = delete;
    MLargeResourceLibrary& operator=(const MLargeResourceLibrary&) = delete;
    /// Unmaps the file, then frees the definition.
    ~MLargeResourceLibrary();

    /// The folder "InstalledProducts" in the user data folder, where add-on installers keep their
    /// install logs; created when missing (a failure to create it is not reported).
    static MStringT<60> GetInstallLogPath();
    /// The install-log folder's name in the user data folder.
    static constexpr char kInstallLogFolderName[] = "InstalledProducts";
    /// Maps the file read-only and loads it (Load(MStream&)). Mapping errors pass.
    void Load(const MStringT<60>& path);
    /// Reads the tail, checks, verifies and loads the definition; the stream must seek from
    /// its end and outlive the library. Raises "Could not read the required data from stream."
    /// (code 256), "Invalid large resource library format (incorrect definition size {0})."
    /// (also for a block larger than the file), the inflation limit error, "Resource library
    /// file is corrupt." and "Unsupported data format, please update the software.".
    void Load(MStream& stream);
    /// The definition tree's root.
    MXmlItem& GetDefinition() { return mDefinition; }
    /// The tail's flags.
    uint32_t GetFlags() const { return mFlags; }
    /// A loader of a "file" entry. Raises the missing-attribute error and "Entry \"{0}\" lies
    /// outside the library file." when its range does not fit before the definition.
    [[nodiscard]] std::unique_ptr<MLargeResourceLibraryLoader> GetFile(MXmlItem& entry, char unused = 0);
    /// The same into loader, which keeps its decompressor from the entry before: reading
    /// entries one after another through one loader allocates nothing per entry.
    void GetFile(MXmlItem& entry, MLargeResourceLibraryLoader& loader);
    /// Creates the "dir" and writes the "file" children of subtree (the whole definition when
    /// null) under target, never outside it; records them under log when given; hands shipped
    /// ".presets" files that exist already to presets (when given) instead of overwriting them.
    /// Raises the unsafe-path error, file errors, "Entry \"{0}\" is shorter than its recorded
    /// size." and whatever progress raises; what was written before an error stays.
    void ExtractFiles(const MStringT<60>& target, MProgressReporter* progress, MXmlItem* subtree,
                      MXmlItem* log, MPresetInstaller* presets);

    // --- Writing -----------------------------------------------------------------------------

    /// Writes a library: the bytes of every item the resolver gives a stream for (compressed
    /// with zstd in parallel, or on the calling thread with kFlagCallingThread), recording
    /// "filestart" and "filesize" on each, then WriteTail. Raises the errors of reading the
    /// sources and writing output; when any entry failed, "Could not compile the library:"
    /// with one line per failure, and no tail is written.
    static void Compile(const MStringT<60>& basePath, MXmlItem& definition, MStream& output,
                        MItemResolver& resolver, MProgressReporter* progress, int flags, int quality);
    /// Writes the definition (compressed MBX, zstd-compressed again at quality / 5 with
    /// kFlagDefinitionCompressed) and the tail with flags | kFlagZSTD.
    static void WriteTail(const MXmlItem& definition, MStream& output, int flags, int quality);
    /// Appends to definition a "dir" child for an existing folder, a "file" child otherwise,
    /// with "path" set to path.
    static void AddToDefinition(const MStringT<60>& path, MXmlItem& definition);
    /// AddToDefinition for every path, in order.
    static void CreateDefinitionFromPath(const MStringList& paths, MXmlItem& definition);

private:
    /// The entry codec the flags name.
    int GetEntryCodec() const;

    MXmlItem mDefinition;
    MFileMapping mMapping;
    MStream* mSource = nullptr;
    uint32_t mFlags = 0;
    long long mDataEnd = 0; // where the definition block starts: entries lie before it
};
