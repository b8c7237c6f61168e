#pragma once

#include "gui/controls/MControlValue.h"

#include <cstdint>

/// The horizontal slider: a click on the track jumps the value there and dragging follows the
/// mouse; with Command, or with the middle button, a vertical drag changes the value in fine
/// steps; the wheel and the arrow keys step it. With a maximum value it is an interval tracker:
/// the left button edits the bottom limit, the right button the top limit.
class MTracker : public MControlValue
{
public:
    /// Bits of TrackerDrag.
    enum : uint8_t
    {
        FineDrag = 1 << 0,
        AbsoluteDrag = 1 << 1
    };

    MTracker(MControl& parent, const MStringT<60>& id, MValue* value, char ownsValue, MValue* maxValue,
             char ownsMaxValue);
    ~MTracker() override;

    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    uint8_t DetectResizability() override;
    void GetHelpInfo(MXmlItem& help) override;
    bool HasHelpInfo() override { return true; }

    /// True when a point (control coordinates) lies on the handle, edges included.
    bool IsOnHandle(const MVector2DT<int>& position);

    MVector2DT<int> LastPosition;
    uint8_t TrackerDrag = 0;
    double StartRatio = 0;

private:
    void SetTargetRatio(MValue* target, int x);
    MValue* KeyTarget(const MSystemEventParams& params) const;
};
