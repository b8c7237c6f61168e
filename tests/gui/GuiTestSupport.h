#pragma once

// A test style with fixed metrics, a plastic control over a fixed-cell font, and the module
// every test builds its windows under. The file sandbox keeps window states out of the real
// home folder. Test-only.

#include "gui/core/MControl.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"
#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>

/// A frame of fixed thickness around windows, a caption of fixed height on controls that have
/// one, fixed spacings and an optional resize factor.
class TestStyle : public MStyle
{
public:
    int Frame = 0;
    int Caption = 0;
    int LayoutSpace = 4;
    int GridSpace = 6;
    double Factor = 1.0;
    MVector2DT<int> DefaultBorder;
    MVector2DT<int> MinimalClient;
    int CollapsedHeight = 12;
    /// Side of a knob's square. The base style gives knobs no size of their own (a real style
    /// measures its knob picture): without this a knob that no layout stretches vertically is
    /// 0 pixels tall, so the mouse never hits it and it cannot take the focus.
    int KnobSide = 24;

    /// Plain pictures: no shadow under texts (the interface's default would draw one).
    uint8_t TextShadowAlpha = 0;

    double GetResizeFactor() const override { return Factor; }
    uint8_t GetTextShadowAlpha(MControl&) override { return TextShadowAlpha; }
    int GetMetrics(MStyleMetrics::Enum metric) override
    {
        return metric == MStyleMetrics::DefLayoutSpace ? LayoutSpace : GridSpace;
    }
    MVector2DT<int> GetDefaultLayoutBorder(MControl&) override { return DefaultBorder; }
    MVector2DT<int> GetMinimalClientSize(MControl&) override { return MinimalClient; }
    void GetKnobMinimalClientAreaSize(MKnob&, int& width, int& height) override
    {
        width = KnobSide;
        height = KnobSide;
    }
    MVector2DT<int> GetCollapsedControlSize(MControl& c) override { return {c.CollapsedSize.x, CollapsedHeight}; }
    void SetupControlClientArea(MControl& c, MRectT<int>& controlRect, MRectT<int>& clientRect) override
    {
        const MVector2DT<int> size = c.GetEffectiveSize();
        controlRect = {0, 0, size.x - 1, size.y - 1};
        const int frame = FrameOf(c);
        clientRect = {frame, frame + CaptionOf(c), size.x - 1 - frame, size.y - 1 - frame};
    }
    int GetClientSizeFromSize(MControl& c, char vertical, int size) override
    {
        return size - 2 * FrameOf(c) - (vertical ? CaptionOf(c) : 0);
    }
    int GetSizeFromClientSize(MControl& c, char vertical, int size) override
    {
        return size + 2 * FrameOf(c) + (vertical ? CaptionOf(c) : 0);
    }

private:
    int FrameOf(MControl& c) const { return c.IsTopLevel() ? Frame : 0; }
    int CaptionOf(MControl& c) const { return c.CaptionType != MCaptionType::None ? Caption : 0; }
};

/// A control showing Length characters of a fixed-cell font (Cell.x by Cell.y pixels), wrapped
/// to the width it gets: its height follows from its width and back.
class TestTextControl : public MControl
{
public:
    TestTextControl(MControl& parent, const MStringT<60>& name, int length)
        : MControl(parent, name)
        , Length(length)
    {
        SetFlag(MControlFlags::Plastic, true);
    }
    int GetPlasticClientSize(char across, int given) override
    {
        if (across == 0) {
            const int perLine = std::max(1, given / Cell.x);
            return (Length + perLine - 1) / perLine * Cell.y;
        }
        const int lines = std::max(1, given / Cell.y);
        return (Length + lines - 1) / lines * Cell.x;
    }
    int Length;
    MVector2DT<int> Cell{6, 10};
};

/// A control that needs a fixed client area of its own.
class FixedControl : public MControl
{
public:
    FixedControl(MControl& parent, const MStringT<60>& name, int width, int height)
        : MControl(parent, name)
        , Need{width, height}
    {}
    void GetMinimalClientAreaSize(int& width, int& height) override
    {
        width = Need.x;
        height = Need.y;
    }
    MVector2DT<int> Need;
};

/// Deletes the window state files a test before may have left in the module's user folder, so
/// every test starts without saved window states.
inline void ClearWindowStates(const MWindowsModule& module)
{
    const std::filesystem::path folder(module.GetDataPath_User(module.ModuleName, 0).GetSTDString());
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("Window_") && name.ends_with(".winstate"))
            std::filesystem::remove(entry.path(), ignored);
    }
}

/// The GUI module with the test style as its default.
struct GuiTestModule
{
    GuiTestModule()
    {
        Module.SetDefaultStyle(&Style);
        ClearWindowStates(Module);
    }
    MControl& Desktop() { return Module.GetDesktop(); }
    TestStyle Style;
    MWindowsModule Module;
};

/// Rectangles print as (left, top, right, bottom) in failures.
template <class T>
std::ostream& operator<<(std::ostream& out, const MRectT<T>& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

/// Vectors print as (x, y) in failures.
template <class T>
std::ostream& operator<<(std::ostream& out, const MVector2DT<T>& v)
{
    return out << "(" << v.x << ", " << v.y << ")";
}

/// The control stands at (x, y) with size w × h.
inline ::testing::AssertionResult Placed(const MControl& c, int x, int y, int w, int h)
{
    if (c.Position.x == x && c.Position.y == y && c.Size.x == w && c.Size.y == h)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << c.Position.x << ", " << c.Position.y << ") size " << c.Size.x
                                         << " x " << c.Size.y << ", expected (" << x << ", " << y << ") size " << w
                                         << " x " << h;
}
