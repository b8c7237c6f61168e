#pragma once

#include "gui/controls/MControlValue.h"

#include <cstdint>

/// The value control the user changes by dragging up and down (or sideways), by the wheel and
/// by the arrow, Home and End keys; a right click gives the default menu or the default value,
/// a click or double click on its text typed entry, and an Option press-and-release a tempo
/// tap. The base of the knob, the rotator, the value button and the vertical tracker.
class MControlValueVerticalDragging : public MControlValue
{
public:
    /// Bits of DragFlags.
    enum : uint8_t
    {
        Dragging = 1 << 0,
        ClickShowsValueSetMenu = 1 << 1,
        ClickCyclesValue = 1 << 2,
        HalfSpeed = 1 << 3,
        HorizontalDrag = 1 << 4
    };

    MControlValueVerticalDragging(MControl& parent, const MStringT<60>& id, MValue* value, char owns);
    ~MControlValueVerticalDragging() override;

    /// Whether a point (control coordinates) lies on the control's text; none here.
    virtual char IsTextArea(const MVector2DT<int>& position);
    /// Ends a drag.
    virtual void FinishDragging();

    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    void GetHelpInfo(MXmlItem& help) override;
    bool HasHelpInfo() override { return true; }

    /// The value-set menu for a discrete value in steps of two or more units, else the text
    /// dialog.
    void EditOrMenu();

    bool HasDragFlag(uint8_t bit) const { return (DragFlags & bit) != 0; }
    void SetDragFlag(uint8_t bit, bool on) { DragFlags = on ? (DragFlags | bit) : (DragFlags & ~bit); }

    MVector2DT<int> LastPosition;
    MVector2DT<int> PressPosition;
    /// Drag units per value step.
    int32_t StepDivisor = 1;
    /// Drag units not yet turned into steps.
    int32_t StepRemainder = 0;
    /// The value's ratio at the press, restored by Esc or Backspace.
    double StartRatio = 0;
    uint8_t DragFlags = 0;

protected:
    /// Applies steps to the value: Actualise when it changed, OnChange in either case.
    void ApplySteps(int steps);
    /// Adds the usage lines of vertical dragging to help.
    void AddUsageLines(MXmlItem& help);
    /// Sets the attributes naming the kind of control.
    static void SetKind(MXmlItem& help, const char* name, const char* description);

private:
    // The right press stepped back: its release makes no default request as well.
    bool mRightPressCycled = false;
    void StartDrag(const MVector2DT<int>& position, bool setPress);
    int MouseMove(const MSystemEventParams& params, const MVector2DT<int>& position);
};

/// The small value control: a value text with a value bar behind it.
class MValueButton : public MControlValueVerticalDragging
{
public:
    MValueButton(MControl& parent, const MStringT<60>& id, MValue* value, char owns);
    ~MValueButton() override;
    uint8_t DetectResizability() override;
    void GetHelpInfo(MXmlItem& help) override;
};

/// The knob: a dial the style paints, with a label beside it and the value's text.
class MKnob : public MControlValueVerticalDragging
{
public:
    MKnob(MControl& parent, const MStringT<60>& id, const MStringT<60>& label, MValue* value, char owns);
    ~MKnob() override;

    /// Shares a private copy of label as the knob's label (text flags 25), then repaints.
    void SetLabelContent(const MContent& label);
    /// The label, by reference.
    virtual MContent& GetLabelContentRef() { return Label; }
    MContent GetLabelContent() override { return Label; }

    void LoadDefinition(MXmlItem& element) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    uint8_t DetectResizability() override;
    /// The style paints knobs in its background painting.
    void Paint(MDrawer&) override {}
    /// Right of the square knob, inside the client area.
    char IsTextArea(const MVector2DT<int>& position) override;
    void GetHelpInfo(MXmlItem& help) override;

    MContent Label;
    /// The style shows the value's text with the knob (and counts it in the smallest size).
    uint8_t ShowValueText = 1;
};

/// A knob made from definition XML, in the large font.
class MRotator : public MKnob
{
public:
    MRotator(MControl& parent, const MStringT<60>& id, const MStringT<60>& label, MValue* value, char owns);
    ~MRotator() override;
};

/// The vertical slider: dragged like a knob; its handle is its text area.
class MVTracker : public MControlValueVerticalDragging
{
public:
    MVTracker(MControl& parent, const MStringT<60>& id, MValue* value, char owns);
    ~MVTracker() override;
    uint8_t DetectResizability() override;
    char IsTextArea(const MVector2DT<int>& position) override;
    void GetHelpInfo(MXmlItem& help) override;
};
