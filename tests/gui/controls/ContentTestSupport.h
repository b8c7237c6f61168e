/*
 * Answers a control's style queries from public members, so a test can change a metric, colour or
 * background between paints and read from AskedFonts afterwards which fonts were wanted. Metrics
 * without an entry, and the rest of the background painting, go on to TestStyle.
 */
#pragma once

// A test style that contents can be measured and painted with: DejaVu Sans fonts (normal and
// bold), fixed content metrics, plain colours, square icons, and a flat background for every
// control type that has one. Test-only.

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "tests/graphics/FontSupport.h"
#include "tests/gui/GuiTestSupport.h"

#include <map>

class ContentStyle : public TestStyle
{
public:
    ContentStyle()
    {
        LoadFontFile(Normal, kDejaVuSans, 12);
        LoadFontFile(Bold, kDejaVuSansBold, 12, true);
        Icon.Create({8, 8});
        Icon.Fill(255);
        Message.Create({10, 6});
        Message.FillRectangleFast({0, 0, 9, 5}, MColor(200, 30, 30, 255));
    }
    ~ContentStyle() override
    {
        // Runs before the members are destroyed, so both fonts are emptied while Fonts still
        // exists.
        Normal.Clear();
        Bold.Clear();
    }

    int GetMetrics(MStyleMetrics::Enum metric) override
    {
        const auto found = Metrics.find(metric);
        return found != Metrics.end() ? found->second : TestStyle::GetMetrics(metric);
    }
    MFont& GetFont(MStdFont::Enum font, MControl*, MControlState::Set) override
    {
        // Requests are appended in call order, including those for other fonts, which get Normal.
        AskedFonts.push_back(font);
        return font == MStdFont::Bold ? Bold : Normal;
    }
    MColor GetColor(MStdColor::Enum colour, MControl*, MControlState::Set) override
    {
        return colour == MStdColor::Shape ? ShapeColour : TextColour;
    }
    MAlphaMask& GetIcon(MStdIcon::Enum, MControl*, MControlState::Set) override { return Icon; }
    MBitmap& GetBitmap(MStdBitmap::Enum, MControl*, MControlState::Set) override { return Message; }
    bool PaintBackground(MControl& control, MDrawer& drawer) override
    {
        // The fill runs from 0 to size - 1 because the rectangle's end is inclusive. TestStyle
        // still runs afterwards, and its result is returned even when a fill was made.
        const auto found = Backgrounds.find(control.ControlType);
        if (found != Backgrounds.end())
            drawer.FillRectangle({0, 0, control.Size.x - 1, control.Size.y - 1}, found->second,
                                 MColorOp::Copy);
        return TestStyle::PaintBackground(control, drawer); // the base paints scroll bars

    }

    // Declared ahead of the fonts, so it is constructed before them and destroyed after them.
    FontSystemScope Fonts;
    MFont Normal;
    MFont Bold;
    MAlphaMask Icon;
    MBitmap Message;
    MColor TextColour{20, 20, 20, 255};
    MColor ShapeColour{60, 60, 60, 255};
    std::map<int, int> Metrics{{MStyleMetrics::XSpaceInMContent, 4},
                               {MStyleMetrics::YSpaceInMContent, 3},
                               {MStyleMetrics::XBorderInMContent, 2},
                               {MStyleMetrics::YBorderInMContent, 1},
                               {MStyleMetrics::LabelSpace, 5}};
    std::map<int, MColor> Backgrounds;
    std::vector<int> AskedFonts;
};
