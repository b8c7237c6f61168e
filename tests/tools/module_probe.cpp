// A program of its own for the process-entry tests: prints the module's folder, name and
// arguments (one per line, each character's code for the non-ASCII ones) and exits with 7.
#include "io/MModule.h"

#include <cstdio>
#include <string>

namespace {

class ProbeModule : public MModule
{
public:
    int32_t Main() override
    {
        std::printf("%s\n%s\n", ModulePath.GetSTDString().c_str(), ModuleName.GetSTDString().c_str());
        for (int i = 0; i < Arguments.GetCount(); ++i) {
            std::string line;
            for (int c = 0; c < Arguments[i].GetLength(); ++c) {
                const unsigned code = Arguments[i][c];
                line += code >= 32 && code < 127 ? std::string(1, static_cast<char>(code))
                                                 : "<" + std::to_string(code) + ">";
            }
            std::printf("[%s]\n", line.c_str());
        }
        return 7;
    }
};

} // namespace

MModule* MCreateModuleInstance(const MStringT<60>& id)
{
    auto* module = new ProbeModule;
    module->SetModuleID(id);
    return module;
}

int main(int argc, char** argv)
{
    return MProcessMain(argc, argv);
}
