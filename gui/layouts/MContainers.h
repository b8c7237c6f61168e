#pragma once

#include "gui/core/MControl.h"

/// A plain container of the definitions' "control" element (control type "control").
class MControlContainer : public MControl
{
public:
    MControlContainer(MControl& parent, const MStringT<60>& id) : MControl(parent, id) {}
};

/// A plain container drawn as a display ("display"); no tab stop itself.
class MDisplayContainer : public MControl
{
public:
    MDisplayContainer(MControl& parent, const MStringT<60>& id);
};

/// A plain container drawn as an editor ("editor").
class MEditorContainer : public MControl
{
public:
    MEditorContainer(MControl& parent, const MStringT<60>& id);
};

/// An invisible grouping ("container"): no background, no tab stop, inert, its help its
/// parent's. A change of its collapsed state raises its OnChange through the global event
/// processor.
class MContainer : public MControl
{
public:
    MContainer(MControl& parent, const MStringT<60>& id);
    void OnCollapsedChanged() override;
};

/// Empty room of a fixed client size (8 by 8 unless asked otherwise) that no layout stretches
/// and Tab passes over.
class MSpacer : public MControl
{
public:
    MSpacer(MControl& parent, const MStringT<60>& id, MVector2DT<int> size = {8, 8});
};
