#pragma once

#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MList.h"
#include "kernel/MString.h"
#include "kernel/MSynchronizer.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

class MXmlStore;

/// The curve type of the segment that begins at a point.
namespace MEnvelopeItemType {
enum Enum : int32_t
{
    Mode1,
    Mode2,
    Mode3,
    Free1,
    Double1,
    Double2,
    Smooth1,
    Smooth2,
    Stairs,
    Pulses,
    Saw,
    Triangles,
    Sines
};
inline constexpr int kCount = 13;
/// What a type's Infos flags say.
inline constexpr uint32_t kUsesCx = 1;         ///< cx takes effect
inline constexpr uint32_t kUsesC = 2;          ///< c takes effect
inline constexpr uint32_t kHandleInMiddle = 4; ///< the editor's curvature handle sits mid-segment
struct Info
{
    uint32_t flags;
    const char* description;
};
extern const char* const Names[kCount];
extern const Info Infos[kCount];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MEnvelopeItemType

/// The shape of the smoothing around a point.
namespace MEnvelopeSmoothingType {
enum Enum : int32_t
{
    Mode1,
    Mode2
};
extern const char* const Names[2];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MEnvelopeSmoothingType

/// How an envelope is drawn and evaluated: Drawing is an editing mode evaluated like Normal;
/// Bells sums one bell per inner point over a straight baseline.
namespace MEnvelopeMode {
enum Enum : int32_t
{
    Normal,
    Drawing,
    Bells
};
extern const char* const Names[3];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MEnvelopeMode

/// One point of an envelope, with the shape of the segment that begins at it and the smoothing
/// around it. A plain value.
class MEnvelopeItem
{
public:
    static constexpr int32_t FixedX = 1;       ///< the ordering never moves it; never deleted
    static constexpr int32_t FixedY = 2;       ///< the editor keeps its value; never deleted
    static constexpr int32_t LockSides = 4;    ///< both smoothing sides use SmoothX1
    static constexpr int32_t Proportional = 8; ///< symmetric window sized by the nearer neighbour
    static constexpr int32_t Selected = 16;
    static constexpr int32_t Locked = 64;             ///< neither moved nor changed
    static constexpr int32_t IntegralCurvature = 128; ///< whole repeat counts of the periodic types

    MEnvelopeItem() : MEnvelopeItem(0, 0, 0) {}
    MEnvelopeItem(double x, double y, double c) : x(x), y(y), c(c) {}

    /// True for the plain point: no curvature, no smoothing, Mode 2, smoothing Mode 1, with
    /// Proportional and IntegralCurvature.
    bool IsDefault() const;
    /// Copies the type, the smoothing type and the LockSides, Proportional and
    /// IntegralCurvature bits.
    void CopySettings(const MEnvelopeItem& other);
    /// The curvature as the editor shows it: "35%", "10% x -20%", "4 stairs", "1 wave" or empty.
    MStringT<60> GetCurvatureString() const;
    /// Writes or reads the point as attributes of the store's item.
    void Store(MXmlStore& store);

    bool Has(int32_t flag) const { return (Flags & flag) != 0; }
    /// The repeat count of the periodic types for this point's curvature.
    double GetRepeatCount() const;

    double x;
    double y;
    int32_t Flags = LockSides + Proportional + IntegralCurvature;
    double cx = 0;
    double c;
    double SmoothX1 = 0;
    double SmoothX2 = 0;
    MEnvelopeItemType::Enum Type = MEnvelopeItemType::Mode2;
    MEnvelopeSmoothingType::Enum SmoothingType = MEnvelopeSmoothingType::Mode1;
};

/// The points, mode and range shared by the editable envelope and the computer's copy. List is
/// a list of owned points (the envelope) or of points by value (the computer).
template <class List>
class MEnvelopeT
{
public:
    int GetCount() const { return Points.GetCount(); }
    MEnvelopeItem& GetPoint(int i)
    {
        if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(Points[0])>>)
            return *Points[i];
        else
            return Points[i];
    }
    const MEnvelopeItem& GetPoint(int i) const { return Points.GetItem(i); }

    /// Orders the points stably by x: x within 1e-10 count as equal, and of two such a point
    /// with both FixedX and FixedY goes first.
    void Sort() { Points.MergeSort(Comparator{}); }

    /// The widest smoothing window of point index: in Bells mode 20 % of the range either
    /// side, else halfway to the neighbours (the nearer one on both sides when Proportional).
    void GetSmoothWidthExtremes(int index, double& left, double& right) const
    {
        if (Mode == MEnvelopeMode::Bells) {
            const double x = GetPoint(index).x, width = (MaxX - MinX) * 0.2;
            left = x - width;
            right = x + width;
            return;
        }
        GetNeighbourExtremes(index, left, right);
    }
    /// The smoothing window of point index: left and right ends.
    void GetSmoothWidthPosition(int index, double& left, double& right) const
    {
        const MEnvelopeItem& point = GetPoint(index);
        const double x = point.x;
        double lo, hi;
        GetNeighbourExtremes(index, lo, hi);
        const double s = point.Has(MEnvelopeItem::LockSides) ? point.SmoothX1 : point.SmoothX2;
        left = x + (lo - x) * point.SmoothX1;
        right = x + (hi - x) * s;
    }

