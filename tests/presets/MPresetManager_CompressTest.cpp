/*
 * Builds small preset trees from XML text, packs them in place with Compress, and checks the
 * result through dumps and name lists. Packing moves an element's content into its binary value
 * and leaves a few readable attributes outside; LoadPresetXML takes the reverse path into a
 * separate target. The tests also pin down which presets Compress passes over, how the exchange
 * folder is flattened, and how damaged or oversized packed values are refused.
 */
#include "presets/MPresetManager.h"

#include "tests/presets/TestPresets.h"

namespace {

// The preset carries the compressed mark but no packed value, so the mark alone is enough for
// Compress to pass it over and return 0.
TEST(MPresetManagerCompress, NothingToPackLeavesTheTreeAlone)
{
    MXmlItem root;
    LoadTree(root, "<r><Directory Name='A'><preset name='P' compressed='1'/></Directory></r>");
    const std::string before = Dump(root);
    EXPECT_EQ(MPresetManager::Compress(root), 0);
    EXPECT_EQ(Dump(root), before);
}

TEST(MPresetManagerCompress, PacksWithTheVisibleAttributesAndUnpacksToTheSameElement)
{
    MXmlItem root;
    LoadTree(root, "<r><preset name='Pad' info='' Favourite='0' ExchangeIndex='2026-01-02' x='5'>"
                   "<state v='1'/></preset><preset name='Lead' info='bright'/></r>");
    // Copied before Compress, which rewrites the elements of root in place; the copy is what the
    // unpacked result is compared with.
    MXmlItem original(*root.GetChildren().GetFirst());
    EXPECT_EQ(MPresetManager::Compress(root), 2);

    MXmlItem& pad = *root.GetChildren().GetFirst();
    EXPECT_TRUE(pad.GetChildren().IsEmpty());
    // No info when empty; Favourite 1 whatever it held; the exchange index moves inside.
    EXPECT_EQ(Dump(pad).substr(0, Dump(pad).find("](")),
              "preset[name=s:Pad;compressed=i:1;Favourite=i:1;ExchangeIndex=i:0;");
    EXPECT_EQ(pad.GetValue().GetType(), MVariant::Bytes);
    EXPECT_EQ(pad.GetValue().GetBufferCodec(), MVariant::Zstd);
    // The 45 characters end at the type letter of compressed, so this covers the name and the
    // non-empty info but nothing after them.
    EXPECT_EQ(Dump(*pad.GetNext()).substr(0, 45), "preset[name=s:Lead;info=s:bright;compressed=i");

    MXmlItem unpacked;
    // The rewritten outer attributes do not leak into the result: Favourite 0, the empty info and
    // the dated index come back from the packed content.
    MPresetManager::LoadPresetXML(pad, unpacked);
    EXPECT_EQ(Dump(unpacked), Dump(original));
    EXPECT_EQ(MPresetManager::Compress(root), 0) << "packed once only";
}

TEST(MPresetManagerCompress, NamelessPresets)
{
    MXmlItem root;
    LoadTree(root, "<r><preset/><preset name='A'/><Directory Name='D'><preset/></Directory></r>");
    // The 1 is preset A being packed; the two empty nameless presets are removed without being
    // counted.
    EXPECT_EQ(MPresetManager::Compress(root), 1);
    EXPECT_EQ(Names(root), "A,D") << "empty nameless presets go";
    EXPECT_TRUE(root.GetChildren().GetLast()->GetChildren().IsEmpty());

    LoadTree(root, "<r><preset name='A'/><preset a='1'/><preset name='B'/></r>");
    // One nameless preset with attributes keeps its named siblings from being packed too, so A and
    // B stay as they were.
    EXPECT_EQ(MPresetManager::Compress(root), 0) << "keyed by attributes: not rewritten";
    EXPECT_TRUE(root.GetChildren().GetLast()->GetAttributes().GetCount() == 1) << "B stays unpacked";
}

TEST(MPresetManagerCompress, FlattensTheExchangeFolder)
{
    MXmlItem root;
    LoadTree(root, "<r><Directory Name='online exchange'><Directory Name='x'/></Directory>"
                   "<Directory Name='ONLINE EXCHANGE'><preset name='A' compressed='1'/>"
                   "<Directory Name='1'><preset name='B' compressed='1'/>"
                   "<Directory Name='2'><preset name='C' compressed='1'/></Directory>"
                   "<preset name='D' compressed='1'/></Directory></Directory></r>");
    // Every preset here is already packed, so the 1 comes from the flattening, counted once
    // although two nested folders dissolve.
    EXPECT_EQ(MPresetManager::Compress(root), 1);
    const MXmlItem& exchange = *root.GetChildren().GetLast();
    // A folder's own presets come before those of its subfolders: D of folder 1 precedes C of
    // folder 2, although C stands first in the text.
    EXPECT_EQ(Names(exchange), "A,B,D,C");
    EXPECT_EQ(root.GetChildren().GetFirst()->GetChildren().GetCount(), 1) << "only the exact name";
}

TEST(MPresetManagerCompress, SetExchangeIndexSkipsPresetsThatHaveOneUnlessOverwriting)
{
    MXmlItem root;
    LoadTree(root,
             "<r><preset name='A' ExchangeIndex='7'/><preset name='B'/>"
             "<Directory Name='D'><preset name='C'/><preset name='E' ExchangeIndex='1'/></Directory></r>");
    // Without overwriting only B and C are stamped, giving 2; with it A and E are included, giving
    // 4.
    EXPECT_EQ(MPresetManager::SetExchangeIndex(root, 0, MStringT<60>("3")), 2);
    EXPECT_EQ(ToUTF8(root.GetChildren().GetFirst()->GetAttribute(MStringAndHashT<24>("ExchangeIndex"),
                                                                 MStringT<60>())),
              "7");
    EXPECT_EQ(MPresetManager::SetExchangeIndex(root, 1, MStringT<60>("3")), 4);
}

TEST(MPresetManagerCompress, APackedValueThatInflatesBeyondTheLimitIsRefused)
{
    // A megabyte of zeros packs to a few hundred bytes; the limit is set below it.
    std::string zeros(1 << 20, '\0');
    MXmlItem preset(MStringT<60>("preset"));
    preset.SetAttribute(MStringAndHashT<24>("name"), Text(MStringT<60>("bomb")));
    preset.SetAttribute(MStringAndHashT<24>("compressed"), Int(1));
    preset.SetValue(zeros.data(), static_cast<long long>(zeros.size()), 1);
    // The limit is shared by the whole program, so the old value is kept and put back below. The
    // zeros inflate to 1048576 bytes, sixteen times the 65536 allowed here.
    const long long saved = MXmlItem::MaxInflatedSize.exchange(65536);
    MXmlItem target;
    EXPECT_TRUE(Throws([&] { MPresetManager::LoadPresetXML(preset, target); },
                       "The data inflates to more than 65536 bytes.", 0));
    MXmlItem::MaxInflatedSize = saved;
}

TEST(MPresetManagerCompress, APackedValueThatFormsNoTreeIsRefusedAlsoIntoANamedTarget)
{
    const std::string junk = "settings of another program";
    MXmlItem preset(MStringT<60>("preset"));
    preset.SetAttribute(MStringAndHashT<24>("name"), Text(MStringT<60>("Pad")));
    preset.SetAttribute(MStringAndHashT<24>("compressed"), Int(1));
    preset.SetValue(junk.data(), static_cast<long long>(junk.size()), 1);
    // The target has a tag before the load, so a tag found afterwards proves nothing about the
    // packed bytes; the failure must still be reported, with the preset's name in the message.
    MXmlItem target(MStringT<60>("preset"));
    EXPECT_TRUE(Throws([&] { MPresetManager::LoadPresetXML(preset, target); },
                       "The preset \"Pad\" is damaged: its settings cannot be read.", 0));
}

} // namespace
