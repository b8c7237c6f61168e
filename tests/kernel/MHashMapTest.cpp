/*
 * Exercises a hash map that masks a key's hash to choose a bucket and keeps the entries of a
 * bucket sorted by key. Strings that differ only in ASCII case, or in 8-bit against 16-bit
 * storage, count as one key. The tests go from hashes and insert positions, through resizing and
 * ownership, to a long random comparison with a standard multimap. Small helpers support them by
 * borrowing text, counting live objects and reading a bucket's values in order.
 */
#include "kernel/MHashMap.h"

#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using String = MStringT<60>;
using StringToInt = MHashMapStringT<int, MItemType::Plain>;

/// Borrows zero-terminated 8-bit text the way a program constant is borrowed (no copy); the
/// text must outlive every string made from it.
String Borrow(const std::string& text)
{
    // The cast to an array of one character selects the constructor that literals use; passing
    // c_str() directly would go through the pointer form, which copies.
    return String(reinterpret_cast<const char(&)[1]>(*text.c_str()));
}

/// Counts live objects and deletions, so a test sees each owned value deleted exactly once.
struct Counted
{
    static inline int sLive = 0;
    static inline int sDeleted = 0;
    explicit Counted(int v) : value(v) { ++sLive; }
    // With copying ruled out, the two counters can't miss an object made behind their back.
    Counted(const Counted&) = delete;
    ~Counted()
    {
        --sLive;
        ++sDeleted;
    }
    int value;
};

class CountedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Counted::sLive = 0;
        Counted::sDeleted = 0;
    }
    // Runs after the test body has returned, so its local maps and objects are gone and the live
    // count must be back to 0.
    void TearDown() override { EXPECT_EQ(Counted::sLive, 0) << "owned values leaked"; }
};

/// The values of a bucket, first to last.
template <class Map>
std::vector<int> BucketValues(const Map& map, int bucket)
{
    std::vector<int> values;
    for (const auto& item : map.GetBucket(bucket))
        values.push_back(*item.value.Pointer());
    return values;
}

} // namespace

TEST(MHashMapBaseT, LookUpsOnANewMapFindNothingAndMakeNoBuckets)
{
    const StringToInt map;
    EXPECT_EQ(map.Get("key"), nullptr);
    EXPECT_FALSE(map.Exists(""));
    EXPECT_EQ(map.GetBucketCount(), 0);
    EXPECT_EQ(map.GetItemCount(), 0);
}

TEST(MHashMapBaseT, KeepsThirtyTwoBucketsSortedForTenThousandKeys)
{
    StringToInt map;
    map.Add("first", -1);
    EXPECT_EQ(map.GetBucketCount(), 32);
    EXPECT_EQ(map.GetMask(), 31);

    // Builds the same key in two cases: 27 gives "key b27" or "KEY B27". The lower form is stored
    // and the upper one looked up, so a hit depends on case folding.
    const auto makeKey = [](int i, bool upper) {
        const std::string number = std::to_string(i);
        std::u16string text = upper ? u"KEY " : u"key ";
        text += static_cast<char16_t>((upper ? u'A' : u'a') + i % 26);
        text.append(number.begin(), number.end());
        return String::CreateUTF16(text.c_str());
    };
    for (int i = 0; i < 10000; ++i)
        map.Add(makeKey(i, false), i);
    // Add doesn't enlarge the table: ten thousand keys still share 32 buckets, some 312 in each on
    // average. Only Initialize changes the size of a filled table.
    EXPECT_EQ(map.GetBucketCount(), 32);
    EXPECT_EQ(map.GetItemCount(), 10001);
    for (int i = 0; i < 10000; ++i) {
        const int* value = map.Get(makeKey(i, true));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, i);
    }
    for (int b = 0; b < 32; ++b) {
        const auto& bucket = map.GetBucket(b);
        for (int i = 0; i < bucket.GetCount(); ++i) {
            EXPECT_EQ(map.GetBucketIndex(bucket[i].key.item), b);
            if (i > 0) {
                // Neighbours may compare equal, since the map allows duplicate keys, but must
                // never descend.
                EXPECT_LE(bucket[i - 1].Compare(bucket[i]), 0) << "bucket " << b << " out of order at " << i;
            }
        }
    }
}

