// vantreel_run_as_user FOLDER COMMAND [ARGUMENT...]: runs a command as the user "nobody"
// (65534), as the tests run by root see what a user meets, with the way to FOLDER (the test's
// sandbox) open to it wherever the scratch folder is (tests/support/UserWay.h). When FOLDER
// still cannot be reached it says what stops the user and exits 126 without running the command.
#include "tests/support/UserWay.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: vantreel_run_as_user FOLDER COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const std::string stop = userway::BecomeUserReaching(argv[1]);
    if (!stop.empty()) {
        std::fprintf(stderr, "vantreel_run_as_user: the user %u cannot reach %s: %s\n",
                     static_cast<unsigned>(userway::kUser), argv[1], stop.c_str());
        return 126;
    }
    execvp(argv[2], argv + 2);
    std::perror("vantreel_run_as_user: cannot run the command");
    return 127;
}
