/*
 * Checks how MXmlItem trees are walked, counted, collected, sorted and randomly merged. The tests
 * build small trees in memory, run an operation and compare the outcome, often as text: the names
 * a walk visits, or a Dump, which reads name[attributes](value){children}. The merge tests also
 * run a second generator from the same seed. Its draws must be taken in exactly the order the
 * merge takes them, or the expected text drifts away from the real one.
 */
#include "xml/MXmlItemIterators.h"

#include "kernel/MKeywordFilter.h"
#include "kernel/MRand.h"
#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

namespace {

// Steps before it reads, so it suits iterators that Reset leaves in front of their first match. An
// iterator that already stands on an item loses that item from the result.
template <class Walk>
std::string Names(Walk& walk)
{
    std::string names;
    while (++walk)
        names += ToUTF8(walk.GetCurrent()->GetName()) + " ";
    return names;
}

} // namespace

TEST(MXmlItemQueries, RecursiveWalkIsPreOrder)
{
    MXmlItem single("only");
    MXmlItem::IteratorRecursive walk;
    walk.Reset(single);
    EXPECT_EQ(Names(walk), "only ");
    // A finished walk holds null rather than staying on its last item.
    EXPECT_EQ(walk.GetCurrent(), nullptr);

    MXmlItem root("root");
    // AddSubItem returns the new child, so the chained calls nest A11 in A1 in A.
    root.AddSubItem("A").AddSubItem("A1").AddSubItem("A11");
    root.AddSubItem("B").SetAttribute("x", Text("1"));
    walk.Reset(root);
    EXPECT_EQ(Names(walk), "root A A1 A11 B ");
}

TEST(MXmlItemQueries, NameAndPrefixIteratorsFilterChildren)
{
    MXmlItem root("r");
    // The name "resourc" is one letter short of the prefix and must be left out, while the names
    // in other case must be kept.
    for (const char* name : {"resource", "x", "resources", "RESOURCEbitmapyes", "resourc", "Resource"})
        root.AddSubItem(name);
    MXmlItem::IteratorPrefix prefix;
    prefix.Reset(root, "resource");
    EXPECT_EQ(Names(prefix), "resource resources RESOURCEbitmapyes Resource ");
    MXmlItem::IteratorName name;
    name.Reset(root, "RESOURCE");
    EXPECT_EQ(Names(name), "resource Resource ");
    MXmlItem::Iterator all;
    all.Reset(root, 0);
    EXPECT_EQ(ToUTF8(all.GetCurrent()->GetName()), "resource"); // already on the first child
    EXPECT_EQ(Names(all), "x resources RESOURCEbitmapyes resourc Resource ");
}

TEST(MXmlItemQueries, CountsAndCollectsDescendants)
{
    MXmlItem root("x");
    root.AddSubItem("x").AddSubItem("X").SetAttribute("name", Text("Red Bass"));
    MXmlItem& y = root.AddSubItem("y");
    y.AddSubItem("x").SetAttribute("category", Text("blue"));
    // The root is itself named x but is not counted. The three are its child x, the X inside that
    // child, and the x under y.
    EXPECT_EQ(root.GetSubItemCountRecursive("x"), 3);

    MPointerList<MXmlItem, 0> list;
    root.GetListOfSubItemsAnyLevel("x", list);
    ASSERT_EQ(list.GetCount(), 3);
    // The list is in pre-order, so a match comes before the matches nested in it.
    EXPECT_EQ(list[1]->GetParent(), list[0]);
    EXPECT_EQ(list[2]->GetParent(), &y);

    MKeywordFilter filter;
    // A filter without keywords lets all three items through.
    EXPECT_EQ(root.GetSubItemCountRecursiveSearch("x", "name", "category", filter), 3u);
    filter.Initialize("bass");
    EXPECT_EQ(root.GetSubItemCountRecursiveSearch("x", "name", "category", filter), 1u);
    // The & binds tighter than the |, so this reads as (red&blue)|blue and accepts the item whose
    // category is blue. Grouped the other way, red would be required too and nothing would match.
    filter.Initialize("red&blue|blue");
    EXPECT_EQ(root.GetSubItemCountRecursiveSearch("x", "name", "category", filter), 1u);
}

TEST(MXmlItemQueries, SortsByAttributeStablyIgnoringCase)
{
    MXmlItem root("r");
    // The null makes a child without the attribute, which sorts first. "A" and "a" compare equal,
    // so child 1 stays ahead of child 3 and the order becomes 2, 1, 3, 0.
    const char* values[] = {"b", "A", nullptr, "a"};
    for (int i = 0; i < 4; ++i) {
        MXmlItem& child = root.AddSubItem(MStringT<60>(std::to_string(i).c_str()));
        if (values[i] != nullptr)
            child.SetAttribute("k", Text(values[i]));
    }
    root.SortByAttribute("k");
    EXPECT_EQ(Dump(root, false), "r[](){2[](){}1[k=A;](){}3[k=a;](){}0[k=b;](){}}");
}