TEST(MHashMapBaseT, StringKeysFallIntoTheBucketOfTheirFoldedHash)
{
    // Python's one-at-a-time over the lowered code points gives the buckets; 8-bit bytes count
    // as their unsigned value, so a byte and its 16-bit twin are one key.
    const std::string e8 = "\xE9";
    struct Case
    {
        String stored;
        String probe;
        int bucket;
    };
    // A bucket of -1 means that no number is expected; the case then only checks that both
    // spellings share a bucket and find the value.
    const Case cases[] = {
        {"abc", "ABC", 27},
        {"", String(""), 0},
        {Borrow(e8), String::CreateUTF16(u"\u00E9"), 21},
        {String::CreateUTF16(u"\u00E9"), Borrow(e8), 21},
        {"Key", "KEY", -1},
        {"Key", "key", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUTF8(c.stored) + " | " + ToUTF8(c.probe));
        StringToInt map;
        map.Add(c.stored, 7);
        if (c.bucket >= 0) {
            EXPECT_EQ(map.GetBucketIndex(c.stored), c.bucket);
            EXPECT_EQ(BucketValues(map, c.bucket), std::vector<int>{7});
        }
        EXPECT_EQ(map.GetBucketIndex(c.probe), map.GetBucketIndex(c.stored));
        ASSERT_NE(map.Get(c.probe), nullptr);
        EXPECT_EQ(*map.Get(c.probe), 7);
        EXPECT_TRUE(map.Exists(c.probe));
    }
    // The low five bits of this hash are 0x1B, which is the bucket 27 expected for "abc" above.
    EXPECT_EQ(MHashStringIgnoringCase(String("abc")), 0xED131F5Bu);
}

TEST(MHashMapBaseT, PointerCharacterAndIntegerKeysUseTheirOwnHashes)
{
    MHashMapT<const unsigned char*, MItemType::Plain, int, MItemType::Plain> byAddress;
    const auto* address = reinterpret_cast<const unsigned char*>(std::uintptr_t{0x1000});
    byAddress.Add(address, 1);
    // The low five bits of 0x1020 are clear, hence bucket 0.
    EXPECT_EQ(byAddress.GetBucketIndex(address), 0); // 0x1000 ^ 0x20 = 0x1020
    EXPECT_EQ(*byAddress.Get(address), 1);
    EXPECT_EQ(byAddress.Get(address + 1), nullptr);

    MHashMapT<MChar, MItemType::Plain, char, MItemType::Plain> byCharacter;
    byCharacter.Add(MChar(u'\u20AC'), 'e');
    // 0x20AC & 31 is 12; the neighbouring character 0x20AD would fall into bucket 13.
    EXPECT_EQ(byCharacter.GetBucketIndex(MChar(u'\u20AC')), 0x20AC & 31);
    EXPECT_EQ(*byCharacter.Get(MChar(u'\u20AC')), 'e');
    EXPECT_FALSE(byCharacter.Exists(MChar(u'\u20AD')));

    MHashMapT<int, MItemType::Plain, int, MItemType::Plain> byNumber;
    // All bits of -1 are set, so -1 & 31 is 31 and both keys meet in one bucket. An unsigned
    // comparison would put -1 last.
    byNumber.Add(-1, 5);
    byNumber.Add(31, 6);
    EXPECT_EQ(BucketValues(byNumber, 31), (std::vector<int>{5, 6})); // signed order
}

