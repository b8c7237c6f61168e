/*
 * Carries out the manager's commands: stepping to another preset, storing the settings, passing
 * them through the clipboard and closing the preset window. The commands on stored presets check
 * the binding, call LoadXML, work on FileTree and then either load a preset and make it current or
 * write the tree with SaveXML. Preset IDs are worked out against a list from GetPresetList, so
 * that list must be built after LoadXML and before an ID is looked up. The loading commands change
 * CurrentState after LoadPreset has returned, so an exception leaves the old preset current. The
 * clipboard commands use neither the tree nor the file.
 */
#include "presets/MPresetManager.h"

#include "gui/core/MClipboard.h"
#include "gui/core/MPresetBase.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "kernel/MException.h"
#include "kernel/MRand.h"
#include "kernel/MStringList.h"
#include "presets/MPresetWindow.h"
#include "presets/detail/PresetNames.h"

using namespace PresetNames;

namespace {

/// The Alt (Option) modifier of MControl::GetButtons.
constexpr int kAltModifier = 0x20;

/// Makes preset the manager's current preset by its ID in list.
void MakeCurrent(MPresetManager& manager, MXmlItem& preset, MPointerList<MXmlItem, 0>& list)
{
    manager.CurrentState->ID = MPresetManager::GetPresetID(preset, list);
    // The name may be empty, and the Presets button then shows the default caption.
    manager.CurrentState->Name = GetNameOrEmpty(preset);
}

/// The wrapped index of the preset step places from current (-1: none) in count presets.
int WrapIndex(int current, int step, int count)
{
    // With five presets, a step of 1 from 4 gives 5 % 5 = 0, and a step of -1 from 0 gives (-1 +
    // 500) % 5 = 4. From -1, a step of 1 gives the first preset. The count must be above 0, so
    // callers return early on an empty list.
    int index = current + step;
    if (index < 0) {
        index += 100 * count;
        // A step further back than 100 rounds stays negative and lands on the first preset. The
        // unsigned remainder needs an index that is not negative.
        if (index < 1)
            index = 0;
    }
    return static_cast<int>(static_cast<unsigned>(index) % static_cast<unsigned>(count));
}

} // namespace

void MPresetManager::ClosePresetWindow()
{
    if (PresetWindow == nullptr)
        return;
    MPresetWindow* window = PresetWindow;
    // Cleared before the teardown, so that a call coming back here meanwhile finds null and does
    // not delete the window twice.
    PresetWindow = nullptr;
    window->BeforeDestruction();
    delete window;
}

bool MPresetManager::LoadNextPreset(MControl* control, int step)
{
    if (!IsBound())
        return false;
    LoadXML();
    MPointerList<MXmlItem, 0> list;
    GetPresetList(FileTree, list, 1);
    if (list.GetCount() == 0)
        return false;
    // A broken preset never becomes current: stepping goes on past it, not back onto it.
    const bool goOn = mStoppedStep.stopped && IsSameText(mStoppedStep.current, CurrentState->ID);
    // Say preset 2 is current and 3 is broken: the first click throws at 3, and the next starts
    // from 3 and reaches 4. If another preset has become current meanwhile, the IDs differ and
    // stepping starts from that one.
    const int from = GetPresetIndexByID(FileTree, list, goOn ? mStoppedStep.at : CurrentState->ID);
    MXmlItem& preset = *list[WrapIndex(from, step, list.GetCount())];
    // Written before the load, so that it survives an exception. It is cleared below once the load
    // has returned.
    mStoppedStep = {true, GetPresetID(preset, list), CurrentState->ID};
    LoadPreset(preset, control);
    mStoppedStep.stopped = false;
    MakeCurrent(*this, preset, list);
    // Reads the name from CurrentState, so it must follow MakeCurrent.
    UpdatePresetName();
    ClosePresetWindow();
    return true;
}

bool MPresetManager::SelectRandomPreset(MControl* control)
{
    if (!IsBound())
        return false;
    LoadXML();
    MPointerList<MXmlItem, 0> list;
    GetPresetList(FileTree, list, 1);
    if (list.GetCount() == 0)
        return false;
    auto& random = MRandT<MRandBase, unsigned int>::Global();
    const unsigned count = static_cast<unsigned>(list.GetCount());
    MXmlItem* preset = nullptr;
    // Up to ten draws try to avoid the current preset, and the tenth stands whatever it is. A
    // single preset is thus simply loaded again; with two, an even draw repeats the current one
    // about once in 1024 times.
    for (int draw = 0; draw < 10; ++draw) {
        preset = list[static_cast<int>(random.Next() % count)];
        if (!IsSameText(GetPresetID(*preset, list), CurrentState->ID))
            break;
    }
    LoadPreset(*preset, control);
    MakeCurrent(*this, *preset, list);
    UpdatePresetName();
    MOnNotifyParams params;
    params.control = this;
    // Listeners already find the new preset in CurrentState, while the preset window is still
    // open.
    OnRandomPresetSelected.ExecuteImmediately(params);
    ClosePresetWindow();
    return true;
}

