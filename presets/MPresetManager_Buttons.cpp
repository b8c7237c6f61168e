/*
 * Puts preset buttons into a control's caption and turns their clicks into loads, stores, menus
 * and windows of the manager. The builders create buttons through AddButton, which records each in
 * CaptionButtons and subscribes to its destruction, so the manager forgets a button before it is
 * gone. A click runs from the button's OnClick through OnClickForward to a manager method, which
 * gets the clicked control in its params. UpdatePresetName copies CurrentState into the name
 * button, so it has to run after the current preset changes. The lister and the root menu share
 * one numbering, the position among the presets directly under the root.
 */
#include "presets/MPresetManager.h"

#include "gui/controls/MButton.h"
#include "gui/core/MMenu.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "presets/MPresetWindow.h"
#include "presets/detail/PresetNames.h"

#include <algorithm>

using namespace PresetNames;

namespace {

using Button = MPresetManager::MPresetManagerCaptionButton;

/// Held with a click, loads a random preset instead of opening the window (Ctrl; Command on
/// the Mac).
constexpr int kControlModifier = 0x10;
// The ids of the fixed menu entries lie far above the preset rows, whose id is their index, so
// OnRootMenuHandler can tell both kinds apart by value alone.
constexpr long long kAddId = 100000;
constexpr long long kPresetsId = 100001;
constexpr long long kEditId = 100002;
// With 150 presets directly under the root, the menu lists the first 100, with the ids 0 to 99.
constexpr int kRootMenuRows = 100;

/// The control a caption button's click acts on: its button control, else its owner.
MControl* ClickedControl(const MOnNotifyParams& params)
{
    return params.GetControl();
}

// Counts presets among the direct children of root and does not look inside folders. With the
// children preset A, folder, preset B, index 1 gives B. The result is null for a negative index
// and for one past the last preset.
MXmlItem* FindRootPreset(MXmlItem& root, int index)
{
    if (index < 0)
        return nullptr;
    // The short circuit keeps index from counting down on a child that is not a preset.
    for (MXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext())
        if (IsPreset(*child) && index-- == 0)
            return child;
    return nullptr;
}

/// Runs a load of the caption buttons; its error (a broken packed preset) goes to a box over the
/// clicked control as plain text, instead of ending unseen at the event's edge.
template <class Load>
void LoadShowingErrors(MControl* control, Load load)
{
    // Exceptions of other types are not caught here and pass on to the caller.
    try {
        load();
    } catch (const MException& error) {
        MShowError(control, MContent(error.message, MSet<char>()));
    }
}

[[noreturn]] void ThrowPresetNotFound()
{
    throw MException("", MStringT<60>("Preset hasn't been found."), 0);
}

} // namespace

// --- The caption button ------------------------------------------------------------------------------

Button::MPresetManagerCaptionButton(MPresetManager& manager, const MStringT<60>& name,
                                    const MContent& content, Handler handler)
    : MCaptionButton(name, content, 0, MTypeStorage<char, char>()), Manager(&manager), ClickHandler(handler)
{
    OnClick.Add(this, &Button::OnClickForward);
}

// The subscribers must run here, while the button's members still exist. Without this call the
// manager would keep a dangling pointer in CaptionButtons, and perhaps in PresetButton.
Button::~MPresetManagerCaptionButton()
{
    MOnNotifyParams params;
    params.control = this;
    OnButtonDestroy.ExecuteImmediately(params);
}

void Button::OnClickForward(MOnItemParams<MCaptionButton*>&)
{
    // A button may be made without a handler, as CreateCaptionButtonRandom does when connect is 0.
    // Its click then ends here.
    if (Manager == nullptr || ClickHandler == nullptr)
        return;
    MOnNotifyParams params;
    // Both may be null, and then the handler receives a null control. Handlers that dereference it
    // test for that first.
    params.control = ButtonControl != nullptr ? ButtonControl : Owner;
    (Manager->*ClickHandler)(params);
}

// --- Builders ----------------------------------------------------------------------------------------

