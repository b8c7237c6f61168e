#pragma once

#include "gui/controls/MPanel.h"

class MLayoutSwitch;
class MTabSet;

/// A tab set over a page area: each tab's page is a child of Pages, which shows the selected
/// one over its whole area. A change of the selected tab raises the container's OnChange.
class MContainerWithTabSet : public MPanel
{
public:
    /// The page area; its id is the container's followed by "Panel".
    class MContainerType : public MPanel
    {
    public:
        MContainerType(MContainerWithTabSet& owner, const MStringT<60>& id);
        void OnCollapsedChanged() override;
        /// Documents every tab's page (each tab selected in turn, under "#" without nesting);
        /// the selection is put back when the manual is done.
        void ForwardGenerateDoc(MDocumentationContext& context) override;
        MContainerWithTabSet* Owner = nullptr;
    };

    MContainerWithTabSet(MControl& parent, const MStringT<60>& id);
    void OnCollapsedChanged() override;
    /// A new tab showing content whose page, made by the caller under Pages, is page.
    void AddPage(const MContent& content, MControl& page);

    MTabSet* TabSet = nullptr;
    MContainerType* Pages = nullptr;
    MLayoutSwitch* PageLayout = nullptr;
};
