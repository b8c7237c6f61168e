#pragma once

#include "graphics/MBitmap.h"
#include "gui/core/MControl.h"

#include <cstdint>

/// The HSV picture field of the colour editor: a 256 x 256 square of two components and, 16
/// pixels to its right, a 24-pixel bar of the third (the fixed component: 0 hue, 1 saturation,
/// 2 value). Dragging in either sets the components and queues OnChange; the owner sets them
/// directly and then fills the pictures. GUI thread only.
class MColorEditorField : public MControl
{
public:
    MColorEditorField(MControl& parent, const MStringT<60>& name);
    ~MColorEditorField() override;

    /// The bar: row 255 - j shows the fixed component at j.
    void FillSelectorBitmap();
    /// The square: x to the right, y upward, as the fixed component's axes say.
    void FillFieldBitmap();
    /// The square's x and y components and the bar's component for the fixed component.
    uint8_t& SquareX();
    uint8_t& SquareY();
    uint8_t& SelectorComponent();

    void GetMinimalClientAreaSize(int& width, int& height) override;
    void Paint(MDrawer& drawer) override;
    int Event(const MSystemEventParams& params) override;

    uint8_t Hue = 0;
    uint8_t Saturation = 128;
    uint8_t Value = 128;
    int32_t FixedComponent = 0;
    MBitmap FieldBitmap;
    MBitmap SelectorBitmap;
};
