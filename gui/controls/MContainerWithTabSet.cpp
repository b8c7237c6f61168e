/*
 * Puts a strip of tabs above an area that shows one page at a time. AddPage hands each page both
 * to the area's switching layout and to its tab button, so a tab leads to its page. Generating
 * documentation walks the tabs by really selecting each one, and so leaves an undo step behind.
 */
#include "gui/controls/MContainerWithTabSet.h"

#include "gui/controls/MTabSet.h"
#include "gui/help/MDocumentationContext.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutSide.h"

namespace F = MControlFlags;

MContainerWithTabSet::MContainerType::MContainerType(MContainerWithTabSet& owner, const MStringT<60>& id)
    : MPanel(owner, id, 0), Owner(&owner)
{
    SetFlag(F::HelpIncludesParts, true);
    SetFlag(F::HelpToParent, false);
}

void MContainerWithTabSet::MContainerType::OnCollapsedChanged()
{
    MPanel::OnCollapsedChanged();
}

MContainerWithTabSet::MContainerWithTabSet(MControl& parent, const MStringT<60>& id) : MPanel(parent, id, 0)
{
    // The order matters: the strip's layout comes first, the page area takes the rest.
    TabSet = new MTabSet(*this, "TabSet", 0);
    TabSet->LayoutRatio = {100, 0};
    (new MLayoutTop(*this))->Add(*TabSet);
    MStringT<60> pagesId = id;
    pagesId << MStringT<60>("Panel");
    Pages = new MContainerType(*this, pagesId);
    SetClientLayout(Pages);
    PageLayout = new MLayoutSwitch(*Pages);
    TabSet->OnChange.Add(static_cast<MControl*>(this), &MControl::OnChangeForward);
}

void MContainerWithTabSet::OnCollapsedChanged()
{
    MPanel::OnCollapsedChanged();
}

void MContainerWithTabSet::AddPage(const MContent& content, MControl& page)
{
    // A page built under another parent is moved first, so that PageLayout, which lays out Pages,
    // gets a child of Pages.
    if (page.Parent != Pages)
        page.SetParent(Pages);
    PageLayout->Add(page);
    TabSet->AddButton(content, &page, 0);
}

void MContainerWithTabSet::MContainerType::ForwardGenerateDoc(MDocumentationContext& context)
{
    MTabSet* tabs = Owner != nullptr ? Owner->TabSet : nullptr;
    if (tabs == nullptr)
        return;
    // Read before the loop changes it. The undo step captures the index and the strip pointer by
    // value, because it runs after this method's locals are gone.
    const int selected = tabs->GetSelected();
    context.RememberUndo(*tabs, [tabs, selected] {
        tabs->SetSelected(MTypeStorage<int, int>::Value(selected), 1);
        tabs->Actualise();
    });
    for (int i = 0; i < tabs->GetCount(); ++i) {
        tabs->SetSelected(MTypeStorage<int, int>::Value(i), 1);
        tabs->Actualise();
        // A tab without a page is selected but documents nothing.
        if (MControl* page = tabs->GetTab(i).Page)
            page->GenerateDoc(context, MStringT<60>("#"), 0, 0);
    }
}
