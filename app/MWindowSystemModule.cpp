#include "app/MWindowSystemModule.h"

#include "io/detail/NativePath.h"
#include "kernel/MStringFormatter.h"

#include <dlfcn.h>
#include <string>

std::unique_ptr<MWindowSystem> MWindowSystemModule::Create(const MStringT<60>& programPath,
                                                           MStringT<60>& problem)
{
    // The program's own folder, split on "/" alone: a "\" is a character of a native name.
    const std::string program = NativePath::ToNative(programPath);
    const size_t slash = program.rfind('/');
    if (program.empty() || program[0] != '/' || slash == std::string::npos) {
        problem = MStringT<60>("The window system could not be loaded: the program's own folder is unknown.");
        return nullptr;
    }
    const std::string path = program.substr(0, slash + 1) + kFileName;
    // An absolute path: no search path a user or a download could change is consulted. Every
    // symbol is bound now, so a module of another build fails here and not in the middle of a run.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        problem = MStringT<60>::Format("The window system could not be loaded ({0}).")
                      .arg(NativePath::FromNative(reason != nullptr ? reason : path.c_str()));
        return nullptr;
    }
    const auto factory = reinterpret_cast<Factory>(dlsym(module, kFactoryName));
    if (factory == nullptr) {
        problem = MStringT<60>::Format("The window system could not be loaded ({0} has no {1}).")
                      .arg(NativePath::FromNative(path.c_str()))
                      .arg(MStringT<60>(kFactoryName));
        return nullptr;
    }
    MStringT<60> reason;
    std::unique_ptr<MWindowSystem> system(factory(&reason));
    if (!system)
        problem = reason;
    return system;
}
