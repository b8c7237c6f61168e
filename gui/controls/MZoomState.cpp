#include "gui/controls/MZoomState.h"

#include "io/MVariant.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZoomEpsilon = 1e-10;

// One axis: the minimum below 1 and the maximum above the minimum, up to 1. A value that is not
// finite keeps its default, as every double the oscillator reads.
void StoreZoomAxis(MXmlItem& item, bool storing, const char* minName, const char* maxName, double& min,
                   double& max)
{
    const MStringAndHashT<24> minKey(minName);
    const MStringAndHashT<24> maxKey(maxName);
    if (storing) {
        if (std::fabs(min) >= kZoomEpsilon) {
            MVariant v;
            v.SetDouble(min);
            item.SetAttribute(minKey, v);
        } else {
            item.DeleteAttribute(minKey);
        }
    } else {
        min = 0;
        if (item.HasAttribute(minKey)) {
            const double read = item.GetAttribute().GetDouble();
            if (std::isfinite(read))
                min = read;
        }
    }
    min = std::min(min, 0.9999999999);
    if (storing) {
        if (std::fabs(max - 1) >= kZoomEpsilon) {
            MVariant v;
            v.SetDouble(max);
            item.SetAttribute(maxKey, v);
        } else {
            item.DeleteAttribute(maxKey);
        }
        return;
    }
    max = 1;
    if (item.HasAttribute(maxKey)) {
        const double read = item.GetAttribute().GetDouble();
        if (std::isfinite(read))
            max = std::max(std::min(read, 1.0), min + kZoomEpsilon);
    }
}

void StoreZoomLock(MXmlItem& item, bool storing, const char* name, char& locked)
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
    StoreZoomAxis(item, storing, "MinX", "MaxX", MinX, MaxX);
    StoreZoomAxis(item, storing, "MinY", "MaxY", MinY, MaxY);
    StoreZoomLock(item, storing, "LX", LX);
    StoreZoomLock(item, storing, "LY", LY);
    if (item.GetAttributes().GetCount() == 0 && item.GetChildren().GetCount() == 0)
        parent.DeleteSubItems(name);
}
