/*
 * Runs the preset commands against real preset files and a recording owner, from stepping, random
 * choice and mixing to caption buttons and the clipboard. Bound writes a file, binds a manager to
 * a ValueOwner and loads; a command then reaches the owner through SavePreset or LoadPreset, and
 * the test reads what the owner recorded. Random results are predicted by giving the global
 * generator and ReferenceDraws the same seed, so Seed has to come right before the command. That
 * generator and MWindows::EnableSecretFeatures are shared between tests, so a test that turns the
 * flag on turns it off again.
 */
#include "presets/MPresetManager.h"
#include "presets/MPresetWindow.h"

#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MClipboard.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "io/MModule.h"
#include "kernel/MException.h"
#include "kernel/MRand.h"

#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/DialogFixture.h"
#include "tests/presets/TestPresets.h"

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

/// An owner whose settings are one text "value"; it records what it loads and can refuse or
/// throw when asked to store.
class ValueOwner : public MPresetBase
{
public:
    // Writes nothing but "value", so other attributes found on a saved preset are the manager's
    // work. Throw is tested before Refuse, and both leave the preset untouched.
    bool SavePreset(MXmlItem& preset, int, MControl*, char, const MStringT<60>&) override
    {
        if (Throw)
            throw MException("", MStringT<60>("store failed"), 0);
        if (Refuse)
            return false;
        preset.SetAttribute(MStringAndHashT<24>("value"), PresetNames_Text(Value));
        return true;
    }
    bool LoadPreset(MXmlItem& preset, MControl*) override
    {
        // A preset without a value is recorded as "?", so that a load still shows in the list.
        Loaded.push_back(preset.GetAttribute(MStringAndHashT<24>("value"), MStringT<60>("?")).GetSTDString());
        LastLoaded = preset;
        return true;
    }
    // Counts the post-processing calls, which a folder can switch off with
    // AllowPostProcessing='0'.
    void RandomizeUsingPresets() override { ++PostProcessed; }
    static MVariant PresetNames_Text(const std::string& text)
    {
        MVariant v;
        v.SetString(Utf8(text));
        return v;
    }

    std::string Value = "new";
    bool Refuse = false;
    bool Throw = false;
    int PostProcessed = 0;
    std::vector<std::string> Loaded;
    MXmlItem LastLoaded;
};

/// A manager of a kind of its own whose file holds the XML text.
struct Bound
{
    // The file is written before the manager loads, so a kind can be used again: each Bound
    // replaces the content that an earlier one left. SandboxRoot comes first, ahead of the request
    // for a path.
    Bound(const std::string& kind, const std::string& xml)
    {
        SandboxRoot();
        const MStringT<60> path = MModule::GetDataPath_File_User_RootLevel(Utf8(kind + ".presets"), 0);
        MXmlItem tree;
        LoadTree(tree, xml);
        tree.SaveMBX(path, 0);
        manager.Initialize(owner, Utf8(kind), nullptr, MStringT<60>());
        manager.LoadXML();
    }
    // Declared before the manager, so it is destroyed after it and outlives the manager that is
    // bound to it.
    ValueOwner owner;
    MPresetManager manager;
};

/// The drand48 step of the C library: jrand48's signed 32-bit result taken as unsigned.
struct ReferenceDraws
{
    explicit ReferenceDraws(uint64_t seed)
    {
        // Splits the low 48 bits into three 16-bit words, lowest first, as jrand48 expects them:
        // 0x1234ABCD becomes 0xABCD, 0x1234, 0.
        for (int i = 0; i < 3; ++i)
            state[i] = static_cast<unsigned short>(seed >> (16 * i));
    }
    // The cast matters for the remainders taken later: a draw of -1 becomes 4294967295, and its
    // remainder by 5 is 0 instead of -1.
    unsigned Next() { return static_cast<unsigned>(jrand48(state)); }
    unsigned short state[3];
};

// Comparing this state after two runs from one seed shows whether they left the generator at the
// same point.
uint64_t GlobalState()
{
    return MRandT<MRandBase, unsigned int>::Global().GetState();
}
unsigned NextGlobal()
{
    return MRandT<MRandBase, unsigned int>::Global().Next();
}

// Replaces the whole state of the shared generator, so that its next outputs are those of
// ReferenceDraws with the same seed.
void Seed(uint64_t seed)
{
    MRandT<MRandBase, unsigned int>::Global().SetState(seed);
}

