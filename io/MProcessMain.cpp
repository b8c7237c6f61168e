// The module registry and the process entry. Apart from the module's own members, so that code
// using only the data-folder rules does not need the program's module factory.
#include "io/MModule.h"

#include "io/detail/NativePath.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MHashMap.h"
#include "kernel/MLockerT.h"
#include "kernel/MShowMessageBox.h"

#include <clocale>
#include <csignal>
#include <cstring>

namespace {

using Registry = MHashMapStringT<MModule, MItemType::Owned>;

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// Length of the well-formed UTF-8 sequence at bytes[0..count), 0 when it is not one.
size_t GetSequenceLength(const unsigned char* bytes, size_t count)
{
    const unsigned lead = bytes[0];
    if (lead < 0x80)
        return 1;
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || length > count)
        return 0;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (bytes[1] < low || bytes[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    }
    return length;
}

// An argument's text: its UTF-8 decoded, each byte that is not part of a well-formed sequence
// kept as U+FFFD, so no argument is lost or shifted.
MStringT<60> DecodeArgument(const char* argument)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(argument);
    const size_t count = std::strlen(argument);
    MStringT<60> text;
    size_t start = 0;
    for (size_t i = 0; i < count;) {
        const size_t length = GetSequenceLength(bytes + i, count - i);
        if (length > 0) {
            i += length;
            continue;
        }
        text << NativePath::FromNative(argument + start, i - start);
        text.AppendCharacters(0xFFFD, 1);
        start = ++i;
    }
    text << NativePath::FromNative(argument + start, count - start);
    return text;
}

// A write to a pipe whose reader left ("vantreel /silent Zyxt | head -1") fails with EPIPE, which
// the console passes by, instead of ending the process in the middle of its work. A handler that
// does nothing rather than SIG_IGN: the programs it starts get the default back at exec.
void IgnoreBrokenPipes()
{
    struct sigaction action
    {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

} // namespace

MModule* MCreateModule(const MStringT<60>& id)
{
    // Held through creation and the first Initialize: a second caller waits and gets this one.
    const MLockerT<1> locker(MGlobalsInstance().ModuleLock);
    Registry& registry = GetRegistry();
    if (MModule* module = registry.Get(id))
        return module;
    MModule* module = MCreateModuleInstance(id);
    registry.Add(id, module);
    module->Initialize();
    return module;
}

void MDestroyModules()
{
    const MLockerT<1> locker(MGlobalsInstance().ModuleLock);
    GetRegistry().Clear();
}

int MProcessMain(int argc, char** argv)
{
    IgnoreBrokenPipes();
    MModule* module = MCreateModule(MStringT<60>());
    // The program's own file, links resolved by the system: no PATH search, no link chasing.
    const MStringT<60> folder = MGetProgramFolder();
    if (!folder.IsEmpty())
        module->ModulePath = folder;
    int exitCode = -1;
    bool started = false;
    try {
        std::setlocale(LC_CTYPE, "");
        if (argc > 0 && argv[0] != nullptr)
            module->CommandName = DecodeArgument(argv[0]);
        for (int i = 1; i < argc; ++i)
            module->Arguments.Add(DecodeArgument(argv[i]));
        module->Initialize();
        started = true;
        exitCode = module->Main();
    } catch (const MException& e) {
        if (!started)
            MShowMessageBox(e.message);
        exitCode = -1;
    }
    MDestroyModules();
    MGlobalsInstance().Destroy();
    return exitCode;
}
