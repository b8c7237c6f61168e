#pragma once
// The "md5" side file of a package or add-on file and the whole-file digest it is checked with.
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <vector>

namespace SideFiles {

/// The whole file's digest, its size and one digest per MiB.
struct SideFile
{
    MStringT<60> whole;
    long long size = 0;
    MStringList chunks;
};

/// Reads a side file; raises the file errors.
inline SideFile Read(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    SideFile side;
    MStringT<60> line;
    file.ReadLine(line, 0);
    side.whole = line;
    side.whole.CutOffInsideT(MStringT<60>::CutOffClassificators::Whitespace{});
    file.ReadLine(line, 0);
    side.size = line.GetInt64(10, nullptr);
    file.ReadLine(line, 0);
    while (file.ReadLine(line, 0)) {
        line.CutOffInsideT(MStringT<60>::CutOffClassificators::Whitespace{});
        if (!line.IsEmpty())
            side.chunks.Add(line);
    }
    return side;
}

/// The MD5 of the whole file (32 upper-case hexadecimal digits), read 4 MiB at a time.
inline MStringT<60> Digest(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    MMD5Stream digest;
    std::vector<unsigned char> buffer(static_cast<size_t>(4) << 20);
    for (;;) {
        const long long count = file.ReadFully(buffer.data(), static_cast<long long>(buffer.size()));
        if (count <= 0)
            break;
        digest.Write(buffer.data(), count);
    }
    digest.Finalize();
    return digest.GetHashString();
}

} // namespace SideFiles
