/*
 * Keeps an editable curve as a list of points in x order and moves it to and from XML. Edits work
 * on Points directly; Repair then brings the points back into range and order, and BumpVersion
 * makes the change visible to whoever compares Version. Store takes the lock and hands over to
 * Save or Load. A plain two-point curve is saved as a single number, any other as attributes and a
 * point list. Load maps the points to the range first, then repairs, drops doubles and bumps the
 * version.
 */
#include "audio/envelopes/MEnvelope.h"

#include "kernel/MKeywordResolver.h"
#include "kernel/MLockerT.h"
#include "kernel/MRand.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Indexed by the enum, so the order must match it. The names are also what Store writes for a
// point's type, so a changed name would no longer match the files that hold the old one.
const char* const MEnvelopeItemType::Names[kCount] = {
    "Mode 1",   "Mode 2", "Mode 3", "Free 1", "Double 1",  "Double 2", "Smooth 1",
    "Smooth 2", "Stairs", "Pulses", "Saw",    "Triangles", "Sines"};
// In enum order too. The number combines the kUses and kHandle bits: 6 is c with the handle in
// mid-segment, 3 is cx and c, 4 is the handle alone, 2 is c alone.
const MEnvelopeItemType::Info MEnvelopeItemType::Infos[kCount] = {
    {6, "Fastest, minimal curvature freedom."},
    {6, "Fast, average curvature freedom."},
    {6, "Very slow, very high curvature freedom."},
    {3, "Normal speed, curvature adjustable in both axes."},
    {6, "Double curved shape."},
    {6, "Double curved shape with high curvature."},
    {4, "Fast, no curvature, provides smooth connection between neighbouring segments."},
    {4, "Fast, no curvature, provides smooth connection between neighbouring segments."},
    {2, "Stairs-like image, curvature controls the number of stairs."},
    {2, "Pulses, curvature controls the number of pulses."},
    {2, "Saw, curvature controls the number of saw teeth."},
    {2, "Triangles, curvature controls the number of triangles."},
    {2, "Sines, curvature controls the number of waves."},
};
int MEnvelopeItemType::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<kCount, Names>(text);
}

const char* const MEnvelopeSmoothingType::Names[2] = {"Mode 1", "Mode 2"};
int MEnvelopeSmoothingType::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<2, Names>(text);
}

const char* const MEnvelopeMode::Names[3] = {"Normal", "Drawing", "Bells"};
int MEnvelopeMode::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<3, Names>(text);
}

// --- The point ------------------------------------------------------------------------------

bool MEnvelopeItem::IsDefault() const
{
    // x, y and the remaining flags do not count here; GetShortForm, which needs the positions as
    // well, tests them itself.
    return std::fabs(cx) < 1e-10 && std::fabs(c) < 1e-10 && std::fabs(SmoothX1) < 1e-10 &&
           std::fabs(SmoothX2) < 1e-10 && Type == MEnvelopeItemType::Mode2 &&
           SmoothingType == MEnvelopeSmoothingType::Mode1 && Has(Proportional) && Has(IntegralCurvature);
}

void MEnvelopeItem::CopySettings(const MEnvelopeItem& other)
{
    // The bits outside this mask stay the target's own: a point keeps being fixed, selected or
    // locked whatever it copies from. The curvature and smoothing amounts are not copied either.
    constexpr int32_t kCopied = LockSides | Proportional | IntegralCurvature;
    Type = other.Type;
    SmoothingType = other.SmoothingType;
    Flags = (Flags & ~kCopied) | (other.Flags & kCopied);
}

double MEnvelopeItem::GetRepeatCount() const
{
    // The square makes the sign of c irrelevant and gives fine control at low counts: c = 0.25
    // gives 4 repeats, 0.5 gives 16 and 1 gives 64. With IntegralCurvature c = 0.1 (0.64) becomes
    // 1, without it the count stays 0.64 and cannot fall below 0.5.
    const double k = c * c * 64;
    if (Has(IntegralCurvature))
        return std::fmax(std::floor(k + 0.5), 1.0);
    return std::fmax(k, 0.5);
}

