// Preloaded into a program (LD_PRELOAD) by a test: raises the signal VANTREEL_SIGNAL_AT_LOAD names
// ("INT", else SIGTERM) while the libraries start, before the program's main function runs.
#include <signal.h>
#include <stdlib.h>
#include <string.h>

__attribute__((constructor)) static void RaiseAtLoad(void)
{
    const char* name = getenv("VANTREEL_SIGNAL_AT_LOAD");
    if (name != NULL && *name != 0)
        raise(strcmp(name, "INT") == 0 ? SIGINT : SIGTERM);
}
