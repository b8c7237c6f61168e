/*
 * Checks what a control takes over from the attributes of an XML element: names, flags, help,
 * captions, colours and numbers, including unknown names and values out of range. Most tests load
 * a fresh child of one window through the fixture and compare its public fields with the expected
 * result. Some load a second definition into the same control, to see what a load changes and what
 * it leaves, or load the window itself, to reach the layouts and children built from nested
 * elements.
 */
#include "gui/core/MControl.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

// The order of the members matters: the window is constructed under the desktop of gui, so gui has
// to be declared first, which also makes it outlive the window.
class ControlDefinition : public ::testing::Test
{
protected:
    /// A fresh child of a window, loaded from an element with these attributes.
    MControl& Loaded(const std::string& attributes)
    {
        // The parent is always the shared window, so controls loaded earlier in the same test
        // remain its children; the client layout test relies on that.
        auto* control = new MControl(window, "child");
        // The parsed tree is a temporary that is gone after this statement, so everything checked
        // later must have been taken into the control.
        control->LoadDefinition(*Definition("<control " + attributes + "/>"));
        return *control;
    }
    GuiTestModule gui;
    MControl window{gui.Desktop(), "window"};
};

} // namespace

TEST_F(ControlDefinition, NoAttributesChangeNothing)
{
    MControl& plain = Loaded("");
    // Built with the same parent and name but never loaded, so the comparison follows the
    // constructor's defaults instead of repeating them here.
    MControl reference(window, "child");
    EXPECT_EQ(plain.Flags, reference.Flags);
    EXPECT_EQ(plain.Flags2, reference.Flags2);
    EXPECT_EQ(plain.ID.GetSTDString(), "child");
    EXPECT_EQ(plain.ControlType, reference.ControlType);
    EXPECT_EQ(plain.LayoutPlacement, reference.LayoutPlacement);
    EXPECT_EQ(plain.CaptionButtons, reference.CaptionButtons);
    EXPECT_EQ(plain.Children.GetCount(), 0);
}

TEST_F(ControlDefinition, NamedAttributesFallBackAsTheTablesSay)
{
    // An empty or unknown controltype ends as Window, whereas the rows without that attribute keep
    // Control. An unknown font falls back to Normal, but "LARGE2" is found despite its case.
    // Placement names do depend on case: "left" gives Center, not Left.
    const struct
    {
        const char* attributes;
        int controlType, font, placement;
    } cases[] = {
        {"controltype=\"\"", MControlType::Window, 0, MAlignment::Left},
        {"controltype=\"nosuch\"", MControlType::Window, 0, MAlignment::Left},
        {"controltype=\"empty\"", MControlType::Empty, 0, MAlignment::Left},
        {"controltype=\"MenuBar\"", MControlType::MenuBar, 0, MAlignment::Left},
        {"font=\"LARGE2\"", MControlType::Control, MStdFont::Large2, MAlignment::Left},
        {"font=\"heavy\"", MControlType::Control, MStdFont::Normal, MAlignment::Left},
        {"layoutplacement=\"Right,Bottom\"", MControlType::Control, 0,
         MAlignment::Right | MAlignment::Bottom},
        {"layoutplacement=\"xxx\"", MControlType::Control, 0, 7},
        {"layoutplacement=\"left\"", MControlType::Control, 0, MAlignment::Center},
    };
    for (const auto& c : cases) {
        MControl& control = Loaded(c.attributes);
        EXPECT_EQ(control.ControlType, c.controlType) << c.attributes;
        EXPECT_EQ(control.Font, c.font) << c.attributes;
        EXPECT_EQ(control.LayoutPlacement, c.placement) << c.attributes;
    }
}

TEST_F(ControlDefinition, CaptionTypeIsReadAfterTheCaptionWhateverTheOrder)
{
    // A caption by itself sets the type to Normal, as checked after the loop. Small must survive
    // in both orders, so that default may not overwrite an explicit type.
    for (const char* attributes :
         {"caption=\"Title\" captiontype=\"small\"", "captiontype=\"small\" caption=\"Title\""}) {
        MControl& control = Loaded(attributes);
        EXPECT_EQ(control.CaptionText.GetSTDString(), "Title");
        EXPECT_EQ(control.CaptionType, MCaptionType::Small);
    }
    EXPECT_EQ(Loaded("caption=\"Title\"").CaptionType, MCaptionType::Normal);
    EXPECT_EQ(Loaded("captiontype=\"huge\"").CaptionType, MCaptionType::None);
}

