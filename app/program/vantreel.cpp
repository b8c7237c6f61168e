// The program's entry: the built-in style library becomes the process's resources, then the
// process entry runs the application module.
#include "app/MQuitCallback.h"
#include "app/VantreelApp.h"
#include "gui/style/MBuiltInStyle.h"
#include "io/MModule.h"

#include <memory>

namespace {

// SIGINT and SIGTERM end a run with 1 from its first step, never the process with 130 or 143:
// the handlers are set before the libraries start up (their own constructors, then ours, the
// locale and the module can take a tenth of a second), the first code of the program that runs.
void SetQuitSignalsFirst(int, char**, char**)
{
    InstallQuitSignals(-1);
}

using PreinitFunction = void (*)(int, char**, char**);
[[gnu::used, gnu::section(".preinit_array")]] PreinitFunction gSetQuitSignalsFirst = SetQuitSignalsFirst;

} // namespace

MModule* MCreateModuleInstance(const MStringT<60>& id)
{
    auto module = std::make_unique<VantreelApp>();
    module->SetModuleID(id);
    return module.release();
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// SDL's input-method support leaves one buffer of the session bus library behind at exit, and
// the OpenGL drivers keep a few allocations of their own for the process's life.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:_dri.so\nleak:libGLX_mesa.so\nleak:libgallium\nleak:libglapi.so\n";
}

// Nothing is unloaded under the address sanitizer: once the OpenGL probe's display closes, the
// driver's library goes, and the leak checker can no longer name, and so not suppress, what it
// kept. This definition takes the place of the sanitizer's own weak one.
extern "C" int dlclose(void*)
{
    return 0;
}
#endif
#endif

int main(int argc, char** argv)
{
    MBuiltInStyle::Embed();
    return MProcessMain(argc, argv);
}
