#include "kernel/MKeywordResolver.h"

#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace MTestColour {
enum Enum
{
    Red,
    Green,
    Blue,
    LightGoldenrodYellow,
};
extern const char* const Names[];
/// The colour named by text, -1 when none.
int ParseString(const MStringT<60>& text);
} // namespace MTestColour

const char* const MTestColour::Names[] = {"red", "green", "blue", "lightgoldenrodyellow"};

int MTestColour::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<4, Names>(text);
}

namespace {

using String = MStringT<60>;

const char* const kCheckBoxNames[] = {"off", "on", "grayed"};

/// A table of count distinct random names with stable storage, like a Names table.
class NameTable
{
public:
    NameTable(int count, unsigned seed)
    {
        std::mt19937 random(seed);
        std::set<std::string> seen;
        while (static_cast<int>(mTexts.size()) < count) {
            std::string name;
            const int length = 1 + static_cast<int>(random() % 12);
            for (int i = 0; i < length; ++i)
                name += "abcdefghijklmnopqrstuvwxyz0123456789_"[random() % 37];
            if (seen.insert(name).second)
                mTexts.push_back(name);
        }
        for (const std::string& text : mTexts)
            mNames.push_back(text.c_str());
    }
    const char* const* GetNames() const { return mNames.data(); }
    const std::string& GetText(int i) const { return mTexts[i]; }

private:
    std::vector<std::string> mTexts;
    std::vector<const char*> mNames;
};

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(MToUpperASCII(static_cast<unsigned char>(c)));
    return text;
}

/// Checks the built table: slot entries are a permutation of the names and the chain from
/// each name's home slot passes that name.
template <int Count>
void ExpectConsistentTable(const MKeywordResolver<Count, 2, int>& resolver, const char* const* names)
{
    std::set<int> indexes;
    for (int s = 0; s < Count; ++s)
        indexes.insert(resolver.GetSlotEntry(s));
    EXPECT_EQ(static_cast<int>(indexes.size()), Count);
    for (int i = 0; i < Count; ++i) {
        if (names[i] == nullptr)
            continue;
        const String name(names[i]);
        bool found = false;
        int s = MPrivate::GetKeywordSlot(name, resolver.GetPrefixLength(), Count);
        for (int steps = 0; s != Count && steps <= Count && !found; ++steps, s = resolver.GetLink(s))
            found = resolver.GetSlotEntry(s) == i;
        EXPECT_TRUE(found) << "name " << i << " is not on its home chain";
    }
}

} // namespace

TEST(MKeywordResolver, BuildsTheCheckBoxTableOfTheWorkedExample)
{
    const MKeywordResolver<3, 2, int> resolver(kCheckBoxNames);
    EXPECT_EQ(resolver.GetPrefixLength(), 1);
    EXPECT_EQ(resolver.GetSlotEntry(0), 1);
    EXPECT_EQ(resolver.GetSlotEntry(1), 2);
    EXPECT_EQ(resolver.GetSlotEntry(2), 0);
    EXPECT_EQ(resolver.GetLink(0), 3);
    EXPECT_EQ(resolver.GetLink(1), 3);
    EXPECT_EQ(resolver.GetLink(2), 0);
}

TEST(MKeywordResolver, TakesTheCheapestPrefixWhenNoneKeepsChainsShort)
{
    // No prefix length leaves every slot with two names or fewer; the expected table comes
    // from an independent Python model of the build rules.
    const char* const names[] = {"aaaaa", "aabba", "abbbc", "bbcca", "bccc", "c", "ca", "cb"};
    const MKeywordResolver<8, 2, int> resolver(names);
    EXPECT_EQ(resolver.GetPrefixLength(), 2);
    const int slots[] = {2, 4, 0, 1, 6, 7, 5, 3};
    const int links[] = {4, 8, 5, 8, 8, 3, 8, 8};
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(resolver.GetSlotEntry(s), slots[s]) << s;
        EXPECT_EQ(resolver.GetLink(s), links[s]) << s;
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(resolver.Get(names[i]), i) << names[i];
}

