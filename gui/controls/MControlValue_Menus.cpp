/*
 * Builds and answers the two menus of a value control: the default menu and the list of available
 * values. ShowValueSetMenu collects the contents, lets MValueSetMenuPlan choose a form, and shows
 * a popup, a grid or labelled columns. Each item carries its value index, and every form hands
 * that index to SelectAvailableValue, which sets the value and notifies listeners.
 */
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MValueControlMenus.h"
#include "gui/controls/MValueDrag.h"
#include "gui/controls/MValueSetMenuPlan.h"
#include "gui/core/MWindow.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutSide.h"

#include <string>
#include <vector>

namespace {
// A window-menu button for one planned item: frameless, carrying its value index under tag 0.
MButton& AddItemButton(MWindowMenu& menu, const MValueSetMenuPlan::Item& item, const MContent& content,
                       MLayout& strip, int minimalHeight)
{
    MContent shown = content;
    // The content is detached only when something differs; a change made without MakeWritable
    // could reach the caller's entry too.
    if (item.TextChanged || item.Current) {
        MContentData& data = shown.MakeWritable();
        if (item.TextChanged)
            data.Text = item.Text;
        if (item.Current) {
            data.Font = MStdFont::Bold;
            data.TextColor = MStdColor::Red;
        }
    }
    // The id is the item's place in the plan, while tag 0 holds the value index. The two can
    // differ, and the choice has to be made by the index.
    auto* button = new MButton(menu, MStringT<60>(std::to_string(item.Position).c_str()), shown);
    button->Tags.Set(0).SetNumber(item.Index);
    button->OnButtonClick.Add(&menu, &MWindowMenu::OnItemClick);
    button->ControlType = MControlType::NoBackground;
    if (minimalHeight > 0)
        button->MinClientSize.y = minimalHeight;
    strip.Add(*button);
    button->DetectMinimalSize();
    return *button;
}
} // namespace

void MControlValue::DefaultMenu()
{
    MValueControlMenus::ShowDefaultMenu(*this, [this](int64_t id) {
        MOnNotifyParams params;
        params.value = id;
        OnDefaultMenuHandler(params);
    });
}

void MControlValue::OnDefaultMenuHandler(MOnNotifyParams& params)
{
    // Ids other than 1 and 2 are ignored.
    if (params.value == 1) {
        ResetValues();
    } else if (params.value == 2) {
        DoHelp(MHelpReason::Key, this);
    }
}

void MControlValue::SelectAvailableValue(long long index)
{
    // The range is checked before the cast: an index above INT32_MAX would be cut to a different
    // int and select the wrong value.
    if (Value == nullptr || index < 0 || index > INT32_MAX)
        return;
    Value->SetAvailableValue(static_cast<int>(index));
    // A change handler may destroy the control, so the refresh runs only if it is still there.
    MControlWatch alive(this);
    ExecuteOnChangeImmediately();
    if (alive.IsAlive())
        ReInitializeForNewContent();
}

void MControlValue::ShowValueSetMenuHandler(MOnNotifyParams& params)
{
    SelectAvailableValue(params.value);
}

void MControlValue::ShowValueSetMenu()
{
    if (Value == nullptr || !HasValueFlag(ValueSetMenu))
        return;
    const int n = Value->GetAvailableValueCount();
    // A menu of thousands of items would take long to build and could not be used.
    if (n > kMaxValueSetMenuItems) {
        ShowEditText(0);
        return;
    }
    const int current = MValueDrag::IndexOfRatio(n, Value->GetRatio());
    std::vector<MContent> contents;
    std::vector<MValueSetMenuPlan::Entry> entries;
    // Both lists get one entry per value, even when a content has no data, so position i always
    // means value i. The item indexes used below depend on that.
    contents.reserve(n);
    entries.reserve(n);
    for (int i = 0; i < n; ++i) {
        contents.push_back(Value->GetAvailableValueContent(i));
        const MContentData* data = contents.back().GetData();
        MValueSetMenuPlan::Entry entry;
        if (data != nullptr) {
            entry.Text = data->ContentFlags.Has(MContentData::HasText) ? data->Text : MStringT<60>();
            entry.HasOther = data->ContentFlags.Has(MContentData::HasImage) ||
                             data->ContentFlags.Has(MContentData::HasSTML);
            // Compares all the bits, so text with an image sets HasOther and leaves TextOnly
            // false.
            entry.TextOnly = data->ContentFlags.GetBits() == MContentData::HasText;
        }
        entries.push_back(entry);
    }
    const MValueSetMenuPlan plan = MValueSetMenuPlan::Make(entries, current, Value->GetOptimalColumnCount(),
                                                           HasValueFlag(ValueSetWindowMenu));

    MWindowsModule* module = MValueControlMenus::ModuleOf(*this);
    if (plan.MenuForm == MValueSetMenuPlan::PopupMenu) {
        std::vector<MPopupMenuItem> items;
        // The popup form takes its items from the first column alone; PopupColumns passes on how
        // many columns to show.
        for (const auto& item : plan.Columns[0].Items) {
            MPopupMenuItem entry;
            entry.Content = contents[item.Index];
            entry.Id = item.Index;
            entry.Current = item.Current ? 1 : 0;
            items.push_back(entry);
        }
        MValueControlMenus::ShowPopup(*this, items, plan.PopupColumns,
                                      [this](int64_t id) { SelectAvailableValue(id); });
        return;
    }

    auto* menu = new MWindowMenu(*this, MStringT<60>());
    if (module != nullptr)
        module->SetCurrentPopup(menu);
    if (plan.MenuForm == MValueSetMenuPlan::Grid) {
        for (const auto& row : plan.Columns) {
            auto* strip = new MLayoutTop(*menu);
            for (const auto& item : row.Items) {
                // The grid doesn't mark the current value: clearing Current on a copy keeps the
                // button out of bold red, while a changed text still applies.
                MValueSetMenuPlan::Item plain = item;
                plain.Current = false;
                AddItemButton(*menu, plain, contents[item.Index], *strip, 0);
            }
        }
    } else {
        bool first = true;
        for (const auto& column : plan.Columns) {
            // A spacer goes before each column but the first, so three columns get two gaps.
            if (!first) {
                auto* gap = new MLayoutLeft(*menu);
                gap->Add(*new MSpacer(*menu, MStringT<60>()));
            }
            first = false;
            auto* strip = new MLayoutLeft(*menu);
            auto* label = new MStatic(*menu, MStringT<60>(), MContent(column.Label, MSet<char>(24)), 0);
            label->Font = MStdFont::Large2;
            label->LayoutBorder.x = 10;
            label->LayoutPlacement = 0;
            label->LayoutRatio = {0, 0};
            strip->Add(*label);
            strip->Add(*new MSpacer(*menu, MStringT<60>()));
            for (const auto& item : column.Items)
                AddItemButton(*menu, item, contents[item.Index], *strip, 20);
        }
    }
    // Connected before the menu is shown, so that a choice made in it finds its handler.
    menu->OnMenuItem.Add(this, &MControlValue::ShowValueSetMenuHandler);
    menu->ShowMenu();
}
