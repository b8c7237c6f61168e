/*
 * Checks how x86 instruction-set support is graded from level 0 to 9 and how a level becomes an
 * architecture index or a report. Made-up CPUID results go through ComputeInstructionSet with one
 * change per row, while the level of the running machine is compared with the flags Linux lists in
 * /proc/cpuinfo. The two tests that read /proc/cpuinfo skip themselves when the lines they need
 * are absent. The others work from fixed tables, so their outcome does not depend on the processor
 * underneath.
 */
#include "kernel/MSystemInformation.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CPUIDResults = MSystemInformationBase::CPUIDResults;

// A processor with every feature the levels test, and a system that saves SSE, AVX and AVX-512 state.
CPUIDResults GetEverything()
{
    CPUIDResults r;
    r.highestLeaf = 0xD;
    // 0x3808001 sets bits 0, 15, 23, 24 and 25, that is FPU, CMOV, MMX, FXSR and SSE, which
    // together make level 1. Bit 26 is SSE2, level 2.
    r.leaf1EDX = 0x3808001 | (1u << 26);
    r.leaf1ECX =
        (1u << 0) | (1u << 9) | (1u << 12) | (1u << 19) | (1u << 20) | (1u << 23) | (1u << 27) | (1u << 28);
    // Bits 5, 8 and 16 are AVX2, BMI2 and AVX512F. Level 8 also wants FMA, which sits in leaf 1
    // ECX as bit 12.
    r.leaf7EBX = (1u << 5) | (1u << 8) | (1u << 16);
    r.leafDEAX = 0xE7;
    // Bits 0 to 2 stand for x87, SSE and AVX state, bits 5 to 7 for the three parts of AVX-512
    // state. leafDEAX says what the processor can save and xcr0 what the system has enabled; level
    // 9 needs the AVX-512 bits in both.
    r.xcr0 = 0xE7;
    return r;
}

struct LevelCase
{
    const char* what;
    // Edits a full-featured result in place. A plain function pointer is enough because the
    // lambdas in the table capture nothing.
    void (*change)(CPUIDResults&);
    int level;
};
// The level is the number of steps passed before the first failure. Clearing POPCNT gives 5, since
// SSE4.2 and POPCNT form step 6 together. A leaf above highestLeaf counts as absent: with
// highestLeaf 6 the AVX2 bit of leaf 7 is ignored and the level stays 7. For xcr0, 0xE5 lacks bit
// 1 (SSE), 0xC7 lacks bit 5 (opmask) and 0x67 lacks bit 7 (ZMM16-31).
const LevelCase kLevelCases[] = {
    {"everything", [](CPUIDResults&) {}, 9},
    {"highest leaf 0", [](CPUIDResults& r) { r.highestLeaf = 0; }, 0},
    {"no CMOV", [](CPUIDResults& r) { r.leaf1EDX &= ~(1u << 15); }, 0},
    {"no SSE", [](CPUIDResults& r) { r.leaf1EDX &= ~(1u << 25); }, 0},
    {"no SSE2", [](CPUIDResults& r) { r.leaf1EDX &= ~(1u << 26); }, 1},
    {"no SSE3", [](CPUIDResults& r) { r.leaf1ECX &= ~(1u << 0); }, 2},
    {"no SSSE3", [](CPUIDResults& r) { r.leaf1ECX &= ~(1u << 9); }, 3},
    {"no SSE4.1", [](CPUIDResults& r) { r.leaf1ECX &= ~(1u << 19); }, 4},
    {"no SSE4.2", [](CPUIDResults& r) { r.leaf1ECX &= ~(1u << 20); }, 5},
    {"no POPCNT", [](CPUIDResults& r) { r.leaf1ECX &= ~(1u << 23); }, 5},
    {"no OSXSAVE", [](CPUIDResults& r) { r.leaf1ECX &= ~(1u << 27); }, 6},
    {"no AVX", [](CPUIDResults& r) { r.leaf1ECX &= ~(1u << 28); }, 6},
    {"system saves no AVX state", [](CPUIDResults& r) { r.xcr0 = 0x3; }, 6},
    {"system saves AVX but not SSE state", [](CPUIDResults& r) { r.xcr0 = 0xE5; }, 6},
    {"no AVX2", [](CPUIDResults& r) { r.leaf7EBX &= ~(1u << 5); }, 7},
    {"AVX2 without FMA", [](CPUIDResults& r) { r.leaf1ECX &= ~(1u << 12); }, 7},
    {"AVX2 without BMI2", [](CPUIDResults& r) { r.leaf7EBX &= ~(1u << 8); }, 7},
    {"leaf 7 above the highest leaf", [](CPUIDResults& r) { r.highestLeaf = 6; }, 7},
    {"no AVX512F", [](CPUIDResults& r) { r.leaf7EBX &= ~(1u << 16); }, 8},
    {"processor has AVX-512 state, system saves none", [](CPUIDResults& r) { r.xcr0 = 0x7; }, 8},
    {"system saves no upper ZMM16-31", [](CPUIDResults& r) { r.xcr0 = 0x67; }, 8},
    {"system saves no opmask", [](CPUIDResults& r) { r.xcr0 = 0xC7; }, 8},
    {"leaf 0xD reports no AVX-512 state", [](CPUIDResults& r) { r.leafDEAX = 0x7; }, 8},
    {"leaf 0xD above the highest leaf", [](CPUIDResults& r) { r.highestLeaf = 0xC; }, 8},
    // A gap stops the tests even when higher features are present.
    {"everything but SSE3", [](CPUIDResults& r) { r.leaf1ECX &= ~1u; }, 2},
};