namespace {

// A percentage as the editor shows it: rounded half to even; a value that is not a number
// shows as 0.
long long Percent(double value)
{
    const double rounded = std::nearbyint(value * 100);
    // The bound keeps the cast defined, as a double beyond the range of long long has no valid
    // conversion.
    return std::isfinite(rounded) && std::fabs(rounded) < 1e15 ? static_cast<long long>(rounded) : 0;
}

} // namespace

MStringT<60> MEnvelopeItem::GetCurvatureString() const
{
    switch (Type) {
    case MEnvelopeItemType::Mode1:
    case MEnvelopeItemType::Mode2:
    case MEnvelopeItemType::Mode3:
    case MEnvelopeItemType::Double1:
    case MEnvelopeItemType::Double2:
        return MStringT<60>::Format("{0}%").arg(Percent(c));
    case MEnvelopeItemType::Free1:
        return MStringT<60>::Format("{0}% x {1}%").arg(Percent(cx)).arg(Percent(c));
    case MEnvelopeItemType::Stairs:
    case MEnvelopeItemType::Pulses:
    case MEnvelopeItemType::Saw:
    case MEnvelopeItemType::Triangles:
    case MEnvelopeItemType::Sines: {
        static const char* const kOne[5] = {"1 stair", "1 pulse", "1 tooth", "1 triangle", "1 wave"};
        static const char* const kMany[5] = {"{0} stairs", "{0} pulses", "{0} teeth", "{0} triangles",
                                             "{0} waves"};
        // Works only while the five periodic types follow each other in the enum in the order of
        // these two tables.
        const int kind = Type - MEnvelopeItemType::Stairs;
        const double n = std::nearbyint(GetRepeatCount());
        // A fractional count is shown rounded: 1.64 reads "2 stairs". A count that rounds to 0 or
        // 1 takes the singular text.
        const long long k = std::isfinite(n) && n < 1e15 ? static_cast<long long>(n) : 0;
        if (k < 2)
            return kOne[kind];
        return MStringT<60>::Format(kMany[kind]).arg(k);
    }
    default:
        return MStringT<60>();
    }
}

namespace {

constexpr double kSmall = 1e-10;

MStringAndHashT<24> Name(const char* text)
{
    return MStringAndHashT<24>(MStringT<24>(text));
}

MVariant Int8(int value)
{
    MVariant variant;
    variant.SetInt8(static_cast<int8_t>(value));
    return variant;
}
MVariant Int32(int value)
{
    MVariant variant;
    variant.SetInt32(value);
    return variant;
}
MVariant Double(double value)
{
    MVariant variant;
    variant.SetDouble(value);
    return variant;
}
MVariant Text(const char* text)
{
    MVariant variant;
    variant.SetString(MStringT<60>(text));
    return variant;
}

// A number attribute: present and finite replaces value; absent, NaN or infinite ("nan", "inf",
// "1e999" in a file) leaves it, so no such value reaches a position, an index or a pixel.
void ReadNumber(const MXmlItem& item, const char* name, double& value)
{
    // GetAttribute takes no name, so it has to follow the HasAttribute call for the attribute it
    // is meant to read.
    if (!item.HasAttribute(Name(name)))
        return;
    const double read = item.GetAttribute().GetDouble();
    if (std::isfinite(read))
        value = read;
}

// Leaves out a value within 1e-10 of unless, so unless must equal what the reader assumes for an
// absent attribute. NaN fails the comparison and is not written either.
void WriteNumber(MXmlItem& item, const char* name, double value, double unless)
{
    if (std::fabs(value - unless) >= kSmall)
        item.SetAttribute(Name(name), Double(value));
}

} // namespace

