#include "gui/layouts/MLayout.h"

#include "gui/core/MDefinitionValues.h"
#include "gui/core/MStyle.h"
#include "gui/core/detail/PointerLists.h"
#include "xml/MXmlItem.h"

#include <algorithm>

namespace F = MControlFlags;

int MLayout::CurrentSizeComputer::GetW(MControl& c)
{
    int w;
    if (c.HasFlag(F::Plastic))
        w = c.MinimalSize.x;
    else
        w = std::max(c.MinimalSize.x, c.IsCollapsed() ? std::max(c.Size.x, c.CollapsedSize.x) : c.Size.x);
    return w + 2 * c.EffectiveLayoutBorder.x;
}

int MLayout::CurrentSizeComputer::GetH(MControl& c)
{
    const int m = c.IsCollapsed() ? 0 : c.MinimalSize.y;
    int h;
    if (c.HasFlag(F::Plastic))
        h = m;
    else
        h = std::max(m, c.IsCollapsed() ? c.CollapsedSize.y : c.Size.y);
    return h + 2 * c.EffectiveLayoutBorder.y;
}

int MLayout::MinimalSizeComputer::GetW(MControl& c)
{
    int w;
    if (c.IsCollapsed())
        w = c.CollapsedSize.x;
    else if (c.LayoutRatio.x == 0 && !c.HasFlag(F::Plastic))
        w = std::max(c.MinimalSize.x, c.Size.x);
    else
        w = c.MinimalSize.x;
    return w + 2 * c.EffectiveLayoutBorder.x;
}

int MLayout::MinimalSizeComputer::GetH(MControl& c)
{
    int h;
    if (c.IsCollapsed())
        h = c.CollapsedSize.y;
    else if (c.LayoutRatio.y == 0 && !c.HasFlag(F::Plastic))
        h = std::max(c.MinimalSize.y, c.Size.y);
    else
        h = c.MinimalSize.y;
    return h + 2 * c.EffectiveLayoutBorder.y;
}

MLayout::MLayout(MControl& control)
{
    control.Layouts.Add(this);
}

MLayout::MLayout() = default;

MLayout::~MLayout()
{
    while (Controls.GetCount() > 0)
        MLayout::UnregisterControl(*Controls[0]);
    Controls.Clear();
}

void MLayout::LoadDefinition(MXmlItem& item)
{
    if (item.HasAttribute("layoutspace"))
        LayoutSpace =
            MDefinitionInt(item.GetAttribute(), -MDefinitionLimits::Space, MDefinitionLimits::Space);
    if (item.HasAttribute("deflayoutborderx"))
        DefaultLayoutBorderX = MDefinitionInt(item.GetAttribute(), -1, MDefinitionLimits::Border);
    if (item.HasAttribute("deflayoutbordery"))
        DefaultLayoutBorderY = MDefinitionInt(item.GetAttribute(), -1, MDefinitionLimits::Border);
}

void MLayout::RegisterControl(MControl& control)
{
    // One layout entry per control: a second registration (here or in another layout) first
    // takes it out of the old one, which would otherwise keep it after it is deleted.
    if (control.ParentLayout != nullptr)
        control.ParentLayout->UnregisterControl(control);
    control.SetFlag(F::ClientControl, true);
    if (DefaultLayoutBorderX >= 0)
        control.LayoutBorder.x = DefaultLayoutBorderX;
    if (DefaultLayoutBorderY >= 0)
        control.LayoutBorder.y = DefaultLayoutBorderY;
    control.ParentLayout = this;
    Controls.Add(&control);
}

void MLayout::UnregisterControl(MControl& control)
{
    MGuiDetail::RemoveItem(Controls, &control);
    control.SetFlag(F::ClientControl, false);
    control.ParentLayout = nullptr;
}

void MLayout::Add(MControl& control)
{
    RegisterControl(control);
    control.LayoutSpan = 0;
}

void MLayout::GetMinSize(MControl& owner, MLayoutMeasure& m)
{
    MinimalSizeComputer computer;
    GetSizeOrMinSize(owner, m, computer);
}

void MLayout::GetSize(MControl& owner, MLayoutMeasure& m)
{
    CurrentSizeComputer computer;
    GetSizeOrMinSize(owner, m, computer);
}

void MLayout::Insert(int index, MControl& control)
{
    Add(control);
    const int last = Controls.GetCount() - 1;
    if (last < 0 || Controls[last] != &control || index >= last)
        return;
    const int target = std::max(index, 0);
    for (int i = last; i > target; --i)
        Controls[i] = Controls[i - 1];
    Controls[target] = &control;
}

MStyle* MLayout::GetFirstControlStyle() const
{
    if (Controls.GetCount() == 0)
        return nullptr;
    return &Controls[0]->GetWindowStyle();
}

int MLayout::GetLayoutSpacing() const
{
    MStyle* style = GetFirstControlStyle();
    if (style == nullptr)
        return 0;
    return std::max(0, style->GetMetrics(MStyleMetrics::DefLayoutSpace) + LayoutSpace);
}
