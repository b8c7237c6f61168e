// The entry of every benchmark program. Like the tests, a benchmark writes only into a scratch
// folder of its own: HOME and the XDG folders point into one made under $TMPDIR or /tmp and removed
// at the end, so window states, settings and caches of the programs measured never reach the
// user's own. The source tree (VANTREEL_SOURCE_DIR) is found from the build folder when not given.
#include "tests/support/TestHome.h"
#include "tests/support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

pid_t sBenchEntryProcess = 0;
std::string sBenchScratch;

void RemoveBenchScratch()
{
    // A forked child that exits leaves the folder to the process that made it.
    if (getpid() != sBenchEntryProcess || sBenchScratch.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(sBenchScratch, ignored);
}

bool UseScratchHome()
{
    const char* temp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temp != nullptr && *temp != 0 ? temp : "/tmp") + "/vantreel-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    sBenchScratch = pattern;
    std::atexit(RemoveBenchScratch);
    return UseHomeBelow(sBenchScratch);
}

} // namespace

int main(int argc, char** argv)
{
    sBenchEntryProcess = getpid();
    if (!UseScratchHome()) {
        std::perror("benchmark: no scratch folder");
        return 1;
    }
    if (std::getenv("VANTREEL_SOURCE_DIR") == nullptr) {
        const std::string build = TestBuildFolder();
        const std::string source =
            build.empty() ? std::string() : TestBuildSetting(build, "CMAKE_HOME_DIRECTORY");
        if (!source.empty())
            setenv("VANTREEL_SOURCE_DIR", source.c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
