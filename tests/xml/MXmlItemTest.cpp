/*
 * Checks the behaviour of single MXmlItem nodes and their trees: look-ups and the caches they
 * fill, copying and merging, attribute chains, byte and enum values, and the sharing of names.
 * Most tests edit a tree and compare its Dump, where passing false leaves out the type mark, so an
 * integer 5 prints as 5 instead of i:5. The look-ups without arguments depend on an earlier Has
 * call on the same item, so the order of calls matters there. The last tests compare the addresses
 * of names and load trees from several threads, because equal names are held in a table common to
 * all items.
 */
#include "xml/MXmlItem.h"

#include "kernel/MColor.h"
#include "kernel/MThread.h"

#include "tests/io/TestSandbox.h"
#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives a tree with an attribute, a valued child, a grandchild and a second child:
// root[a=1;](){child[](v){grand[g=7;](){}}other[](){}} without type marks.
MXmlItem MakeTree()
{
    MXmlItem root("root");
    root.SetAttribute("a", Text("1"));
    MXmlItem& child = root.AddSubItem("child");
    child.GetValue().SetString("v");
    child.AddSubItem("grand").SetAttribute("g", Int(7));
    root.AddSubItem("other");
    return root;
}

} // namespace

TEST(MXmlItem, GetSubItemMatchesIgnoringCaseAndAppendsOnce)
{
    MXmlItem root("r");
    MXmlItem& first = root.AddSubItem("Item");
    root.AddSubItem("ITEM");
    // Of two children whose names differ only in case, the first one added wins.
    EXPECT_EQ(&root.GetSubItem("item"), &first);

    // A miss appends a child, so the count goes from 2 to 3. The next look-up finds that child and
    // must not add another.
    MXmlItem& added = root.GetSubItem("new");
    EXPECT_EQ(root.GetChildren().GetCount(), 3);
    EXPECT_EQ(&root.GetSubItem("NEW"), &added);
    EXPECT_EQ(root.GetChildren().GetCount(), 3);
    EXPECT_EQ(added.GetParent(), &root);
    EXPECT_NE(root.GetExistingSubItem(MStringT<60>::CreateUTF16(u"ítem")), nullptr); // diacritics folded
}

TEST(MXmlItem, GetSubItemByAttributeComparesValuesAsTexts)
{
    MXmlItem root("r");
    MXmlItem& five = root.AddSubItem("x");
    five.SetAttribute("id", Text("5"));
    // The stored text "5" and the integer 5 have the same text, so the existing child is returned.
    EXPECT_EQ(&root.GetSubItem("x", "id", Int(5)), &five);

    // "05" and 5 are equal as numbers but not as texts, so the look-up misses. It adds a child
    // that carries the searched attribute with its integer type.
    five.SetAttribute("id", Text("05"));
    MXmlItem& added = root.GetSubItem("x", "id", Int(5));
    EXPECT_NE(&added, &five);
    EXPECT_EQ(Dump(added), "x[id=i:5;](){}");
    EXPECT_EQ(root.GetExistingSubItem("x", "id", Text("05")), &five);
    // The GetExisting form reports a miss as null and adds nothing.
    EXPECT_EQ(root.GetExistingSubItem("x", "id", Text("6")), nullptr);
}

TEST(MXmlItem, CachesFollowTheLastLookUp)
{
    MXmlItem root = MakeTree();
    ASSERT_TRUE(root.HasAttribute("A"));
    EXPECT_EQ(ToUTF8(root.GetAttribute().GetString()), "1");
    // A failed look-up empties the cache, so the attribute found before cannot be taken for the
    // result of this one.
    EXPECT_FALSE(root.HasAttribute("b"));
    EXPECT_TRUE(
        ThrowsMException([&] { root.GetAttribute(); },
                         u"There is no attribute in the cache. Previous call to HasAttribute probably "
                         u"did not succeed.",
                         0));
    ASSERT_TRUE(root.HasSubItem("child"));
    EXPECT_EQ(ToUTF8(root.GetSubItem().GetName()), "child");
    EXPECT_FALSE(root.HasSubItem("none"));
    EXPECT_TRUE(
        ThrowsMException([&] { root.GetSubItem(); },
                         u"There is no subitem in the cache. Previous call to HasSubItem probably did "
                         u"not succeed.",
                         0));
    EXPECT_TRUE(ThrowsMException([&] { root.GetExistingAttribute("zz"); },
                                 u"Could not find required attribute (zz).", 0));
    EXPECT_TRUE(ThrowsMException([&] { root.GetExistingSubItemOrException("zz"); },
                                 u"Could not find required subitem (zz).", 0));
    // With a default given, a missing attribute is no error.
    EXPECT_EQ(ToUTF8(root.GetAttribute("missing", "def")), "def");
}

