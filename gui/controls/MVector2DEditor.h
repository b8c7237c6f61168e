#pragma once

#include "gui/core/MControl.h"
#include "kernel/MTypeStorage.h"
#include "kernel/MVector2DT.h"

/// Sets a direction: a circle with a dot in its centre and a line towards the vector; pressing or
/// dragging the left button points it at the mouse. The vector is a unit vector or (0, 0); x grows
/// to the right, y downward. It is the editor's own or a caller's variable. GUI thread only.
class MVector2DEditor : public MControl
{
public:
    using Storage = MTypeStorage<MVector2DT<double>, MVector2DT<double>>;

    /// Binds the vector as the storage says; an own vector without a value starts at (1, 0).
    MVector2DEditor(MControl& parent, const MStringT<60>& name, const Storage& vector);
    ~MVector2DEditor() override;

    MVector2DT<double> GetVector() const { return Vector.Get(); }
    /// (x, y) divided by its length; (0, 0) stays.
    static MVector2DT<double> Normalise(MVector2DT<double> v);

    /// "value": "x,y" or "x;y", normalised.
    void LoadDefinition(MXmlItem& element) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    void Paint(MDrawer& drawer) override;
    void GetHelpInfo(MXmlItem& help) override;
    bool HasHelpInfo() override { return true; }
    int Event(const MSystemEventParams& params) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    Storage Vector;

private:
    /// Takes (x, y) normalised and repaints when either differs by 1e-10 or more.
    void SetIfDifferent(double x, double y);
    MVector2DT<int> GetCentre() const;
};
