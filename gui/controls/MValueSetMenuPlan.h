#pragma once

#include "kernel/MString.h"

#include <cstdint>
#include <vector>

/// How a value control lays out the menu of a discrete value's available values: a grid of
/// buttons when the value asks for columns, a window of labelled columns when the list is long
/// or grouped ("group # text"), an ordinary pop-up menu otherwise. Pure planning: the control
/// builds the windows from the plan.
struct MValueSetMenuPlan
{
    /// One available value as the value presents it.
    struct Entry
    {
        MStringT<60> Text;
        /// The content shows something besides (or instead of) text: an image or styled text.
        bool HasOther = false;
        /// The content shows text alone.
        bool TextOnly = true;
    };

    enum Form : uint8_t
    {
        Grid,
        WindowMenu,
        PopupMenu
    };

    struct Item
    {
        /// The available-value index the item selects.
        int Index = 0;
        /// Its place in the menu (the button's id).
        int Position = 0;
        /// The text shown (for the window menu after the key is cut off).
        MStringT<60> Text;
        /// True when the text was changed from the value's own.
        bool TextChanged = false;
        /// The item of the current value: bold and red (all forms but the grid).
        bool Current = false;
    };

    struct Column
    {
        MStringT<60> Label;
        std::vector<Item> Items;
    };

    Form MenuForm = PopupMenu;
    /// Grid: rows of Columns items each. Window menu: labelled columns. Pop-up: one column.
    std::vector<Column> Columns;
    /// Pop-up menus with more than 32 items show count / 32 columns.
    int PopupColumns = 0;

    /// Plans the menu of entries (index = available-value index); current is the current
    /// value's index, optimalColumns the value's column wish, windowMenu whether long or grouped
    /// lists may become a window menu.
    static MValueSetMenuPlan Make(const std::vector<Entry>& entries, int current, int optimalColumns,
                                  bool windowMenu);

    /// The text up to its first space when that is not the first character, else the whole text.
    static MStringT<60> ShortName(const MStringT<60>& text);
};
