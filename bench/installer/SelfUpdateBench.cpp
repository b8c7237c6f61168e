// Running a 100 MB program setup against the plain tools on the same files, in one run: our
// update program (vantreel_self_update: verify the Ed25519 signature, unpack beside the
// installed program, switch the link, start the new program) against "openssl pkeyutl -verify
// -rawin" followed by "unzip -q" into a folder, all whole processes. The setup holds 100
// incompressible files of 1 MiB, stored, and the program stub. Each iteration runs both, the
// order swapped every time; the medians and their ratio (ours / peer: below 1 is faster) are
// reported. The previous result is removed and everything synced outside the timing. Run it
// pinned:
//   taskset -c 7 build/bench/bench/installer_bench --benchmark_filter=SelfUpdate
#include "tools/servertree/ServerTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The child's wall seconds; negative when it failed.
double RunProcess(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Setup
{
    std::string folder, setup, key, publicKey, programs, peerTarget;

    Setup()
    {
        folder =
            (fs::temp_directory_path() / ("vantreel-selfupdate-bench-" + std::to_string(getpid()))).string();
        fs::create_directories(folder);
        key = folder + "/key.pem";
        publicKey = folder + "/key.pub.pem";
        RunProcess({"openssl", "genpkey", "-algorithm", "ed25519", "-out", key});
        RunProcess({"openssl", "pkey", "-in", key, "-pubout", "-out", publicKey});
        std::vector<ServerTree::ZipMember> members;
        uint64_t state = 88172645463325252ULL;
        for (int i = 0; i < 100; ++i) {
            std::vector<uint8_t> bytes(1 << 20);
            for (uint8_t& byte : bytes) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                byte = static_cast<uint8_t>(state >> 32);
            }
            members.push_back({"data/part" + std::to_string(i) + ".bin", std::move(bytes)});
        }
        setup = folder + "/Vantreel_02.31_setup_linux.zip";
        ServerTree::WriteProgramSetup(setup.c_str(), "02.31", VANTREEL_PROGRAM_STUB, key.c_str(), members);
        programs = folder + "/programs";
        peerTarget = folder + "/peer";
        fs::create_directories(programs + "/Vantreel-02.30");
        fs::copy_file(VANTREEL_PROGRAM_STUB, programs + "/Vantreel-02.30/vantreel");
    }
    ~Setup() { fs::remove_all(folder); }

    // The installed program back at 02.30 and the peer's folder gone, all on disk.
    void Reset() const
    {
        fs::remove_all(programs + "/Vantreel-02.31");
        fs::remove(programs + "/Vantreel");
        fs::create_symlink("Vantreel-02.30", programs + "/Vantreel");
        fs::remove_all(peerTarget);
        sync();
    }
};

void BM_SelfUpdateProcess(benchmark::State& state)
{
    static const Setup setup;
    std::vector<double> ours, peer, peerVerify, peerUnzip;
    bool failed = false;
    for (auto _ : state) {
        const bool oursFirst = ours.size() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            setup.Reset();
            if ((turn == 0) == oursFirst) {
                const double seconds =
                    RunProcess({VANTREEL_SELF_UPDATE, setup.setup, setup.programs, setup.publicKey});
                failed |= seconds < 0;
                ours.push_back(seconds);
                state.SetIterationTime(std::max(seconds, 1e-9));
            } else {
                const double verify =
                    RunProcess({"openssl", "pkeyutl", "-verify", "-rawin", "-pubin", "-inkey",
                                setup.publicKey, "-in", setup.setup, "-sigfile", setup.setup + ".sig"});
                const double unpack = RunProcess({"unzip", "-q", setup.setup, "-d", setup.peerTarget});
                failed |= verify < 0 || unpack < 0;
                peer.push_back(verify + unpack);
                peerVerify.push_back(verify);
                peerUnzip.push_back(unpack);
            }
        }
    }
    if (failed)
        state.SkipWithError("a process failed");
    const double a = Median(ours), b = Median(peer);
    state.counters["ours_s"] = a;
    state.counters["peer_s"] = b;
    state.counters["ratio"] = b > 0 ? a / b : 0;
    // openssl reads the whole file through a growing buffer before it verifies: most of its time.
    state.counters["peer_verify_s"] = Median(peerVerify);
    state.counters["peer_unzip_s"] = Median(peerUnzip);
}

} // namespace

BENCHMARK(BM_SelfUpdateProcess)->Iterations(7)->Unit(benchmark::kMillisecond)->UseManualTime();