// The values 1 to 5 follow the order of the names, so a recorded value tells which preset was
// loaded.
const char* const kFive =
    "<p><preset name='a' value='1'/><preset name='b' value='2'/><preset name='c' value='3'/>"
    "<preset name='d' value='4'/><preset name='e' value='5'/></p>";

TEST(MPresetManagerCommands, NextAndPreviousWrapAtBothEnds)
{
    // An empty or unknown current preset behaves like index -1. Next gives -1 + 1 = 0, the value
    // 1; previous gives -2, which wraps over five presets to index 3, the value 4.
    const struct
    {
        const char* current;
        int step;
        const char* loaded;
    } cases[] = {
        {"c", 1, "4"}, {"e", 1, "1"}, {"a", -1, "5"}, {"", 1, "1"}, {"", -1, "4"}, {"gone", -1, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " " + std::to_string(c.step));
        Bound b("kNext", kFive);
        b.manager.CurrentState->ID = Utf8(c.current);
        ASSERT_TRUE(b.manager.LoadNextPreset(nullptr, c.step));
        ASSERT_EQ(b.owner.Loaded.size(), 1u);
        EXPECT_EQ(b.owner.Loaded[0], c.loaded);
        // These presets lie outside any folder, so ID and name are the same text.
        EXPECT_EQ(b.manager.CurrentState->ID.GetSTDString(), b.manager.CurrentState->Name.GetSTDString());
    }
    // One preset: previous without a current preset loads it.
    Bound one("kNextOne", "<p><preset name='only' value='1'/></p>");
    // Here -1 - 1 = -2, and adding the count of 1 once would still leave -1; the index has to wrap
    // fully to reach 0.
    ASSERT_TRUE(one.manager.LoadNextPreset(nullptr, -1));
    EXPECT_EQ(one.owner.Loaded, std::vector<std::string>{"1"});
}

TEST(MPresetManagerCommands, RandomDrawsFollowTheCLibraryAndAvoidTheCurrentPresetTenTimes)
{
    Bound b("kRandom", kFive);
    b.manager.CurrentState->ID = "b";
    // The current preset is carried from one seed to the next, so each later seed has to avoid
    // what the one before it selected.
    for (uint64_t seed : {1ull, 0x1234ABCDull, 0xFFFFFFFFFFFFull}) {
        Seed(seed);
        ReferenceDraws reference(seed);
        std::string expected;
        // Repeats the expected rule: draw, take the remainder by 5 as the index, and stop at the
        // first preset that is not the current one, after ten draws at the latest. A draw of 7
        // gives index 2, the letter c.
        for (int draw = 0; draw < 10; ++draw) {
            expected = std::string(1, static_cast<char>('a' + reference.Next() % 5));
            if (expected != b.manager.CurrentState->ID.GetSTDString())
                break;
        }
        const std::string before = b.manager.CurrentState->ID.GetSTDString();
        ASSERT_TRUE(b.manager.SelectRandomPreset(nullptr));
        EXPECT_EQ(b.manager.CurrentState->ID.GetSTDString(), expected) << seed;
        EXPECT_NE(b.manager.CurrentState->ID.GetSTDString(), before);
    }
    // The only preset is drawn ten times and then taken.
    Bound one("kRandomOne", "<p><preset name='only' value='1'/></p>");
    one.manager.CurrentState->ID = "only";
    // Set after Bound has loaded, so the count of draws starts with the command itself.
    Seed(7);
    ASSERT_TRUE(one.manager.SelectRandomPreset(nullptr));
    ReferenceDraws reference(7);
    for (int i = 0; i < 10; ++i)
        reference.Next();
    // Both generators must now give the same next value; a ninth or an eleventh draw as the last
    // one would leave them out of step.
    EXPECT_EQ(NextGlobal(), reference.Next()) << "exactly ten draws";
    EXPECT_EQ(one.owner.Loaded, std::vector<std::string>{"1"});
}

