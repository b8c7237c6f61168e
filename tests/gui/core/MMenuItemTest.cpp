// The mark-up of menu rows: escaped titles, descriptions left as mark-up, the icon cell.

#include "gui/core/MMenu.h"

#include <gtest/gtest.h>

#include <string>

// Compares the whole row, so a changed attribute, space or order of attributes fails here. The
// title is bold although the last argument is 0.
TEST(MenuItemMarkup, TwoLineRow)
{
    const std::string row =
        MMenuItem::GetMenuSTML("Help", "Displays information about the control.", MStdIcon::Help, 0)
            .GetSTDString();
    EXPECT_EQ(
        row,
        "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 "
        "padding=3><center><img icon=help align=center valign=center></center></td><td valign=center "
        "autosize=1><left><b>Help</b><p><alpha value=128>Displays information about the control.</td></tr>");
}

TEST(MenuItemMarkup, TitlesAreEscapedDescriptionsAreMarkup)
{
    // The value -1 stands for no icon. The last argument, 1, puts a second pair of bold tags
    // around a title that is already bold in rows with a description.
    const std::string row =
        MMenuItem::GetMenuSTML("a<b & \"c\"", "<font color=red>x</font>", static_cast<MStdIcon::Enum>(-1), 1)
            .GetSTDString();
    // The title is plain text, so its <, & and quotes must become entities or they would be read
    // as tags.
    EXPECT_NE(row.find("<b><b>a&lt;b &amp; &quot;c&quot;</b></b>"), std::string::npos) << row;
    EXPECT_NE(row.find("<alpha value=128><font color=red>x</font></td>"), std::string::npos);
    // Without an icon the first cell stays, empty.
    EXPECT_NE(row.find("fillalpha=50 padding=3><center></center></td>"), std::string::npos);
}

TEST(MenuItemMarkup, OneLineRowBoldOpensWithoutClosing)
{
    // Without a description the title is not bold by default, and the second line with its alpha
    // tag is absent.
    const std::string plain = MMenuItem::GetMenuSTML("Copy", MStdIcon::ClipboardCopy, 0).GetSTDString();
    // The icon's name is taken from the same table the menu uses, so renaming the icon does not
    // break this test.
    EXPECT_EQ(plain,
              "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 "
              "padding=3><center><img icon=" +
                  std::string(MStdIcon::Names[MStdIcon::ClipboardCopy]) +
                  " align=center valign=center></center></td><td valign=center><left>Copy</td></tr>");
    const std::string bold =
        MMenuItem::GetMenuSTML("Copy", static_cast<MStdIcon::Enum>(-1), 1).GetSTDString();
    EXPECT_NE(bold.find("<left><b>Copy</td>"), std::string::npos);
    EXPECT_EQ(bold.find("</b>"), std::string::npos);
}