TEST_F(ControlDefinition, HelpAttributes)
{
    MControl& quiet = Loaded("showhelp=\"0\"");
    EXPECT_EQ(quiet.CaptionButtons & 8, 8) << "showhelp 0 keeps the help button";

    MControl& empty = Loaded("help=\"\"");
    // These three fields are set by hand so that the second load has something to change. An empty
    // help text clears the message, but does not count as help of its own: the parent's help stays
    // in use and no button is added.
    empty.CaptionButtons = 0;
    empty.SetFlag(F::UseParentHelp, true);
    empty.HelpMessage = "old";
    empty.LoadDefinition(*Definition("<c help=\"\" showhelp=\"0\"/>"));
    EXPECT_EQ(empty.HelpMessage.GetSTDString(), "");
    EXPECT_TRUE(empty.HasFlag(F::UseParentHelp));
    EXPECT_EQ(empty.CaptionButtons, 0);

    // A text that is not empty makes the control stop using its parent's help and brings the help
    // button, bit 8, even though showhelp is 0.
    MControl& helped = Loaded("");
    helped.CaptionButtons = 0;
    helped.SetFlag(F::UseParentHelp, true);
    helped.LoadDefinition(*Definition("<c help=\"Explains\" showhelp=\"0\"/>"));
    EXPECT_FALSE(helped.HasFlag(F::UseParentHelp));
    EXPECT_EQ(helped.CaptionButtons, 8);
    // Cleared again so that the bit can only come from the load that follows.
    helped.CaptionButtons = 0;
    helped.LoadDefinition(*Definition("<c/>"));
    EXPECT_EQ(helped.CaptionButtons, 8) << "an absent showhelp counts as 1";
}

TEST_F(ControlDefinition, FlagsFollowTheLowestBit)
{
    // The 2 for tabstop is the telling value: it is not zero, but its lowest bit is, so the flag
    // ends up off. The single autodetectminimalsize attribute governs both the X and the Y flag.
    MControl& cleared = Loaded("autodetectminimalsize=\"0\" tabstop=\"2\" movetoscreencenter=\"0\" "
                               "savesubcontrolstate=\"0\" closeonescape=\"0\"");
    EXPECT_FALSE(cleared.HasFlag(F::AutoDetectMinimalSizeX));
    EXPECT_FALSE(cleared.HasFlag(F::AutoDetectMinimalSizeY));
    EXPECT_FALSE(cleared.HasFlag(F::TabStop));
    EXPECT_FALSE(cleared.HasFlag2(F2::MoveToScreenCenter));
    EXPECT_FALSE(cleared.HasFlag2(F2::SaveSubControlState));
    EXPECT_FALSE(cleared.HasFlag(F::CloseOnEscape));
    // Here 3 turns overlaycontrol on, since its lowest bit is set. The eight digits of colorize
    // end with the alpha, 40; the six-digit form checked last gets alpha FF.
    MControl& set =
        Loaded("plastic=\"1\" overlaycontrol=\"3\" collapsable=\"1\" layoutsaveratiox=\"1\" "
               "useparenthelp=\"1\" enabled=\"0\" visible=\"0\" collapsed=\"1\" colorize=\"FF800040\"");
    EXPECT_TRUE(set.HasFlag(F::Plastic));
    EXPECT_TRUE(set.HasFlag(F::OverlayControl));
    EXPECT_TRUE(set.HasFlag(F::Collapsable));
    EXPECT_TRUE(set.HasFlag(F::LayoutSaveRatioX));
    EXPECT_TRUE(set.HasFlag(F::UseParentHelp));
    EXPECT_FALSE(set.HasFlag(F::Enabled));
    EXPECT_FALSE(set.HasFlag(F::Visible));
    EXPECT_TRUE(set.IsCollapsed());
    EXPECT_EQ(set.Colorize, MColor(0xFF, 0x80, 0x00, 0x40));
    EXPECT_EQ(Loaded("colorize=\"00FF00\"").Colorize, MColor(0, 0xFF, 0, 0xFF));
}

TEST_F(ControlDefinition, ClientLayoutMovesToTheLaterSibling)
{
    MControl& first = Loaded("clientlayout=\"1\"");
    MControl& second = Loaded("clientlayout=\"1\"");
    // A window has one client control at a time: the later sibling takes the pointer and the
    // earlier one loses its flag, so the two never disagree.
    EXPECT_EQ(window.ClientLayoutControl, &second);
    EXPECT_FALSE(first.HasFlag(F::ClientControl));
    EXPECT_TRUE(second.HasFlag(F::ClientControl));
    // A 0 on a third sibling must not release the client control that another one holds.
    Loaded("clientlayout=\"0\"");
    EXPECT_EQ(window.ClientLayoutControl, &second);
    // A window has no parent whose client it could be.
    window.LoadDefinition(*Definition("<w clientlayout=\"1\"/>"));
    EXPECT_EQ(gui.Desktop().ClientLayoutControl, nullptr);
}

