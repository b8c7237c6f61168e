#include "installer/catalogue/MCompareVersions.h"
#include "kernel/MVersion.h"

#include <gtest/gtest.h>

namespace {

struct CompareCase
{
    const char* first;
    const char* second;
    int expected;
};

constexpr CompareCase kComponentCases[] = {
    {"17", "16", 1},       {"05", "05", 0},
    {"05", "05b", -1},                         // no suffix ranks below a suffix
    {"05b", "05a", 1},     {"05B", "05a", -1}, // upper-case letters have the lower codes
    {"5a", "5", 0},    // in a one-digit component the letter is part of the number text
    {"100", "99", -1}, // "10" is the number, "0" the suffix
    {"", "0", 0},          {"-1", "00", -1},
    {"x1", "0", 0},        // a text that starts with a non-digit reads as 0
    {"07\xe9", "07z", -1}, // the suffix code is read as a signed 8-bit value
};

TEST(CompareVersions, OrdersOneComponentByNumberThenSuffix)
{
    for (const CompareCase& c : kComponentCases) {
        SCOPED_TRACE(std::string(c.first) + " | " + c.second);
        EXPECT_EQ(CompareVersions(c.first, c.second), c.expected);
        EXPECT_EQ(CompareVersions(c.second, c.first), -c.expected);
    }
}

struct NewerCase
{
    const char* newer;
    const char* older;
    bool expected;
};

constexpr NewerCase kProgramCases[] = {
    {"02.31", VANTREELVERSION, true},
    {VANTREELVERSION, "02.30", false},
    {VANTREELVERSION, "02.29", true},
    {"02.31", "02.30", true},
    {"02.30", "02.30", false},
    {"02.30.1", "02.30", false}, // only the components both have count
    {"3", "02.30", true},
    {"02.30", "02.3", true}, // components compare as numbers
};

TEST(CompareVersions, ProgramVersionsCompareTheCommonComponents)
{
    for (const NewerCase& c : kProgramCases) {
        SCOPED_TRACE(std::string(c.newer) + " | " + c.older);
        EXPECT_EQ(MIsNewerVersion(c.newer, c.older), c.expected);
    }
}

} // namespace
