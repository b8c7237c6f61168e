/*
 * Adds a drop-down menu of predefined texts to an edit field. The button and the Up and Down keys
 * open the menu modally, and its close event copies the chosen row's text into the edit. SetList
 * rebuilds the rows, from a definition or from a caller.
 */
#include "gui/controls/MComboEdit.h"

#include "gui/controls/MButton.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/layouts/MLayoutSide.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

namespace F = MControlFlags;

MComboEdit::MenuItem::MenuItem(const MStringT<60>& text)
    : MMenuItem(MContent(text, MSet<char>(MContent::kValueTextFlags)), 0), Text(text)
{}

MComboEdit::MComboEdit(MControl& parent, const MStringT<60>& name, const MStringT<60>& text)
    : MEdit(parent, name, text, 1)
{
    // The menu is created under the parent, not under this control, so either of the two may be
    // destroyed first; the watch tells the destructor whether the menu still exists.
    // InitMenuButton subscribes to the menu and so has to come after this.
    Menu = new MMenuT<MList<MenuItem, 0>>(parent, MStringT<60>());
    mMenuWatch = Menu;
    InitMenuButton();
}

MComboEdit::~MComboEdit()
{
    // Nothing is deleted when the menu has already gone with its parent.
    if (MControl* menu = mMenuWatch.Get()) {
        mMenuWatch = nullptr;
        delete menu;
    }
}

void MComboEdit::InitMenuButton()
{
    MenuButton = new MButton(*this, "Menu", MContent(MStdIcon::DownTriangle, MSet<unsigned char>()));
    MenuButton->SetFlag(F::UseParentHelp, true);
    MenuButton->SetFlag(F::TabStop, false);
    MenuButton->LayoutRatio = {0, 100};
    MenuButton->OnButtonClick.Add(this, &MComboEdit::OnMenuButtonClick);
    Menu->OnClose.Add(this, &MComboEdit::OnShowMenuHandler);
    (new MLayoutRight(*this))->Add(*MenuButton);
}

void MComboEdit::SetList(const MStringList& texts)
{
    // The chosen row goes with the old rows.
    Menu->ChosenItem = nullptr;
    Menu->GetList().Clear();
    for (int i = 0; i < texts.GetCount(); ++i)
        Menu->GetList().Add(new MenuItem(texts[i]));
}

void MComboEdit::OpenMenu()
{
    Menu->PrepareForDisplay(nullptr);
    // The menu may be destroyed while ShowModal runs. This control's destructor deletes the menu,
    // so a menu that is still alive also means that the Menu member can still be read.
    MControlWatch self(Menu);
    Menu->ShowModal();
    if (self.IsAlive())
        Menu->PaintNow();
}

void MComboEdit::OnMenuButtonClick(MOnClickParams&)
{
    OpenMenu();
}

void MComboEdit::OnShowMenuHandler(MOnNotifyParams&)
{
    // Closing without a choice leaves the edited text as it was.
    if (Menu->ChosenId < 0 || Menu->ChosenItem == nullptr)
        return;
    // The cast relies on the menu holding only rows of type MenuItem, which is what SetList adds.
    SetText(static_cast<MenuItem*>(Menu->ChosenItem)->Text);
}

int MComboEdit::Event(const MSystemEventParams& params)
{
    if ((params.Type == MSystemEventType::KeyDown || params.Type == MSystemEventType::KeyUp) &&
        (params.KeyCode == MKeyCode::Up || params.KeyCode == MKeyCode::Down)) {
        // The menu opens on the press alone, but the release is consumed too, so the base edit
        // sees neither half of the keystroke.
        if (params.Type == MSystemEventType::KeyDown)
            OpenMenu();
        return 1;
    }
    return MEdit::Event(params);
}

void MComboEdit::LoadDefinition(MXmlItem& item)
{
    MEdit::LoadDefinition(item);
    MXmlItem& items = item.GetSubItem(MStringT<60>("items"));
    MStringList texts;
    MXmlItem::IteratorName child;
    // The iterator is advanced before the first read, so a list without items skips the loop and
    // SetList then leaves the menu empty.
    for (child.Reset(items, MStringT<60>("item")); ++child;)
        texts.Add(
            child.GetCurrent()->GetExistingAttribute(MStringAndHashT<24>(MStringT<60>("text"))).GetString());
    SetList(texts);
}

void MComboEdit::GetHelpInfo(MXmlItem& item)
{
    // The base entries are written first, then the control's name and description are set for the
    // combo edit.
    MEdit::GetHelpInfo(item);
    MSetHelpInfoText(item, HelpInfoControlName, "Combo-edit");
    MSetHelpInfoText(
        item, HelpInfoControlAttribute,
        "Combo-edit control is editable like a normal editor, however you can use button located on "
        "the right-hand side to show a menu containing the predefined values.");
    MAddHelpInfoLine(item,
                     "<control>Up, Down or Space key</control> or a click on the button shows the menu.");
}
