// Linked into every fuzz target: before anything of the target runs (its static objects
// included), HOME and the XDG folders point into a fresh folder below TEST_TMPDIR (else TMPDIR,
// else /tmp), removed at a normal end. The window states, settings and caches the fuzzed code
// writes then never reach the user's own, also when a target is started by hand.
#include "tests/support/TestHome.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plain storage: it is set before the static objects of the program are made.
char sFuzzHome[4096];
pid_t sFuzzHomeMaker = 0;

void RemoveFuzzHome()
{
    // A forked child that exits leaves the folder to the process that made it.
    if (getpid() != sFuzzHomeMaker)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(sFuzzHome, ignored);
}

// Priority 101, the first a program may take: before the default constructors of every object.
__attribute__((constructor(101))) void UseFuzzHome()
{
    const char* scratch = std::getenv("TEST_TMPDIR");
    if (scratch == nullptr || *scratch == 0)
        scratch = std::getenv("TMPDIR");
    // A fixed name where it is free: the home's paths are hashed and compared on the way, and a
    // random name would steer each run's coverage apart (tests/fuzz/run fixes the folder).
    std::string pattern = std::string(scratch != nullptr && *scratch != 0 ? scratch : "/tmp") + "/fuzz-home";
    if (mkdir(pattern.c_str(), 0700) != 0)
        pattern += "-XXXXXX";
    if (pattern.size() >= sizeof sFuzzHome ||
        (pattern.ends_with("-XXXXXX") && mkdtemp(pattern.data()) == nullptr)) {
        std::perror("fuzz target: no home folder");
        std::_Exit(1);
    }
    std::snprintf(sFuzzHome, sizeof sFuzzHome, "%s", pattern.c_str());
    sFuzzHomeMaker = getpid();
    std::atexit(RemoveFuzzHome);
    if (!UseHomeBelow(sFuzzHome)) {
        std::perror("fuzz target: no home folder");
        RemoveFuzzHome();
        std::_Exit(1);
    }
}

} // namespace