void MEnvelopeItem::Store(MXmlStore& store)
{
    MXmlItem& item = store.GetElement();
    // The type a point has when no Type attribute is present: Mode 2 for a straight segment, Mode
    // 3 for a curved one. Saving and loading must share this rule: with c = 0.3, Mode 3 is left
    // out of the file and Mode 2 is written.
    auto implied = [this] {
        return std::fabs(c) < kSmall ? MEnvelopeItemType::Mode2 : MEnvelopeItemType::Mode3;
    };
    if (store.IsStoring()) {
        WriteNumber(item, "x", x, 0);
        WriteNumber(item, "y", y, 0);
        WriteNumber(item, "c", c, 0);
        WriteNumber(item, "cx", cx, 0);
        if (Type != implied() && Type >= 0 && Type < MEnvelopeItemType::kCount)
            item.SetAttribute(Name("Type"), Text(MEnvelopeItemType::Names[Type]));
        // The default flags, 4 + 8 + 128 = 140, do not fit a signed byte and go out as -116; the &
        // 0xFF on loading turns that back into 140.
        item.SetAttribute(Name("FlagsB"), Int8(Flags & 0xFF));
        if (SmoothingType != MEnvelopeSmoothingType::Mode1)
            item.SetAttribute(Name("SmoothingType"), Text(MEnvelopeSmoothingType::Names[1]));
        WriteNumber(item, "SmoothX1", SmoothX1, 0);
        // Saving changes the point here: with locked sides SmoothX2 takes the value that a load
        // would give it, and only SmoothX1 is written.
        if (Has(LockSides))
            SmoothX2 = SmoothX1;
        else
            WriteNumber(item, "SmoothX2", SmoothX2, 0);
        return;
    }

    // These zeros are the defaults, since ReadNumber leaves its target alone when an attribute is
    // absent or not finite.
    x = y = c = cx = SmoothX1 = SmoothX2 = 0;
    ReadNumber(item, "x", x);
    ReadNumber(item, "y", y);
    ReadNumber(item, "c", c);
    // ReadNumber has let only finite values through, so clamp gets no NaN, which it would pass on
    // unchanged.
    c = std::clamp(c, -1.0, 1.0);
    ReadNumber(item, "cx", cx);
    cx = std::clamp(cx, -1.0, 1.0);
    if (item.HasAttribute(Name("Type"))) {
        const MStringT<60> name = item.GetAttribute().GetString();
        const int type = name.IsEmpty() ? -1 : MEnvelopeItemType::ParseString(name);
        // An unknown or empty name falls back to Mode 2 whatever c is, unlike an absent attribute,
        // which goes by the curvature.
        Type = type < 0 ? MEnvelopeItemType::Mode2 : static_cast<MEnvelopeItemType::Enum>(type);
    } else {
        // Needs c, so it must stay below the reading of c.
        Type = implied();
    }
    // Three attributes can supply the flags, and the first one found wins. FlagsB is taken as it
    // is, Flags gets IntegralCurvature added, and with neither the bits of "fixed" are joined by
    // LockSides and Proportional but not by IntegralCurvature, so periodic types keep fractional
    // counts.
    if (item.HasAttribute(Name("FlagsB")))
        Flags = item.GetAttribute().GetInt32() & 0xFF;
    else if (item.HasAttribute(Name("Flags")))
        Flags = (item.GetAttribute().GetInt32() & 0xFF) | IntegralCurvature;
    else
        Flags = (item.HasAttribute(Name("fixed")) ? item.GetAttribute().GetInt16() & 0xFF : 0) | LockSides |
                Proportional;
    SmoothingType = MEnvelopeSmoothingType::Mode1;
    if (item.HasAttribute(Name("SmoothingType")) &&
        MEnvelopeSmoothingType::ParseString(item.GetAttribute().GetString()) == MEnvelopeSmoothingType::Mode2)
        SmoothingType = MEnvelopeSmoothingType::Mode2;
    ReadNumber(item, "SmoothX1", SmoothX1);
    // Depends on the flags just read, so it cannot move above them.
    if (Has(LockSides))
        SmoothX2 = SmoothX1;
    else
        ReadNumber(item, "SmoothX2", SmoothX2);
}

// --- The envelope ---------------------------------------------------------------------------

int32_t MEnvelope::DrawVersion()
{
    const unsigned int value = MRandT<MRandBase, unsigned int>::Global().Next();
    // 4294967295 would turn into -1 as a signed number. Neither this draw nor BumpVersion yields
    // -1, so it stays distinct from the versions they produce.
    return static_cast<int32_t>(value == 4294967295u ? 0u : value);
}

MEnvelope::MEnvelope() : Version(DrawVersion()) {}

// Delegating gives the lock, the handlers and AllowBells their defaults first; the assignment then
// leaves those alone, so a copy does not share the source's lock.
MEnvelope::MEnvelope(const MEnvelope& other) : MEnvelope()
{
    *this = other;
}

