/*
 * Checks where MStringT keeps its characters: borrowed from a constant, inside the object, or in a
 * counted heap block that several strings can share. The storage tests build a text, then copy,
 * resize, append to or move it, and watch its kind, share count and text pointer. An equal pointer
 * with a count of 2 shows that a block was shared rather than copied. The closing tests cover
 * UTF-8 output and the hashing and ordering of MStringAndHashT.
 */
#include "kernel/MString.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Kind = MStringStorageKind::Enum;

/// A string of n characters 'a', 'b', ... (16-bit, made through a copy).
template <int N>
MStringT<N> MakeText(int n)
{
    std::u16string text;
    // Letters start again after 26, so a text of 30 ends in 'd' (29 % 26 = 3).
    for (int i = 0; i < n; ++i)
        text.push_back(static_cast<char16_t>(u'a' + i % 26));
    return MStringT<N>::CreateUTF16(text.c_str(), n);
}

// Empty fixture that GoogleTest needs for typed tests: each TYPED_TEST below is compiled and run
// once for each type in Sizes, seen there as TypeParam.
template <class T>
class MStringSizes : public ::testing::Test
{};
using Sizes = ::testing::Types<MStringT<60>, MStringT<24>, MStringT<4>>;
TYPED_TEST_SUITE(MStringSizes, Sizes);

TYPED_TEST(MStringSizes, HoldsTextUpToTheInlineLimitInside)
{
    // The limit leaves out the terminator, hence inlineLimit + 1 as template argument: a string of
    // that size is expected to hold inlineLimit characters inside and to need a block for one
    // more.
    constexpr int inlineLimit = TypeParam::kInlineCapacity;
    const auto fits = MakeText<inlineLimit + 1>(inlineLimit);
    const auto overflows = MakeText<inlineLimit + 1>(inlineLimit + 1);
    EXPECT_EQ(fits.GetKind(), MStringStorageKind::Inline);
    EXPECT_EQ(overflows.GetKind(), MStringStorageKind::Shared);

    const TypeParam copyOfFitting(fits);
    EXPECT_EQ(copyOfFitting.GetKind(), MStringStorageKind::Inline);
    const TypeParam copyOfOverflowing(overflows);
    EXPECT_EQ(copyOfOverflowing.GetKind(), MStringStorageKind::Shared);
    // The copy must attach to the existing block: the count rises to 2 and both strings point at
    // the same characters.
    EXPECT_EQ(overflows.GetShareCount(), 2);
    EXPECT_EQ(copyOfOverflowing.GetText16(), overflows.GetText16());
}

TYPED_TEST(MStringSizes, ChangingACopyLeavesTheSharedOriginal)
{
    const auto original = MakeText<TypeParam::kInlineCapacity + 1>(TypeParam::kInlineCapacity + 5);
    TypeParam copy(original);
    // Must come before the write through GetCharacters, which would otherwise change the block
    // that original still holds.
    copy.PrepareToModify();
    copy.GetCharacters()[0] = u'Z';
    // Detaching gives back the copy's share, so each string ends as the only owner of its own
    // block.
    EXPECT_EQ(original.GetShareCount(), 1);
    EXPECT_EQ(copy.GetShareCount(), 1);
    EXPECT_EQ(original[0], u'a');
    EXPECT_EQ(copy[0], u'Z');
    EXPECT_EQ(ToU16(copy).substr(1), ToU16(original).substr(1));
}

TEST(MString, EmptyStringsAreEmptyLiterals)
{
    const MStringT<60> byDefault;
    const MStringT<60> fromConstant("");
    for (const auto* text : {&byDefault, &fromConstant}) {
        EXPECT_EQ(text->GetKind(), MStringStorageKind::Literal);
        EXPECT_EQ(text->GetLength(), 0);
        // Reading at index 0 of an empty string is allowed and yields the terminator.
        EXPECT_EQ((*text)[0], 0);
    }
}

