/*
 * Builds a tree from its definition: the control installs a fresh root, the root reads its child
 * "item" elements recursively, and the deepest call chain hands back the node to select. The rows
 * are laid out before that selection is applied, because scrolling to a node looks up its row. The
 * explicit instantiation emits the template's members here, matching the extern declaration in the
 * header.
 */
#include "gui/controls/MTreeControl.h"

#include "gui/controls/MTreeControlT_Impl.h"
#include "xml/MXmlItemIterators.h"

#include <vector>

template class MTreeControlT<MTreeControlItem>;

MTreeControlItem::MTreeControlItem() : Content(MStringT<60>(), MSet<char>(MContent::kValueTextFlags))
{
    Content.MakeWritable().Alignment = MAlignment::Left | MAlignment::Center;
}

MTreeControlItem* MTreeControlItem::LoadDefinition(MXmlItem& element)
{
    using MTreeControlDetail::IntAttribute;
    Content.LoadDefinition(element);
    if (element.HasAttribute("check"))
        SetCheck(IntAttribute(element, "check", 0));
    const struct
    {
        const char* name;
        uint8_t bit;
    } flags[] = {{"hascheckbox", MTreeNodeState::HasCheckBox},
                 {"enabled", MTreeNodeState::Enabled},
                 {"open", MTreeNodeState::Open}};
    // Only an attribute that is present changes its bit, so the constructor's defaults stay for
    // the others. The value is cut to eight bits before the test: 256 counts as off.
    for (const auto& flag : flags)
        if (element.HasAttribute(MStringAndHashT<24>(MStringT<60>(flag.name))))
            SetBit(flag.bit, static_cast<int8_t>(IntAttribute(element, flag.name, 0)) != 0);
    MTreeControlItem* selected = IntAttribute(element, "selected", 0) != 0 ? this : nullptr;
    MXmlItem::IteratorName sub;
    for (sub.Reset(element, MStringT<60>("item")); ++sub;) {
        auto* child = new MTreeControlItem;
        // The child is linked before it loads, because its own children take their depth from it.
        AppendChild(child);
        if (MTreeControlItem* marked = child->LoadDefinition(*sub.GetCurrent()))
            selected = marked;
    }
    return selected;
}

MTreeControlItem& MTreeControl::CreateRoot()
{
    auto* root = new MTreeControlItem;
    SetRoot(root);
    return *root;
}

void MTreeControl::LoadDefinition(MXmlItem& element)
{
    using MTreeControlDetail::IntAttribute;
    MTreeControlT::LoadDefinition(element);
    MTreeControlItem& root = CreateRoot();
    // Set after CreateRoot, since SetRoot reads this flag to decide whether the previous root is
    // deleted.
    TreeFlags |= OwnsRoot;
    MXmlItem& first = element.GetSubItem(MStringT<60>("item"));
    MTreeControlItem* marked = root.LoadDefinition(first);
    Actualise();
    if (marked != nullptr && marked != Selected) {
        Selected = marked;
        EnsureVisible(marked);
        Invalidate();
    }
    if (element.HasAttribute("checkboxes"))
        SetItemChecks(IntAttribute(element, "checkboxes", 0) != 0);
    if (element.HasAttribute("open")) {
        const bool open = static_cast<int8_t>(IntAttribute(element, "open", 0)) != 0;
        // The root's own open bit is left alone; the visiting order is irrelevant because each
        // node gets the same value.
        std::vector<MTreeControlItem*> stack(root.Children.begin(), root.Children.end());
        while (!stack.empty()) {
            MTreeControlItem* node = stack.back();
            stack.pop_back();
            node->SetOpen(open);
            stack.insert(stack.end(), node->Children.begin(), node->Children.end());
        }
        // Closing may have left the selected node without a row; the rebuild then selects the
        // first row.
        Actualise();
    }
}