    List Points;
    MEnvelopeMode::Enum Mode = MEnvelopeMode::Normal;
    double MinX = 0;
    double MaxX = 1;
    double MinY = 0;
    double MaxY = 1;
    /// The level the fill under the curve and the step tools start from; set by the owner.
    double BaseValue = 0;

private:
    void GetNeighbourExtremes(int index, double& lo, double& hi) const
    {
        const MEnvelopeItem& point = GetPoint(index);
        const double x = point.x;
        const bool hasLeft = index > 0, hasRight = index + 1 < GetCount();
        if (point.Has(MEnvelopeItem::Proportional)) {
            double h = 1.7e308;
            if (hasLeft)
                h = (x - GetPoint(index - 1).x) / 2;
            if (hasRight)
                h = std::fmin(h, (GetPoint(index + 1).x - x) / 2);
            lo = x - h;
            hi = x + h;
            return;
        }
        lo = hasLeft ? (GetPoint(index - 1).x + x) / 2 : 0;
        hi = hasRight ? (x + GetPoint(index + 1).x) / 2 : 0;
        if (!hasLeft)
            lo = hasRight ? 2 * x - hi : x;
        if (!hasRight)
            hi = hasLeft ? 2 * x - lo : x;
    }

    struct Comparator
    {
        int Compare(const MEnvelopeItem& a, const MEnvelopeItem& b) const
        {
            if (std::fabs(a.x - b.x) <= 1e-10) {
                const bool fixedA = (a.Flags & 3) == 3, fixedB = (b.Flags & 3) == 3;
                return fixedA == fixedB ? 0 : fixedA ? -1 : 1;
            }
            return a.x < b.x ? -1 : 1;
        }
    };
};

/// The editable envelope owners keep: points in x order over a range, a change counter that
/// computers read, and the XML form. Used on one thread unless the owner sets Lock.
class MEnvelope : public MEnvelopeT<MList<MEnvelopeItem, 8>>
{
public:
    static constexpr int kParameterPoints = 32;

    MEnvelope();
    MEnvelope(const MEnvelope& other);
    ~MEnvelope() = default;
    /// Copies points, mode, range, base value, unit overrides, snapping, ShowEnvPoints, StoreRange and
    /// ParameterPoints; keeps AllowBells, the lock and the handlers; clears
    /// UseParameterPoints, sets Assignable, and draws a new version.
    MEnvelope& operator=(const MEnvelope& other);

    /// Replaces the points by (MinX, firstY) and (MaxX, lastY), both fixed in x.
    void AddEnvelopePoints(double firstY, double lastY);
    /// Clamps every point into the range and orders the points; refreshes ParameterPoints when
    /// they are in use and positions moved. Leaves the version alone.
    void Repair();
    /// Repair, refresh ParameterPoints, bump the version.
    void RepairFull();
    /// Deletes every point equal in x and y (within 1e-10) to the point before it.
    void DeleteDuplicities();
    /// -1 before the first point, the count at or beyond the last, else the index of the last
    /// point not right of x; 0 when empty.
    int GetSegmentIndex(double x) const;
    int GetSelectedCount() const;
    void SelectAll();
    void ClearSelection();
    /// Deletes the selected points that are fixed in neither axis.
    void DeleteSelection();
    /// Writes or reads the envelope as attributes and "Point" children of the store's item;
    /// with repair a load is followed by RepairFull's work.
    void Store(MXmlStore& store, char repair);

    int32_t GetVersion() const { return Version; }
    /// Tells computers the points, mode or range changed.
    void BumpVersion();
    /// Copies the first points (at most 32) into ParameterPoints.
    void CopyToParameterPoints();

    int32_t Version;
    MSynchronizer* Lock = nullptr;
    MEvent<MOnItemParams<int>, MHandlerNoAdditionals> OnItemChange;
    MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnChange;
    MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnChangeImmediately;
    MEnvelopeItem ParameterPoints[kParameterPoints];
    int32_t OverrideUnitsX = 0;
    int32_t OverrideUnitsY = 0;
    bool SnapToGridX = false;
    bool SnapToGridY = false;
    bool ShowEnvPoints = true;
    bool Assignable = true;
    bool UseParameterPoints = false;
    bool StoreRange = false;
    bool AllowBells = false;

private:
    static int32_t DrawVersion();
    uint64_t GetPositionChecksum() const;
    /// The ENVPRESET value when the short form describes the envelope, else -1.
    int GetShortForm() const;
    void Load(MXmlStore& store, char repair);
    void Save(MXmlStore& store);
};
