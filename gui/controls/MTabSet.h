#pragma once

#include "gui/content/MContent.h"
#include "gui/core/MControl.h"
#include "gui/core/MWindow.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MHandler.h"
#include "kernel/MList.h"
#include "kernel/MTypeStorage.h"

#include <cstdint>
#include <memory>
#include <vector>

class MButton;
class MLayoutHorizontal;
class MRepeaterButton;

/// A strip of tabs, each showing a content and owning an optional page that is shown while
/// the tab is selected. The strip scrolls (natural widths, two arrow buttons) or fits all tabs
/// into the control. The selection lives in the tab set or in a caller's integer, is saved in
/// the window state and reported through OnChange, queued. A tab may show its page in a window
/// of its own, and may carry an enable switch shown as an "Enable" button in a small container
/// on its right end. GUI thread only.
class MTabSet : public MControl
{
public:
    /// Bits of Options.
    enum : uint8_t
    {
        FitAllButtons = 1 << 0,
        EqualSizeButtons = 1 << 1,
        PopupTabs = 1 << 2,
        VerticalButtons = 1 << 3,
        ResizeWindowOnSelect = 1 << 4,
        EnableButtons = 1 << 5
    };

    /// One tab.
    class Button
    {
    public:
        Button(const MContent& content, MControl* page);
        /// Puts a popped-out page back.
        ~Button();
        Button(const Button&) = delete;
        Button& operator=(const Button&) = delete;

        /// Shown while the tab is selected; borrowed, may be null.
        MControl* Page = nullptr;
        MContent Content;
        /// The label at opacity 80, shown while the enable switch is off.
        MContent DimmedContent;
        /// Colourises the unselected tab when its alpha is not 0.
        MColor Color{0, 0, 0, 0};
        /// Colourises the selected tab when its alpha is not 0.
        MColor SelectedColor{0, 0, 0, 0};
        /// The measured length of the content along the strip.
        int32_t Length = 0;
        /// The caller's on/off byte; null: the tab has no switch.
        char* EnableSwitch = nullptr;
        /// Shows the page in its own window.
        MShowControlAsWindow Popup;
        /// Small controls on the tab's right end ("TabContainer"); a child of the tab set.
        MControl* Container = nullptr;
        MLayoutHorizontal* ContainerLayout = nullptr;
        MPointerList<MButton, 0> ContainerButtons;
        /// Queued when the tab's enable switch changes.
        MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnEnable;
        MButton* EnableButton = nullptr;
    };

    /// Bit 0 of fitAllButtons sets FitAllButtons; EnableButtons is on.
    MTabSet(MControl& parent, const MStringT<60>& name, int fitAllButtons);
    ~MTabSet() override;

    /// Paints the content of the tab at display position index inside rect.
    virtual void PaintItemContent(MDrawer& drawer, int index, MRectT<int> rect, MControlState::Set state);
    /// Opens the menu of the tabs; a choice selects its tab.
    virtual void ContextMenu();

    /// A new tab showing content with an optional page; the page is visible only for the first
    /// tab. The third argument is not used.
    Button* AddButton(const MContent& content, MControl* page, int unused = 0);
    int GetCount() const { return Buttons.GetCount(); }
    /// The tab at a display position (through Order when present).
    Button& GetTab(int position);
    /// The display position of tab (its index in Buttons); -1 when not ours.
    int GetPosition(const Button& tab) const;
    /// The selected display position, limited to the tabs.
    int GetSelected() const;
    /// Changes the selection storage (a value, a binding, or empty for the own value); see the
    /// rules in the source. notify queues OnChange.
    void SetSelected(MTypeStorage<int, int> selection, char notify);
    /// The rectangle of the tab at a display position (control coordinates).
    MRectT<int> GetButtonRect(int index);
    /// Scrolls the strip so that the tab at index shows.
    void EnsureVisible(int index);
    /// Updates the scroll buttons, the enable buttons and the tab containers.
    void ActualiseSubControls();
    /// Shows the selected page, hides the others, scrolls to the selection. Not reentrant.
    void Actualise() override;
    void InitializeControl() override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    uint8_t DetectResizability() override;
    void OnLeftButtonClick(MOnClickParams& params);
    void OnRightButtonClick(MOnClickParams& params);
    /// A choice of the tab menu: the position is the params' value.
    void OnContextMenuHandler(MOnNotifyParams& params);

    // --- Pop-up tabs, enable switches, tab containers -------------------------------------------

    /// Shows the page of the tab at position in its own window; false when PopupTabs is off or
    /// the tab has no page.
    char ShowTabPopup(int position);
    /// Puts the tab's page back when it is shown in its own window.
    void CloseTabPopup(int position);
    /// A popped-out page's window closed: the page goes back.
    void OnPopupCloseHandler(MOnNotifyParams& params);
    /// Gives the tab its container once.
    void CreateTabContainer(Button& tab);
    /// Adds a button to the tab's container, after an 8 x 8 spacer when spaced and not first.
    void AddTabContainerButton(Button& tab, MButton& button, char spaced);
    /// The click of an "Enable" button.
    void OnEnableButton(MOnNotifyParams& params);
    /// Reports a changed enable switch and lays the window out again.
    void ProcessEnableButtonClick(int position);

    // --- MControl -------------------------------------------------------------------------------

    void LoadDefinition(MXmlItem& item) override;
    void BeforeDestruction() override;
    void Paint(MDrawer& drawer) override;
    void GetHelpInfo(MXmlItem& item) override;
    bool HasHelpInfo() override { return true; }
    int PreEvent(MControl* hit, const MSystemEventParams& params) override;
    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    // --- Fields -----------------------------------------------------------------------------------

    MList<Button> Buttons;
    /// When present, display position i shows Buttons[Order[i]]; tabs can then be dragged.
    std::unique_ptr<std::vector<int32_t>> Order;
    MTypeStorage<int, int> Selection = MTypeStorage<int, int>::Value(0);
    int32_t HoverIndex = -1;
    int32_t ScrollOffset = 0;
    int32_t ActualiseDepth = 0;
    int32_t PressedIndex = -1;
    MRepeaterButton* LeftButton = nullptr;
    MRepeaterButton* RightButton = nullptr;
    MEvent<MOnItemParams<int>, MHandlerNoAdditionals> OnTabEnable;
    MEvent<MOnItemParams<MVector2DT<int>>, MHandlerNoAdditionals> OnTabMove;
    uint8_t Options = EnableButtons;

private:
    struct Metrics
    {
        int L = 0, R = 0, O = 0, Gap = 0;
    };
    Metrics GetTabMetrics();
    /// The container's smallest width, 0 without a container.
    static int ContainerWidth(const Button& tab);
    /// The first display position whose rectangle holds the point; -1 when none.
    int FindTabAt(MVector2DT<int> point);
    MRectT<int> GetClient() const { return ClientRect; }
    void RelayoutWindow();
    void QueueOnChange();
    void ProcessLeftPress(MVector2DT<int> point, uint8_t buttons);
    void ProcessMouseMove(MVector2DT<int> point);
    /// A page went: its tab has none from now on.
    void OnPageDestroyed(MOnNotifyParams& params);
};