TEST(MXmlItem, HasSubItemRecursiveSearchesDepthFirst)
{
    MXmlItem root("r");
    MXmlItem& a = root.AddSubItem("a");
    // This x lies deeper than the root's own x, but its branch comes first, so the depth-first
    // search reaches it first.
    MXmlItem& deep = a.AddSubItem("b").AddSubItem("x");
    root.AddSubItem("x");
    ASSERT_TRUE(root.HasSubItemRecursive("x"));
    EXPECT_EQ(&root.GetSubItem(), &deep);
    EXPECT_EQ(&a.GetSubItem(), &deep); // each node searched caches its own result
    // The search covers descendants only, so the root does not find itself by its own name. The
    // miss also clears the cache of a, which still held deep.
    EXPECT_FALSE(root.HasSubItemRecursive("r"));
    EXPECT_TRUE(ThrowsMException([&] { a.GetSubItem(); },
                                 u"There is no subitem in the cache. Previous call to "
                                 u"HasSubItem probably did not succeed.",
                                 0));

    MXmlItem& searched = root.AddSubItem("s");
    searched.AddSubItem("t");
    // Fills the cache of s, so that the next search has an old result to overwrite as it passes
    // through s without a hit.
    ASSERT_TRUE(searched.HasSubItem("t"));
    MXmlItem& hit = root.AddSubItem("u").AddSubItem("v").AddSubItem("hit");
    ASSERT_TRUE(root.HasSubItemRecursive("hit"));
    EXPECT_EQ(&root.GetSubItem(), &hit);
    EXPECT_EQ(&hit.GetParent()->GetSubItem(), &hit);
    EXPECT_THROW(searched.GetSubItem(), MException); // searched without a hit: null
}

TEST(MXmlItem, SetAttributeKeepsPlaceAndPlusMerges)
{
    MXmlItem target("t");
    target.SetAttribute("b", Text("old"));
    target.SetAttribute("c", Text("c"));
    target.AddSubItem("mine");
    MXmlItem source("s");
    source.SetAttribute("a", Text("a"));
    source.SetAttribute("b", Text("new"));
    source.AddSubItem("theirs").AddSubItem("deep");
    // The attribute b takes the new value in its old place, a goes to the end and c stays.
    // Children are appended with their whole subtrees, after those already there.
    target += source;
    EXPECT_EQ(Dump(target, false), "t[b=new;c=c;a=a;](){mine[](){}theirs[](){deep[](){}}}");
}

TEST(MXmlItem, AssignmentCopiesDeeplyAndKeepsLinks)
{
    MXmlItem parent("p");
    MXmlItem& target = parent.AddSubItem("target");
    target.AddSubItem("gone");
    // Sets a flag that the source does not have, to show that assignment does not keep the
    // target's old flags.
    target.SetFlags(MXmlItem::kFlagPresetTree);
    const MXmlItem source = MakeTree();
    target = source;
    // Assignment replaces the contents but not the item's place in its own tree, and the copied
    // children must point to the target as their parent.
    EXPECT_EQ(target.GetParent(), &parent);
    EXPECT_EQ(Dump(target), Dump(source));
    EXPECT_EQ(target.GetFlags(), 0);
    EXPECT_EQ(target.GetChildren().GetFirst()->GetParent(), &target);

    // A descendant assigned to its ancestor is copied before the ancestor is cleared.
    MXmlItem root = MakeTree();
    root = *root.GetChildren().GetFirst();
    EXPECT_EQ(Dump(root, false), "child[](v){grand[g=7;](){}}");

    // Clear drops the attributes, value and children but keeps the name, which is "root" since the
    // assignment.
    target.Clear();
    EXPECT_EQ(Dump(target), "root[](){}");
}

