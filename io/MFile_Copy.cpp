// MFile: sizes and copies.
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"

#include <memory>

namespace {

constexpr long long kCopyBlock = 65536;

// The system copies without the bytes passing through here; where it cannot, blocks do.
void CopyData(MFileStream& input, MFileStream& output)
{
    if (output.CopyFrom(input) >= 0)
        return;
    const auto block = std::make_unique<unsigned char[]>(kCopyBlock);
    for (;;) {
        const long long got = input.Read(block.get(), kCopyBlock);
        if (got <= 0)
            return;
        output.Write(block.get(), got);
        if (got < kCopyBlock)
            return;
    }
}

} // namespace

long long MFile::GetFileSize(const MStringT<60>& path)
{
    try {
        MFileStream stream(path, MFileMode::Read);
        return stream.GetSize();
    } catch (const MException&) {
        return -1;
    }
}

void MFile::CopyFile(const MStringT<60>& source, const MStringT<60>& destination)
{
    {
        MFileStream input(source, MFileMode::Read);
        MFileStream output(destination, MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
        CopyData(input, output);
    }
    try {
        SetFilePermissions(destination, 0777);
    } catch (const MException&) {
        // The data is there, which is what was asked for.
    }
}

void MFile::CopyFileTo(const MStringT<60>& source, const MStringT<60>& folder)
{
    CopyFile(source, MPathFormat<0>::AppendPath(folder, MPathFormat<0>::ExtractFileName(source)));
}

void MFile::Copy(const MStringT<60>& source, const MStringT<60>& destination)
{
    if (!IsDirectory(source)) {
        CopyFile(source, destination);
        return;
    }
    // A copied tree is shared as its files are: every folder 0777, as the copy promises.
    CreatePath(destination, 0777);
    MStringList names;
    GetFileList(1, 1, source, source, 0, names, nullptr, nullptr);
    for (int i = 0; i < names.GetCount(); ++i)
        Copy(MPathFormat<0>::AppendPath(source, names[i]), MPathFormat<0>::AppendPath(destination, names[i]));
}
