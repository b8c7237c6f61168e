#pragma once

#include "gui/core/MControl.h"
#include "kernel/MColor.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MTypeStorage.h"

#include <cstdint>
#include <vector>

class MRepeaterButton;
class MZoomer;

/// How a piano keyboard wider than its place scrolls.
namespace MPianoScrollMode {
enum Enum : int32_t
{
    None = 0,          ///< the keyboard is squeezed or stretched to the client width
    Buttons = 1,       ///< two repeating arrow buttons at the sides
    Zoomer = 2,        ///< a zoom strip below the keys
    ZoomerButtons = 3, ///< the zoom strip with zoom-in and zoom-out buttons
};
} // namespace MPianoScrollMode

/// A piano keyboard of MIDI keys 0..127 (an octave of 12 from C) on which the user picks one
/// key, or, with a marks array, toggles keys. It scrolls by a zoom strip below the keys (whose
/// zoom steps change the key zoom), by arrow buttons, or is squeezed into its width. Owns its
/// zoomer or arrow buttons as children and the marks and highlights arrays when its flags say
/// so. GUI thread only.
class MPiano : public MControl
{
public:
    /// Bits of PianoFlags.
    enum : uint8_t
    {
        OwnsMarks = 1 << 0,
        OwnsHighlights = 1 << 1,
        NoScrolling = 1 << 2,
        OctaveLabels = 1 << 3,
        EnsureSelectedVisible = 1 << 4, ///< InitializeControl scrolls the selected key into view
        ZoomerMode = 1 << 5
    };

    MPiano(MControl& parent, const MStringT<60>& name, MPianoScrollMode::Enum mode);
    ~MPiano() override;

    /// Binds, writes or unbinds the selected key; after a change repaints and, with
    /// ensureVisible, scrolls the key into view. Fires nothing.
    void SetSelected(const MTypeStorage<int, int>& selected, char ensureVisible);
    int GetSelected() const { return SelectedKey.Get(); }
    /// Scrolls so that key stands in the middle, when it is outside the visible part.
    void EnsureVisible(int key);
    /// Moves the keyboard's left visible edge to position (pixels at zoom 1), kept inside the
    /// keyboard (by the zoomer when there is one); repaints.
    void SetScrollBarPosition(int position);
    /// The left visible edge in pixels at zoom 1 (the zoomer's position, rounded, when there is
    /// one); 0 without scrolling.
    int GetScrollPosition();
    /// A press at point (control coordinates): toggles or selects the key hit, then queues
    /// OnPianoClick.
    void ProcessClick(MVector2DT<int> point);
    /// The key at point (control coordinates) as last painted; -1 when none.
    int HitKey(MVector2DT<int> point) const;
    void OnButtonClick(MOnClickParams& params);
    /// One key-zoom step in (at most 16) or out (at least 1); the zoomer's custom zoom steps.
    void OnZoomIn(MOnNotifyParams& params);
    void OnZoomOut(MOnNotifyParams& params);

    void GetMinimalClientAreaSize(int& width, int& height) override;
    uint8_t DetectResizability() override { return 1; }
    void InitializeControl() override;
    void Paint(MDrawer& drawer) override;
    void GetHelpInfo(MXmlItem& help) override;
    bool HasHelpInfo() override { return true; }
    int Event(const MSystemEventParams& params) override;

    /// The arrow-button tag holding the scroll step.
    static constexpr int32_t kScrollStepTag = ('P' << 24) | ('I' << 16) | ('B' << 8) | 'S';

    int Hovered = -1;
    MZoomer* Zoomer = nullptr;
    MRepeaterButton* LeftButton = nullptr;
    MRepeaterButton* RightButton = nullptr;
    MTypeStorage<int, int> ScrollPosition;
    MTypeStorage<int, int> SelectedKey;
    MTypeStorage<int, int> KeyZoom = MTypeStorage<int, int>::Value(1);
    /// One byte per key, or null: clicks toggle marks instead of selecting.
    char* Marks = nullptr;
    /// One byte per key, or null: a non-zero byte shows the key highlighted.
    char* Highlights = nullptr;
    /// One name per octave replacing the "C" labels, or null.
    const char* const* OctaveNames = nullptr;
    /// Queued after every left press on the piano.
    MEvent<MOnNotifyParams> OnPianoClick;
    /// A colour with alpha 0 takes the drawer's standard colour (red, blue, green).
    MColor MarkedColor, HighlightColor, MarkedHighlightColor;
    uint8_t PianoFlags = OctaveLabels;
    int OctaveNumberOffset = -1;
    int KeyCount = 128;
    /// Standard units; when positive the keys take only this height at the bottom.
    int KeyAreaHeight = 0;

private:
    int GetOctaveWidth() const;
    int GetKeyboardWidthAtZoom1() const;
    int GetClientWidth() const { return ClientRect.right - ClientRect.left + 1; }
    int GetZoom() const { return KeyZoom.Get(); }
    /// Gives the zoomer the keyboard at zoom 1 as range and the client width at the key zoom as
    /// page, keeping its position.
    void UpdateZoomer();

    std::vector<MRectT<int>> mUpperRects;
    std::vector<MRectT<int>> mLowerRects;
};
