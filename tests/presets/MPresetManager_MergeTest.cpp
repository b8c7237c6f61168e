/*
 * Two small trees are built from text, merged or tidied by the static functions of MPresetManager,
 * and compared with a dump of the result. The first half covers merging: which preset wins under a
 * name, what is counted, which marks are set and how folders pair up. The second half covers the
 * helpers that clean names, drop duplicates and remove folders, and then how deep nesting is
 * refused. Expected dumps show the order of the children too, so a change that merely reorders the
 * tree fails here.
 */
#include "presets/MPresetManager.h"

#include "tests/presets/TestPresets.h"

namespace {

const MStringAndHashT<24> kExchangeIndex("ExchangeIndex");

// Loads both trees from text and merges the source into the destination. Loading replaces what the
// destination held, so a test can use one tree for several merges. The result is the count of
// presets added or replaced.
int Merge(MXmlItem& destination, const std::string& target, const std::string& source, int index, int mode,
          char categorize = 0)
{
    MXmlItem from;
    LoadTree(destination, target);
    LoadTree(from, source);
    return MPresetManager::Merge(destination, from, index, mode, categorize, 0);
}

// The mode decides what happens when a name is already there: 0 keeps the old preset, 1 replaces
// it and 2 appends without looking at names.
TEST(MPresetManagerMerge, Modes)
{
    MXmlItem to;
    // "pad 1" matches "Pad 1" whatever the letter case, so the old one stays and only Pad 2
    // counts. With index -1 no ExchangeIndex is written.
    EXPECT_EQ(Merge(to, "<r><preset name='Pad 1' v='old'/></r>",
                    "<r><preset name='pad 1' v='new'/><preset name='Pad 2'/></r>", -1, 0),
              1);
    EXPECT_EQ(Dump(to, false), "r[](){preset[name=Pad 1;v=old;](){}preset[name=Pad 2;](){}}");

    // The replacement brings its own spelling and value, and the index 0 is stored as an integer
    // mark.
    EXPECT_EQ(
        Merge(to, "<r><preset name='Pad 1' v='old'/></r>", "<r><preset name='pad 1' v='new'/></r>", 0, 1), 1);
    EXPECT_EQ(Dump(to), "r[](){preset[name=s:pad 1;v=s:new;ExchangeIndex=i:0;](){}}");

    const std::string three = "<r><preset name='a'/><preset name='b'/><preset name='c'/></r>";
    // Three presets meet three of the same names and the result is six.
    EXPECT_EQ(Merge(to, three, three, -1, 2), 3);
    EXPECT_EQ(Names(to), "a,b,c,a,b,c");
}

// The source's settings are packed, while the user's note and favourite mark must survive on the
// outside.
TEST(MPresetManagerMerge, ACompressedSourceKeepsTheUsersMarks)
{
    MXmlItem to;
    MXmlItem from;
    LoadTree(to, "<r><preset name='A' info='mine' Favourite='1'><state/></preset></r>");
    LoadTree(from, "<r><preset name='A' info='shipped' q='9'/></r>");
    MPresetManager::Compress(from);
    EXPECT_EQ(MPresetManager::Merge(to, from, 0, 1, 0, 0), 1);
    const MXmlItem& merged = *to.GetChildren().GetFirst();
    // The old state child goes, since the packed value now holds the settings.
    EXPECT_TRUE(merged.GetChildren().IsEmpty());
    // The attribute q does not show: it is inside the packed value. The note reads "mine", not
    // "shipped".
    EXPECT_EQ(Dump(merged, false).substr(0, Dump(merged, false).find("](")),
              "preset[name=A;info=mine;Favourite=1;compressed=1;ExchangeIndex=0;");
    // The packed bytes are taken over as they are, without being unpacked and packed again.
    EXPECT_EQ(merged.GetValue().Compare(from.GetChildren().GetFirst()->GetValue()), 0);
}

TEST(MPresetManagerMerge, FoldersMergeByNameAndNewOnesAreCopiedWhole)
{
    MXmlItem to;
    // Three is B2, N1 and N2: the folders themselves are not counted. "bass" goes into the
    // existing "Bass", while "New" has no partner and is copied with its sub-folder.
    EXPECT_EQ(Merge(to, "<r><Directory Name='Bass'><preset name='B1'/></Directory><preset name='U'/></r>",
                    "<r><Directory Name='bass'><preset name='B2'/></Directory>"
                    "<Directory Name='New'><preset name='N1' ExchangeIndex='9'/>"
                    "<Directory Name='Sub'><preset name='N2'/></Directory></Directory></r>",
                    0, 1),
              3);
    // B2, merged singly, is marked with the integer 0; presets in the copied folder get the text
    // "0", and N1's former 9 is overwritten.
    EXPECT_EQ(Dump(to), "r[](){Directory[Name=s:Bass;](){preset[name=s:B1;](){}"
                        "preset[name=s:B2;ExchangeIndex=i:0;](){}}preset[name=s:U;](){}"
                        "Directory[Name=s:New;](){preset[name=s:N1;ExchangeIndex=s:0;](){}"
                        "Directory[Name=s:Sub;](){preset[name=s:N2;ExchangeIndex=s:0;](){}}}}");

    EXPECT_EQ(Merge(to, "<r/>",
                    "<r><Directory Name='X'><preset name='a'/><Directory><preset/></Directory>"
                    "</Directory></r>",
                    -1, 1),
              2)
        << "without an index, presets of copied folders are counted, not marked";
    // A folder that has to be matched needs its name. The nameless one above passed because it lay
    // inside a folder copied whole.
    EXPECT_TRUE(Throws([&] { Merge(to, "<r/>", "<r><Directory/></r>", -1, 1); },
                       "Could not find required attribute (name).", 0));
}

// With categorize set, folder names are mapped to fixed categories by the words found in them, in
// any letter case. "Monkey Business" becomes Keyboards because it contains "key".
TEST(MPresetManagerMerge, CategoryTable)
{
    MXmlItem to;
    Merge(to, "<r><Directory Name='Bass'/></r>",
          "<r><Directory Name='Deep Bass Sounds'><preset name='1'/></Directory>"
          "<Directory Name='Sequenced Drums'/><Directory Name='Keys'/><Directory Name='Monkey Business'/>"
          "<Directory Name='Misc'/><Directory Name='Lead 1'/><Directory Name='Lead 2'/>"
          "<Directory Name='Sound EFFECTS'/><Directory Name='Analog Synths'/></r>",
          -1, 2, 1);
    // The child counts show where contents went: Bass(1) took in the preset of "Deep Bass Sounds".
    // Two Keyboards and two Lead show that new folders of one category are not joined with each
    // other.
    std::string names;
    for (const MXmlItem* child = to.GetChildren().GetFirst(); child; child = child->GetNext())
        names += ToUTF8(child->GetAttribute(MStringAndHashT<24>("Name"), MStringT<60>())) + "(" +
                 std::to_string(child->GetChildren().GetCount()) + "),";
    EXPECT_EQ(names, "Bass(1),Drums(0),Keyboards(0),Keyboards(0),Misc(0),Lead(0),Lead(0),FX(0),Synth(0),");
}

// Names are trimmed and runs of blanks shortened, in sub-folders too and for both spellings of the
// preset element. Names of folders and of other elements keep their blanks.
TEST(MPresetManagerMerge, FixPresetNames)
{
    MXmlItem root;
    LoadTree(root,
             "<r><preset name='  Big   Pad  '/><Directory Name=' D '><preset name='a  \tb'/></Directory>"
             "<Preset name=' c '/><other name=' o '/></r>");
    MPresetManager::FixPresetNames(root);
    EXPECT_EQ(Dump(root, false),
              "r[](){preset[name=Big Pad;](){}Directory[Name= D ;](){preset[name=a\tb;](){}}"
              "Preset[name=c;](){}other[name= o ;](){}}");
}

// A root preset whose name also occurs in the named folder is dropped. The result tells whether
// anything was removed.
TEST(MPresetManagerMerge, RemoveDuplicatePresetsFromRoot)
{
    MXmlItem root;
    const std::string tree = "<r><preset name='X Alpha'/><preset name='X Beta'/><Directory Name='XTD'>"
                             "<preset name='{0}'/></Directory><preset name='Gamma'/></r>";
    // Puts the given name into the folder's preset and reloads the tree, so each call starts from
    // the same four children.
    auto with = [&](const std::string& held) {
        std::string text = tree;
        text.replace(text.find("{0}"), 3, held);
        LoadTree(root, text);
        return MPresetManager::RemoveDuplicatePresetsFromRoot(root, MStringT<60>("X "), MStringT<60>("XTD"));
    };
    EXPECT_TRUE(with("X Alpha"));
    EXPECT_EQ(Names(root), "XTD,X Beta,Gamma") << "kept presets follow the folders";
    // Here "x Alpha" and "X Alpha" count as different names, unlike in a merge. Nothing is removed
    // and the order stays as it was.
    EXPECT_FALSE(with("x Alpha"));
    EXPECT_EQ(Names(root), "X Alpha,X Beta,XTD,Gamma");
    EXPECT_FALSE(
        MPresetManager::RemoveDuplicatePresetsFromRoot(root, MStringT<60>("X "), MStringT<60>("xtd")));
}

// Names are compared by exact letter case, so "complex" survives the entry "Complex". Only direct
// children of the root are removed: the "Special" inside "Keep" stays.
TEST(MPresetManagerMerge, RemoveFoldersFromRoot)
{
    MXmlItem root;
    LoadTree(root, "<r><Directory Name='complex'/><Directory Name='Special'/><Directory Name='Keep'>"
                   "<Directory Name='Special'/></Directory></r>");
    const MStringList names{MStringT<60>("Basic shapes"), MStringT<60>("Complex"), MStringT<60>("Special")};
    EXPECT_TRUE(MPresetManager::RemoveFoldersFromRoot(root, names));
    EXPECT_EQ(Dump(root, false),
              "r[](){Directory[Name=complex;](){}Directory[Name=Keep;](){Directory[Name=Special;](){}}}");
    // A second run finds nothing left to remove and says so.
    EXPECT_FALSE(MPresetManager::RemoveFoldersFromRoot(root, names));
    LoadTree(root, "<r><Directory/></r>");
    EXPECT_TRUE(Throws([&] { MPresetManager::RemoveFoldersFromRoot(root, names); },
                       "Could not find required attribute (name).", 0));
}

TEST(MPresetManagerMerge, DeeplyNestedFoldersAreRefusedNotACrash)
{
    // Far deeper than any stack: loading, packing, listing, naming and merging stay safe.
    std::string deep = "<r>";
    // The chain is 100000 folders deep with one preset at the bottom, which is why the counts
    // below are 1.
    for (int i = 0; i < 100000; ++i)
        deep += "<Directory Name='d'>";
    deep += "<preset name=' p '/>";
    for (int i = 0; i < 100000; ++i)
        deep += "</Directory>";
    deep += "</r>";
    MXmlItem to;
    MXmlItem from;
    LoadTree(from, deep);
    LoadTree(to, deep);
    // Packing, naming and marking reach the bottom of the chain. Listing and merging have a depth
    // limit and throw instead.
    EXPECT_EQ(MPresetManager::Compress(from), 1);
    MPresetManager::FixPresetNames(from);
    EXPECT_EQ(MPresetManager::SetExchangeIndex(from, 1, MStringT<60>("1")), 1);
    MPointerList<MXmlItem, 0> list;
    EXPECT_TRUE(Throws([&] { MPresetManager::GetPresetList(from, list, 1); },
                       "Preset folders are nested too deeply.", 0));
    EXPECT_TRUE(Throws([&] { MPresetManager::Merge(to, from, 0, 1, 0, 0); },
                       "Preset folders are nested too deeply.", 0));
}

} // namespace
