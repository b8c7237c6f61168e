#include "xml/MResources.h"

#include "io/MFile.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"

const unsigned char* MModuleResourceBuffer = nullptr;
int32_t MModuleResourceBufferSize = 0;

namespace {

// The library as a part of the globals: the embedded block at start-up, a file beside the
// program once the module knows its folder and nothing is embedded.
class ResourcesSubsystem final : public MGlobals::Subsystem
{
public:
    void Initialize() override
    {
        if (MModuleResourceBuffer == nullptr || MModuleResourceBufferSize <= 0)
            return;
        // The library reads the embedded block in place.
        mBlock.Attach(const_cast<unsigned char*>(MModuleResourceBuffer), MModuleResourceBufferSize);
        library.Load(mBlock);
    }
    void Destroy() override
    {
        library.Clear();
        mBlock.Clear();
    }
    void OnModulePath(const MStringT<60>& modulePath) override
    {
        if (library.GetCount() > 0 || modulePath.IsEmpty())
            return;
        const MStringT<60> name =
            MPathFormat<0>::AppendExtension(MPathFormat<0>::ExtractFileName(modulePath), MStringT<60>("mrf"));
        for (const MStringT<60>& candidate :
             {MPathFormat<0>::AppendPath(modulePath, name),
              MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(modulePath), name)}) {
            if (MFile::Exists(candidate)) {
                library.Load(candidate);
                return;
            }
        }
    }

    MResourceLibrary library;

private:
    MMemoryStream mBlock;
};

} // namespace

MResourceLibrary& MGetResources()
{
    // Made once and never destroyed: the globals may end it at exit after other statics are gone.
    static ResourcesSubsystem& resources = []() -> ResourcesSubsystem& {
        auto* made = new ResourcesSubsystem;
        MGlobalsInstance().AddSubsystem(*made);
        return *made;
    }();
    return resources.library;
}
