/*
 * Checks the version comparison with a table of pairs, then with texts that differ only in case
 * and accents. The function answers only whether the first version is newer, so several pairs
 * appear in both orders: false both ways means that neither counts as newer.
 */
#include "kernel/MVersion.h"

#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase
{
    MStringT<60> newer;
    MStringT<60> older;
    bool expected;
};

} // namespace

TEST(MIsNewerVersion, ComparesOnlyTheComponentsBothVersionsHave)
{
    // Components compare as numbers, not text: 10 beats 9, and 05 beats 4. Extra components don't
    // count, so 1.2.1 is not newer than 1.2. A minus sign is honoured, which puts -1 below 0.
    const VersionCase cases[] = {
        {"1.2.3", "1.2.3", false},
        {"2", "10", false},
        {"10", "2", true},
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"17.05", "17.4", true},
        {"1.2.3", "1.2.2", true},
        {"1.2", "1.2.1", false},
        {"1.2.1", "1.2", false},
        {"2.0", "1.9.9", true},
        // Letters after the digits are ignored; a component without digits reads as 0.
        {"1.2b", "1.2a", false},
        {"1.3beta", "1.2", true},
        {"1.x", "1.0", false},
        {"1.1", "1.x", true},
        {"1.-1", "1.0", false},
        {"1.0", "1.-1", true},
        // The empty text has no component to compare.
        {"", "1", false},
        {"1", "", false},
        {"", "", false},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(ToUTF8(c.newer) + " against " + ToUTF8(c.older));
        EXPECT_EQ(MIsNewerVersion(c.newer, c.older), c.expected);
    }
}

TEST(MIsNewerVersion, TextsEqualApartFromCaseAndDiacriticsAreNotNewer)
{
    const MStringT<60> accented = MStringT<60>::CreateUTF16(u"2.0-b\u00e9ta");
    // Both orders are needed, since a single false could also mean that the first text ranks as
    // older.
    EXPECT_FALSE(MIsNewerVersion(accented, "2.0-BETA"));
    EXPECT_FALSE(MIsNewerVersion("2.0-BETA", accented));
    EXPECT_FALSE(MIsNewerVersion("1.2", "1.2"));
}