TEST(MPresetManagerCommands, RandomiserFoldersAreSkippedWithoutSecretFeatures)
{
    // The only preset lies in the Randomizer folder, so once that is skipped the commands have
    // nothing to choose and return false.
    Bound b("kHidden", "<p><Directory Name='Randomizer'><preset name='r' value='1'/></Directory></p>");
    EXPECT_FALSE(b.manager.LoadNextPreset(nullptr, 1));
    EXPECT_FALSE(b.manager.LoadNextPreset(nullptr, -1));
    EXPECT_FALSE(b.manager.SelectRandomPreset(nullptr));
    MWindows::EnableSecretFeatures = true;
    // EXPECT and not ASSERT: a failed ASSERT would leave the test here, with the flag still on for
    // the tests that follow.
    EXPECT_TRUE(b.manager.LoadNextPreset(nullptr, 1));
    MWindows::EnableSecretFeatures = false;
}

TEST(MPresetManagerCommands, ReplaceStoresOnlyWhatTheOwnerStoredAndKeepsTheRest)
{
    // The owner writes only "value", so the other four attributes can survive a replace only if
    // the manager keeps them.
    const char* xml = "<p><preset name='a' info='i' Favourite='1' ExchangeIndex='7' value='old'/></p>";
    {
        Bound b("kReplace", xml);
        b.manager.CurrentState->ID = "a";
        ASSERT_TRUE(b.manager.ReplaceCurrentPreset(nullptr, 0));
        // A second manager reads the file afresh, so the checks see what was saved and not the
        // tree in the first one's memory.
        MPresetManager again;
        ValueOwner owner;
        again.Initialize(owner, "kReplace", nullptr, MStringT<60>());
        again.LoadXML();
        MXmlItem& preset = *again.FileTree.GetChildren().GetFirst();
        ASSERT_TRUE(again.LoadPreset(preset, nullptr));
        EXPECT_EQ(owner.Loaded, std::vector<std::string>{"new"});
        for (const char* kept : {"name", "info", "Favourite", "ExchangeIndex"})
            EXPECT_TRUE(preset.HasAttribute(MStringAndHashT<24>(MStringT<60>(kept)))) << kept;
    }
    // An owner that refuses or throws leaves the preset as it was, in memory and in the file.
    for (int mode = 0; mode < 2; ++mode) {
        Bound b("kReplaceFail", xml);
        b.manager.CurrentState->ID = "a";
        b.owner.Refuse = mode == 0;
        b.owner.Throw = mode == 1;
        const std::string path = b.manager.FilePath.GetSTDString();
        // Read after Bound has loaded, because a first load may itself pack the presets and
        // rewrite the file.
        const std::string before = ReadBytes(path);
        if (mode == 0)
            EXPECT_FALSE(b.manager.ReplaceCurrentPreset(nullptr, 0));
        else
            EXPECT_TRUE(Throws([&] { b.manager.ReplaceCurrentPreset(nullptr, 0); }, "store failed", 0));
        EXPECT_EQ(ReadBytes(path), before);
        // Cleared so that the list holds just the load below, which shows that the preset in
        // memory still has its old value.
        b.owner.Loaded.clear();
        ASSERT_TRUE(b.manager.LoadPreset(*b.manager.FileTree.GetChildren().GetFirst(), nullptr));
        EXPECT_EQ(b.owner.Loaded, std::vector<std::string>{"old"});
    }
    Bound none("kReplaceNone", xml);
    // With no current preset there is nothing to replace, and the command throws instead of
    // returning false.
    EXPECT_TRUE(Throws([&] { none.manager.ReplaceCurrentPreset(nullptr, 0); }, "No preset is selected.", 0));
}

class PresetCommandsWindow : public ButtonFixture
{};

