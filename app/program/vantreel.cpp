// The program's entry: the built-in style library becomes the process's resources, then the
// process entry runs the application module.
#include "app/VantreelApp.h"
#include "gui/style/MBuiltInStyle.h"
#include "io/MModule.h"

#include <memory>

MModule* MCreateModuleInstance(const MStringT<60>& id)
{
    auto module = std::make_unique<VantreelApp>();
    module->SetModuleID(id);
    return module.release();
}

int main(int argc, char** argv)
{
    MBuiltInStyle::Embed();
    return MProcessMain(argc, argv);
}
