/*
 * Maps a regular file into memory and serves reads by copying from the mapped bytes at a position
 * that Read and Seek share. Clear is the one teardown, used before each opening and on
 * destruction.
 */
#include "io/MFileMapping.h"

#include "io/MFileType.h"
#include "io/MPathFormat.h"
#include "io/detail/BlockRead.h"
#include "io/detail/FileError.h"
#include "io/detail/NativePath.h"
#include "io/detail/RegularFile.h"
#include "kernel/detail/StreamMath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MFileMapping::~MFileMapping()
{
    Clear();
}

void MFileMapping::Open(const MStringT<60>& path)
{
    // Has to come before the name is stored, because it also erases mFileName.
    Clear();
    mFileName = path;
    const std::string native = NativePath::ToNative(MPathFormat<0>::GetCorrectPath(path));
    mode_t type = 0;
    const int descriptor = RegularFile::OpenForReading(native, &type);
    // A nonzero type means something other than a regular file stood at the path, so the error can
    // say what it was.
    if (descriptor < 0 && type != 0)
        FileError::ThrowFilled("Could not open file {0} for mapping: it is not a regular file but {1}.", path,
                               MDescribeFileType(type));
    if (descriptor < 0)
        FileError::Throw("Could not open file {0} for mapping.", path);
    // Stored before the steps that may throw, so that after a failure there Clear still closes it.
    mDescriptor = descriptor;
    struct stat info;
    if (fstat(descriptor, &info) != 0)
        FileError::Throw("Could not retrieve size of file {0} for mapping.", path);
    errno = ENODATA; // an empty file has nothing to map
    // An empty file skips mmap and takes the failure branch with the ENODATA set above.
    void* data = info.st_size > 0
                     ? mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0)
                     : MAP_FAILED;
    if (data == MAP_FAILED)
        FileError::Throw("Could not map file {0} to memory.", path);
    mData = static_cast<unsigned char*>(data);
    mSize = info.st_size;
    mPosition = 0;
}

void MFileMapping::Clear()
{
    // Needs the mapped length, so it runs before mSize is reset.
    if (mData != nullptr)
        munmap(mData, static_cast<size_t>(mSize));
    if (mDescriptor >= 0)
        close(mDescriptor);
    // Resetting the fields makes a second Clear, such as the destructor's, harmless.
    mData = nullptr;
    mDescriptor = -1;
    mSize = 0;
    mPosition = 0;
    mFileName = MStringT<60>();
}

long long MFileMapping::Read(void* data, long long count)
{
    return BlockRead::Read(mData, mSize, mPosition, data, count);
}

void MFileMapping::Seek(long long offset, SeekOrigin origin)
{
    mPosition = StreamMath::ClampedPosition(GetSeekBase(origin, mPosition, mSize), offset, mSize);
}