MEnvelope& MEnvelope::operator=(const MEnvelope& other)
{
    // Without this test the Clear below would delete the points about to be copied.
    if (this == &other)
        return *this;
    Points.Clear();
    // Each point is copied into a new object because the list owns its points; two envelopes must
    // not hold the same one. Neither envelope's Lock is taken here.
    for (int i = 0; i < other.GetCount(); ++i)
        Points.Add(new MEnvelopeItem(other.GetPoint(i)));
    Mode = other.Mode;
    MinX = other.MinX;
    MaxX = other.MaxX;
    MinY = other.MinY;
    MaxY = other.MaxY;
    BaseValue = other.BaseValue;
    OverrideUnitsX = other.OverrideUnitsX;
    OverrideUnitsY = other.OverrideUnitsY;
    SnapToGridX = other.SnapToGridX;
    SnapToGridY = other.SnapToGridY;
    ShowEnvPoints = other.ShowEnvPoints;
    StoreRange = other.StoreRange;
    std::copy(std::begin(other.ParameterPoints), std::end(other.ParameterPoints),
              std::begin(ParameterPoints));
    UseParameterPoints = false;
    Assignable = true;
    Version = DrawVersion();
    return *this;
}

void MEnvelope::BumpVersion()
{
    // Below -1 restarts at 0; the largest value wraps to the smallest in unsigned arithmetic.
    Version = Version < -1 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(Version) + 1u);
}

void MEnvelope::CopyToParameterPoints()
{
    // Slots past the number of points keep their former contents, so GetCount decides how many of
    // them mean anything.
    const int n = std::min(GetCount(), kParameterPoints);
    for (int i = 0; i < n; ++i)
        ParameterPoints[i] = GetPoint(i);
}

void MEnvelope::AddEnvelopePoints(double firstY, double lastY)
{
    // The version moves both after the clearing and after the refill, so one noted in between does
    // not match the finished curve.
    Points.Clear();
    BumpVersion();
    for (const auto& [x, y] : {std::pair{MinX, firstY}, std::pair{MaxX, lastY}}) {
        auto* point = new MEnvelopeItem(x, y, 0);
        // FixedX keeps the ordering passes of Repair from pushing the end points away from MinX
        // and MaxX.
        point->Flags = MEnvelopeItem::FixedX | MEnvelopeItem::LockSides | MEnvelopeItem::Proportional |
                       MEnvelopeItem::IntegralCurvature;
        Points.Add(point);
    }
    CopyToParameterPoints();
    BumpVersion();
}

uint64_t MEnvelope::GetPositionChecksum() const
{
    uint64_t h = 0;
    for (int i = 0; i < GetCount(); ++i) {
        uint64_t bits;
        std::memcpy(&bits, &GetPoint(i).x, sizeof bits);
        // Each step depends on the value so far, so the order of the points counts as well as
        // their x. y does not enter.
        h = (h - 4886718345ULL) ^ bits;
    }
    return h;
}

void MEnvelope::Repair()
{
    // Has to be taken before the clamping below, or points moved by the clamp would go unnoticed
    // at the end.
    const uint64_t before = UseParameterPoints ? GetPositionChecksum() : 0;
    const int n = GetCount();
    // running holds the x of the last point while the order is intact and MaxX + 1 from the first
    // point that lies left of its predecessor. Over 0 .. 1, the positions 0, 0.7, 0.4 give 0, 0.7,
    // 2, and it stays at 2 for the rest.
    double running = MinX;
    for (int i = 0; i < n; ++i) {
        MEnvelopeItem& point = GetPoint(i);
        point.x = std::max(std::min(point.x, MaxX), MinX);
        point.y = std::max(std::min(point.y, MaxY), MinY);
        if (point.x < running || running > MaxX)
            running = MaxX + 1;
        else
            running = point.x;
    }
    auto movable = [](const MEnvelopeItem& p) {
        return !p.Has(MEnvelopeItem::FixedX) && !p.Has(MEnvelopeItem::Locked);
    };
    // Outside Bells mode a movable point stops at its neighbour instead of passing it. In Bells
    // mode points may cross, and only the sort below puts them in order.
    if (Mode != MEnvelopeMode::Bells && n >= 2) {
        for (int i = 1; i < n; ++i) {
            const MEnvelopeItem& before = GetPoint(i - 1);
            // Pushes a point right, up to its predecessor. Behind a fixed or locked point it stays
            // 1e-10 clear, so the two do not share one x.
            if (movable(GetPoint(i)))
                GetPoint(i).x = std::max(GetPoint(i).x, before.x + (movable(before) ? 0 : 1e-10));
        }
        // Runs second, so where both passes want the same point the right neighbour wins. A
        // movable point at 0.7 followed by a fixed one at 0.4 is pulled back to just below 0.4.
        for (int j = n - 2; j >= 0; --j) {
            const MEnvelopeItem& after = GetPoint(j + 1);
            if (movable(GetPoint(j)))
                GetPoint(j).x = std::min(GetPoint(j).x, after.x - (movable(after) ? 0 : 1e-10));
        }
    }
    // Decided by the clamped positions before the two passes. Points fixed in x or locked are not
    // moved by the passes, so if they are out of order only the sort can help.
    if (running > MaxX)
        Sort();
    if (UseParameterPoints && GetPositionChecksum() != before)
        CopyToParameterPoints();
}

