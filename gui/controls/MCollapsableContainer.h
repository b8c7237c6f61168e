#pragma once

#include "gui/core/MControl.h"

class MButton;
class MLayout;

/// A panel the user folds away to give its room to other controls. Its controls go into
/// ClientContainer; a "Collapse" button shows while it is open, an "Expand" button while it
/// is folded, in the panel (filling the folded panel) or in another control (the folded panel
/// then disappears). Collapsing shrinks the window by what the last expansion added, so the
/// window keeps its size over a collapse and an expansion. The folded state is the panel's own
/// (PanelCollapsed), saved with the window state as "CollapsedState"; the control's Collapsed
/// is not used.
class MCollapsableContainer : public MControl
{
public:
    /// buttonSide: the side of the collapse button's strip; collapseSide: the direction of
    /// folding; expandParent: where the expand button lives (null: the panel), expandLayout: the
    /// layout there that places it (null: none).
    MCollapsableContainer(MControl& parent, const MStringT<60>& id, const MStringT<60>& buttonText,
                          MSide::Enum buttonSide, MSide::Enum collapseSide, MControl* expandParent,
                          MLayout* expandLayout, char textInCollapseButton, char verticalTextOnExpand);
    /// An expand button living in another control goes with the panel.
    ~MCollapsableContainer() override;

    /// Toggles the panel (the click of either button).
    void OnButtonClick(MOnClickParams& params);
    /// Applies PanelCollapsed to the buttons, the client container, the layout and the ratios.
    void ActualiseCollapse();

    void InitializeState() override;
    /// Applies a state that was changed but not applied yet; otherwise nothing (no repaint).
    void Actualise() override;
    void OnCollapsedChanged() override;
    /// The base preparation, then the panel expanded (collapsed again when the manual is done).
    void PrepareGenerateDoc() override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    MControl* ClientContainer = nullptr;
    MButton* CollapseButton = nullptr;
    /// Null once an expand button living elsewhere has been deleted with its parent.
    MButton* ExpandButton = nullptr;
    MStringT<60> ButtonText;
    uint8_t Sideways = 0;
    MTypeStorage<char, char> PanelCollapsed = MTypeStorage<char, char>::Value(0);
    uint8_t AppliedCollapsed = 0;
    MVector2DT<int> SavedSizeDelta{-1, -1};
    uint8_t ExpandButtonElsewhere = 0;
    uint8_t RatiosSaved = 0;
    MVector2DT<int> CollapsedRatio;
    MVector2DT<int> ExpandedRatio;
    MLayout* ExternalLayout = nullptr;

private:
    void OnExpandButtonDestroyed(MOnNotifyParams& params);
};
