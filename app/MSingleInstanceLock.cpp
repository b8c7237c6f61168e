#include "app/MSingleInstanceLock.h"

#include "io/MPathFormat.h"
#include "io/detail/NativePath.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

MStringT<60> MSingleInstanceLock::GetDefaultPath(const MStringT<60>& settingsPath)
{
    if (const char* path = std::getenv("VANTREEL_LOCK_PATH"); path != nullptr && *path != 0)
        return NativePath::FromNative(path);
    // The runtime folder is the user's own (0700): nobody else can take or plant the file.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        return MPathFormat<0>::AppendPath(NativePath::FromNative(runtime), "vantreel.lock");
    return MPathFormat<0>::AppendPath(settingsPath, "vantreel.lock");
}

bool MSingleInstanceLock::Acquire(const MStringT<60>& path)
{
    Release();
    Descriptor = open(path.GetSTDString().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Descriptor < 0)
        return false;
    struct stat info;
    if (fstat(Descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        Result = -1;
        return false;
    }
    Result = flock(Descriptor, LOCK_EX | LOCK_NB);
    return Result == 0;
}

void MSingleInstanceLock::Release()
{
    if (Descriptor == -1)
        return;
    if (Result != -1)
        flock(Descriptor, LOCK_UN);
    close(Descriptor);
    Descriptor = -1;
    Result = 0;
}