TEST(MKeywordResolver, FindsWholeNamesInAnyAsciiCaseOnly)
{
    struct Case
    {
        String text;
        int index;
    };
    const Case cases[] = {
        {"OFF", 0},
        {"Off", 0},
        {"off", 0},
        {"ON", 1}, // hashes to "off"'s slot and follows the link
        {"grayed", 2},
        {String::CreateUTF16(u"GrAyEd"), 2},
        {"", -1},
        {"of", -1},
        {"offx", -1}, // same first character, so the same chain
        {"o", -1},
        {String::CreateUTF16(u"off\0x", 5), -1}, // an embedded zero does not end the text
        {String::CreateUTF16(u"\u00F6ff"), -1},  // the diacritic's low byte moves it to another chain
    };
    const MKeywordResolver<3, 2, int> resolver(kCheckBoxNames);
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUTF8(c.text));
        EXPECT_EQ(resolver.Get(c.text), c.index);
        EXPECT_EQ(resolver.Get(c.text), c.index); // built once, same answer
    }

    // A one-slot table chains everything, so a diacritic variant meets the name and matches.
    const char* const cafe[] = {"cafe"};
    const MKeywordResolver<1, 2, int> single(cafe);
    EXPECT_EQ(single.Get(String::CreateUTF16(u"CAF\u00C9")), 0);
}

TEST(MKeywordResolver, TwoNamesAlwaysHashOneCharacter)
{
    const char* const tables[][2] = {
        {"linear", "smooth"}, {"aa", "ab"}, {"same", "same"}, {"x", "averylongname"}};
    for (const auto& names : tables) {
        const MKeywordResolver<2, 2, int> resolver(names);
        EXPECT_EQ(resolver.GetPrefixLength(), 1) << names[0];
        EXPECT_EQ(resolver.Get(names[1]), std::string(names[0]) == names[1] ? 0 : 1);
    }
}

TEST(MKeywordResolver, NullEntriesTakeSlotsButNeverMatch)
{
    const char* const names[16] = {"arrow",       "ibeam",  "wait",   "cross",   "uparrow", "sizenwse",
                                   "sizenesw",    "sizewe", "sizens", "sizeall", "no",      "hand",
                                   "appstarting", "help",   nullptr,  nullptr};
    const MKeywordResolver<16, 2, int> resolver(names);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(resolver.Get(Upper(names[i]).c_str()), i) << names[i];
    EXPECT_EQ(resolver.Get(""), -1);
    EXPECT_EQ(resolver.Get("(null)"), -1);
    ExpectConsistentTable(resolver, names);
}

template <int Count>
void ExpectEveryNameFound(unsigned seed)
{
    const NameTable table(Count, seed);
    const MKeywordResolver<Count, 2, int> resolver(table.GetNames());
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(resolver.Get(table.GetText(i).c_str()), i) << table.GetText(i);
        ASSERT_EQ(resolver.Get(Upper(table.GetText(i)).c_str()), i) << table.GetText(i);
        ASSERT_EQ(resolver.Get((table.GetText(i) + "!").c_str()), -1) << table.GetText(i);
    }
    ExpectConsistentTable(resolver, table.GetNames());
}

TEST(MKeywordResolver, FindsEveryNameOfTablesOfTheSizesInUse)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        ExpectEveryNameFound<2>(seed);
        ExpectEveryNameFound<3>(seed);
        ExpectEveryNameFound<5>(seed);
        ExpectEveryNameFound<7>(seed);
        ExpectEveryNameFound<8>(seed);
        ExpectEveryNameFound<11>(seed);
        ExpectEveryNameFound<13>(seed);
        ExpectEveryNameFound<25>(seed);
        ExpectEveryNameFound<27>(seed);
        ExpectEveryNameFound<50>(seed);
        ExpectEveryNameFound<138>(seed);
        ExpectEveryNameFound<142>(seed);
        ExpectEveryNameFound<241>(seed);
    }
}

TEST(MKeywordResolver, ParseStringResolvesThroughOneStaticResolver)
{
    EXPECT_EQ(MTestColour::ParseString("Green"), MTestColour::Green);
    EXPECT_EQ(MTestColour::ParseString("LIGHTGOLDENRODYELLOW"), MTestColour::LightGoldenrodYellow);
    EXPECT_EQ(MTestColour::ParseString("purple"), -1);
    EXPECT_EQ(MTestColour::ParseString(""), -1);
}

TEST(MKeywordResolver, ConcurrentFirstLookUpsBuildOnceAndAgree)
{
    constexpr int kThreads = 8;
    const NameTable table(241, 99);
    for (int round = 0; round < 20; ++round) {
        const MKeywordResolver<241, 2, int> resolver(table.GetNames());
        std::latch start(kThreads);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (int k = 0; k < 241; ++k) {
                    const int i = (k + 31 * t) % 241;
                    if (resolver.Get(Upper(table.GetText(i)).c_str()) != i)
                        ++wrong;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
    }
}
