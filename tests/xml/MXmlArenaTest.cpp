/*
 * Checks how the memory of loaded trees is given back: in one go while the tree still has the
 * structure the load gave it, object by object once that was changed. Loaded makes a document,
 * loads it and remembers two MXmlArena counters from before the load. The counters are read
 * through static functions and include what other trees did, so the tests compare differences and
 * take care which trees are alive at each reading.
 */
#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// Long texts (held in the load's blocks) beside short ones, some kept as UTF-8, so a whole free
// must take them along and a free one by one give each back.
std::string Document(int count)
{
    // The declaration's attributes are made and freed during the load.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r top=\"a root attribute of some length\">";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Items 3, 7, 11, 15 and so on get texts outside Latin-1, the others plain ASCII. The
        // tests pick their indexes by this: Child(7) holds multi-byte texts, Child(17) does not.
        const bool cyrillic = i % 4 == 3;
        text += "<item id=\"" + n + "\" name=\"" + (cyrillic ? "\xE5\x90\x8D " : "name number ") + n + "\">" +
                (cyrillic ? "\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 " : "text of item ") + n + "<sub k=\"" +
                n + "\"/></item>\n";
    }
    return text + "</r>";
}

/// Orders neighbours the other way round (1 before 0, 3 before 2, ...): every link of the chain
/// moves, in two passes of the bubble sort, where ordering by the ids' texts took thousands.
class ArenaPairSwapper
{
public:
    int Compare(const MXmlItem& a, const MXmlItem& b) const { return Key(a) - Key(b); }

private:
    // XOR with 1 swaps the two numbers of a pair: id 2 gives 3 and id 3 gives 2, so item 3 sorts
    // first. The ids must be decimal numbers, as std::stoi throws on a text without digits.
    static int Key(const MXmlItem& item) { return std::stoi(ToUTF8(item.GetAttribute("id", ""))) ^ 1; }
};

struct Loaded
{
    // Both counters are read by member initializers, which run before the constructor's body loads
    // the document, so the load's own blocks are not in them.
    long long blocksBefore = MXmlArena::GetLiveBlockCount();
    long long wholeBefore = MXmlArena::GetWholeFreeCount();
    std::unique_ptr<MXmlItem> root = std::make_unique<MXmlItem>();

    explicit Loaded(int count = 6000)
    {
        // The stream ends with the constructor while the tree lives on.
        BytesStream stream(Document(count));
        root->LoadXML(stream);
    }
    // Counts positions in the chain, not ids, so after a sort the same index can give another
    // item. The index must be below the number of children, since the walk does not look for the
    // chain's end.
    MXmlItem& Child(int index) const
    {
        MXmlItem* child = root->GetChildren().GetFirst();
        while (index-- > 0)
            child = child->GetNext();
        return *child;
    }
    long long WholeFrees() const { return MXmlArena::GetWholeFreeCount() - wholeBefore; }
};