namespace {

// Creates a button, hands it to the control and notes it in the manager. The manager's list does
// not own the pointer: OnPresetButtonDestroy takes it out without deleting anything. A null help
// leaves HelpText as it was constructed, and a null handler gives a button that ignores clicks.
Button* AddButton(MPresetManager& manager, MControl& control, const char* name, const MContent& content,
                  int order, Button::Handler handler, const char* help)
{
    auto* button = new Button(manager, name, content, handler);
    // The cast to eight signed bits turns 156 into -100 and 161 into -95. The orders passed by the
    // builders lie in the same upper half, so their sequence survives the cast.
    button->Order = static_cast<int8_t>(order);
    if (help != nullptr)
        button->HelpText = help;
    // Subscribed before the control gets the button, so that its destruction is reported whenever
    // it happens.
    button->OnButtonDestroy.Add(&manager, &MPresetManager::OnPresetButtonDestroy);
    control.AddUserCaptionButton(button);
    manager.CaptionButtons.push_back(button);
    return button;
}

/// The Presets button's adaptive content: the current name (or the default caption) beside the
/// presets icon.
MContent PresetNameContent(MPresetManager& manager)
{
    const MStringT<60>& current = manager.CurrentState->Name;
    MContent content(current.IsEmpty() ? manager.DefaultCaption : current, MStdIcon::Presets,
                     static_cast<MSide::Enum>(1));
    // A real preset name gets one more text flag than the default caption.
    if (!current.IsEmpty())
        content.MakeWritable().TextFlags = content.GetData()->TextFlags.With(static_cast<char>(0x10));
    // Without borders of its own the name fits the height of a caption button.
    content.MakeWritable().SetBorderSize({0, 0});
    return content;
}

} // namespace

// Builds the row with rising order values: Presets, then Previous and Next for browse, Random for
// random, and finally Save and Create when browse comes together with a shown name. Save also
// needs EnableSecretFeatures. The result is the Presets button, whichever buttons follow it.
MPresetManager::MPresetManagerCaptionButton*
MPresetManager::CreateCaptionButton(MControl& control, int showName, char simple, char random, char browse)
{
    // Kept for UpdatePresetName, which leaves the buttons alone while this is 0.
    ShowPresetName = showName > 0 ? 1 : 0;
    Button* presets =
        AddButton(*this, control, "Presets", MContent(MStdIcon::Presets, MSet<unsigned char>()), 156,
                  simple != 0 ? &MPresetManager::OnSelectPresetSimple : &MPresetManager::OnSelectPreset,
                  "<name><img icon=presets /> Presets</name> button displays a window where you can load and "
                  "manage available "
                  "presets. Hold <control>Ctrl</control> when clicking to load a random preset instead.");
    PresetButton = presets;
    if (showName > 0) {
        presets->AdaptiveContent = PresetNameContent(*this);
        presets->CaptionFlags |= MCaptionButton::AdaptiveContentOn;
        presets->LayoutRatioX = 100;
        presets->MaximalWidth = 320;
    }
    // Follows the button added last, so that the separator ends the whole group under any mix of
    // options. With browse set, random 0 and showName 0 it lands on Next; with nothing optional it
    // stays on Presets.
    Button* last = presets;
    if (browse != 0) {
        AddButton(*this, control, "Previous", MContent(MStdIcon::LeftTriangle, MSet<unsigned char>()), 157,
                  &MPresetManager::OnLoadPreviousPreset,
                  "<name><img icon=lefttriangle> Left arrow</name> button loads the previous preset.");
        last = AddButton(*this, control, "Next", MContent(MStdIcon::RightTriangle, MSet<unsigned char>()),
                         158, &MPresetManager::OnLoadNextPreset,
                         "<name><img icon=righttriangle> Right arrow</name> button loads the next preset.");
    }
    if (random != 0)
        last = AddButton(*this, control, "Random", MContent(MStdIcon::Randomize, MSet<unsigned char>()), 159,
                         &MPresetManager::OnSelectRandomPreset,
                         "<name><img icon=randomize> Randomize</name> button loads a random preset.");
    if (browse != 0 && showName > 0 && MWindows::EnableSecretFeatures)
        last = AddButton(*this, control, "Save", MContent(MStdIcon::Save, MSet<unsigned char>()), 160,
                         &MPresetManager::OnReplaceCurrentPreset,
                         "<name><img icon=save> Save</name> button replaces the current preset.");
    if (browse != 0 && showName > 0)
        last = AddButton(*this, control, "Create", MContent(MStdIcon::Add, MSet<unsigned char>()), 161,
                         &MPresetManager::OnCreatePreset, nullptr);
    last->CaptionFlags |= MCaptionButton::Separated;
    return presets;
}