void MEnvelope::RepairFull()
{
    Repair();
    CopyToParameterPoints();
    BumpVersion();
}

void MEnvelope::DeleteDuplicities()
{
    // After a deletion i stays, as the next point has moved into its place; a run of equal points
    // thus shrinks to its first. Version is left alone here and in DeleteSelection, so a caller
    // that wants the change noticed bumps it.
    for (int i = 1; i < GetCount();) {
        const MEnvelopeItem& a = GetPoint(i - 1);
        const MEnvelopeItem& b = GetPoint(i);
        if (std::fabs(a.x - b.x) < kSmall && std::fabs(a.y - b.y) < kSmall)
            Points.Delete(i);
        else
            ++i;
    }
}

int MEnvelope::GetSegmentIndex(double x) const
{
    const int n = GetCount();
    if (n == 0)
        return 0;
    if (x < GetPoint(0).x)
        return -1;
    if (x >= GetPoint(n - 1).x)
        return n;
    // Relies on x order. For points at 0, 0.5 and 1, x = 0.5 gives 1, x = 1 gives 3 and x = -0.1
    // gives -1. Where points share an x, the last of them is returned. -1 and the count are not
    // valid indices, nor is the 0 of an empty envelope.
    int index = 0;
    while (index + 1 < n && GetPoint(index + 1).x <= x)
        ++index;
    return index;
}

int MEnvelope::GetSelectedCount() const
{
    int count = 0;
    for (int i = 0; i < GetCount(); ++i)
        count += GetPoint(i).Has(MEnvelopeItem::Selected);
    return count;
}

void MEnvelope::SelectAll()
{
    for (int i = 0; i < GetCount(); ++i)
        GetPoint(i).Flags |= MEnvelopeItem::Selected;
}

void MEnvelope::ClearSelection()
{
    for (int i = 0; i < GetCount(); ++i)
        GetPoint(i).Flags &= ~MEnvelopeItem::Selected;
}

void MEnvelope::DeleteSelection()
{
    // Goes backwards so that a deletion does not shift the points still to be visited.
    for (int i = GetCount() - 1; i >= 0; --i) {
        const MEnvelopeItem& point = GetPoint(i);
        if (point.Has(MEnvelopeItem::Selected) && !point.Has(MEnvelopeItem::FixedX) &&
            !point.Has(MEnvelopeItem::FixedY))
            Points.Delete(i);
    }
}

// --- The XML form ---------------------------------------------------------------------------

int MEnvelope::GetShortForm() const
{
    // The short form has room for two levels only. Each setting tested here must have the value
    // that Load assigns for ENVPRESET, or it would be lost; a new stored setting needs a test here
    // and a reset there.
    if (StoreRange || GetCount() != 2 || Mode != MEnvelopeMode::Normal || SnapToGridX || SnapToGridY ||
        OverrideUnitsX != 0 || OverrideUnitsY != 0 || !ShowEnvPoints)
        return -1;
    const MEnvelopeItem& first = GetPoint(0);
    const MEnvelopeItem& second = GetPoint(1);
    // The second point's type and curvature are not compared, because no segment begins at the
    // last point.
    if (std::fabs(first.x - MinX) > 1e-8 || std::fabs(second.x - MaxX) > 1e-8 || !first.IsDefault() ||
        std::fabs(second.SmoothX1) >= kSmall || std::fabs(second.SmoothX2) >= kSmall ||
        second.SmoothingType != MEnvelopeSmoothingType::Mode1 || !second.Has(MEnvelopeItem::Proportional))
        return -1;
    // Levels are relative to the range: 0 is the bottom, 1 the middle, 2 the top, and -1 anything
    // else, which rules the short form out.
    auto code = [this](double y) {
        if (std::fabs(y - MinY) <= 1e-8)
            return 0;
        if (std::fabs(y - MaxY) <= 1e-8)
            return 2;
        if (std::fabs(y - (MinY + MaxY) / 2) <= 1e-8)
            return 1;
        return -1;
    };
    const int a = code(first.y), b = code(second.y);
    // Two bits per level: a rise from bottom to top is 0 + 4 * 2 = 8, which Load splits into 8 & 3
    // = 0 and (8 >> 2) & 3 = 2.
    return a < 0 || b < 0 ? -1 : a + 4 * b;
}