TEST(MXmlArena, AnUntouchedLoadIsFreedWholeWithItsHeapTexts)
{
    for (const bool clear : {false, true}) {
        Loaded loaded;
        // Without this the check that the block count returns to its old value would also pass for
        // a load that took no blocks.
        ASSERT_GT(MXmlArena::GetLiveBlockCount(), loaded.blocksBefore);
        // Reading, looking up and copying leave the tree whole.
        EXPECT_TRUE(loaded.root->HasSubItemRecursive("sub"));
        EXPECT_EQ(ToUTF8(loaded.Child(17).GetAttribute("name", "")), "name number 17");
        EXPECT_EQ(ToUTF8(loaded.Child(7).GetValue().GetString()),
                  "\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 7");
        // Texts edited one by one give their slots back or take heap memory of their own.
        loaded.Child(3).GetValue().SetString("a value long enough for the heap");
        loaded.Child(11).GetValue().AppendString(" and more of it");
        loaded.Child(12).GetValue().AppendText8(" and more of it", 15);
        // The first attribute is the id. It turns from the text "15" into the number 15, so the
        // sort below still finds the same key.
        loaded.Child(15).GetAttributes().GetFirst()->GetValue().SetInt32(15);
        ArenaPairSwapper swapper;
        loaded.root->GetChildren().BubbleSort(swapper);
        // The copy is made after the sort and read after the original is gone, so it must not lean
        // on the freed memory. It is still alive when the blocks are counted, so it may not hold
        // any of them either.
        const MXmlItem copy(*loaded.root);
        const std::string dump = Dump(*loaded.root);
        if (clear)
            loaded.root->Clear();
        else
            loaded.root.reset();
        EXPECT_EQ(loaded.WholeFrees(), 1);
        EXPECT_EQ(MXmlArena::GetLiveBlockCount(), loaded.blocksBefore);
        EXPECT_EQ(copy.GetChildren().GetCount(), 6000);
        EXPECT_EQ(Dump(copy), dump);
        // The swap put item 1 in front of item 0, hence k=1.
        EXPECT_EQ(Dump(*copy.GetChildren().GetFirst()->GetChildren().GetFirst(), false), "sub[k=1;](){}");
    }
}

TEST(MXmlArena, TheMimeDatabaseOfThisMachineIsFreedWhole)
{
    const long long whole = MXmlArena::GetWholeFreeCount();
    {
        MXmlItem root;
        root.LoadXML(MStringT<60>("/usr/share/mime/packages/freedesktop.org.xml"));
        // The inner scope ends the tree before the counter is read again.
        ASSERT_GT(root.GetChildren().GetCount(), 500);
    }
    EXPECT_EQ(MXmlArena::GetWholeFreeCount() - whole, 1);
}

TEST(MXmlArena, MbxLoadsAreFreedWholeToo)
{
    // This tree outlives the last check, so the one whole free counted is that of the tree loaded
    // from MBX.
    const Loaded text;
    BytesStream mbx(Saved([&](MStream& stream) { text.root->SaveMBX(stream, 0); }));
    const long long whole = MXmlArena::GetWholeFreeCount();
    {
        MXmlItem root;
        root.LoadMBX(mbx);
        EXPECT_EQ(Dump(root), Dump(*text.root));
    }
    EXPECT_EQ(MXmlArena::GetWholeFreeCount() - whole, 1);
}