// Numbers outside what layouts can use are clamped instead of wrapping or dividing by zero.
TEST_F(ControlDefinition, NumbersAreClampedToTheirMeaningfulRanges)
{
    // A ratio of {100, 100} is what a row expects when it sets none. Ratios stop at 0 and 10000,
    // borders at 0 and 1024, sizes at 0 and 32767. The value 4000000000 does not fit a 32-bit int
    // and must still end at 1024 instead of wrapping to a negative number. Reading stops at the
    // first character that is no digit, so "1e300" is 1 and "junk" is 0.
    const struct
    {
        const char* attributes;
        MVector2DT<int> ratio, border, position, size, minClient;
    } cases[] = {
        {"layoutratiox=\"-5\" layoutratioy=\"99999999999\"", {0, 10000}, {}, {}, {}, {}},
        {"layoutratiox=\"250\" layoutratioy=\"0\"", {250, 0}, {}, {}, {}, {}},
        {"layoutborderx=\"-3\" layoutbordery=\"4000000000\"", {100, 100}, {0, 1024}, {}, {}, {}},
        {"posx=\"-2147483648\" posy=\"12\" sizex=\"-1\" sizey=\"1e300\"",
         {100, 100},
         {},
         {-32767, 12},
         {0, 1},
         {}},
        {"sizex=\"99999999999999999999\" minclientsizex=\"-7\" minclientsizey=\"40000\"",
         {100, 100},
         {},
         {},
         {32767, 0},
         {0, 32767}},
        {"sizex=\"junk\"", {100, 100}, {}, {}, {0, 0}, {}},
    };
    for (const auto& c : cases) {
        MControl& control = Loaded(c.attributes);
        EXPECT_EQ(control.LayoutRatio, c.ratio) << c.attributes;
        EXPECT_EQ(control.LayoutBorder, c.border) << c.attributes;
        EXPECT_EQ(control.Position, c.position) << c.attributes;
        EXPECT_EQ(control.Size, c.size) << c.attributes;
        EXPECT_EQ(control.MinClientSize, c.minClient) << c.attributes;
    }
}

TEST_F(ControlDefinition, LayoutNumbersAreClampedToo)
{
    // The checks below find layouts and children by index, so the order of the elements matters:
    // the grid and its control come first, then the border, then the control inside top.
    window.LoadDefinition(*Definition(
        "<w><grid columns=\"2147483647\" layoutspace=\"-99999\" deflayoutborderx=\"-9\" "
        "deflayoutbordery=\"77777\">"
        "<control hspan=\"2000000000\" vspan=\"-4\"/></grid><occupyborder x1=\"-5\" y1=\"1000000000\"/>"
        "<top><control space=\"-99999\"/></top></w>"));
    auto* grid = dynamic_cast<MLayoutGrid*>(window.Layouts[0]);
    auto* border = dynamic_cast<MLayoutOccupyBorder*>(window.Layouts[1]);
    // Both pointers are used right after this, so a layout of another type has to end the test
    // here.
    ASSERT_TRUE(grid && border);
    EXPECT_EQ(grid->Columns, 1024);
    // Spacing may be negative, down to -1024, while the default layout border stops at -1 and a
    // span at 1.
    EXPECT_EQ(grid->LayoutSpace, -1024);
    EXPECT_EQ(grid->DefaultLayoutBorderX, -1);
    EXPECT_EQ(grid->DefaultLayoutBorderY, 1024);
    EXPECT_EQ(MLayoutGrid::GetHSpan(*window.Children[0]), 1024);
    EXPECT_EQ(MLayoutGrid::GetVSpan(*window.Children[0]), 1);
    EXPECT_EQ(border->BorderLeft, 0);
    EXPECT_EQ(border->BorderTop, 1024);
    EXPECT_EQ(window.Children[1]->LayoutSpan, -1024);
    // The clamped window still lays out.
    window.Size = {400, 300};
    // Nothing is compared afterwards: the check is that a layout with these extreme columns, spans
    // and spaces runs to its end.
    window.FirstInitialize();
}