TEST(MSystemInformationBase, GradesTheQueryResultsLevelByLevel)
{
    for (const auto& c : kLevelCases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per row keeps one row's change from leaking into the next.
        CPUIDResults r = GetEverything();
        c.change(r);
        EXPECT_EQ(MSystemInformationBase::ComputeInstructionSet(r), c.level);
    }
}

// Returns the words of the first "flags" line, so the first listed processor speaks for the
// machine. A file that cannot be opened or has no such line gives an empty set, which the caller
// takes as a reason to skip.
std::set<std::string> ReadCPUInfoFlags()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    }
    return {};
}

// The kernel drops "avx", "avx2" and "avx512f" from the flags when it does not enable their state.
TEST(MSystemInformationBase, AgreesWithTheFlagsOfTheKernel)
{
    const std::set<std::string> flags = ReadCPUInfoFlags();
    if (flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    // Entry i holds the flags needed for level i + 1. "pni" is the kernel's name for SSE3.
    const std::vector<std::vector<std::string>> levels = {
        {"fpu", "cmov", "mmx", "fxsr", "sse"},
        {"sse2"},
        {"pni"},
        {"ssse3"},
        {"sse4_1"},
        {"sse4_2", "popcnt"},
        {"avx"},
        {"avx2", "fma", "bmi2"},
        {"avx512f"},
    };
    int expected = 0;
    for (const auto& needed : levels) {
        bool all = true;
        for (const auto& flag : needed)
            all = all && flags.count(flag) != 0;
        // Counting stops at the first incomplete group, just as the grading does: with "avx2" but
        // without "bmi2" the result is 7, even if "avx512f" is listed.
        if (!all)
            break;
        ++expected;
    }
    EXPECT_EQ(MSystemInformationBase::GetInstructionSet(), expected);
    EXPECT_EQ(MSystemInformationBase::GetInstructionSet(), expected) << "kept level differs";
}

TEST(MSystemInformation, MapsLevelsToArchitectureIndexes)
{
    // Levels 0 and 1 share index 0; from level 2 on the index is the level minus 1, so level 9
    // gives 8.
    constexpr int kIndexes[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int level = 0; level <= 9; ++level)
        EXPECT_EQ(MSystemInformation::GetArchitectureIndexOfLevel(level), kIndexes[level]) << level;
}

TEST(MSystemInformation, FindsArchitectureNamesIgnoringCaseAndDiacritics)
{
    struct NameCase
    {
        std::u16string name;
        int index;
    };
    const NameCase cases[] = {
        {u"SSE2", 1}, {u"sse3", 2}, {u"SSSE3", 3},   {u"Sse41", 4},    {u"SSE42", 5},
        {u"AVX", 6},  {u"avx2", 7}, {u"AVX512", 8},  {u"\u00C4VX", 6}, {u"AVX2 ", 0},
        {u"", 0},     {u"SSE4", 0}, {u"AVX5120", 0}, {u"SSE", 0},
    };
    for (const auto& c : cases) {
        const MStringT<60> name = MStringT<60>::CreateUTF16(c.name.c_str());
        SCOPED_TRACE(ToUTF8(name));
        EXPECT_EQ(MSystemInformation::GetArchitectureIndex(name), c.index);
    }
    EXPECT_EQ(MSystemInformation::GetArchitectureIndex("avx2"), 7) << "literal text";
}

TEST(MSystemInformation, ReportsEachExtensionWithItsVerdict)
{
    constexpr const char* kYes = "<cgreen>yes</cgreen>";
    constexpr const char* kNotFullyUsed = "<cgreen>yes (not fully used)</cgreen>";
    constexpr const char* kMissingButUsed = "<cred>ERROR! NOT AVAILABLE BUT USED!</cred>";
    constexpr const char* kNo = "<cred>no</cred>";
    struct ReportCase
    {
        int level;
        // Verdicts in the order of the names array below. Extension i is present when the level is
        // at least i + 2, so SSE42 (i = 4) needs level 6.
        const char* verdicts[8];
    };
    // The first four extensions are reported as errors when missing, the last four with a plain
    // "no". Present ones among the last four read "not fully used".
    const ReportCase cases[] = {
        {1, {kMissingButUsed, kMissingButUsed, kMissingButUsed, kMissingButUsed, kNo, kNo, kNo, kNo}},
        {3, {kYes, kYes, kMissingButUsed, kMissingButUsed, kNo, kNo, kNo, kNo}},
        // AVX2 processor whose system does not save the AVX state.
        {6, {kYes, kYes, kYes, kYes, kNotFullyUsed, kNo, kNo, kNo}},
        {8, {kYes, kYes, kYes, kYes, kNotFullyUsed, kNotFullyUsed, kNotFullyUsed, kNo}},
        {9, {kYes, kYes, kYes, kYes, kNotFullyUsed, kNotFullyUsed, kNotFullyUsed, kNotFullyUsed}},
    };
    const char* const names[] = {"SSE2", "SSE3", "SSSE3", "SSE41", "SSE42", "AVX", "AVX2", "AVX512"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        std::string expected = "Instruction set support:\n<p>";
        for (int i = 0; i < 8; ++i)
            expected += std::string(names[i]) + ": " + c.verdicts[i] + "\n<p>";
        // The complete text is compared, so order, separators and the closing "<p>" count as well.
        EXPECT_EQ(ToUTF8(MSystemInformation::GetSystemInfo(c.level)), expected);
    }
}

TEST(MSystemInformation, CountsTheProcessorsTheKernelLists)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    // Counts lines that start with "processor"; the comparison adds 0 or 1 per line.
    int processors = 0;
    while (std::getline(cpuinfo, line))
        processors += line.rfind("processor", 0) == 0;
    if (processors == 0)
        GTEST_SKIP() << "no /proc/cpuinfo";
    EXPECT_EQ(MSystemInformation::GetCPUCount(), processors);
}

} // namespace
