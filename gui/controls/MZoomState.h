#pragma once

#include "kernel/MString.h"

class MXmlStore;

/// A zoom window and the zoomers' lock flags as an owner keeps them across editors: the
/// visible part of each axis (0 .. 1 of the whole) and whether each zoomer is locked. A plain
/// record; the owner's thread only.
struct MZoomState
{
    /// Saves the record into, or loads it from, the child name of the store's element, by the
    /// store's direction. Values equal to their defaults are not written, and a child left empty
    /// is removed; a loaded window is kept inside 0 .. 1 with a maximum above its minimum.
    void Store(MXmlStore& store, MStringT<60> name);

    double MinX = 0;
    double MaxX = 1;
    double MinY = 0;
    double MaxY = 1;
    char LX = 0;
    char LY = 0;
};
