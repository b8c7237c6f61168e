#pragma once

#include "gui/controls/MEdit.h"
#include "gui/core/MMenu.h"
#include "kernel/MStringList.h"

/// An edit with a drop-down button that opens a menu of predefined texts; choosing one puts it
/// into the edit, which stays freely editable. Up and Down open the menu too. GUI thread only.
class MComboEdit : public MEdit
{
public:
    /// A row of the drop-down: its text as plain content, and its own copy of the text.
    class MenuItem : public MMenuItem
    {
    public:
        explicit MenuItem(const MStringT<60>& text);
        MStringT<60> Text;
    };

    MComboEdit(MControl& parent, const MStringT<60>& name, const MStringT<60>& text = MStringT<60>());
    ~MComboEdit() override;

    void InitMenuButton();
    /// Replaces the menu's rows by one per text, in order.
    void SetList(const MStringList& texts);
    void OnMenuButtonClick(MOnClickParams& params);
    void OnShowMenuHandler(MOnNotifyParams& params);
    /// Opens the menu at the mouse.
    void OpenMenu();

    void LoadDefinition(MXmlItem& item) override;
    void GetHelpInfo(MXmlItem& item) override;
    int Event(const MSystemEventParams& params) override;

    /// The drop-down; its window lives under the GUI root.
    MMenuT<MList<MenuItem, 0>>* Menu = nullptr;
    MButton* MenuButton = nullptr;

private:
    // The desktop may delete the menu's window before the combo goes.
    MControlWatch mMenuWatch;
};
