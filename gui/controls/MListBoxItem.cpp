/*
 * Builds the row state byte, writes checks through to a bound boolean, and measures and orders
 * text and content rows. Both row kinds pass their content to one height measure and their texts
 * to one comparison, so they size and sort alike. The content row also loads itself from a
 * definition element, passing the state through its ordinary setters.
 */
#include "gui/controls/MListBoxItem.h"

#include "gui/controls/MListBox.h"
#include "gui/core/detail/XmlValues.h"

#include <climits>

namespace {

int CompareWholeTexts(const MStringT<60>& a, const MStringT<60>& b)
{
    return MStringT<60>::CompareStrings(a, 0, b, 0, INT_MAX);
}

} // namespace

int MListBoxItem::MeasureContentHeight(MListBox& list, MContent& content, int width)
{
    MContentData* data = content.GetData();
    // Content without data takes no height.
    if (data == nullptr)
        return 0;
    return data->GetHeight(content, list.GetMeasuringDrawer(), width, nullptr);
}

MListItemState::Set MListBoxItemWithFeatures::GetState() const
{
    // The check fills the two low bits and is masked so that it cannot spill into the flags. A new
    // row gives 4 + 32 = 36; selected and checked as well, it gives 45.
    return static_cast<MListItemState::Set>(
        (Check & MListItemState::CheckMask) | (Enabled != 0 ? MListItemState::Enabled : 0) |
        (Selected != 0 ? MListItemState::Selected : 0) | (FourthFlag != 0 ? MListItemState::Fourth : 0) |
        (HasCheckBoxFlag != 0 ? MListItemState::HasCheckBox : 0));
}

void MListBoxItemWithFeaturesAndCheckStorage::SetCheck(int check)
{
    MListBoxItemWithFeatures::SetCheck(check);
    CheckChanged = 1;
    // Grayed (2) is written as true, as a boolean has no third value; Check itself keeps the 2.
    const bool on = check != 0;
    if (*CheckStorage.Used() != on)
        *CheckStorage.Used() = on;
}

// --- Text rows -----------------------------------------------------------------------------------

int MListBoxStringItem::GetItemHeight(MListBox& list, int width, MListItemState::Set state)
{
    MContent content = GetContent(list, state);
    return MeasureContentHeight(list, content, width);
}

MContent MListBoxStringItem::GetContent(MListBox&, MListItemState::Set)
{
    return MContent(Text, MContent::kValueTextFlags);
}

int MListBoxStringItem::Compare(const MStringT<60>& text) const
{
    return CompareWholeTexts(Text, text);
}

int MListBoxStringItem::Compare(const MListBoxItem& other) const
{
    // The cast is unchecked: other must be a text row too.
    return CompareWholeTexts(Text, static_cast<const MListBoxStringItem&>(other).Text);
}

// --- Content rows --------------------------------------------------------------------------------

MListBoxContentItem::MListBoxContentItem()
    : MListBoxContentItem(MContent(MStringT<60>(), MContent::kValueTextFlags))
{}

MListBoxContentItem::MListBoxContentItem(const MContent& content) : Content(content)
{
    MContentData& data = Content.MakeWritable();
    data.TextFlags = data.TextFlags.With(16);
    data.Alignment = MAlignment::Left | MAlignment::Center;
}

int MListBoxContentItem::GetItemHeight(MListBox& list, int width, MListItemState::Set)
{
    return MeasureContentHeight(list, Content, width);
}

int MListBoxContentItem::Compare(const MStringT<60>& text) const
{
    return CompareWholeTexts(Content.GetText(), text);
}

int MListBoxContentItem::Compare(const MListBoxItem& other) const
{
    return CompareWholeTexts(Content.GetText(),
                             static_cast<const MListBoxContentItem&>(other).Content.GetText());
}

void MListBoxContentItem::LoadDefinition(MXmlItem& element)
{
    Content.LoadDefinition(element);
    MContentData& data = Content.MakeWritable();
    // Set again after the load, so the flag holds whatever flags the load left.
    data.TextFlags = data.TextFlags.With(16);
    // An absent attribute keeps the present state: for a new row off, enabled, unselected and with
    // a check box.
    if (const MVariant* v = MGuiDetail::FindValue(element, "check"))
        SetCheck(v->GetInt32());
    if (const MVariant* v = MGuiDetail::FindValue(element, "hascheckbox"))
        SetHasCheckBox(static_cast<char>(v->GetInt8()));
    if (const MVariant* v = MGuiDetail::FindValue(element, "enabled"))
        SetEnabled(static_cast<char>(v->GetInt8()));
    if (const MVariant* v = MGuiDetail::FindValue(element, "selected"))
        SetSelected(static_cast<char>(v->GetInt8()));
}