// The flags share bytes with the attribute chain: no edit of one may touch the other, and a
// deleted attribute, wherever it stood, leaves the others in order.
TEST(MXmlItem, AttributeEditsLeaveFlagsAndOrderAlone)
{
    // The cases delete the first, a middle and the last attribute, and one that does not exist.
    const struct
    {
        const char* deleted;
        const char* left;
    } cases[] = {{"a", "i[b=b;c=c;d=d;e=e;](){}"},
                 {"b", "i[a=a;c=c;d=d;e=e;](){}"},
                 {"d", "i[a=a;b=b;c=c;e=e;](){}"},
                 {"x", "i[a=a;b=b;c=c;d=d;e=e;](){}"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted);
        MXmlItem item("i");
        // With all eight low bits set, an edit that overwrites the flag byte is sure to show.
        item.SetFlags(0xFF);
        for (const char* name : {"a", "b", "c", "d"})
            item.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), Text(name));
        item.DeleteAttribute(MStringAndHashT<24>(MStringT<60>(c.deleted)));
        item.SetAttribute("e", Text("e")); // appended after the new last
        EXPECT_EQ(item.GetFlags(), 0xFF);
        EXPECT_EQ(Dump(item, false), c.left);
        // Deleting d removes the end of the chain. The new end must then be c, or e would be
        // linked to the wrong place.
        EXPECT_EQ(ToUTF8(item.GetAttributes().GetLast()->GetName().GetString()), "e");
    }

    MXmlItem source("s");
    source.SetAttribute("z", Int(1));
    MXmlItem target("t");
    target.SetFlags(MXmlItem::kFlagRandomizedTree);
    target.GetAttributes() = source.GetAttributes();
    // Moving into a list that already holds z replaces its contents, so z appears once, and the
    // source is left empty.
    target.GetAttributes() = std::move(source.GetAttributes());
    EXPECT_EQ(target.GetFlags(), MXmlItem::kFlagRandomizedTree);
    EXPECT_TRUE(source.GetAttributes().IsEmpty());
    // Now the other direction: writing the flags must leave the attribute chain intact.
    target.SetFlags(0);
    EXPECT_EQ(Dump(target, false), "t[z=1;](){}");
}

TEST(MXmlItem, DeletesChildrenByNameAndFreesDeepTrees)
{
    MXmlItem root("r");
    root.AddSubItem("x");
    root.AddSubItem("keep");
    root.AddSubItem("X").AddSubItem("inner");
    // Both x and X go, the latter with its subtree.
    root.DeleteSubItems("x");
    EXPECT_EQ(Dump(root), "r[](){keep[](){}}");

    MXmlItem* item = &root;
    // Each item becomes the parent of the next, which makes one chain 100000 levels deep.
    for (int i = 0; i < 100000; ++i)
        item = &item->AddSubItem("d");
    root.DeleteAllSubItems(); // would overflow the stack if freed recursively
    EXPECT_TRUE(root.GetChildren().IsEmpty());
}