TEST(MString, BorrowsConstantsAndCopiesOtherText)
{
    const MStringT<60> constant("Quorvane");
    EXPECT_EQ(constant.GetKind(), MStringStorageKind::Literal);
    MStringT<60> copy(constant);
    EXPECT_EQ(copy.GetLiteralText(), constant.GetLiteralText());

    // A constant can't be written to, so preparing the copy brings its characters inside; the
    // string it was copied from goes on borrowing.
    copy.PrepareToModify();
    EXPECT_EQ(copy.GetKind(), MStringStorageKind::Inline);
    EXPECT_EQ(constant.GetKind(), MStringStorageKind::Literal);
    EXPECT_EQ(ToU16(copy), u"Quorvane");

    // Text reached through a pointer may die right after the call: it is copied.
    char buffer[16] = "temporary";
    const char* pointer = buffer;
    const MStringT<60> fromArray(buffer);
    const MStringT<60> fromPointer(pointer);
    MStringT<60> assigned;
    assigned = pointer;
    // Overwriting the buffer exposes a string that still points into it: it would now read
    // "Xemporary".
    buffer[0] = 'X';
    // The cast gives the list one element type; assigned isn't const, so its plain address would
    // have another type and the loop wouldn't compile.
    for (const MStringT<60>* text : {&fromArray, &fromPointer, static_cast<const MStringT<60>*>(&assigned)}) {
        EXPECT_EQ(text->GetKind(), MStringStorageKind::Inline);
        EXPECT_EQ(ToU16(*text), u"temporary");
    }
}

TEST(MString, ReadsEightBitTextAsUnsignedBytes)
{
    // Where char is signed, 0xE9 is -23 and would widen to 0xFFE9. The copying, appending and
    // borrowing paths are each checked for this.
    char latin1[] = "caf\xE9";
    const MStringT<60> copied(latin1);
    EXPECT_EQ(copied[3], 0xE9);
    MStringT<60> appended("x");
    appended.AppendString("\xFF", 1);
    EXPECT_EQ(ToU16(appended), u"x\u00FF");
    EXPECT_EQ(MStringT<60>("\xE9")[0], 0xE9);
}

struct BlockSizeCase
{
    int length;
    int size60;
};
// Sizes are in bytes. 123 characters and the terminator take 248 of 256; one more takes 250 and is
// expected to move to 512, so the last bytes of a block aren't free for text.
constexpr BlockSizeCase kBlockSizes[] = {{60, 256}, {123, 256}, {124, 512}, {500, 1024}, {1000, 2048}};

TEST(MString, SizesBlocksToPowersOfTwo)
{
    for (const auto& c : kBlockSizes) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(MakeText<60>(c.length).GetBlockSize(), c.size60);
    }
    EXPECT_EQ(MakeText<24>(24).GetBlockSize(), 64);
    EXPECT_EQ(MakeText<4>(4).GetBlockSize(), 32);
}

TEST(MString, AttachesAcrossClasses)
{
    const auto inlineThirty = MakeText<60>(30);
    ASSERT_EQ(inlineThirty.GetKind(), MStringStorageKind::Inline);
    // 30 characters fit inside the wide string but not the narrow one. There is no block to attach
    // to, so the narrow string has to create one.
    const MStringT<24> fromInline(inlineThirty);
    EXPECT_EQ(fromInline.GetKind(), MStringStorageKind::Shared);
    EXPECT_EQ(fromInline.GetBlockSize(), 128);
    EXPECT_EQ(ToU16(fromInline), ToU16(inlineThirty));

    // A block shortened by an edit is shared rather than copied.
    auto sharedThirty = MakeText<60>(100);
    sharedThirty.SetLength(30);
    const MStringT<24> fromShared(sharedThirty);
    EXPECT_EQ(fromShared.GetText16(), sharedThirty.GetText16());
    EXPECT_EQ(sharedThirty.GetShareCount(), 2);

    // Short text always lands inside, whatever the source held.
    const MStringT<60> backToWide(MStringT<24>("name"));
    // A constant is handed on as a borrowed pointer, so the kind is Literal although four
    // characters would fit inside. It also outlives the temporary it came through.
    EXPECT_EQ(backToWide.GetKind(), MStringStorageKind::Literal);
    const MStringT<4> shortCopy(MakeText<60>(3));
    EXPECT_EQ(shortCopy.GetKind(), MStringStorageKind::Inline);
}

TEST(MString, SoleOwnedBlocksNeverShrink)
{
    auto text = MakeText<60>(200);
    const int blockSize = text.GetBlockSize();
    text.SetLength(10);
    text.PrepareToModify();
    EXPECT_EQ(text.GetKind(), MStringStorageKind::Shared);
    EXPECT_EQ(text.GetBlockSize(), blockSize);
    // Only the owner keeps the large block; a copy of its ten characters fits inside and doesn't
    // attach.
    EXPECT_EQ(MStringT<60>(text).GetKind(), MStringStorageKind::Inline);

    auto hundred = MakeText<60>(100);
    const MChar* before = hundred.GetText16();
    // For a sole owner the argument is room wanted, not a new length: asking for 10 neither cuts
    // the 100 characters nor moves them.
    hundred.PrepareToModifyAndResize(10);
    EXPECT_EQ(hundred.GetLength(), 100);
    EXPECT_EQ(hundred.GetText16(), before);
}