// Unlike the Random button of the full row, which loads an existing preset, this one calls
// Randomize. With connect 0 the manager does nothing on a click, and the reaction is left to other
// subscribers of the button's OnClick.
MPresetManager::MPresetManagerCaptionButton*
MPresetManager::CreateCaptionButtonRandom(MControl& control, char asText, char connect)
{
    const MContent content = asText != 0 ? MContent("Random", MSet<char>(24))
                                         : MContent(MStdIcon::Randomize, MSet<unsigned char>());
    Button* random = AddButton(
        *this, control, "Random", content, 166, connect != 0 ? &MPresetManager::OnRandomizeHandler : nullptr,
        "<name><img icon=randomize> Random</name> button generates random settings using the "
        "existing presets.");
    random->CaptionFlags |= MCaptionButton::Separated;
    return random;
}

// Both buttons carry the order 165, so the order value alone does not rank one before the other.
void MPresetManager::CreateCaptionButtonsCopyPaste(MControl& control)
{
    AddButton(
        *this, control, "Copy", MContent(MStdIcon::ClipboardCopy, MSet<unsigned char>()), 165,
        &MPresetManager::OnClipboardCopy,
        "<name><img icon=clipboardcopy> Copy</name> button copies the settings onto the system clipboard.");
    Button* paste = AddButton(
        *this, control, "Paste", MContent(MStdIcon::ClipboardPaste, MSet<unsigned char>()), 165,
        &MPresetManager::OnClipboardPaste,
        "<name><img icon=clipboardpaste> Paste</name> button loads the settings from the system clipboard.");
    paste->CaptionFlags |= MCaptionButton::Separated;
}

// Brings the shown name and the enabled state in line with the manager. Without a Presets button,
// or when the name is not shown, it returns early and the enabled state of the other buttons is
// not touched either.
void MPresetManager::UpdatePresetName()
{
    if (PresetButton == nullptr || ShowPresetName == 0)
        return;
    const MContent content = PresetNameContent(*this);
    PresetButton->AdaptiveContent = content;
    const bool bound = IsBound();
    // Sets the flag as well as the live control. ButtonControl may be null, and then the flag
    // alone carries the state.
    auto setEnabled = [bound](MCaptionButton* button) {
        button->CaptionFlags = bound ? (button->CaptionFlags | MCaptionButton::Enabled)
                                     : (button->CaptionFlags & ~MCaptionButton::Enabled);
        if (button->ButtonControl != nullptr)
            button->ButtonControl->SetEnabled(bound ? 1 : 0);
    };
    setEnabled(PresetButton);
    for (MPresetManagerCaptionButton* button : CaptionButtons)
        setEnabled(button);
    // The cast is unchecked and relies on the Presets button having an MButton as its control.
    // Initialize comes second so that it works with the new content.
    if (auto* control = static_cast<MButton*>(PresetButton->ButtonControl)) {
        control->SetAdaptiveContent(content);
        control->Initialize();
    }
}

// Runs from the button's destructor, so dying may be compared by address but no longer used as a
// button. The downcast holds because the destructor passes its own this.
void MPresetManager::OnPresetButtonDestroy(MOnNotifyParams& params)
{
    auto* dying = static_cast<MPresetManagerCaptionButton*>(params.control);
    if (dying == PresetButton)
        PresetButton = nullptr;
    // An address that is not in the list leaves it unchanged.
    CaptionButtons.erase(std::remove(CaptionButtons.begin(), CaptionButtons.end(), dying),
                         CaptionButtons.end());
}

// --- Click handlers ----------------------------------------------------------------------------------

