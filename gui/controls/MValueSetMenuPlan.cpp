#include "gui/controls/MValueSetMenuPlan.h"

namespace {
using Blank = MStringT<60>::CutOffClassificators::Whitespace;

bool Same(const MStringT<60>& a, const MStringT<60>& b)
{
    return a.GetLength() == b.GetLength() && MStringT<60>::CompareStringsCS(a, 0, b, 0, a.GetLength()) == 0;
}

bool IsEmpty(const MValueSetMenuPlan::Entry& entry)
{
    return !entry.HasOther && entry.Text.IsEmpty();
}

MStringT<60> Trimmed(MStringT<60> text)
{
    text.CutOffFromBeginningT<Blank>();
    text.CutOffFromEndT<Blank>();
    return text;
}

const MStringT<60>& GroupMark()
{
    static const MStringT<60> mark(" # ");
    return mark;
}

struct Placed
{
    MValueSetMenuPlan::Item Item;
    MStringT<60> Key;
    bool TextOnly = true;
};

// Places window-menu items in columns by their keys (see the value control's menu rules).
std::vector<MValueSetMenuPlan::Column> PlaceInColumns(std::vector<Placed>& items, bool grouped)
{
    std::vector<MValueSetMenuPlan::Column> columns;
    MStringT<60> running;
    int joined = 0;
    for (size_t j = 0; j < items.size(); ++j) {
        Placed& item = items[j];
        const Placed* next = j + 1 < items.size() ? &items[j + 1] : nullptr;
        bool start = j == 0;
        if (!start) {
            if (Same(item.Key, running) && (grouped || !item.Key.IsEmpty())) {
                ++joined;
            } else if (grouped || joined > 0 ||
                       (!item.Key.IsEmpty() && next != nullptr && Same(next->Key, item.Key))) {
                start = true;
            } else {
                item.Key = MStringT<60>();
            }
        }
        if (start) {
            joined = 0;
            MValueSetMenuPlan::Column column;
            if (!grouped && next != nullptr && !(Same(next->Key, item.Key)))
                item.Key = MStringT<60>();
            column.Label = item.Key;
            columns.push_back(std::move(column));
        }
        running = item.Key;
        if (!grouped && !item.Key.IsEmpty() && item.TextOnly) {
            const int length = item.Key.GetLength();
            if (item.Item.Text.GetLength() > length + 1) {
                const auto c = static_cast<char16_t>(item.Item.Text[length + 1]);
                if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
                    item.Item.Text =
                        item.Item.Text.GetSubString(length + 1, item.Item.Text.GetLength() - length - 1);
                    item.Item.TextChanged = true;
                }
            }
        }
        columns.back().Items.push_back(item.Item);
    }
    return columns;
}
} // namespace

MStringT<60> MValueSetMenuPlan::ShortName(const MStringT<60>& text)
{
    const int space = text.SearchCST(MStringT<60>(" "), 0);
    return space > 0 ? text.GetSubString(0, space) : text;
}

MValueSetMenuPlan MValueSetMenuPlan::Make(const std::vector<Entry>& entries, int current, int optimalColumns,
                                          bool windowMenu)
{
    MValueSetMenuPlan plan;
    const int n = static_cast<int>(entries.size());
    if (optimalColumns > 0) {
        plan.MenuForm = Grid;
        int made = 0;
        for (int i = 0; i < n; ++i) {
            if (IsEmpty(entries[i]))
                continue;
            if (made % optimalColumns == 0)
                plan.Columns.emplace_back();
            Item item;
            item.Index = i;
            item.Position = i;
            item.Text = entries[i].Text;
            plan.Columns.back().Items.push_back(item);
            ++made;
        }
        return plan;
    }

    // Collect; the first grouped text stops the collection.
    std::vector<Placed> collected;
    bool grouped = false;
    for (int i = 0; i < n && !grouped; ++i) {
        if (IsEmpty(entries[i]))
            continue;
        if (entries[i].Text.SearchCST(GroupMark(), 0) >= 0) {
            grouped = true;
            break;
        }
        Placed placed;
        placed.Item.Index = i;
        placed.Item.Position = static_cast<int>(collected.size());
        placed.Item.Text = entries[i].Text;
        placed.Item.Current = i == current;
        placed.Key = ShortName(entries[i].Text);
        placed.TextOnly = entries[i].TextOnly;
        collected.push_back(std::move(placed));
    }

    bool asWindow = false;
    if (grouped) {
        asWindow = windowMenu;
    } else if (windowMenu && collected.size() >= 20) {
        int run = 1;
        for (size_t j = 1; j < collected.size() && !asWindow; ++j) {
            run = !collected[j].Key.IsEmpty() && Same(collected[j].Key, collected[j - 1].Key) ? run + 1 : 1;
            asWindow = run >= 5;
        }
    }

    if (asWindow) {
        plan.MenuForm = WindowMenu;
        if (grouped) {
            collected.clear();
            for (int i = 0; i < n; ++i) {
                if (entries[i].Text.IsEmpty())
                    continue;
                Placed placed;
                placed.Item.Index = i;
                placed.Item.Position = i;
                placed.Item.Current = i == current;
                const int mark = entries[i].Text.SearchCST(GroupMark(), 0);
                if (mark >= 0) {
                    placed.Key = Trimmed(entries[i].Text.GetSubString(0, mark));
                    const int rest = mark + GroupMark().GetLength();
                    placed.Item.Text =
                        Trimmed(entries[i].Text.GetSubString(rest, entries[i].Text.GetLength() - rest));
                    placed.Item.TextChanged = true;
                } else {
                    placed.Item.Text = entries[i].Text;
                }
                collected.push_back(std::move(placed));
            }
        }
        plan.Columns = PlaceInColumns(collected, grouped);
        return plan;
    }

    // A pop-up menu. A grouped list (only when window menus are off) shows every entry, its
    // group and text as they stand.
    plan.MenuForm = PopupMenu;
    plan.Columns.emplace_back();
    if (grouped) {
        for (int i = 0; i < n; ++i) {
            if (IsEmpty(entries[i]))
                continue;
            Item item;
            item.Index = i;
            item.Position = static_cast<int>(plan.Columns[0].Items.size());
            item.Text = entries[i].Text;
            item.Current = i == current;
            plan.Columns[0].Items.push_back(item);
        }
    } else {
        for (Placed& placed : collected)
            plan.Columns[0].Items.push_back(placed.Item);
    }
    const int count = static_cast<int>(plan.Columns[0].Items.size());
    plan.PopupColumns = count > 32 ? count / 32 : 0;
    return plan;
}