void MEnvelope::Store(MXmlStore& store, char repair)
{
    if (store.IsStoring()) {
        // The locker's scope covers the whole call in both branches, so Save and Load take no lock
        // themselves and are to be entered through here.
        MLockerT<0> locker(Lock, true, 0);
        Save(store);
    } else {
        MLockerT<1> locker(Lock, true, 1);
        Load(store, repair);
    }
}

void MEnvelope::Save(MXmlStore& store)
{
    MXmlItem& item = store.GetElement();
    // Written ahead of the short form, which returns early; Load likewise reads it before it looks
    // for ENVPRESET.
    if (!Assignable)
        item.SetAttribute(Name("Assignable"), Int8(0));
    const int shortForm = GetShortForm();
    if (shortForm >= 0) {
        item.SetAttribute(Name("ENVPRESET"), Int32(shortForm));
        return;
    }
    item.SetAttribute(Name("Mode"), Text(MEnvelopeMode::Names[std::clamp<int>(Mode, 0, 2)]));
    if (Mode == MEnvelopeMode::Bells && !AllowBells)
        Mode = MEnvelopeMode::Normal;
    if (SnapToGridX)
        item.SetAttribute(Name("SnapToGridX"), Int8(1));
    if (SnapToGridY)
        item.SetAttribute(Name("SnapToGridY"), Int8(1));
    if (OverrideUnitsX != 0)
        item.SetAttribute(Name("OverrideUnitsX"), Int32(OverrideUnitsX));
    if (OverrideUnitsY != 0)
        item.SetAttribute(Name("OverrideUnitsY"), Int32(OverrideUnitsY));
    if (!ShowEnvPoints)
        item.SetAttribute(Name("ShowEnvPoints"), Int8(0));
    if (StoreRange) {
        // The values left out, 0 for the minima and 1 for the maxima, are the ones Load resets the
        // range to before reading.
        WriteNumber(item, "MinX", MinX, 0);
        WriteNumber(item, "MinY", MinY, 0);
        WriteNumber(item, "MaxX", MaxX, 1);
        WriteNumber(item, "MaxY", MaxY, 1);
    }
    store.StoreList(Points, "Point", 1);
}