void MPresetManager::OnSelectPreset(MOnNotifyParams& params)
{
    MControl* control = ClickedControl(params);
    // The control is dereferenced below, both for its modifier keys and as the place of the
    // window.
    if (!IsBound() || control == nullptr)
        return;
    if ((control->GetButtons() & kControlModifier) != 0)
        LoadShowingErrors(control, [&] { SelectRandomPreset(control); });
    else
        ShowPresetWindow(*control, 0);
}

void MPresetManager::OnSelectPresetSimple(MOnNotifyParams& params)
{
    // ShowRootMenu tests the binding itself, so the null test is enough here.
    if (MControl* control = ClickedControl(params))
        ShowRootMenu(*control, 0);
}

void MPresetManager::OnLoadPreviousPreset(MOnNotifyParams& params)
{
    MControl* control = ClickedControl(params);
    // The result is dropped: with an unbound manager or no presets the click has no effect and
    // shows no message.
    LoadShowingErrors(control, [&] { LoadNextPreset(control, -1); });
}

void MPresetManager::OnLoadNextPreset(MOnNotifyParams& params)
{
    MControl* control = ClickedControl(params);
    LoadShowingErrors(control, [&] { LoadNextPreset(control, 1); });
}

void MPresetManager::OnSelectRandomPreset(MOnNotifyParams& params)
{
    MControl* control = ClickedControl(params);
    LoadShowingErrors(control, [&] { SelectRandomPreset(control); });
}

void MPresetManager::OnReplaceCurrentPreset(MOnNotifyParams& params)
{
    MControl* control = ClickedControl(params);
    try {
        // The 0 keeps the letter case of the name. Having presets but none selected arrives as an
        // exception and is shown in the box below.
        ReplaceCurrentPreset(control, 0);
    } catch (const MException& error) {
        MShowError(control, MContent(error.message, MSet<char>(24)));
    }
}

void MPresetManager::OnCreatePreset(MOnNotifyParams& params)
{
    MControl* control = ClickedControl(params);
    if (!IsBound() || control == nullptr)
        return;
    try {
        // The 0 takes the generated name whole, without splitting it at slashes, and the 1 writes
        // the file at once.
        AddNamedPreset(*control, GenerateRandomName(), 0, 1);
    } catch (const MException& error) {
        MShowError(*control, MContent(error.message, MSet<char>(24)));
    }
}

void MPresetManager::OnRandomizeHandler(MOnNotifyParams& params)
{
    LoadShowingErrors(ClickedControl(params), [this] { Randomize(); });
}

void MPresetManager::OnClipboardCopy(MOnNotifyParams& params)
{
    // ClipboardCopy turns its exceptions into false and that result is dropped here, so a failed
    // copy shows no message.
    if (MControl* control = ClickedControl(params))
        ClipboardCopy(*control);
}

void MPresetManager::OnClipboardPaste(MOnNotifyParams& params)
{
    if (MControl* control = ClickedControl(params))
        ClipboardPaste(*control);
}

// --- Lister --------------------------------------------------------------------------------------------

void MPresetManager::Lister::GetContents(MControl& control, std::vector<MContent>& contents, int maximum)
{
    if (Manager == nullptr || Manager->Owner == nullptr)
        return;
    MPresetBase& owner = *Manager->Owner;
    // The limit counts what contents already holds, so a vector that is not empty on entry
    // receives fewer rows.
    for (MXmlItem* child = Manager->FileTree.GetChildren().GetFirst();
         child && static_cast<int>(contents.size()) < maximum; child = child->GetNext()) {
        if (!IsPreset(*child))
            continue;
        MContent content;
        (void)GetListedContent(owner, *child, content, control);
        // Added whatever GetListedContent returned. Leaving a row out would shift the later rows
        // against the index that FindRootPreset counts.
        contents.push_back(content);
    }
}

// Returns a pointer into the manager's tree, not a copy, so changes made through it change the
// tree. A missing manager and an index out of range end in the same exception.
MXmlItem* MPresetManager::Lister::GetItemRaw(int index)
{
    MXmlItem* item = Manager != nullptr ? FindRootPreset(Manager->FileTree, index) : nullptr;
    if (item == nullptr)
        ThrowPresetNotFound();
    return item;
}

