// Runs a program setup the way the application's ending does:
//   vantreel_self_update SETUP PROGRAMS KEY
// verifies SETUP with the public key KEY, unpacks it beside the program folders in PROGRAMS,
// switches the link PROGRAMS/Vantreel and starts the new program. Exit code 0 when it
// started, 5 with the message on standard error otherwise. The kill and process tests run it.
#include "installer/catalogue/Vantreel.h"
#include "io/detail/NativePath.h"
#include "kernel/MException.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SETUP PROGRAMS KEY\n", argv[0]);
        return 2;
    }
    try {
        Vantreel vantreel{NativePath::FromNative(argv[2])};
        vantreel.ProgramsFolder = NativePath::FromNative(argv[2]);
        vantreel.SetupKeyPath = NativePath::FromNative(argv[3]);
        vantreel.PerformSelfUpdate(NativePath::FromNative(argv[1]));
    } catch (const MException& e) {
        std::fprintf(stderr, "%s\n", e.message.GetSTDString().c_str());
        return 5;
    }
    return 0;
}