struct ResizeCase
{
    const char* name;
    int length;      // characters before the resize
    bool share;      // another string holds the block
    bool literal;    // the text starts as a constant
    int n;           // requested room
    Kind kind;       // kind afterwards
    int lengthAfter; // min(length, n) where characters were copied
};
// The length is cut only where characters move to new storage: a shared text of 100 resized to 40
// keeps 40, while a sole owner given the same request keeps 100.
const ResizeCase kResizeCases[] = {
    {"inline stays", 10, false, false, 50, MStringStorageKind::Inline, 10},
    {"inline grows to a block", 10, false, false, 80, MStringStorageKind::Shared, 10},
    {"literal widened inside", 5, false, true, 20, MStringStorageKind::Inline, 5},
    {"literal cut to n", 5, false, true, 3, MStringStorageKind::Inline, 3},
    {"literal to a block", 5, false, true, 70, MStringStorageKind::Shared, 5},
    {"shared copy inside", 100, true, false, 40, MStringStorageKind::Inline, 40},
    {"shared copy to a block", 100, true, false, 150, MStringStorageKind::Shared, 100},
    {"sole owner keeps length", 100, false, false, 40, MStringStorageKind::Shared, 100},
};

TEST(MString, PrepareToModifyAndResizeFollowsTheStorage)
{
    for (const auto& c : kResizeCases) {
        SCOPED_TRACE(c.name);
        // Literal rows start from "abcde" whatever their length field says, so keep that field at
        // 5.
        MStringT<60> text = c.literal ? MStringT<60>("abcde") : MakeText<60>(c.length);
        // Taken before the resize so that the block has two holders. A row with share set needs a
        // text too long for the inline room, or there is no block to share.
        const MStringT<60> other = c.share ? text : MStringT<60>();
        text.PrepareToModifyAndResize(c.n);
        EXPECT_EQ(text.GetKind(), c.kind);
        EXPECT_EQ(text.GetLength(), c.lengthAfter);
        EXPECT_EQ(text.GetCharacters()[text.GetLength()], 0);
        EXPECT_EQ(text.GetShareCount(), 1);
        if (c.kind == MStringStorageKind::Shared) {
            // At least, not equal: the sole owner asked for 40 keeps the larger block made for
            // 100.
            EXPECT_GE(text.GetBlockSize(), MStringHeapBlock::GetSizeFor(c.n));
        }
        if (c.share) {
            EXPECT_EQ(other.GetLength(), c.length);
        }
    }
}

TEST(MString, AppendsTextOfEveryKind)
{
    MStringT<60> text("abc");
    text << MStringT<60>("def") << MakeText<60>(3) << MStringT<24>("");
    EXPECT_EQ(ToU16(text), u"abcdefabc");
    text.AppendCharacters(u'-', 3);
    text.AppendCharacters(u'x', 0);
    EXPECT_EQ(ToU16(text), u"abcdefabc---");

    MStringT<60> grown;
    for (int i = 0; i < 100; ++i)
        grown << MStringT<60>("0123456789");
    EXPECT_EQ(grown.GetLength(), 1000);
    // A hundred small appends end in the same block size as 1000 characters created at once in
    // kBlockSizes, so growing step by step doesn't overshoot.
    EXPECT_EQ(grown.GetBlockSize(), 2048);
    EXPECT_EQ(ToU16(grown).substr(990), u"0123456789");
}

TEST(MString, AppendingAndAssigningToItselfAreSafe)
{
    // The lengths take different paths when doubled: 3 stays inside, 40 and 59 move from inside to
    // a block, 60 still fits its 256-byte block at 120, and 200 outgrows its block. Where the
    // storage changes, the source characters must be read before the old storage is given up.
    for (int length : {3, 40, 59, 60, 200}) {
        SCOPED_TRACE(length);
        auto text = MakeText<60>(length);
        const std::u16string once = ToU16(text);
        text << text;
        EXPECT_EQ(ToU16(text), once + once);
        auto& alias = text;
        text = alias;
        EXPECT_EQ(ToU16(text), once + once);
    }
}

TEST(MString, MovingLeavesTheSourceEmpty)
{
    auto source = MakeText<60>(100);
    const MChar* block = source.GetText16();
    MStringT<60> target(std::move(source));
    // The block changes hands without being copied or counted twice, and the source is left empty.
    EXPECT_EQ(target.GetText16(), block);
    EXPECT_EQ(target.GetShareCount(), 1);
    EXPECT_TRUE(source.IsEmpty());
}