TEST_F(PresetCommandsWindow, NamedPresetsMakeTheirFoldersAndCancelledPresetsLeaveNoTrace)
{
    Bound b("kAdd", "<p><Directory Name='A'><preset name='x'/></Directory></p>");
    MControl& anyControl = MakeDialog("owner");
    // The last part of the path is the preset's name and the parts before it are folders. A exists
    // and B does not, so this call makes B, and the next call has to find it.
    b.manager.AddNamedPreset(anyControl, "A/B/C", 1, 1);
    b.manager.AddNamedPreset(anyControl, "A/B/D", 1, 1);
    const std::string dump = PeerDump(b.manager.FilePath.GetSTDString());
    // Shows that B and the packed preset C reached the file, with the owner's value stored inside
    // the packed content.
    EXPECT_NE(
        dump.find(
            "Directory[Name=s:B;](){preset[name=s:C;compressed=i:1;](mbx:preset[value=s:new;name=s:C;]"),
        std::string::npos)
        << dump;
    MXmlItem& a = *b.manager.FileTree.GetChildren().GetFirst();
    // The two children are x and B. A second folder A would have left this one with x alone.
    EXPECT_EQ(a.GetChildren().GetCount(), 2) << "A is reused";
    MXmlItem& folderB = *a.GetChildren().GetLast();
    EXPECT_EQ(Names(folderB), "C,D");
    EXPECT_TRUE(Throws([&] { b.manager.AddNamedPreset(anyControl, "", 1, 1); },
                       "Cannot create a preset without any name.", 0));

    // Mode 0 has the owner refuse and mode 1 has it throw. AddPreset's result is not looked at, so
    // a refusal is checked through the tree and the file, which must both be as before.
    for (int mode = 0; mode < 2; ++mode) {
        Bound c("kAddCancel", "<p><preset name='x'/></p>");
        c.owner.Refuse = mode == 0;
        c.owner.Throw = mode == 1;
        const std::string before = ReadBytes(c.manager.FilePath.GetSTDString());
        if (mode == 0)
            c.manager.AddPreset(anyControl, MStringT<60>());
        else
            EXPECT_TRUE(Throws([&] { c.manager.AddPreset(anyControl, MStringT<60>()); }, "store failed", 0));
        EXPECT_EQ(Names(c.manager.FileTree), "x");
        EXPECT_EQ(ReadBytes(c.manager.FilePath.GetSTDString()), before);
    }
}

TEST(MPresetManagerCommands, WeightsChooseSubFoldersByTheirShare)
{
    // r from 0 to 100 picks the first folder, 101 to 399 the second; the draw is r mod 400.
    const char* xml = "<p><Directory Name='Randomizer'>"
                      "<Directory Name='one' Probability='100'><preset name='a' value='1'/><preset name='b' "
                      "value='1'/></Directory>"
                      "<Directory Name='two' Probability='300'><preset name='c' value='2'/><preset name='d' "
                      "value='2'/></Directory>"
                      "</Directory></p>";
    // Counts the hits on each folder. The loop ends once both have three or the seeds run out, and
    // the test then asks for at least one each, so that neither branch goes unchecked.
    int checked[2] = {0, 0};
    for (uint64_t seed = 1; seed < 400 && (checked[0] < 3 || checked[1] < 3); seed += 7) {
        Bound b("kWeights", xml);
        ReferenceDraws reference(seed);
        reference.Next(); // the coin between the single and the multi folder
        // 400 is the sum of the weights 100 and 300. The first folder's range includes 100 itself,
        // so r = 100 still expects "1" and r = 101 expects "2".
        const unsigned r = reference.Next() % 400;
        Seed(seed);
        b.manager.Randomize();
        ASSERT_FALSE(b.owner.Loaded.empty());
        const std::string expected = r <= 100 ? "1" : "2";
        // Both presets of a folder have the same value, so the result names the folder whichever
        // of them is the base and whichever is mixed in.
        EXPECT_EQ(b.owner.Loaded.back(), expected) << "r=" << r;
        ++checked[r <= 100 ? 0 : 1];
    }
    EXPECT_GE(checked[0], 1);
    EXPECT_GE(checked[1], 1);

    // Negative weights count 0 and sums do not wrap: the only positive folder is chosen.
    const char* negative =
        "<p><Directory Name='Randomizer'>"
        "<Directory Name='neg' Probability='-2147483648'><preset value='n'/><preset value='n'/></Directory>"
        "<Directory Name='big' Probability='2147483647'><preset value='b'/><preset value='b'/></Directory>"
        "<Directory Name='big2' Probability='2147483647'><preset value='c'/><preset value='c'/></Directory>"
        "</Directory></p>";
    // With the negative weight counted as 0 the sum is 2 * 2147483647 = 4294967294, more than a
    // signed 32-bit integer holds. Either of the two big folders may win, so only "n" is ruled
    // out.
    for (uint64_t seed : {2ull, 4ull, 9ull, 12ull}) {
        Bound b("kNegative", negative);
        Seed(seed);
        b.manager.Randomize();
        ASSERT_FALSE(b.owner.Loaded.empty());
        EXPECT_NE(b.owner.Loaded.back(), "n") << seed;
    }
}

