#pragma once

#include "kernel/MString.h"

#include <cstdint>

/// The processor's instruction-set level, 0 to 9: 1 FPU, CMOV, MMX, FXSR and SSE; 2 SSE2;
/// 3 SSE3; 4 SSSE3; 5 SSE4.1; 6 SSE4.2 and POPCNT; 7 AVX with its state saved by the system;
/// 8 AVX2 with FMA and BMI2; 9 AVX-512 foundation with its state saved by the system. Every
/// level includes the lower ones. All members are static; any thread may call them.
class MSystemInformationBase
{
public:
    /// The raw answers of CPUID and XGETBV that the level depends on. Leaves above the highest
    /// basic leaf, and XCR0 without OSXSAVE, read as 0.
    struct CPUIDResults
    {
        uint32_t highestLeaf = 0; ///< leaf 0, EAX
        uint32_t leaf1ECX = 0;
        uint32_t leaf1EDX = 0;
        uint32_t leaf7EBX = 0; ///< leaf 7, sub-leaf 0
        uint32_t leafDEAX = 0; ///< leaf 0xD, sub-leaf 0: state components the processor supports
        uint64_t xcr0 = 0;     ///< XGETBV of register 0: state components the system saves
    };

    /// The level of the running processor; computed on the first call, then kept.
    static int32_t GetInstructionSet();
    /// The level the given query answers describe (pure; the tests of each level run in order).
    [[nodiscard]] static int32_t ComputeInstructionSet(const CPUIDResults& results);
    /// Asks the running processor and system.
    [[nodiscard]] static CPUIDResults QueryCPUID();
};

/// The architecture view of the instruction-set level that package catalogues compare against,
/// and the support report written into the program log. All members are static and thread-safe.
class MSystemInformation : public MSystemInformationBase
{
public:
    /// Index 0 (no SSE2) to 8 ("AVX512") of the running processor.
    static int GetCurrentArchitectureIndex();
    /// The architecture index of an instruction-set level: level - 1 from level 2 on, else 0.
    static int GetArchitectureIndexOfLevel(int32_t level);
    /// Index of "SSE2" ... "AVX512", ignoring ASCII case and diacritics; 0 for any other text.
    static int GetArchitectureIndex(const MStringT<60>& name);

    /// The STML support report for the running processor.
    [[nodiscard]] static MStringT<60> GetSystemInfo();
    /// The STML support report for a given instruction-set level.
    [[nodiscard]] static MStringT<60> GetSystemInfo(int32_t level);

    /// Number of hardware threads the system has online; at least 1.
    static int GetCPUCount();
    /// Always false on this platform.
    static bool IsWindowsOnARM() { return false; }
};