// Stores the present settings over the current preset and writes the file. It returns false when
// unbound, without an owner, with no presets or when the owner refuses; it throws when there are
// presets but none is selected.
bool MPresetManager::ReplaceCurrentPreset(MControl* control, char sentenceCase)
{
    if (!IsBound() || Owner == nullptr)
        return false;
    LoadXML();
    MPointerList<MXmlItem, 0> list;
    GetPresetList(FileTree, list, 0);
    if (list.GetCount() == 0)
        return false;
    const int index = GetPresetIndexByID(FileTree, list, CurrentState->ID);
    if (index < 0)
        throw MException("", MStringT<60>("No preset is selected."), 0);
    MXmlItem& preset = *list[index];
    // The owner stores into a fresh element: one that throws or refuses must not leave an
    // emptied preset behind to be saved.
    MXmlItem fresh;
    fresh.CopyOwnFields(preset);
    fresh.GetValue().SetString(MStringT<60>());
    // The new content is stored unpacked. A mark left over from the old preset would make readers
    // try to unpack it.
    fresh.DeleteAttribute(kCompressed);
    if (!Owner->SavePreset(fresh, list.GetCount(), control, 1, MStringT<60>()))
        return false;
    // GetAttribute without a name reads the attribute that HasAttribute has just found, so the two
    // calls must stay together.
    if (sentenceCase != 0 && fresh.HasAttribute(kName))
        fresh.SetAttribute(kName, Text(fresh.GetAttribute().GetString().GetSentence()));
    preset = fresh;
    SaveXML();
    return true;
}

// With withPath, "Drums/Kick" puts the preset Kick into the folder Drums; without it, the slash
// stays part of the name. The name is taken by value because it is cut down to its last part.
void MPresetManager::AddNamedPreset(MControl& control, MStringT<60> name, char withPath, char save)
{
    if (!IsBound() || Owner == nullptr)
        return;
    LoadXML();
    MXmlItem* folder = &FileTree;
    if (withPath != 0) {
        MStringList parts;
        name.Split(MChar('/'), parts);
        if (parts.GetCount() == 0)
            throw MException("", MStringT<60>("Cannot create a preset without any name."), 0);
        for (int i = 0; i + 1 < parts.GetCount(); ++i)
            folder = &folder->GetSubItem(kDirectory, MStringT<60>("Name"), Text(parts[i]));
        name = parts[parts.GetCount() - 1];
    }
    MXmlItem& preset = folder->AddSubItem(kPreset);
    if (!Owner->SavePreset(preset, 0, &control, 1, name))
        return;
    // Set after SavePreset, so this name prevails over one the owner may have stored.
    preset.SetAttribute(kName, Text(name));
    // With save 0 the preset stays in memory, which lets a caller add several and write the file
    // once.
    if (save != 0)
        SaveXML();
}

// The owner fills an element that already hangs in the tree. On a refusal or an exception it is
// detached again, or a later save would write an unfinished preset.
void MPresetManager::AddPreset(MControl& control, const MStringT<60>& defaultName)
{
    if (!IsBound() || Owner == nullptr)
        return;
    LoadXML();
    MXmlItem& preset = FileTree.AddSubItem(kPreset);
    bool stored = false;
    try {
        stored = Owner->SavePreset(preset, 0, &control, 0, defaultName);
    } catch (...) {
        (void)FileTree.DetachChild(preset);
        throw;
    }
    if (!stored) {
        (void)FileTree.DetachChild(preset);
        return;
    }
    SaveXML();
}

bool MPresetManager::ClipboardCopy(MControl& control)
{
    if (!IsBound() || Owner == nullptr)
        return false;
    try {
        // The element's name is the kind, which ClipboardPaste compares before it offers anything
        // to the owner.
        MXmlItem element(KindName);
        Owner->SavePreset(element, 0, &control, 1, MStringT<60>());
        MClipboard::Set(element, (control.GetButtons() & kAltModifier) == 0 ? 1 : 0);
        return true;
    } catch (const MException&) {
        return false;
    } catch (...) {
        MReportUnexpectedException("MPresetManager::ClipboardCopy");
        return false;
    }
}

bool MPresetManager::ClipboardPaste(MControl& control)
{
    if (!IsBound() || Owner == nullptr)
        return false;
    try {
        MXmlItem element;
        MClipboard::Get(element);
        // Only settings of this kind are offered to the owner: an empty clipboard or another
        // kind's settings would load its defaults over the current ones.
        if (!element.HasName(KindName))
            return false;
        // A refusal ends here, before listeners are told of a load.
        if (!Owner->LoadPreset(element, &control))
            return false;
        MOnNotifyParams params;
        params.control = Control;
        OnPresetLoaded.ExecuteImmediately(params);
        // The layout is redone after the listeners have run, so it takes in what they changed.
        // CurrentState is not touched here, as pasted settings are not a stored preset.
        if (Control != nullptr) {
            Control->DetectMinimalSize();
            Control->Initialize();
        }
        return true;
    } catch (const MException&) {
        return false;
    } catch (...) {
        MReportUnexpectedException("MPresetManager::ClipboardPaste");
        return false;
    }
}
