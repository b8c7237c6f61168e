#include "kernel/MSystemInformation.h"

#include <atomic>
#include <cstring>
#include <iterator>

#include <cpuid.h>
#include <unistd.h>

namespace {

// -1 until the first call has finished its tests.
std::atomic<int32_t> sInstructionSet{-1};

constexpr uint32_t kFPU = 1u << 0;
constexpr uint32_t kCMOV = 1u << 15;
constexpr uint32_t kMMX = 1u << 23;
constexpr uint32_t kFXSR = 1u << 24;
constexpr uint32_t kSSE = 1u << 25;
constexpr uint32_t kSSE2 = 1u << 26;

constexpr uint32_t kSSE3 = 1u << 0;
constexpr uint32_t kSSSE3 = 1u << 9;
constexpr uint32_t kFMA = 1u << 12;
constexpr uint32_t kSSE41 = 1u << 19;
constexpr uint32_t kSSE42 = 1u << 20;
constexpr uint32_t kPOPCNT = 1u << 23;
constexpr uint32_t kOSXSAVE = 1u << 27;
constexpr uint32_t kAVX = 1u << 28;

constexpr uint32_t kAVX2 = 1u << 5;
constexpr uint32_t kBMI2 = 1u << 8;
constexpr uint32_t kAVX512F = 1u << 16;

// XCR0 state components: SSE and AVX (bits 1, 2); opmask, upper halves of ZMM0-15 and ZMM16-31 (5 to 7).
constexpr uint64_t kAVXState = 0x6;
constexpr uint64_t kAVX512State = 0xE0;
// Leaf 0xD reports the components the processor can save; bits 5 and 6 belong to AVX-512.
constexpr uint32_t kAVX512StateSupported = 0x60;

bool HasAll(uint64_t bits, uint64_t mask)
{
    return (bits & mask) == mask;
}

struct Architecture
{
    const char* name;
    int32_t level; // instruction-set level that makes it available
    bool usedByKernels;
};

// Index i + 1 is the architecture index of entry i.
constexpr Architecture kArchitectures[] = {
    {"SSE2", 2, true},   {"SSE3", 3, true}, {"SSSE3", 4, true}, {"SSE41", 5, true},
    {"SSE42", 6, false}, {"AVX", 7, false}, {"AVX2", 8, false}, {"AVX512", 9, false},
};

const char* GetVerdict(bool available, bool used)
{
    if (available)
        return used ? "<cgreen>yes</cgreen>" : "<cgreen>yes (not fully used)</cgreen>";
    return used ? "<cred>ERROR! NOT AVAILABLE BUT USED!</cred>" : "<cred>no</cred>";
}

void Append(MStringT<60>& text, const char* part)
{
    text.AppendString(part, static_cast<int>(std::strlen(part)));
}

} // namespace

int32_t MSystemInformationBase::GetInstructionSet()
{
    const int32_t kept = sInstructionSet.load(std::memory_order_acquire);
    if (kept >= 0)
        return kept;
    // Concurrent first calls each compute the same final level; none publishes a partial one.
    const int32_t level = ComputeInstructionSet(QueryCPUID());
    sInstructionSet.store(level, std::memory_order_release);
    return level;
}

int32_t MSystemInformationBase::ComputeInstructionSet(const CPUIDResults& r)
{
    if (r.highestLeaf == 0)
        return 0;
    // Each test needs all lower ones; the level is the last one passed.
    const bool tests[] = {
        HasAll(r.leaf1EDX, kFPU | kCMOV | kMMX | kFXSR | kSSE),
        HasAll(r.leaf1EDX, kSSE2),
        HasAll(r.leaf1ECX, kSSE3),
        HasAll(r.leaf1ECX, kSSSE3),
        HasAll(r.leaf1ECX, kSSE41),
        HasAll(r.leaf1ECX, kSSE42 | kPOPCNT),
        // XCR0 is only valid with OSXSAVE; without the system saving YMM state AVX faults.
        HasAll(r.leaf1ECX, kOSXSAVE | kAVX) && HasAll(r.xcr0, kAVXState),
        // The AVX2 kernels are built with FMA and BMI2 too, so the level promises all three.
        r.highestLeaf >= 7 && HasAll(r.leaf7EBX, kAVX2 | kBMI2) && HasAll(r.leaf1ECX, kFMA),
        // A processor that supports the AVX-512 state is not enough: the system must enable it.
        r.highestLeaf >= 0xD && HasAll(r.leaf7EBX, kAVX512F) && HasAll(r.leafDEAX, kAVX512StateSupported) &&
            HasAll(r.xcr0, kAVX512State),
    };
    int32_t level = 0;
    for (const bool passed : tests) {
        if (!passed)
            break;
        ++level;
    }
    return level;
}

MSystemInformationBase::CPUIDResults MSystemInformationBase::QueryCPUID()
{
    CPUIDResults r;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    r.highestLeaf = __get_cpuid_max(0, nullptr);
    if (r.highestLeaf >= 1) {
        __cpuid(1, eax, ebx, ecx, edx);
        r.leaf1ECX = ecx;
        r.leaf1EDX = edx;
    }
    if (r.highestLeaf >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        r.leaf7EBX = ebx;
    }
    if (r.highestLeaf >= 0xD) {
        __cpuid_count(0xD, 0, eax, ebx, ecx, edx);
        r.leafDEAX = eax;
    }
    // XGETBV raises an invalid-opcode fault unless the system has set CR4.OSXSAVE.
    if (HasAll(r.leaf1ECX, kOSXSAVE)) {
        uint32_t low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        r.xcr0 = (uint64_t(high) << 32) | low;
    }
    return r;
}

int MSystemInformation::GetCurrentArchitectureIndex()
{
    return GetArchitectureIndexOfLevel(GetInstructionSet());
}

int MSystemInformation::GetArchitectureIndexOfLevel(int32_t level)
{
    return level >= 2 ? level - 1 : 0;
}

int MSystemInformation::GetArchitectureIndex(const MStringT<60>& name)
{
    for (int i = 0; i < int(std::size(kArchitectures)); ++i) {
        const int order = name.VisitText([&](const auto* text) {
            return MStringT<60>::CompareStringsTemplate(text, kArchitectures[i].name, 2147483647);
        });
        if (order == 0)
            return i + 1;
    }
    return 0;
}

MStringT<60> MSystemInformation::GetSystemInfo()
{
    return GetSystemInfo(GetInstructionSet());
}

MStringT<60> MSystemInformation::GetSystemInfo(int32_t level)
{
    MStringT<60> report("Instruction set support:\n<p>");
    for (const Architecture& architecture : kArchitectures) {
        Append(report, architecture.name);
        Append(report, ": ");
        Append(report, GetVerdict(level >= architecture.level, architecture.usedByKernels));
        Append(report, "\n<p>");
    }
    return report;
}

int MSystemInformation::GetCPUCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}