TEST(MXmlItemQueries, RandomMergeFollowsTheGeneratorsDraws)
{
    // A shadow generator with the same state predicts every draw of the merge.
    for (uint64_t seed = 1; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        // The merge draws from the global generator, so its state is set anew for each seed, equal
        // to the shadow's.
        MRandT<MRandBase, unsigned int>::Global().SetState(seed);
        MRandT<MRandBase, unsigned int> shadow(seed);

        MXmlItem mine("m");
        mine.GetValue().SetString("mine");
        mine.AddSubItem("a").SetAttribute("v", Text("mine"));
        mine.AddSubItem("b");
        MXmlItem theirs("t");
        theirs.GetValue().SetString("theirs");
        MXmlItem& a = theirs.AddSubItem("a");
        a.SetAttribute("v", Text("theirs"));
        a.AddSubItem("inner");
        theirs.AddSubItem("c").AddSubItem("dropped");
        theirs.SetAttribute("k", Text("1"));
        mine.RandomMerge(theirs, 0);

        std::string expected = "m[";
        // The first draw picks whose value the root keeps: an odd number takes theirs.
        const bool value = shadow.Next() & 1;
        // For the matched child a, 1 swaps in their whole item, inner included. With this input
        // the other seven results leave mine as it is and use no further draw.
        const unsigned choice = shadow.Next() & 7;
        std::string children = choice == 1 ? "a[v=theirs;](){inner[](){}}" : "a[v=mine;](){}";
        children += "b[](){}";
        if (shadow.Next() & 1)
            children += "c[](){}"; // copied without its children
        // The attribute is drawn after the children although the dump prints it before them.
        if (shadow.Next() % 3 == 0)
            expected += "k=1;";
        expected += std::string("](") + (value ? "theirs" : "mine") + "){" + children + "}";
        EXPECT_EQ(Dump(mine, false), expected);
        EXPECT_EQ(Dump(theirs, false), "t[k=1;](theirs){c[](){dropped[](){}}}"); // matched children go
    }
}

TEST(MXmlItemQueries, RandomMergeDropsOrDoublesSameNamedRunsAndRecurses)
{
    // Records which outcomes the seeds reached, so that a branch that never ran cannot pass
    // unnoticed.
    bool seen[4] = {}; // replaced, deleted, appended, merged into
    for (uint64_t seed = 1; seed < 200; ++seed) {
        SCOPED_TRACE(seed);
        MRandT<MRandBase, unsigned int>::Global().SetState(seed);
        MRandT<MRandBase, unsigned int> shadow(seed);

        MXmlItem mine("m");
        mine.AddSubItem("a").SetAttribute("v", Text("1"));
        mine.AddSubItem("a").SetAttribute("v", Text("2"));
        MXmlItem theirs("t");
        MXmlItem& source = theirs.AddSubItem("a");
        source.SetAttribute("v", Text("3"));
        source.GetValue().SetString("s");
        mine.RandomMerge(theirs, 1);

        (void)(shadow.Next() & 1); // the roots' values are both empty
        // The draw above is spent even though it changes nothing; skipping it would shift all that
        // follow.
        const unsigned choice = shadow.Next() & 7;
        std::string children;
        if (choice == 1) {
            seen[0] = true;
            children = "a[v=3;](s){}a[v=2;](){}";
        } else if (choice == 2) {
            // With two children named a, a result of 2 costs one more draw: odd deletes the first
            // a, even appends theirs as a third.
            const bool drop = shadow.Next() & 1;
            seen[drop ? 1 : 2] = true;
            children = drop ? "a[v=2;](){}" : "a[v=1;](){}a[v=2;](){}a[v=3;](s){}";
        } else if (choice != 0) {
            seen[3] = true;
            // The items are merged one level down, drawing for the value first and then for the
            // attribute. The second a is not touched.
            const bool value = shadow.Next() & 1;
            const bool attribute = shadow.Next() % 3 == 0;
            children =
                std::string("a[v=") + (attribute ? "3" : "1") + ";](" + (value ? "s" : "") + "){}a[v=2;](){}";
        } else {
            children = "a[v=1;](){}a[v=2;](){}";
        }
        EXPECT_EQ(Dump(mine, false), "m[](){" + children + "}");
        // The matched child leaves theirs whatever was drawn, even for 0, where mine does not
        // change.
        EXPECT_TRUE(theirs.GetChildren().IsEmpty());
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}