TEST(MHashMapBaseT, AddKeepsEqualKeysAndGetFindsTheLastOfTwo)
{
    StringToInt map;
    map.Add("Author", 1);
    map.Add("AUTHOR", 2);
    EXPECT_EQ(map.GetItemCount(), 2);
    // In this short bucket the newer entry goes before its equal, so Get meets it first. Longer
    // buckets can place an equal key after the old one, as the bisection cases below show, so the
    // newest entry doesn't win in general.
    EXPECT_EQ(*map.Get("author"), 2);
    const int bucket = map.GetBucketIndex("author");
    EXPECT_EQ(BucketValues(map, bucket), (std::vector<int>{2, 1}));

    // A pointer into the entry writes the stored value.
    *map.Get("author") += 40;
    EXPECT_EQ(*map.Get("Author"), 42);

    map.Clear();
    EXPECT_EQ(map.GetBucketCount(), 0);
    EXPECT_EQ(map.GetItemCount(), 0);
    EXPECT_FALSE(map.Exists("author"));
    map.Add("other", 3);
    // Clear gave up the buckets as well as the entries, and the next Add makes the default 32
    // again.
    EXPECT_EQ(map.GetBucketCount(), 32);
    EXPECT_EQ(*map.Get("OTHER"), 3);
}

TEST(MHashMapBaseT, InsertsIntoABucketByScanBelowEightEntriesAndByBisectionFromEight)
{
    // Integer keys that are multiples of 32 all share bucket 0; the values tag the entries.
    using IntMap = MHashMapT<int, MItemType::Plain, int, MItemType::Plain>;
    struct Case
    {
        const char* what;
        int entries; // keys 64, 128, ... with values 1, 2, ...
        int key;     // added last, with value 9
        std::vector<int> values;
    };
    // With eight entries, the keys 64 to 512 fill indexes 0 to 7. Key 256 equals the one at index
    // 3, so 9 lands there and pushes 4 on; key 352 lies between 320 and 384, so 9 goes between 5
    // and 6.
    const Case cases[] = {
        {"scan: an equal key goes before", 3, 128, {1, 9, 2, 3}},
        {"scan: between two keys", 3, 160, {1, 2, 9, 3}},
        {"scan: after the last", 7, 1024, {1, 2, 3, 4, 5, 6, 7, 9}},
        {"bisection: equal to the last goes after it", 8, 512, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"bisection: below the first goes to 0", 8, 0, {9, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"bisection: equal to the first goes before it", 8, 64, {9, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"bisection: lands on an equal middle key", 8, 256, {1, 2, 3, 9, 4, 5, 6, 7, 8}},
        {"bisection: between two keys", 8, 352, {1, 2, 3, 4, 5, 9, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntMap map;
        for (int i = 1; i <= c.entries; ++i)
            map.Add(64 * i, i);
        map.Add(c.key, 9);
        EXPECT_EQ(BucketValues(map, 0), c.values);
    }
}

TEST(MHashMapBaseT, InitializeRoundsUpAndKeepsEveryEntryReachable)
{
    const std::pair<int, int> sizes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {32, 32}, {33, 64}};
    for (const auto& [count, buckets] : sizes) {
        StringToInt map;
        map.Initialize(count);
        EXPECT_EQ(map.GetBucketCount(), buckets) << count;
        // The count is a power of two, so count minus one works as a bit mask: 33 becomes 64
        // buckets and mask 63. No buckets at all gives mask -1.
        EXPECT_EQ(map.GetMask(), buckets - 1) << count;
    }

    // Growing a filled table moves entries to their new buckets; shrinking drops the
    // entries of the buckets it removes and no longer counts them.
    StringToInt map;
    std::vector<String> keys;
    for (int i = 0; i < 500; ++i) {
        String key;
        key = i;
        keys.push_back(key);
        map.Add(key, i);
    }
    map.Initialize(100);
    ASSERT_EQ(map.GetBucketCount(), 128);
    EXPECT_EQ(map.GetItemCount(), 500);
    for (int i = 0; i < 500; ++i) {
        ASSERT_NE(map.Get(keys[i]), nullptr) << i;
        EXPECT_EQ(*map.Get(keys[i]), i);
        // 128 buckets use the low seven bits of the hash, where the default table used five.
        EXPECT_EQ(map.GetBucketIndex(keys[i]), static_cast<int>(MHashStringIgnoringCase(keys[i]) & 127));
    }
    map.Initialize(4);
    int kept = 0;
    for (int i = 0; i < 500; ++i) {
        // Shrinking doesn't rehash. An entry in bucket 34 is dropped, although 34 & 3 would name
        // the surviving bucket 2. Entries in buckets 0 to 3 stay reachable because the smaller
        // mask gives them the same index.
        const bool inKeptBucket = (MHashStringIgnoringCase(keys[i]) & 127) < 4;
        EXPECT_EQ(map.Exists(keys[i]), inKeptBucket) << i;
        kept += inKeptBucket;
    }
    EXPECT_EQ(map.GetItemCount(), kept);
    map.Initialize(0);
    EXPECT_EQ(map.GetBucketCount(), 0);
    EXPECT_EQ(map.GetItemCount(), 0);
    EXPECT_FALSE(map.Exists(keys[0]));
}

TEST_F(CountedTest, ClearDeletesOwnedValuesOnceAndLeavesBorrowedOnes)
{
    // Declared outside the block so that it outlives the map that borrows it.
    Counted borrowed(0);
    {
        MHashMapStringT<Counted, MItemType::Owned> owned;
        MHashMapStringT<Counted, MItemType::Borrowed> lent;
        for (int i = 0; i < 40; ++i) {
            String key;
            key = i % 20; // every key twice
            owned.Add(key, new Counted(i));
            lent.Add(key, &borrowed);
        }
        // Key "3" holds the values 3 and 23, and the remainder accepts whichever of them Get
        // returns.
        EXPECT_EQ(owned.Get("3")->value % 20, 3);
        EXPECT_EQ(lent.Get("3"), &borrowed);
        EXPECT_EQ(owned.Get("missing"), nullptr);

        owned.Clear();
        lent.Clear();
        // The 40 owned objects are deleted, duplicates included, while 40 entries pointing to one
        // borrowed object delete nothing. That object is the one still alive.
        EXPECT_EQ(Counted::sDeleted, 40);
        EXPECT_EQ(Counted::sLive, 1);

        owned.Add("again", new Counted(1));
        EXPECT_EQ(owned.Get("AGAIN")->value, 1);

        MHashMapStringT<Counted, MItemType::Owned> moved(std::move(owned));
        // The source is left without buckets, so the value has a single owner and is deleted once,
        // bringing the total to 41.
        EXPECT_EQ(owned.GetBucketCount(), 0);
        EXPECT_EQ(moved.Get("again")->value, 1);
    } // the destructor deletes the last owned value
    EXPECT_EQ(Counted::sDeleted, 41);
    EXPECT_EQ(borrowed.value, 0);
}

namespace {
/// A key whose copy can be made to fail, to reach the failure path of Add.
struct FragileKey
{
    // Negative means that copies never fail, 0 makes the next copy throw, and a positive number is
    // how many copies succeed first.
    static inline int sCopiesBeforeThrow = -1;
    explicit FragileKey(int v) : value(v) {}
    FragileKey(const FragileKey& other) : value(other.value)
    {
        if (sCopiesBeforeThrow == 0)
            throw std::bad_alloc();
        if (sCopiesBeforeThrow > 0)
            --sCopiesBeforeThrow;
    }
    operator long long() const { return value; }
    int value;
};
} // namespace

// Stands outside the unnamed namespace because a specialization must be declared in a namespace
// that encloses its template. It must also precede the first map that uses this key.
template <>
struct MIsRelocatable<FragileKey> : std::true_type
{};

TEST_F(CountedTest, FailedAddDeletesTheOwnedValueItWasGiven)
{
    MHashMapT<FragileKey, MItemType::Object, Counted, MItemType::Owned> map;
    map.Add(FragileKey(1), new Counted(1));
    FragileKey::sCopiesBeforeThrow = 1; // the entry is built, its copy into the bucket fails
    EXPECT_THROW(map.Add(FragileKey(2), new Counted(2)), std::bad_alloc);
    // The counter stands at 0 after the throw, so it is switched off before further work on the
    // map can copy a key.
    FragileKey::sCopiesBeforeThrow = -1;
    // Only the first value survives: Add took over the second pointer when it was called, and
    // deleted the object on its way out.
    EXPECT_EQ(Counted::sLive, 1);
    EXPECT_EQ(map.GetItemCount(), 1);
    EXPECT_FALSE(map.Exists(FragileKey(2)));
    EXPECT_EQ(map.Get(FragileKey(1))->value, 1);
}

TEST(MHashMapBaseT, StringToStringSharesLongTexts)
{
    MHashMapStringToString map;
    const String longText = String::CreateUTF16(std::u16string(100, u'x').c_str());
    map.Add("text", longText);
    // The map's copy and longText share one buffer; Clear returns the count to 1.
    EXPECT_EQ(longText.GetShareCount(), 2);
    EXPECT_EQ(ToU16(*map.Get("TEXT")), ToU16(longText));
    map.Clear();
    EXPECT_EQ(longText.GetShareCount(), 1);
}

namespace {
/// ASCII-only case folding, the reference for which keys are equal.
std::u16string Fold(const std::u16string& text)
{
    std::u16string folded = text;
    for (char16_t& c : folded)
        c = MToLowerASCII(c);
    return folded;
}
struct FoldedLess
{
    // Neither of two texts that fold alike is less than the other, so the multimap groups them
    // under one key, as the map should.
    bool operator()(const std::u16string& a, const std::u16string& b) const { return Fold(a) < Fold(b); }
};
} // namespace

TEST(MHashMapBaseT, AgreesWithAStandardMultimapUnderRandomAddsAndLookUps)
{
    // Mixed ASCII case, a byte above 127 (also as its 16-bit twin), a character above 255 and
    // no letter whose diacritic-free form is in the alphabet, so equal keys are exactly the
    // case-folded equal ones. Keys come as 16-bit text, copied 8-bit text and borrowed 8-bit text.
    const char16_t alphabet[] = {u'a', u'b', u'A', u'B', u'c', u'C', u'-', u'\u00E9', u'\u4E2D'};
    // A fixed seed repeats the same run, so a failing step can be reproduced.
    std::mt19937 random(20240611);
    // A deque doesn't move its elements on push_back, so borrowed pointers stay valid; a vector
    // could relocate short strings together with their characters. Declared before the map, it is
    // also destroyed after it.
    std::deque<std::string> borrowedTexts;
    StringToInt map;
    std::multimap<std::u16string, int, FoldedLess> reference;

    const auto makeKey = [&](const std::u16string& text) {
        const bool narrow = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 256; });
        // Text with a character above 255 has no 8-bit form and stays 16-bit; other text takes one
        // of the three forms at random.
        const int form = narrow ? static_cast<int>(random() % 3) : 0;
        if (form == 0)
            return String::CreateUTF16(text.c_str(), static_cast<int>(text.size()));
        std::string bytes(text.begin(), text.end());
        if (form == 1)
            return String(bytes.c_str());
        borrowedTexts.push_back(bytes);
        return Borrow(borrowedTexts.back());
    };

    for (int step = 0; step < 20000; ++step) {
        std::u16string text;
        // Lengths run from 0 to 4, so empty and repeated keys come up often.
        const int length = static_cast<int>(random() % 5);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % std::size(alphabet)];
        const String key = makeKey(text);
        SCOPED_TRACE(ToUTF8(key));
        if (random() % 2 == 0) {
            map.Add(key, step);
            reference.emplace(text, step);
            continue;
        }
        const auto [first, last] = reference.equal_range(text);
        const int* value = map.Get(key);
        ASSERT_EQ(value != nullptr, first != last);
        ASSERT_EQ(map.Exists(key), first != last);
        if (value != nullptr) {
            // Which of several equal entries Get returns depends on their places in the bucket, so
            // a value from the whole equal range is accepted.
            ASSERT_TRUE(std::any_of(first, last, [&](const auto& entry) { return entry.second == *value; }));
        }
    }

    EXPECT_EQ(map.GetItemCount(), static_cast<int>(reference.size()));
    std::vector<std::pair<std::u16string, int>> walked;
    std::vector<std::pair<std::u16string, int>> expected;
    map.ForEachItem(
        [&](const auto& item) { walked.emplace_back(Fold(ToU16(item.key.item)), item.value.item); });
    for (const auto& [text, value] : reference)
        expected.emplace_back(Fold(text), value);
    // The map is walked by bucket and the multimap by key, so both lists are sorted first. The
    // step number makes each pair unique, so a lost or doubled entry shows up.
    std::sort(walked.begin(), walked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(walked, expected);
}