TEST(MPresetManagerCommands, MixingFollowsMergeIterationsAndTheComputedCounts)
{
    // Each preset gets an attribute name of its own, k0, k1 and so on, so attributes taken from
    // different presets never overwrite each other and can be counted in the result.
    auto presets = [](int count) {
        std::string xml;
        for (int i = 0; i < count; ++i)
            xml += "<preset k" + std::to_string(i) + "='" + std::to_string(i) + "'/>";
        return xml;
    };
    auto mixedDraws = [&](const std::string& folderAttributes, int count, bool multi) {
        const std::string folder = multi ? "Randomizer Multi" : "Randomizer";
        Bound b("kMix", "<p><Directory Name='" + folder + "' " + folderAttributes + ">" + presets(count) +
                            "</Directory></p>");
        // The same seed for each call, so the runs can be compared by where they leave the
        // generator.
        Seed(99);
        b.manager.Randomize();
        // Draws: the folder choice (single mode only), the base, then per mix one pick and a
        // coin per attribute and element; count the attributes taken in.
        return b.owner.LastLoaded.GetAttributes().GetCount();
    };
    // Merge 0: the base alone (its one attribute) and the ActivePreset child.
    EXPECT_EQ(mixedDraws("Merge='0'", 6, false), 1);
    // Iterations 50 with 5 presets left mixes in all 5 and stops: the generator ends where five
    // mixes leave it, not where four do.
    mixedDraws("Iterations='50'", 6, false);
    const uint64_t afterFifty = GlobalState();
    mixedDraws("Iterations='5'", 6, false);
    // Six presets less the base leave five, so 50 iterations and 5 must end at the same point.
    EXPECT_EQ(GlobalState(), afterFifty);
    mixedDraws("Iterations='4'", 6, false);
    // Shows that the comparison above can tell a run of five mixes from one of four.
    EXPECT_NE(GlobalState(), afterFifty);

    // The computed mix counts: m = 20 gives 8 and 3, m = 4 gives 3 and 1.
    const struct
    {
        // The presets that remain once the base is taken, so the folders below are filled with
        // left + 1 of them.
        int left;
        bool multi;
        // The count the manager should compute by itself when the folder has no Iterations. In a
        // single folder it is 1 for 5, 4 and 1 left alike.
        int mixes;
    } counts[] = {{20, true, 8}, {20, false, 3}, {4, true, 3}, {4, false, 1}, {5, false, 1}, {1, false, 1}};
    for (const auto& c : counts) {
        SCOPED_TRACE(std::to_string(c.left) + (c.multi ? " multi" : " single"));
        Bound b("kCount", std::string("<p><Directory Name='") +
                              (c.multi ? "Randomizer Multi" : "Randomizer") + "'>" + presets(c.left + 1) +
                              "</Directory></p>");
        Seed(5);
        b.manager.Randomize();
        // Each mix removes a preset; one more Randomize from the same seed with Iterations = the
        // expected count must give the same result.
        Bound same("kCountSame", std::string("<p><Directory Name='") +
                                     (c.multi ? "Randomizer Multi" : "Randomizer") + "' Iterations='" +
                                     std::to_string(c.mixes) + "'>" + presets(c.left + 1) +
                                     "</Directory></p>");
        // The first Randomize moved the shared generator on, so it is set back before the second;
        // otherwise the two results would not be comparable.
        Seed(5);
        same.manager.Randomize();
        // Compares the whole loaded trees as text, so a different base, pick or number of mixes
        // that changes the result shows up.
        const std::string first = Saved([&](MStream& s) { b.owner.LastLoaded.SaveXML(s, 0, 1); });
        const std::string second = Saved([&](MStream& s) { same.owner.LastLoaded.SaveXML(s, 0, 1); });
        EXPECT_EQ(first, second);
    }
}