TEST(MXmlItem, ByteValuesFillArraysByMode)
{
    MXmlItem item("v");
    const unsigned char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    item.SetValue(ten, 10, 1);
    EXPECT_EQ(item.GetValue().GetType(), MVariant::Bytes);

    unsigned char out[16];
    // The filler 0xEE shows which bytes a call wrote and which it left alone.
    std::memset(out, 0xEE, sizeof out);
    // The last argument is the mode. Mode 0 throws when the value is shorter than the request,
    // here 10 bytes for 16.
    EXPECT_TRUE(
        ThrowsMException([&] { item.GetValue(out, 16, 0, 0); }, u"Value doesn't have correct format.", 0));
    // Mode 1 accepts a short value, returns the bytes copied and leaves the rest of the buffer as
    // it was.
    EXPECT_EQ(item.GetValue(out, 16, 0, 1), 10);
    EXPECT_EQ(out[9], 10);
    EXPECT_EQ(out[10], 0xEE);
    // Mode 2 also returns 10 but sets the remaining six bytes to zero.
    EXPECT_EQ(item.GetValue(out, 16, 0, 2), 10);
    EXPECT_EQ(out[15], 0);

    unsigned char four[4];
    EXPECT_EQ(item.GetValue(four, 4, 0, 0), 4); // never more than asked
    EXPECT_EQ(four[3], 4);

    MXmlItem empty("e");
    // A length of zero stores an empty value rather than an empty byte array.
    empty.SetValue(ten, 0, 0);
    EXPECT_TRUE(empty.GetValue().IsEmpty());
    std::memset(out, 0xEE, sizeof out);
    // For an empty value mode 0 does not throw: it returns 0 and leaves the buffer alone, whereas
    // mode 1 below zeroes it.
    EXPECT_EQ(empty.GetValue(out, 16, 0, 0), 0);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(empty.GetValue(out, 16, 0, 1), 0);
    EXPECT_EQ(out[0], 0);

    MXmlItem number("n");
    number.GetValue().SetInt32(3);
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(number.GetValue(out, 16, 0, 1), 0); // the error zero-fills
    EXPECT_EQ(out[0], 0);
    // The same wrong type that mode 1 answers with 0 is an exception in mode 0.
    EXPECT_TRUE(ThrowsMException([&] { number.GetValue(out, 16, 0, 0); }, u"Not a buffer variant.", 0));

    MMemoryStream stream;
    item.GetValue(stream, 0);
    // The stream holds all 10 bytes and stands at its start, so a caller can read it at once.
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.GetSize(), 10);
}

TEST(MXmlItem, ValueTextsDecodeBase64AndHexadecimal)
{
    MXmlItem item("v");
    // A leading $ marks the text as Base64. Without it the text is read as hexadecimal, two digits
    // to a byte, so "0A0B0C" gives three bytes and the first is 10.
    item.GetValue().SetString("$AQID");
    unsigned char out[3] = {};
    EXPECT_EQ(item.GetValue(out, 3, 0, 0), 3);
    EXPECT_EQ(out[2], 3);
    item.GetValue().SetString("0A0B0C");
    EXPECT_EQ(item.GetValue(out, 3, 0, 0), 3);
    EXPECT_EQ(out[0], 10);
}

TEST(MXmlItem, AttributeEnumsResolveThroughTheEnumsNameTable)
{
    using Algorithm = MColorizationBrightnessAlgorithm::Enum;
    MXmlItem item("e");
    // The default is used only when the attribute is absent.
    EXPECT_EQ(item.GetAttributeEnum("a", Algorithm::LinearBrightness), Algorithm::LinearBrightness);
    struct Case
    {
        const char* text;
        Algorithm expected;
    };
    // An empty text and an unknown name give 0, not the default; case is ignored.
    const Case cases[] = {{"", Algorithm::FullBrightness},
                          {"plum", Algorithm::FullBrightness},
                          {"brightness only SATURATED", Algorithm::BrightnessOnlySaturated},
                          {"Linear brightness", Algorithm::LinearBrightness}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        item.SetAttribute("a", Text(c.text));
        EXPECT_EQ(item.GetAttributeEnum("a", Algorithm::LinearBrightness), c.expected);
    }
    // An enumeration nested in a class is found the same way.
    item.SetAttribute("p", Text("high"));
    // Idle is passed as the default, so getting High proves that the text was looked up.
    EXPECT_EQ(item.GetAttributeEnum("p", MThread::Priority::Idle), MThread::Priority::High);
}