// Each change makes the load's objects ordinary ones: the tree is then freed one by one, and
// what was taken out or put in lives on (AddressSanitizer and the leak check see the rest).
TEST(MXmlArena, AChangedTreeIsFreedObjectByObject)
{
    struct Case
    {
        const char* name;
        // Changes the loaded tree and may put into kept a part that has to outlive it.
        std::function<void(Loaded&, std::unique_ptr<MXmlItem>& kept)> change;
        // What kept must look like once the tree is gone; not looked at where the change keeps
        // nothing.
        std::string keptDump;
    };
    const Case cases[] = {
        {"child taken out", [](Loaded& l, auto& kept) { kept = l.root->DetachChild(l.Child(5)); },
         "item[id=5;name=name number 5;](text of item 5){sub[k=5;](){}}"},
        {"child with texts kept as UTF-8 taken out",
         [](Loaded& l, auto& kept) { kept = l.root->DetachChild(l.Child(7)); },
         "item[id=7;name=\xE5\x90\x8D 7;](\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 7){sub[k=7;](){}}"},
        {"subtree moved to another tree",
         [](Loaded& l, auto& kept) {
             kept = std::make_unique<MXmlItem>(MStringT<60>("other"));
             kept->AppendChild(l.Child(6).DetachChild(*l.Child(6).GetChildren().GetFirst()));
         },
         "other[](){sub[k=6;](){}}"},
        {"child added to the root", [](Loaded& l, auto&) { l.root->AddSubItem("added"); }, ""},
        {"child added below", [](Loaded& l, auto&) { l.Child(9).AddSubItem("added"); }, ""},
        {"attribute added", [](Loaded& l, auto&) { l.Child(9).SetAttribute("extra", Text("x")); }, ""},
        {"attribute deleted", [](Loaded& l, auto&) { l.Child(9).DeleteAttribute("id"); }, ""},
        {"children deleted", [](Loaded& l, auto&) { l.root->DeleteSubItems("item"); }, ""},
        {"item cleared", [](Loaded& l, auto&) { l.Child(2).Clear(); }, ""},
        {"long owned name",
         [](Loaded& l, auto&) { l.Child(4).SetName(MStringT<60>(std::string(300, 'n').c_str())); }, ""},
        {"attributes moved",
         [](Loaded& l, auto& kept) {
             kept = std::make_unique<MXmlItem>(MStringT<60>("other"));
             kept->GetAttributes() = std::move(l.Child(1).GetAttributes());
         },
         "other[id=1;name=name number 1;](){}"},
        {"reloaded below",
         [](Loaded& l, auto&) {
             // The inner load is freed here as part of the outer tree, and no whole free is
             // expected for it. The next test clears the inner item by itself first, and there one
             // is counted.
             BytesStream stream(Document(3000));
             l.Child(0).LoadXML(stream);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken outside the scope, because the last check runs when both the tree and the kept
        // part are gone.
        const long long loadedBlocksBefore = MXmlArena::GetLiveBlockCount();
        std::unique_ptr<MXmlItem> kept;
        {
            Loaded loaded;
            c.change(loaded, kept);
            // The tree is freed by hand so that its Loaded is still there to count the whole
            // frees.
            loaded.root.reset();
            EXPECT_EQ(loaded.WholeFrees(), 0);
        }
        if (kept) {
            // Reading the part now, with its old tree freed, shows that it stands on its own.
            EXPECT_EQ(Dump(*kept, false), c.keptDump);
            // Must come before the block count, which could still include a block the part lives
            // in.
            kept.reset();
        }
        EXPECT_EQ(MXmlArena::GetLiveBlockCount(), loadedBlocksBefore);
    }
}

TEST(MXmlArena, ALoadIntoALoadedItemIsFreedWholeWhenTheOuterIsNot)
{
    Loaded outer(3000);
    MXmlItem& inner = outer.Child(10);
    BytesStream stream(Document(4000));
    inner.LoadXML(stream);
    EXPECT_EQ(inner.GetChildren().GetCount(), 4000);
    inner.Clear();
    EXPECT_EQ(outer.WholeFrees(), 1) << "the inner load";
    outer.root.reset();
    // Still 1, not 2: freeing the outer tree adds no whole free.
    EXPECT_EQ(outer.WholeFrees(), 1) << "the outer tree was changed by the inner load";
    EXPECT_EQ(MXmlArena::GetLiveBlockCount(), outer.blocksBefore);
}

TEST(MXmlArenaThreads, LoadsFreedWholeOnOtherThreads)
{
    const long long before = MXmlArena::GetLiveBlockCount();
    const std::string document = Document(5000);
    std::unique_ptr<MXmlItem> roots[4];
    std::thread loaders[4];
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value, since the loop changes it while the threads run. Each
        // loader writes just its own slot of roots.
        loaders[i] = std::thread([&, i] {
            BytesStream stream(document);
            roots[i] = std::make_unique<MXmlItem>();
            roots[i]->LoadXML(stream);
        });
    }
    // The freeing threads start when the loaders are done, so no slot is used by two threads at a
    // time.
    for (std::thread& loader : loaders)
        loader.join();
    std::thread freers[4];
    // Each thread frees its neighbour's tree: thread 0 takes roots[1], and thread 3 takes
    // roots[0], as (3 + 1) % 4 is 0.
    for (int i = 0; i < 4; ++i)
        freers[i] = std::thread([&, i] { roots[(i + 1) % 4].reset(); });
    for (std::thread& freer : freers)
        freer.join();
    EXPECT_EQ(MXmlArena::GetLiveBlockCount(), before);
}

} // namespace