TEST(MString, SharesBlocksAcrossThreads)
{
    const auto text = MakeText<60>(300);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&text] {
            for (int i = 0; i < 20000; ++i) {
                MStringT<60> copy(text);
                // 300 characters exceed the inline room of both sizes, so copy and narrow take
                // shares of the one block.
                MStringT<24> narrow(copy);
                if (i % 100 == 0) {
                    // Detaches while narrow and the other threads still hold the block, so the
                    // write below must land in a private one.
                    copy.PrepareToModify();
                    copy.GetCharacters()[0] = u'!';
                }
            }
        });
    }
    // Joining must come first: the threads use text by reference, and the count is back at 1 only
    // when their copies are gone. A lost count update would show up as another number.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(text.GetShareCount(), 1);
    EXPECT_EQ(text[0], u'a');
}

TEST(MString, EncodesUTF8ForTheSystem)
{
    // U+1F600 is a surrogate pair in UTF-16 and must come out as one four-byte sequence. The
    // expected literal is split because a hex escape takes in each hex digit that follows, so
    // "\x80A" would swallow the A.
    EXPECT_EQ(ToUTF8(MStringT<60>::CreateUTF16(u"\u00E9\U0001F600A")), "\xC3\xA9\xF0\x9F\x98\x80"
                                                                       "A");
    EXPECT_EQ(ToUTF8(MStringT<60>("\xE9")), "\xC3\xA9");
    // Lone surrogates are dropped.
    EXPECT_EQ(ToUTF8(MStringT<60>::CreateUTF16(u"a\xDC00"
                                               u"b\xD800")),
              "ab");
}

struct HashCase
{
    const char16_t* text;
    uint32_t hash;
};
// The values are written out rather than computed, so a change to the hash function fails here.
constexpr HashCase kHashes[] = {
    {u"", 0u},
    {u"a", 3392050242u},
    {u"abc", 3977453403u},
    {u"ABC", 3977453403u},
};

TEST(MStringAndHash, HashesIgnoringASCIICase)
{
    for (const auto& c : kHashes) {
        const MStringAndHashT<24> name(MStringT<60>::CreateUTF16(c.text));
        EXPECT_EQ(name.GetHash(), c.hash);
    }
    const MStringAndHashT<24> literal("abc");
    EXPECT_EQ(literal.GetHash(), 3977453403u);
    EXPECT_EQ(literal.GetString().GetKind(), MStringStorageKind::Literal);
    // Bytes from 0x80 hash as their unsigned code, like the 16-bit twin.
    char latin1[] = "\xE9t\xE9";
    EXPECT_EQ(MHashStringIgnoringCase(MStringT<60>(latin1)),
              MHashStringIgnoringCase(MStringT<60>::CreateUTF16(u"\u00E9t\u00E9")));
}

TEST(MStringAndHash, ComparesByHashThenFoldedText)
{
    const MStringAndHashT<24> name("Name");
    const MStringAndHashT<24> upper(MStringT<60>("NAME"));
    const MStringAndHashT<24> accented(MStringT<60>::CreateUTF16(u"\u00E9"));
    const MStringAndHashT<24> plain("e");
    EXPECT_EQ(name.Compare(upper), 0);
    // Only ASCII case is folded here; an accented letter stays different from its base letter.
    EXPECT_NE(accented.Compare(plain), 0);

    MStringAndHashT<24> changed("x");
    changed.SetString(MStringT<60>("name"));
    // Holds only if SetString renews the hash along with the text.
    EXPECT_EQ(changed.Compare(name), 0);
}

TEST(MStringAndHash, OrderIsTransitive)
{
    // Hashes far apart would wrap a signed difference; the order must stay consistent.
    std::vector<MStringAndHashT<24>> names;
    // The spellings repeat every 100 entries (20 lengths, 50 last characters), so the list also
    // holds equal names, such as entries 0, 100 and 200.
    for (int i = 0; i < 300; ++i)
        names.emplace_back(MakeText<60>(1 + i % 20)
                           << MStringT<60>::CreateUTF16(std::u16string(1, char16_t(u'A' + i % 50)).c_str()));
    for (const auto& a : names)
        for (const auto& b : names) {
            // Swapping the operands must flip the sign; for equal names, including a name and
            // itself, both sides are false.
            const int ab = a.Compare(b);
            EXPECT_EQ(ab > 0, b.Compare(a) < 0);
        }
    for (const auto& a : names)
        for (const auto& b : names)
            for (int k = 0; k < 300; k += 7)
                if (a.Compare(b) < 0 && b.Compare(names[k]) < 0) {
                    // The third name is taken in steps of 7 to limit the number of triples, and
                    // the assertion ends the test at the first failure.
                    ASSERT_LT(a.Compare(names[k]), 0);
                }
}

} // namespace