TEST(MPresetManagerCommands, OnePresetLoadsNothingButRunsTheEventsAndPostProcessing)
{
    Bound b("kOne", "<p><preset name='a' value='1'/></p>");
    // A current preset is set so that the cleared name can be seen after Randomize.
    b.manager.CurrentState->ID = "a";
    b.manager.CurrentState->Name = "a";
    int randomized = 0;
    int loaded = 0;
    // Each event gets its own counter, so a missing or repeated call can be traced to one of them.
    struct Counter : MEventTarget
    {
        int* count;
        void On(MOnNotifyParams&) { ++*count; }
    } r, l;
    r.count = &randomized;
    l.count = &loaded;
    b.manager.OnRandomized.Add(&r, &Counter::On);
    b.manager.OnPresetLoaded.Add(&l, &Counter::On);
    b.manager.Randomize();
    // Nothing reaches the owner, yet OnPresetLoaded still fires once below; the event is no proof
    // of a load.
    EXPECT_TRUE(b.owner.Loaded.empty());
    EXPECT_TRUE(b.manager.CurrentState->Name.IsEmpty());
    EXPECT_EQ(b.owner.PostProcessed, 1);
    EXPECT_EQ(randomized, 1);
    EXPECT_EQ(loaded, 1);

    Bound off("kNoPost", "<p><Directory Name='Randomizer'><Directory Name='s' AllowPostProcessing='0'>"
                         "<preset value='1'/><preset value='2'/></Directory></Directory></p>");
    Seed(2);
    off.manager.Randomize();
    EXPECT_EQ(off.owner.Loaded.size(), 1u);
    // The sub-folder's AllowPostProcessing='0' stops the call that was counted once for kOne,
    // while the load itself still takes place.
    EXPECT_EQ(off.owner.PostProcessed, 0);
    EXPECT_EQ(off.owner.LastLoaded.GetExistingSubItem("ActivePreset")
                  ->GetAttribute(MStringAndHashT<24>("Edit"), MStringT<60>())
                  .GetSTDString(),
              "1");
}

TEST(MPresetManagerCommands, WordListLinesFollowTheDrawAndWrapFromTheLastLine)
{
    SandboxRoot();
    const std::string path = MModule::GetDataPath_File_User_RootLevel("WORDLIST1.txt", 0).GetSTDString();
    WriteBytes(path, "a\nb\nc\n");
    // Left unbound, because reading the word lists needs no owner and no kind.
    MPresetManager manager;
    // Positions 0..5: "a" "\n" "b" "\n" "c" "\n"; the word is the line after the one drawn into.
    const char* const expected[] = {"b", "b", "c", "c", "a", "a"};
    // Position 2 is "b" and gives "c". Position 4 is "c" and position 5 its line end; both lie in
    // the last line, so the next line is the first one, "a".
    for (unsigned position = 0; position < 6; ++position) {
        // A state whose next output is the position: output = bits 16..47 of the next state.
        bool found = false;
        // Tries seeds until the first draw has the wanted remainder by 6, then gives that seed to
        // the global generator, so the manager's own draw lands on the position.
        for (uint64_t seed = 0; seed < 200000 && !found; ++seed) {
            ReferenceDraws reference(seed);
            if (reference.Next() % 6 == position) {
                Seed(seed);
                found = true;
            }
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(manager.ReadWordFromWordList(1).GetSTDString(), expected[position]) << position;
    }
    // An empty list, or a missing one, gives the date-and-time name.
    WriteBytes(path, "");
    const std::string now = MDateTime::GetCurrent().GetString().GetSTDString();
    const std::string name = manager.GenerateRandomName().GetSTDString();
    // The clock may move on between the two calls, so only the first 8 characters are compared.
    EXPECT_EQ(name.substr(0, 8), now.substr(0, 8));
    WriteBytes(path, "WARM\n");
    WriteBytes(MModule::GetDataPath_File_User_RootLevel("WORDLIST2.txt", 0).GetSTDString(), "PAD\n");
    // With a single line in a list, each draw wraps back to that line, so no seed is needed. The
    // first word gets a capital and the second is put in lower case.
    EXPECT_EQ(manager.GenerateRandomName().GetSTDString(), "Warm pad");
}

} // namespace

