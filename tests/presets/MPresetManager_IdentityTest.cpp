/*
 * Checks how presets are listed, identified and loaded. A preset is known either by its index in
 * the flat list from GetPresetList or by a text ID built from its folder path, and the tests
 * convert in both directions against a list made from the same tree. The loading tests bind a
 * manager to an owner with Initialize, call LoadPreset, and then look at what the owner received,
 * how often listeners were notified and whether the bound control was laid out again.
 */
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "presets/MPresetManager.h"

#include "tests/gui/GuiTestSupport.h"
#include "tests/presets/TestPresets.h"

namespace {

// The names make order and case matter: b stands before A in the text but sorts after it, z is
// nested in A, and two folders differ only in the case of Randomizer.
const char* const kTree = "<r><preset name='P1'/><preset name='P2'/>"
                          "<Directory Name='b'><preset name='X'/></Directory>"
                          "<Directory Name='A'><preset name='Y'/><Directory Name='z'><preset name='Z'/>"
                          "</Directory></Directory>"
                          "<Directory Name='Randomizer'><preset name='R'/></Directory>"
                          "<Directory Name='randomizer'><preset name='r'/></Directory>"
                          "<Directory Name='Randomizer Multi'><preset name='M'/></Directory></r>";

std::string List(MXmlItem& root)
{
    MPointerList<MXmlItem, 0> list;
    MPresetManager::GetPresetList(root, list, 1);
    std::string text;
    for (int i = 0; i < list.GetCount(); ++i)
        text += (i ? "," : "") + ToUTF8(list[i]->GetAttribute(MStringAndHashT<24>("name"), MStringT<60>()));
    return text;
}

TEST(MPresetManagerIdentity, ListsPresetsBeforeSortedFoldersAndHidesTheRandomizers)
{
    MXmlItem root;
    LoadTree(root, kTree);
    // The root's presets come first, then folder A with Y and its subfolder's Z, then b with X.
    // Randomizer and Randomizer Multi are left out, while the lower-case randomizer is an ordinary
    // folder.
    EXPECT_EQ(List(root), "P1,P2,Y,Z,X,r");
    // This switch is global, so it is turned off again at the end; otherwise later tests would
    // list the hidden folders as well.
    MWindows::EnableSecretFeatures = true;
    EXPECT_EQ(List(root), "P1,P2,Y,Z,X,R,r,M");
    MWindows::EnableSecretFeatures = false;
}

TEST(MPresetManagerIdentity, IDsAndIndices)
{
    MXmlItem root;
    LoadTree(root, kTree);
    MPointerList<MXmlItem, 0> list;
    MPresetManager::GetPresetList(root, list, 1);
    // Entry 3 is Z, inside z inside A, and the folder names are joined with tildes. The root adds
    // no part, so P1 below is its own ID.
    EXPECT_EQ(ToUTF8(MPresetManager::GetPresetID(*list[3], list)), "A~z~Z");
    EXPECT_EQ(ToUTF8(MPresetManager::GetPresetID(*list[0], list)), "P1");

    // Names are matched with case. A leading tilde means an index instead: ~2 gives 2, ~1x reads
    // the digits up to the x, and a bare tilde gives 0. Negative numbers and those past the six
    // listed presets give -1, as does a preset in a hidden folder, since it is not in the list.
    const struct
    {
        const char* id;
        int index;
    } cases[] = {
        {"A~z~Z", 3},         {"a~z~Z", -1}, {"P2", 1}, {"p2", -1},  {"", -1},   {"~2", 2},
        {"b~X", 4},           {"~-1", -1},   {"~", 0},  {"~99", -1}, {"~1x", 1}, {"A~Q", -1},
        {"Randomizer~R", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPresetManager::GetPresetIndexByID(root, list, MStringT<60>(c.id)), c.index) << c.id;

    MXmlItem nameless;
    LoadTree(nameless, "<r><preset a='1'/><preset b='2'/></r>");
    MPointerList<MXmlItem, 0> two;
    MPresetManager::GetPresetList(nameless, two, 1);
    // Without a name the ID falls back to the position in the list. Two presets allow ~0 and ~1,
    // so ~2 is already out of range.
    EXPECT_EQ(ToUTF8(MPresetManager::GetPresetID(*two[1], two)), "~1");
    EXPECT_EQ(MPresetManager::GetPresetIndexByID(nameless, two, MStringT<60>("~2")), -1);
}

TEST(MPresetManagerIdentity, IdentityFromAttributes)
{
    MXmlItem root;
    LoadTree(root, "<r><preset a='1' ExchangeIndex='5' b='x y'/><preset><c/></preset></r>");
    MXmlItem& first = *root.GetChildren().GetFirst();
    // A nameless preset is described by its attributes, leaving out ExchangeIndex. The second
    // preset has only a child element and no attributes to build an ID from, so asking for one
    // throws.
    EXPECT_EQ(ToUTF8(MPresetManager::GetPresetName(first)), "a=1;b=x y;");
    EXPECT_TRUE(Throws([&] { (void)MPresetManager::GetPresetIDFromAttributes(*first.GetNext()); },
                       "Cannot merge presets without names.", 0));

    // A packed preset is known by its packed bytes.
    first.SetAttribute(MStringAndHashT<24>("compressed"), Int(1));
    first.SetValue("abc", 3, 0);
    // The packed bytes take precedence over the attributes a and b, which are still present. The
    // ID is a dollar sign followed by Base64, where abc becomes YWJj.
    EXPECT_EQ(ToUTF8(MPresetManager::GetPresetIDFromAttributes(first)), "$YWJj");
}

TEST(MPresetManagerIdentity, SharedAttributesStopAtTheFirstNumberMissingOnBoth)
{
    MXmlItem root;
    LoadTree(root, "<r><Directory Name='D' SharedAttribute0='f0' SharedAttribute1='f1' SharedAttribute2='f2' "
                   "SharedAttribute4='f4'><preset name='P' SharedAttribute2='p2'/></Directory></r>");
    MXmlItem& preset = *root.GetChildren().GetFirst()->GetChildren().GetFirst();
    MXmlItem target(MStringT<60>("t"));
    MPresetManager::CopySharedAttributes(preset, target);
    // Numbers 0 and 1 come from the folder, and for 2 the preset's own p2 wins over f2. Number 3
    // is missing on both, which ends the run, so f4 is not copied.
    EXPECT_EQ(Dump(target, false), "t[SharedAttribute0=f0;SharedAttribute1=f1;SharedAttribute2=p2;](){}");
}

// Records what it is handed during the call, because the tree flag can only be observed while a
// load is running. The record is made before a refusal is thrown.
class Owner : public MPresetBase
{
public:
    bool LoadPreset(MXmlItem& preset, MControl*) override
    {
        // The flag is read from the topmost ancestor, so the climb works for a preset at any
        // depth.
        MXmlItem* top = &preset;
        while (top->GetParent() != nullptr)
            top = top->GetParent();
        marked = (top->GetFlags() & MXmlItem::kFlagPresetTree) != 0;
        loaded = Dump(preset, false);
        if (refuse)
            throw MException("", MStringT<60>("no"), 0);
        return true;
    }
    std::string loaded;
    bool marked = false;
    bool refuse = false;
};

class Counter : public MEventTarget
{
public:
    void OnLoaded(MOnNotifyParams&) { ++count; }
    int count = 0;
};

TEST(MPresetManagerIdentity, LoadPresetUnpacksAddsSharedAttributesAndNotifiesOnce)
{
    Owner owner;
    Counter counter;
    MPresetManager manager;
    manager.OnPresetLoaded.Add(&counter, &Counter::OnLoaded);
    MXmlItem root;
    LoadTree(root, "<r><Directory Name='D' SharedAttribute0='s'><preset name='P' v='1'/></Directory></r>");
    MXmlItem& preset = *root.GetChildren().GetFirst()->GetChildren().GetFirst();
    EXPECT_FALSE(manager.LoadPreset(preset, nullptr)) << "unbound";

    manager.Initialize(owner, MStringT<60>("kind"), nullptr, MStringT<60>());
    // Packing first makes the load go through unpacking; the owner then sees v and the folder's
    // shared attribute, but no compressed mark.
    MPresetManager::Compress(root);
    EXPECT_TRUE(manager.LoadPreset(preset, nullptr));
    EXPECT_EQ(owner.loaded, "preset[name=P;v=1;SharedAttribute0=s;](){}");
    EXPECT_TRUE(owner.marked);
    EXPECT_EQ(counter.count, 1);

    owner.refuse = true;
    // An exception from the owner becomes a false result without a notification, so the count
    // stays at 1, and the root is left without the flag.
    EXPECT_FALSE(manager.LoadPreset(preset, nullptr));
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(root.GetFlags() & MXmlItem::kFlagPresetTree, 0);
}

TEST(MPresetManagerIdentity, ALoadedPresetLaysTheManagersControlOutAgain)
{
    GuiTestModule gui;
    const std::unique_ptr<MControl> window = std::make_unique<MControl>(gui.Desktop(), "w");
    auto* grown = new FixedControl(*window, "grown", 20, 10);
    window->SetClientLayout(grown);
    window->FirstInitialize();
    // A copy of the size after the first layout. The control grows from 20 by 10 to 50 by 30, so
    // the window must gain 30 and 20.
    const MVector2DT<int> before = window->MinimalSize;

    // The owner's settings make its control need more room.
    class Growing : public MPresetBase
    {
    public:
        explicit Growing(FixedControl& control) : mControl(control) {}
        bool LoadPreset(MXmlItem&, MControl*) override
        {
            // Only the wanted size changes here; the new layout has to come from the manager,
            // through the control given to Initialize.
            mControl.Need = {50, 30};
            return true;
        }

    private:
        FixedControl& mControl;
    } owner(*grown);
    // Declared after the window and the owner, so it is destroyed before both of the objects it
    // was bound to.
    MPresetManager manager;
    manager.Initialize(owner, MStringT<60>("kind"), window.get(), MStringT<60>());
    MXmlItem root;
    LoadTree(root, "<r><preset name='P'/></r>");
    ASSERT_TRUE(manager.LoadPreset(*root.GetChildren().GetFirst(), nullptr));
    EXPECT_EQ(window->MinimalSize.x - before.x, 30);
    EXPECT_EQ(window->MinimalSize.y - before.y, 20);
    EXPECT_EQ(grown->Size, (MVector2DT<int>{50, 30}));
}

TEST(MPresetManagerIdentity, SavePresetWithoutAControlTakesTheProposal)
{
    MPresetBase base;
    MXmlItem preset(MStringT<60>("preset"));
    // The silent call succeeds but writes no name. The later call with 0 adds the proposal, index
    // 4 becoming Preset 5, and keeps the info already set.
    EXPECT_TRUE(base.SavePreset(preset, 4, nullptr, 1, MStringT<60>()));
    EXPECT_TRUE(preset.GetAttributes().IsEmpty()) << "silent";
    EXPECT_FALSE(base.IsPresetContentNeedData());
    EXPECT_FALSE(base.LoadPreset(preset, nullptr));

    preset.SetAttribute(MStringAndHashT<24>("info"), Text(MStringT<60>("warm")));
    EXPECT_TRUE(base.SavePreset(preset, 4, nullptr, 0, MStringT<60>()));
    EXPECT_EQ(Dump(preset, false), "preset[info=warm;name=Preset 5;](){}");
}

} // namespace