// Fills result with a copy that is unpacked if needed, so the caller can change it without
// touching the tree.
void MPresetManager::Lister::GetItemExtracted(int index, MXmlItem& result)
{
    MXmlItem* item = GetItemRaw(index);
    if (!item->HasAttribute(kCompressed)) {
        result = *item;
        return;
    }
    LoadPresetXML(*item, result);
    // Comes after the load, which fills result from the packed data.
    CopySharedAttributes(*item, result);
}

// --- Root menu and the window toggle ------------------------------------------------------------------

void MPresetManager::ShowRootMenu(MControl& control, char withEdit)
{
    if (!IsBound())
        return;
    // Without its manager the lister would return no rows.
    PresetLister.Manager = this;
    LoadXML();
    std::vector<MContent> contents;
    PresetLister.GetContents(control, contents, kRootMenuRows);

    auto* menu = new MMenu(control, "Menu");
    if (control.Module != nullptr)
        control.Module->SetCurrentPopup(menu);
    // The row index becomes the id, which OnRootMenuHandler hands back to FindRootPreset. Both
    // sides skip folders, so the numbers agree.
    for (std::size_t i = 0; i < contents.size(); ++i)
        menu->GetList().Add(new MMenuItem(contents[i], static_cast<long long>(i)));
    menu->GetList().Add(
        new MMenuItem("Add", "Creates a new preset using current settings.", MStdIcon::Add, kAddId));
    menu->GetList().Add(
        new MMenuItem("Presets", "Displays a full presets window.", MStdIcon::Presets, kPresetsId));
    if (withEdit != 0)
        menu->GetList().Add(
            new MMenuItem("Edit", "Displays an editor for current settings.", MStdIcon::Pencil, kEditId));
    // The control and the subscription must be in place before Popup, because the handler depends
    // on both.
    MenuControl = &control;
    menu->OnItemChosen.Add(this, &MPresetManager::OnRootMenuHandler);
    menu->Popup();
}

void MPresetManager::OnRootMenuHandler(MOnNotifyParams& params)
{
    // The control that opened the menu may have gone while the menu was open.
    MControl* control = MenuControl.Get();
    const long long id = params.value;
    // Handled before the null test below, since editing needs no control and still works when the
    // opener has gone.
    if (id == kEditId) {
        MOnNotifyParams empty;
        OnEditRequested.Execute(MEventProcessor::Global(), empty);
        return;
    }
    if (control == nullptr || id < 0)
        return;
    if (id == kAddId) {
        AddPreset(*control, MStringT<60>());
        return;
    }
    if (id == kPresetsId) {
        ShowPresetWindow(*control, 0);
        return;
    }
    PresetLister.Manager = this;
    // The index is looked up in the tree as it stands now. If it no longer reaches a preset, the
    // choice is ignored.
    if (MXmlItem* preset = FindRootPreset(FileTree, static_cast<int>(id)))
        LoadPreset(*preset, control);
}

// Works as a toggle: a call while the window is visible closes it and opens nothing. A window that
// exists but is not visible is replaced by a new one.
void MPresetManager::ShowPresetWindow(MControl& control, char modal)
{
    if (PresetWindow != nullptr && PresetWindow->IsVisibleButMayBeEmpty(1)) {
        ClosePresetWindow();
        return;
    }
    // The new window is built before the old one is closed, so a constructor that throws leaves
    // PresetWindow as it was.
    auto window = std::make_unique<MPresetWindow>(*this, control);
    ClosePresetWindow();
    // From here on the raw pointer owns the window, and ClosePresetWindow deletes it.
    PresetWindow = window.release();
    MControl* holder = control.Window != nullptr ? control.Window : &control;
    // A window opened from a modal holder becomes modal too, whatever the caller asked for;
    // otherwise the holder could keep input away from it.
    if (modal != 0 || holder->HasFlag(MControlFlags::Modal))
        PresetWindow->ShowModal();
    else
        PresetWindow->Show();
}