void MEnvelope::Load(MXmlStore& store, char repair)
{
    MXmlItem& item = store.GetElement();
    Assignable = item.HasAttribute(Name("Assignable")) ? item.GetAttribute().GetInt8() != 0 : true;
    if (item.HasAttribute(Name("ENVPRESET"))) {
        const int v = item.GetAttribute().GetInt32();
        // The unused code 3 is read as the middle, so a damaged number still gives levels inside
        // the range.
        auto level = [this](int code) { return code == 0 ? MinY : code == 2 ? MaxY : (MinY + MaxY) / 2; };
        Points.Clear();
        BumpVersion();
        AddEnvelopePoints(level(v & 3), level((v >> 2) & 3));
        Mode = MEnvelopeMode::Normal;
        OverrideUnitsX = OverrideUnitsY = 0;
        SnapToGridX = SnapToGridY = false;
        ShowEnvPoints = true;
    } else {
        Mode = MEnvelopeMode::Normal;
        if (item.HasAttribute(Name("Mode"))) {
            const int mode = MEnvelopeMode::ParseString(item.GetAttribute().GetString());
            // An unknown name keeps Normal, set above.
            if (mode >= 0)
                Mode = static_cast<MEnvelopeMode::Enum>(mode);
        }
        // When present, DrawingMode overrides Mode, whichever name was read.
        if (item.HasAttribute(Name("DrawingMode")))
            Mode = item.GetAttribute().GetInt8() != 0 ? MEnvelopeMode::Drawing : MEnvelopeMode::Normal;
        // AllowBells belongs to the owner and is not stored, so it is checked after both
        // attributes have had their say.
        if (Mode == MEnvelopeMode::Bells && !AllowBells)
            Mode = MEnvelopeMode::Normal;
        SnapToGridX = item.HasAttribute(Name("SnapToGridX")) && item.GetAttribute().GetInt8() != 0;
        SnapToGridY = item.HasAttribute(Name("SnapToGridY")) && item.GetAttribute().GetInt8() != 0;
        OverrideUnitsX = item.HasAttribute(Name("OverrideUnitsX")) ? item.GetAttribute().GetInt32() : 0;
        OverrideUnitsY = item.HasAttribute(Name("OverrideUnitsY")) ? item.GetAttribute().GetInt32() : 0;
        ShowEnvPoints = item.HasAttribute(Name("ShowEnvPoints")) ? item.GetAttribute().GetInt8() != 0 : true;
        if (StoreRange) {
            MinX = MinY = 0;
            MaxX = MaxY = 1;
            ReadNumber(item, "MinX", MinX);
            ReadNumber(item, "MinY", MinY);
            ReadNumber(item, "MaxX", MaxX);
            ReadNumber(item, "MaxY", MaxY);
        }
        store.StoreList(Points, "Point", 1);
    }

    // A preset saved over another range is mapped onto this envelope's range. An axis whose
    // stored range has no width keeps its points: dividing by it would make them infinite.
    const MXmlItem* root = &item;
    // Only the topmost item is asked for the preset flag, so climb to it from wherever this
    // envelope sits.
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    if (!StoreRange && (root->GetFlags() & MXmlItem::kFlagPresetTree) != 0) {
        // A bound that is absent keeps this envelope's own value; with none stored, the scale is 1
        // and the points stay where they are.
        double minX = MinX, maxX = MaxX, minY = MinY, maxY = MaxY;
        ReadNumber(item, "MinX", minX);
        ReadNumber(item, "MaxX", maxX);
        ReadNumber(item, "MinY", minY);
        ReadNumber(item, "MaxY", maxY);
        const double scaleX = (MaxX - MinX) / (maxX - minX), scaleY = (MaxY - MinY) / (maxY - minY);
        for (int i = 0; i < GetCount(); ++i) {
            MEnvelopeItem& point = GetPoint(i);
            // A preset saved over 0 .. 100 and loaded into 0 .. 1 has a scale of 0.01, which takes
            // a point from 25 to 0.25.
            if (std::isfinite(scaleX))
                point.x = (point.x - minX) * scaleX + MinX;
            if (std::isfinite(scaleY))
                point.y = (point.y - minY) * scaleY + MinY;
        }
    }

    // Must follow the mapping: clamped first, that point at 25 would end up at 1 instead of 0.25.
    if (repair) {
        Repair();
        CopyToParameterPoints();
        BumpVersion();
    }
    // ParameterPoints correspond to the points by index, so while they are in use no point is
    // removed, as that would shift the ones after it.
    if (!UseParameterPoints) {
        for (int i = 0; i + 1 < GetCount(); ++i) {
            while (i + 1 < GetCount()) {
                // Fetched anew on each pass because the deletion below destroys b. Unlike
                // DeleteDuplicities, this keeps both points when their FixedX or FixedY bits
                // differ.
                const MEnvelopeItem& a = GetPoint(i);
                const MEnvelopeItem& b = GetPoint(i + 1);
                if (std::fabs(a.x - b.x) >= kSmall || std::fabs(a.y - b.y) >= kSmall ||
                    a.Has(MEnvelopeItem::FixedX) != b.Has(MEnvelopeItem::FixedX) ||
                    a.Has(MEnvelopeItem::FixedY) != b.Has(MEnvelopeItem::FixedY))
                    break;
                Points.Delete(i + 1);
            }
        }
    }
    // Also covers a load without repair and the deletions just made, which come after the bump of
    // the repair.
    BumpVersion();
}
