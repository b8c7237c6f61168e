/*
 * Builds a random preset by mixing stored ones, and makes up preset names from word lists.
 * Randomize reloads the preset tree, settles on a source folder, draws one of its sub-folders by
 * weight, loads a base preset from it, merges more drawn presets into that copy and passes the
 * result to Owner. The element pointers it gathers point into FileTree, so LoadXML has to run
 * before the first look-up. GenerateRandomName joins one word from each of two lists and falls
 * back to the current date and time when reading them throws.
 */
#include "presets/MPresetManager.h"

#include "gui/core/MPresetBase.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "kernel/MException.h"
#include "kernel/MRand.h"
#include "kernel/MStringFormatter.h"
#include "presets/detail/PresetNames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace PresetNames;

namespace {

MRandT<MRandBase, unsigned int>& Generator()
{
    return MRandT<MRandBase, unsigned int>::Global();
}

/// The element's weight; absent 100, negative 0 (a negative weight would let the sum and the
/// walk disagree).
int64_t WeightOf(const MXmlItem& item, const MStringAndHashT<24>& attribute)
{
    // GetAttribute is called without a name below, so it has to follow the HasAttribute test for
    // the same attribute directly.
    if (!item.HasAttribute(attribute))
        return 100;
    return std::max<int64_t>(0, item.GetAttribute().GetInt64());
}

/// The first item after whose weight the draw is used up; null when the walk ends first. Sums
/// in 64 bits; a total below minimum draws nothing and walks with the total.
MXmlItem* PickWeighted(const std::vector<MXmlItem*>& items, const MStringAndHashT<24>& attribute)
{
    int64_t total = 0;
    for (const MXmlItem* item : items)
        total += WeightOf(*item, attribute);
    // With weights 100, 0 and 50 the total is 150 and the draw is 0 to 149: 0 to 100 picks the
    // first item, 101 to 149 the last. If all weights are 0, rest starts at 0 and the first item
    // is taken; an empty vector gives null.
    int64_t rest =
        total > 0 ? static_cast<int64_t>(Generator().Next() % static_cast<uint64_t>(total)) : total;
    for (MXmlItem* item : items) {
        rest -= WeightOf(*item, attribute);
        if (rest <= 0)
            return item;
    }
    return nullptr;
}

MXmlItem* FindRootFolder(MXmlItem& root, const char* name)
{
    const MStringT<60> wanted(name);
    for (MXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext())
        if (IsFolder(*child) && IsSameText(GetNameOrEmpty(*child), wanted))
            return child;
    return nullptr;
}

int64_t IntegerOr(const MXmlItem& item, const char* name, int64_t absent)
{
    const MStringAndHashT<24> attribute((MStringT<60>(name)));
    return item.HasAttribute(attribute) ? item.GetAttribute().GetInt64() : absent;
}

int MixCount(int left, bool multi)
{
    // Multi takes half of what is left, capped at 8 but at least 3 while that many exist: 4 left
    // gives 3, 10 gives 5, 20 gives 8. Otherwise the count grows slowly: 10 left gives 2, 100
    // gives 6.
    if (multi)
        return std::max(std::min(3, left), std::min(8, left / 2));
    return std::max(1, std::min(7, static_cast<int>(std::floor(std::pow(static_cast<double>(left), 0.4)))));
}

bool IsBlank(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

MStringT<60> Trimmed(const MStringT<60>& text)
{
    int begin = 0;
    int end = text.GetLength();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.GetSubString(begin, end - begin);
}

} // namespace

int MPresetManager::Randomize()
{
    LoadXML();
    MXmlItem* const randomizer = FindRootFolder(FileTree, "Randomizer");
    MXmlItem* source = randomizer;
    bool multi = false;
    // The coin is tossed only when "Randomizer" exists. If "Randomizer Multi" is missing, the toss
    // changes nothing, and with neither folder the whole tree serves as the source.
    if (randomizer == nullptr || (Generator().Next() & 1) != 0) {
        if (MXmlItem* many = FindRootFolder(FileTree, "Randomizer Multi")) {
            source = many;
            multi = true;
        }
    }
    if (source == nullptr)
        source = &FileTree;

    MStringT<60> weightName("Probability");
    weightName << ProbabilitySuffix;
    const MStringAndHashT<24> weight(weightName);
    MXmlItem* chosen = source;
    bool postProcessing = true;
    std::vector<MXmlItem*> folders;
    for (MXmlItem* child = source->GetChildren().GetFirst(); child; child = child->GetNext())
        if (IsFolder(*child))
            folders.push_back(child);
    if (!folders.empty()) {
        if (MXmlItem* folder = PickWeighted(folders, weight)) {
            chosen = folder;
            postProcessing = IntegerOr(*folder, "AllowPostProcessing", 1) != 0;
        }
    }

    MPointerList<MXmlItem, 0> list;
    GetPresetList(*chosen, list, 0);
    std::vector<MXmlItem*> presets;
    for (int i = 0; i < list.GetCount(); ++i)
        presets.push_back(list[i]);

    bool loaded = false;
    if (presets.size() >= 2) {
        MXmlItem result;
        std::size_t base = 0;
        // The first preset decides for the whole list: without a weight attribute on it the draw
        // is uniform, and weights on later presets are ignored.
        if (!presets.front()->HasAttribute(weight)) {
            base = Generator().Next() % presets.size();
        } else {
            MXmlItem* picked = PickWeighted(presets, weight);
            if (picked != nullptr)
                base = static_cast<std::size_t>(std::find(presets.begin(), presets.end(), picked) -
                                                presets.begin());
        }
        LoadPresetXML(*presets[base], result);
        // The base leaves the candidates so that it cannot be merged with itself.
        presets.erase(presets.begin() + static_cast<std::ptrdiff_t>(base));

        if (IntegerOr(*chosen, "Merge", 1) != 0) {
            const int64_t mixes =
                IntegerOr(*chosen, "Iterations", MixCount(static_cast<int>(presets.size()), multi));
            // Each pass uses up one candidate, so an "Iterations" value above the number left
            // stops when the list is empty, and zero or less leaves the base unmixed.
            for (int64_t mix = 0; mix < mixes && !presets.empty(); ++mix) {
                const std::size_t index = Generator().Next() % presets.size();
                MXmlItem other;
                LoadPresetXML(*presets[index], other);
                presets.erase(presets.begin() + static_cast<std::ptrdiff_t>(index));
                result.RandomMerge(other, 1);
                CopySharedAttributes(other, result);
            }
        }
        CopySharedAttributes(*chosen, result);
        MVariant one;
        one.SetInt8(1);
        result.GetSubItem(MStringT<60>("ActivePreset")).SetAttribute(MStringAndHashT<24>("Edit"), one);
        result.SetFlags(result.GetFlags() | MXmlItem::kFlagPresetTree | MXmlItem::kFlagRandomizedTree);
        if (Owner != nullptr)
            loaded = Owner->LoadPreset(result, Control);
        result.SetFlags(result.GetFlags() & ~MXmlItem::kFlagRandomizedTree);
    } else {
        // Without two presets nothing is loaded, yet the events tell the owner as always.
        loaded = true;
    }

    // The mix corresponds to no stored preset, so the remembered ID and name are cleared before
    // the displayed name is refreshed.
    CurrentState->ID = MStringT<60>();
    CurrentState->Name = MStringT<60>();
    UpdatePresetName();
    if (postProcessing && Owner != nullptr)
        Owner->RandomizeUsingPresets();
    MOnNotifyParams params;
    params.control = this;
    OnRandomized.ExecuteImmediately(params);
    if (loaded) {
        MOnNotifyParams loadedParams;
        loadedParams.control = Control;
        OnPresetLoaded.ExecuteImmediately(loadedParams);
        if (Control != nullptr) {
            Control->DetectMinimalSize();
            Control->Initialize();
        }
    }
    return loaded ? 1 : 0;
}

MStringT<60> MPresetManager::ReadWordFromWordList(int list)
{
    const MStringT<60> path =
        MModule::GetDataPath_File_User_RootLevel(MStringT<60>::Format("WORDLIST{0}.txt").arg(list), 0);
    MFileStream file(path, MSet<unsigned char>(MFileMode::Read));
    const long long size = file.GetSize();
    if (size <= 0)
        throw MException("", MStringT<60>::Format("The word list \"{0}\" is empty.").arg(path), 0);
    // The draw is a byte offset, reduced below size. Offset 0 falls into the first line, which is
    // dropped, so the second is returned; the first comes up when the draw hits the last line. A
    // word's chance therefore grows with the length of the line before it.
    long long position = Generator().Next();
    if (position >= size)
        position %= size;
    file.Seek(position, MStream::SeekOrigin::Start);
    MStringT<60> line;
    file.ReadLine(line, 1);
    // The rest of the line the draw fell into is dropped; from the last line the list wraps
    // to its first, so no name ends in a blank.
    if (!file.ReadLine(line, 1)) {
        file.Seek(0, MStream::SeekOrigin::Start);
        file.ReadLine(line, 1);
    }
    return Trimmed(line);
}

MStringT<60> MPresetManager::GenerateRandomName()
{
    MStringT<60> name;
    try {
        name = ReadWordFromWordList(1);
        name << MStringT<60>(" ") << ReadWordFromWordList(2);
    } catch (const MException&) {
        return MDateTime::GetCurrent().GetString();
    }
    // Every ASCII letter is lowered first and the very first one raised afterwards, so "BLUE Sky"
    // becomes "Blue sky". Other characters pass through unchanged.
    MStringT<60> result;
    for (int i = 0; i < name.GetLength(); ++i) {
        char16_t c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char16_t>(c - 'A' + 'a');
        if (i == 0 && c >= 'a' && c <= 'z')
            c = static_cast<char16_t>(c - 'a' + 'A');
        result.AppendCharacters(MChar(c), 1);
    }
    return result;
}