// Names repeat across trees, so they are held once; a name the table will not take (too long,
// or the table full) is owned by its item and copied with it.
TEST(MXmlItem, NamesAreSharedAndOwnedOnesCopyWithTheirItem)
{
    MXmlItem first;
    BytesStream text("<r><entry key=\"1\"/><entry key=\"2\"/></r>");
    first.LoadXML(text);
    MXmlItem second("entry");
    MXmlItem* a = first.GetExistingSubItem("entry");
    ASSERT_NE(a, nullptr);
    MXmlItem* b = a->GetNext();
    ASSERT_NE(b, nullptr);
    // These compare addresses, not texts: equal names must be one object, whether they came from a
    // loaded file or a constructor.
    EXPECT_EQ(&a->GetName(), &b->GetName());
    EXPECT_EQ(&a->GetName(), &second.GetName());
    EXPECT_EQ(&a->GetAttributes().GetFirst()->GetName(), &b->GetAttributes().GetFirst()->GetName());
    // Case makes another name: "Entry" is found by the case-blind look-up, yet keeps its spelling.
    MXmlItem upper("Entry");
    EXPECT_NE(&upper.GetName(), &a->GetName());
    EXPECT_EQ(ToUTF8(upper.GetName()), "Entry");

    // At 100 characters the name is too long for the table, so each copy of the item must hold its
    // own.
    const std::string longName(100, 'n');
    MXmlItem owner(Utf8(longName));
    owner.SetAttribute(MStringAndHashT<24>(Utf8(std::string(80, 'k'))), Text("v"));
    {
        // The copies live in an inner block, so they are destroyed before the owner's name is read
        // again. If they shared its storage, that read would touch freed memory.
        MXmlItem copy(owner);
        EXPECT_NE(&copy.GetName(), &owner.GetName());
        EXPECT_EQ(ToUTF8(copy.GetName()), longName);
        MXmlItem assigned("x");
        assigned = copy;
        EXPECT_EQ(ToUTF8(assigned.GetName()), longName);
        // Replaces an owned name with one short enough for the table.
        assigned.SetName("short");
        EXPECT_EQ(ToUTF8(assigned.GetName()), "short");
    }
    EXPECT_EQ(ToUTF8(owner.GetName()), longName);
    EXPECT_EQ(ToUTF8(owner.GetAttribute(MStringAndHashT<24>(Utf8(std::string(80, 'k'))), "")), "v");

    // A file of ever new names fills the table, then its names are owned: nothing is refused.
    MXmlItem many("many");
    for (int i = 0; i < 70000; ++i)
        many.AddSubItem(Utf8("n" + std::to_string(i)));
    EXPECT_EQ(ToUTF8(many.GetChildren().GetLast()->GetName()), "n69999");
    // Copies a tree in which names from the table and owned names stand side by side.
    MXmlItem copies(many);
    EXPECT_EQ(copies.GetChildren().GetCount(), 70000);
}

TEST(MXmlItem, ConcurrentLoadsShareTheNameTable)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. failures is
        // shared by reference, so it is atomic.
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 50; ++round) {
                std::string text = "<root>";
                // The threads use the same 23 item names and 7 attribute names, but each starts at
                // its own offset: with t = 3, item 20 is named item0. They therefore ask the table
                // for the same names at different moments.
                for (int i = 0; i < 40; ++i)
                    text += "<item" + std::to_string((i + t) % 23) + " a" + std::to_string(i % 7) + "=\"" +
                            std::to_string(i) + "\"/>";
                text += "</root>";
                MXmlItem tree;
                BytesStream stream(text);
                tree.LoadXML(stream);
                int index = 0;
                for (const MXmlItem* child = tree.GetChildren().GetFirst(); child != nullptr;
                     child = child->GetNext(), ++index) {
                    // Works out the name from the position again, so a name mixed up between
                    // threads counts as a failure.
                    if (ToUTF8(child->GetName()) != "item" + std::to_string((index + t) % 23))
                        ++failures;
                }
            }
        });
    }
    // The threads must be joined before the count is read, and before the vector goes, since
    // destroying a running std::thread ends the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
