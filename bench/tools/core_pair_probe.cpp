// Prints the round trip of a cache line between two processors: about 100-200 ns between
// cores that share a cache, two to five times that between cores that do not. The two
// threads of a large compressed MBX load pass every inflated byte between them, so the
// benchmark's figures for it are read against this (it changes as a virtual machine's
// processors move): core_pair_probe [FIRST SECOND], by default every pair in turn.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void Pin(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

/// The mean round trip in nanoseconds of a count handed back and forth between the two.
double RoundTrip(int first, int second)
{
    constexpr int kTrips = 50000;
    alignas(64) std::atomic<int> count{0};
    std::thread other([&] {
        Pin(second);
        for (int i = 0; i < kTrips; ++i) {
            while (count.load(std::memory_order_acquire) != 2 * i + 1) {
            }
            count.store(2 * i + 2, std::memory_order_release);
        }
    });
    Pin(first);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTrips; ++i) {
        count.store(2 * i + 1, std::memory_order_release);
        while (count.load(std::memory_order_acquire) != 2 * i + 2) {
        }
    }
    const auto end = std::chrono::steady_clock::now();
    other.join();
    return std::chrono::duration<double, std::nano>(end - start).count() / kTrips;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3) {
        std::printf("%.0f ns\n", RoundTrip(std::atoi(argv[1]), std::atoi(argv[2])));
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: core_pair_probe [FIRST SECOND]\n");
        return 2;
    }
    const int count = static_cast<int>(std::thread::hardware_concurrency());
    for (int first = 0; first < count; ++first)
        for (int second = first + 1; second < count; ++second)
            std::printf("%d,%d %.0f ns\n", first, second, RoundTrip(first, second));
    return 0;
}
