#pragma once

#include "kernel/MRectT.h"
#include "kernel/MVector2DT.h"

#include <cstdint>

class MBitmap;
class MControl;
class MDrawer;
class MWindowsModule;

/// The strategy by which a window's controls get painted. The window owns its renderer; the
/// control core keeps the repaint rectangles through it, dispatches painting to it parent
/// first, and asks it for drawers to measure with. GUI thread (invalidation under the control
/// core's paint lock).
class MRenderer
{
public:
    virtual ~MRenderer() = default;

    /// Keeps the GUI root module.
    virtual void Initialize(MWindowsModule& module) { mModule = &module; }
    /// Told when a control joins the window; nothing to do for either renderer.
    virtual void InitControl(MControl&) {}
    /// Merges rect (control coordinates) into the control's repaint rectangle and sets its
    /// repaint flag; false when rect lay inside it already.
    virtual bool InvalidateControl(MControl& control, const MRectT<int>& rect) = 0;
    /// Paints rect (control coordinates) of the control: background, then content.
    virtual void PaintControl(MControl& control, const MRectT<int>& rect) = 0;
    /// A style drawer for the control that answers style queries and draws nothing; release
    /// it with ReleaseControlDrawer.
    virtual MDrawer* GetControlDrawer(MControl& control) = 0;
    /// Deletes a drawer from GetControlDrawer.
    virtual void ReleaseControlDrawer(MControl& control, MDrawer& drawer);
    /// Told when the control is hidden.
    virtual void HideControl(MControl&) {}
    /// Told when the control is destroyed.
    virtual void DestroyControl(MControl&) {}

    /// The module given to Initialize; null before.
    MWindowsModule* GetModule() const { return mModule; }

    /// Merges rect into repaint: the bounding box, or rect itself when repaint is empty; an
    /// empty rect leaves a non-empty repaint alone.
    static void MergeRect(MRectT<int>& repaint, const MRectT<int>& rect);
    /// True when rect lies inside the non-empty area.
    static bool LiesInside(const MRectT<int>& rect, const MRectT<int>& area);
    /// The size a control paints at: its size, or while collapsed the larger of its width and
    /// its collapsed width by its collapsed height.
    static MVector2DT<int> GetPaintSize(const MControl& control);

protected:
    /// Merges rect into the control's repaint rectangle; false when it lay inside already.
    static bool MarkControl(MControl& control, const MRectT<int>& rect);

private:
    MWindowsModule* mModule = nullptr;
};

/// The software renderer: every control with a type other than "empty" paints into a back
/// buffer of its own size, kept in its tag set under 'MBCP', over a copy of its parent's
/// finished pixels; the painted rectangle is then copied into the window's drawer.
class MRenderer_MBitmap : public MRenderer
{
public:
    /// The tag of a control's back buffer: the characters M, B, C, P as one little-endian word.
    static constexpr int32_t BufferTag = 'M' | ('B' << 8) | ('C' << 16) | ('P' << 24);

    /// With the drawer option handed to every software drawer made, and the fill flag: a
    /// parentless control that is not a window is painted over opaque black.
    explicit MRenderer_MBitmap(bool drawerOption = false, bool fillRoot = true)
        : mDrawerOption(drawerOption), mFillRoot(fillRoot)
    {}

    bool InvalidateControl(MControl& control, const MRectT<int>& rect) override;
    void PaintControl(MControl& control, const MRectT<int>& rect) override;
    /// An MDrawerUsingStyle<MDrawerToMBitmap> without a bitmap.
    MDrawer* GetControlDrawer(MControl& control) override;
    /// Frees the control's back buffer; the next paint makes a new, black one.
    void HideControl(MControl& control) override;
    void DestroyControl(MControl& control) override;

    /// Makes the control's back buffer at its paint size, or re-creates the one it has.
    void CreateControlMBitmap(MControl& control);
    /// The control's back buffer; null when it has none.
    static MBitmap* GetControlMBitmap(const MControl& control);

private:
    bool mDrawerOption;
    bool mFillRoot;
};

/// The direct renderer of OpenGL windows: controls paint straight into the window's drawer
/// through a sub-area at their window position; nothing is buffered.
class MRenderer_ToWindow : public MRenderer
{
public:
    /// With the pass-on flag: invalidations also mark the window's repaint rectangle.
    explicit MRenderer_ToWindow(bool passOn = true) : mPassOn(passOn) {}

    bool InvalidateControl(MControl& control, const MRectT<int>& rect) override;
    void PaintControl(MControl& control, const MRectT<int>& rect) override;
    /// An MDrawerUsingStyle<MDrawer> without a parent.
    MDrawer* GetControlDrawer(MControl& control) override;

private:
    bool mPassOn;
};
