/*
 * Saves and loads a zoom window through an XML child and checks what is written, what is left out
 * and how bad numbers are corrected. One Store method works both ways, and the mode given to
 * MXmlStore decides the direction. Values equal to their defaults are not written, and a child
 * left without attributes is removed, so a missing child has to load as the defaults.
 */
#include "gui/controls/MZoomState.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// The attributes of the zoom child as "name=text;", or "none" when there is no child.
std::string ZoomAttributes(const MXmlItem& parent)
{
    // Looks the child up without creating it, since its absence is one of the results tested.
    const MXmlItem* child = parent.GetExistingSubItem(MStringT<60>("Zoom"));
    if (child == nullptr)
        return "none";
    std::string text;
    for (const MAttribute* a = child->GetAttributes().GetFirst(); a; a = a->GetNext())
        text +=
            a->GetName().GetString().GetSTDString() + "=" + a->GetValue().GetString().GetSTDString() + ";";
    return text;
}

MZoomState LoadZoom(MXmlItem& parent)
{
    MZoomState state;
    // These fields start away from their defaults, so a load that skipped missing attributes would
    // be noticed. The parent cannot be const because reading may add a child for a while.
    state.MinX = state.MinY = 0.5;
    state.LX = 1;
    MXmlStore store(parent, 0);
    state.Store(store, MStringT<60>("Zoom"));
    return state;
}

void SetZoomAttribute(MXmlItem& item, const char* name, double value)
{
    MVariant v;
    v.SetDouble(value);
    item.SetAttribute(MStringAndHashT<24>(name), v);
}

} // namespace

TEST(MZoomState, DefaultsLeaveNoChildAndLoadBack)
{
    MXmlItem parent("Osc");
    MZoomState state;
    MXmlStore saving(parent, MXmlStore::kStoring);
    state.Store(saving, MStringT<60>("Zoom"));
    EXPECT_EQ(ZoomAttributes(parent), "none");

    const MZoomState loaded = LoadZoom(parent);
    EXPECT_EQ(loaded.MinX, 0.0);
    EXPECT_EQ(loaded.MaxX, 1.0);
    EXPECT_EQ(loaded.MinY, 0.0);
    EXPECT_EQ(loaded.MaxY, 1.0);
    EXPECT_EQ(loaded.LX, 0);
    EXPECT_EQ(loaded.LY, 0);
    EXPECT_EQ(ZoomAttributes(parent), "none") << "the child made for reading is removed again";

    state.MinX = 0.125;
    state.MaxY = 0.5;
    state.LX = 1;
    state.Store(saving, MStringT<60>("Zoom"));
    // Only the three changed fields appear; the others still equal their defaults.
    EXPECT_EQ(ZoomAttributes(parent), "MinX=0.125;MaxY=0.5;LX=1;");
    const MZoomState back = LoadZoom(parent);
    EXPECT_EQ(back.MinX, 0.125);
    EXPECT_EQ(back.MaxY, 0.5);
    EXPECT_EQ(back.MinY, 0.0);
    EXPECT_EQ(back.LX, 1);
    // Back to the defaults: the same child loses its attributes and goes.
    state = MZoomState();
    state.Store(saving, MStringT<60>("Zoom"));
    EXPECT_EQ(ZoomAttributes(parent), "none");
}

TEST(MZoomState, LoadedWindowsAreKeptInsideTheAxis)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double minX, maxX;
        double wantMinX, wantMaxX;
    };
    // The minimum is limited first, then the maximum against it, with a gap of 1e-10: 0.6 and 0.5
    // become 0.6 and 0.6000000001. A minimum below 0 is left alone, as the last row shows.
    const Case cases[] = {
        {1, 1, 0.9999999999, 1},      // the minimum stays below 1
        {0.6, 0.5, 0.6, 0.6 + 1e-10}, // the maximum stays above the minimum
        {0, 3, 0, 1},                 // and at most 1
        {nan, nan, 0, 1},             // numbers that are not finite keep the defaults
        {-0.5, 0.25, -0.5, 0.25},
    };
    for (const Case& c : cases) {
        MXmlItem parent("Osc");
        MXmlItem& zoom = parent.GetSubItem(MStringT<60>("Zoom"));
        SetZoomAttribute(zoom, "MinX", c.minX);
        SetZoomAttribute(zoom, "MaxX", c.maxX);
        const MZoomState state = LoadZoom(parent);
        // This comparison allows a few units in the last place, far less than the 1e-10 gap, so
        // the gap is still tested.
        EXPECT_DOUBLE_EQ(state.MinX, c.wantMinX) << c.minX << " " << c.maxX;
        EXPECT_DOUBLE_EQ(state.MaxX, c.wantMaxX) << c.minX << " " << c.maxX;
        EXPECT_EQ(state.MinY, 0.0);
        // LoadZoom set this to 1 and the child has no such attribute, so the default must have
        // replaced it.
        EXPECT_EQ(state.LX, 0);
    }
}
