/*
 * Moves a zoom window and two lock flags between memory and one XML child, with a single routine
 * for both directions so that the attribute names stay in step. The helpers look an attribute up
 * with HasAttribute and then read it with GetAttribute, which takes no name, so no other lookup
 * may come between the two calls.
 */
#include "gui/controls/MZoomState.h"

#include "io/MVariant.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cmath>

namespace {

// Serves as the tolerance for "equal to the default" and as the smallest gap between a loaded
// minimum and maximum.
constexpr double kStateEpsilon = 1e-10;

// Written unless within the epsilon of its default; an attribute left from before goes.
void WriteStateBound(MXmlItem& item, const char* name, double value, double defaultValue)
{
    const MStringAndHashT<24> key(name);
    if (std::fabs(value - defaultValue) < kStateEpsilon) {
        item.DeleteAttribute(key);
        return;
    }
    MVariant v;
    v.SetDouble(value);
    item.SetAttribute(key, v);
}

// The attribute's number; absent, or not finite (as every double the oscillator reads), the
// default.
double ReadStateBound(MXmlItem& item, const char* name, double defaultValue)
{
    if (!item.HasAttribute(MStringAndHashT<24>(name)))
        return defaultValue;
    const double read = item.GetAttribute().GetDouble();
    return std::isfinite(read) ? read : defaultValue;
}

// One axis: the minimum below 1 and the maximum above the minimum, up to 1.
void StoreStateAxis(MXmlItem& item, bool storing, const char* minName, const char* maxName, double& min,
                   double& max)
{
    if (storing) {
        WriteStateBound(item, minName, min, 0);
        WriteStateBound(item, maxName, max, 1);
        min = std::min(min, 0.9999999999);
        return;
    }
    // The minimum has to be settled first, since the maximum is held above it: a stored 0.5 and
    // 0.3 load as 0.5 and 0.5000000001. The cap just below 1 leaves room for that gap.
    min = std::min(ReadStateBound(item, minName, 0), 0.9999999999);
    max = item.HasAttribute(MStringAndHashT<24>(maxName))
              ? std::max(std::min(ReadStateBound(item, maxName, 1), 1.0), min + kStateEpsilon)
              : 1;
}

void StoreStateLock(MXmlItem& item, bool storing, const char* name, char& locked)
{
    const MStringAndHashT<24> key(name);
    if (storing) {
        if (locked != 0) {
            MVariant v;
            v.SetInt8(locked);
            item.SetAttribute(key, v);
        } else {
            item.DeleteAttribute(key);
        }
        return;
    }
    locked = item.HasAttribute(key) ? static_cast<char>(item.GetAttribute().GetInt8()) : 0;
}

} // namespace

void MZoomState::Store(MXmlStore& store, MStringT<60> name)
{
    MXmlItem& parent = store.GetElement();
    MXmlItem& item = parent.GetSubItem(name);
    const bool storing = store.IsStoring();
    StoreStateAxis(item, storing, "MinX", "MaxX", MinX, MaxX);
    StoreStateAxis(item, storing, "MinY", "MaxY", MinY, MaxY);
    StoreStateLock(item, storing, "LX", LX);
    StoreStateLock(item, storing, "LY", LY);
    // Runs after loading as well as saving. It stays last, because item refers to the child that
    // is removed here.
    if (item.GetAttributes().GetCount() == 0 && item.GetChildren().GetCount() == 0)
        parent.DeleteSubItems(name);
}
