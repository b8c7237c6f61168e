// One whole process running a package run through the download queue, for the whole-process
// pair of the queue benchmark: queue_run_ours SERVER CA CATALOGUE DATABASE SETTINGS (the two
// lists as XML text files).
#include "bench/installer/QueueRun.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: queue_run_ours SERVER CA CATALOGUE DATABASE SETTINGS\n");
        return 2;
    }
    return QueueRun::Install(MStringT<60>(argv[1]), MStringT<60>(argv[2]), QueueRun::ReadFile(argv[3]),
                             QueueRun::ReadFile(argv[4]), MStringT<60>(argv[5]))
               ? 0
               : 1;
}
