#pragma once

#include "gui/controls/MTreeControlT.h"

/// A node of a tree defined by a program or a definition: its content is its row and its text
/// its id. Children are owned and always listed.
class MTreeControlItem : public MTreeT<MTreeControlItem>
{
public:
    static constexpr bool kListsLazily = false;

    /// Enabled, open, with a check box, unchecked; empty single-line content.
    MTreeControlItem();

    MList<MTreeControlItem, 0>& GetChildren() { return Children; }
    bool HasChildren() const { return Children.GetCount() > 0; }
    void ForgetChildren() {}
    bool IsLink() const { return false; }
    bool IsListed() const { return true; }
    MStringT<60> GetID() const { return Content.GetText(); }
    MContent GetContent(MControl*, uint8_t) const { return Content; }

    /// Reads content, "check", "hascheckbox", "enabled", "open" and the child "item" elements;
    /// returns the last node marked "selected" in document order, or null.
    MTreeControlItem* LoadDefinition(MXmlItem& element);

    MContent Content;
    /// What the owner attaches to the node; an owned object is deleted with it.
    MAttachedValue UserObject;
};

extern template class MTreeControlT<MTreeControlItem>;

/// The tree of element "treecontrol": it owns a root read from the first child "item".
class MTreeControl : public MTreeControlT<MTreeControlItem>
{
public:
    MTreeControl(MControl& parent, const MStringT<60>& id) : MTreeControlT(parent, id) {}
    /// Creates a new default root and installs it.
    MTreeControlItem& CreateRoot();
    void LoadDefinition(MXmlItem& element) override;
};