namespace {

// Lists the button IDs in order, with "|" after a button that has the Separated flag and a space
// after each.
std::string ButtonNames(MPresetManager& manager)
{
    std::string names;
    for (MCaptionButton* button : manager.CaptionButtons)
        names +=
            button->ID.GetSTDString() + ((button->CaptionFlags & MCaptionButton::Separated) ? "|" : "") + " ";
    return names;
}

TEST_F(PresetCommandsWindow, CaptionButtonSetsFollowTheFlags)
{
    // The last row has secret features on and still no Save button, so the flag alone does not
    // bring it in.
    const struct
    {
        int showName;
        char simple, random, browse;
        bool secret;
        const char* names;
    } cases[] = {
        {0, 0, 0, 0, false, "Presets| "},
        {1, 0, 1, 1, false, "Presets Previous Next Random Create| "},
        {1, 0, 1, 1, true, "Presets Previous Next Random Save Create| "},
        {0, 0, 0, 1, true, "Presets Previous Next| "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        MWindows::EnableSecretFeatures = c.secret;
        MPresetManager manager;
        MWindow& w = MakeDialog("buttons");
        manager.CreateCaptionButton(w, c.showName, c.simple, c.random, c.browse);
        EXPECT_EQ(ButtonNames(manager), c.names);
        // Destroys the window and its buttons while the manager lives on, so the manager must have
        // dropped its pointers by the checks below.
        windows.pop_back();
        EXPECT_EQ(manager.PresetButton, nullptr);
        EXPECT_TRUE(manager.CaptionButtons.empty());
    }
    MWindows::EnableSecretFeatures = false;
}

TEST_F(PresetCommandsWindow, ButtonsOfADeletedCaptionBarAreForgottenAndUnboundButtonsDisabled)
{
    MPresetManager manager;
    MWindow& first = MakeDialog("first");
    manager.CreateCaptionButton(first, 1, 0, 1, 1);
    MakeDialog("second");
    manager.CreateCaptionButtonsCopyPaste(*windows.back());
    windows.pop_back(); // the Copy and Paste bar goes first
    // Only the Copy and Paste buttons may go; those of the first window still exist and have to
    // stay in the list.
    EXPECT_EQ(ButtonNames(manager), "Presets Previous Next Random Create| ");
    manager.UpdatePresetName();
    // With no owner bound there is nothing for the buttons to act on, so each has to lose its
    // Enabled flag.
    for (MCaptionButton* button : manager.CaptionButtons)
        EXPECT_EQ(button->CaptionFlags & MCaptionButton::Enabled, 0) << "an unbound manager";
    EXPECT_EQ(manager.PresetButton->AdaptiveContent.GetText().GetSTDString(), "Presets");
}

TEST_F(PresetCommandsWindow, PasteLoadsOnlySettingsOfItsOwnKind)
{
    Bound b("kPaste", "<p/>");
    MWindow& w = MakeDialog("paste");
    // The root element must carry the kind's name: an empty clipboard and an "other" element are
    // both refused, and neither may reach the owner.
    const struct
    {
        const char* clipboard;
        bool loaded;
    } cases[] = {{"", false}, {"<other value='x'/>", false}, {"<kPaste value='mine'/>", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        MClipboard::Set(Utf8(c.clipboard));
        b.owner.Loaded.clear();
        EXPECT_EQ(b.manager.ClipboardPaste(w), c.loaded);
        EXPECT_EQ(b.owner.Loaded.empty(), !c.loaded);
    }
    // Copy puts this kind's settings where Paste finds them.
    b.owner.Value = "copied";
    ASSERT_TRUE(b.manager.ClipboardCopy(w));
    // Copy writes a form that starts with "$" and not plain XML, so Paste has to read both this
    // and the XML of the table above.
    EXPECT_EQ(MClipboard::Get().GetSTDString().substr(0, 1), "$");
    ASSERT_TRUE(b.manager.ClipboardPaste(w));
    EXPECT_EQ(b.owner.Loaded.back(), "copied");
}

class PresetCommandsDialog : public DialogFixture
{};

TEST_F(PresetCommandsDialog, SaveWithoutACurrentPresetShowsTheErrorInABox)
{
    Bound b("kReplaceBox", kFive);
    std::string text;
    // Prepared before the command runs, since the box opens during the command. It takes the text
    // first and then clicks the first button.
    InModal<MMessageDialogWindow>([&](MWindowSystemHeadless&, MMessageDialogWindow& box) {
        text = ToUTF8(box.Info->Content.GetText());
        ClickOn(*box.Buttons[0]);
    });
    MOnNotifyParams params;
    params.control = owner;
    // ReplaceCurrentPreset throws this same message to its caller; called through the event
    // handler it ends up in a message box, and no exception leaves the call.
    b.manager.OnReplaceCurrentPreset(params);
    EXPECT_EQ(text, "No preset is selected.");
}

} // namespace
