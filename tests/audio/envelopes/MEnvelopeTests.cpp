/*
 * Checks how an MEnvelope is stored, loaded, repaired, edited and copied. Load parses XML text
 * into an MXmlItem tree and passes it to Store, while Save lets the same Store fill an empty tree
 * and returns its dump as text; the flags of the MXmlStore choose the direction. Loading can reset
 * settings that the text does not mention, so some tests first set other values to see them
 * overwritten. The last test writes random envelopes and compares what it reads back without any
 * tolerance.
 */
#include "audio/envelopes/MEnvelope.h"

#include "io/MMemoryStream.h"
#include "tests/audio/envelopes/TestEnvelopes.h"
#include "tests/xml/TestXml.h"
#include "xml/MXmlStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

// Adds the point straight to Points and runs no Repair, so tests can build envelopes that are out
// of order or out of range. The default of 140 equals the flags the constructor gives a new point,
// seen in PointAttributes as the stored -116. Nothing here deletes the heap object, and the
// returned reference is good only while that object lives.
MEnvelopeItem& Add(MEnvelope& envelope, double x, double y, int32_t flags = 140)
{
    auto* point = new MEnvelopeItem(x, y, 0);
    point->Flags = flags;
    envelope.Points.Add(point);
    return *point;
}

// Takes a non-const reference because Store also serves for loading and may change the envelope.
std::string Save(MEnvelope& envelope)
{
    MXmlItem item("Envelope");
    MXmlStore store(item, MXmlStore::kStoring);
    envelope.Store(store, 0);
    return Dump(item, false);
}

// Loads the envelope from XML text.
void Load(MEnvelope& envelope, const std::string& xml, char repair = 0, bool preset = false)
{
    BytesStream stream(xml);
    MXmlItem root;
    root.LoadXML(stream);
    // The mark belongs to the tree and must be set before Store runs, since Store is what rescales
    // the points of a preset.
    if (preset)
        root.SetFlags(MXmlItem::kFlagPresetTree);
    MXmlStore store(root, 0);
    envelope.Store(store, repair);
}

std::vector<double> Xs(const MEnvelope& envelope)
{
    std::vector<double> xs;
    for (int i = 0; i < envelope.GetCount(); ++i)
        xs.push_back(envelope.GetPoint(i).x);
    return xs;
}

} // namespace

TEST(MEnvelope, ShortFormIsWrittenAndRead)
{
    MEnvelope envelope;
    // Two points that run from the lowest to the highest y have a code, 8, which stands in for the
    // list of points.
    envelope.AddEnvelopePoints(envelope.MinY, envelope.MaxY);
    EXPECT_EQ(Save(envelope), "Envelope[ENVPRESET=8;](){}");
    envelope.Assignable = false;
    EXPECT_EQ(Save(envelope), "Envelope[Assignable=0;ENVPRESET=8;](){}");
    envelope.GetPoint(1).y = 0.25; // no longer a code: the long form
    EXPECT_EQ(Save(envelope).find("ENVPRESET"), std::string::npos);

    MEnvelope loaded;
    // Code 5 puts both points at y = 0, halfway between this MinY of -1 and the default MaxY of 1.
    // Mode and SnapToGridX get values that the XML does not mention, to show that loading the
    // short form resets them.
    loaded.MinY = -1;
    loaded.Mode = MEnvelopeMode::Drawing;
    loaded.SnapToGridX = true;
    Load(loaded, "<Envelope ENVPRESET=\"5\"/>");
    ASSERT_EQ(loaded.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.GetPoint(i).y, 0);
        // 141 is 140 plus the FixedX bit, 1, so the points made from a code are fixed in x.
        EXPECT_EQ(loaded.GetPoint(i).Flags, 141);
    }
    EXPECT_EQ(Xs(loaded), (std::vector<double>{0, 1}));
    EXPECT_EQ(loaded.Mode, MEnvelopeMode::Normal);
    EXPECT_FALSE(loaded.SnapToGridX);
    EXPECT_TRUE(loaded.Assignable);
}

// Without FlagsB or Flags a point gets 12, and fixed adds 1 to make 13. Flags gives its value plus
// 128: 3 becomes 131, where fixed changes nothing because bit 1 is already set. FlagsB wins over
// Flags and is a signed byte, so -116 reads as 140, which is 256 - 116. When Type is absent, a c
// of 0 implies type 1 and a c of 0.3 implies type 2.
TEST(MEnvelope, PointAttributes)
{
    struct Case
    {
        const char* xml;
        double c;
        int type;
        int flags;
    };
    // The implied type, limits of the curvature, and the three flag attributes.
    const Case cases[] = {
        {"<Point c=\"0.3\"/>", 0.3, 2, 12},
        {"<Point/>", 0, 1, 12},
        {"<Point c=\"2\" Type=\"sines\"/>", 1, 12, 12},
        {"<Point c=\"-7\" Type=\"\"/>", -1, 1, 12},
        {"<Point Type=\"nonsense\" fixed=\"1\"/>", 0, 1, 13},
        {"<Point Flags=\"0\"/>", 0, 1, 128},
        {"<Point Flags=\"3\" fixed=\"1\"/>", 0, 1, 131},
        {"<Point FlagsB=\"3\" Flags=\"1\"/>", 0, 1, 3},
        {"<Point FlagsB=\"-116\"/>", 0, 1, 140},
    };
    for (const Case& c : cases) {
        BytesStream stream(c.xml);
        MXmlItem item;
        item.LoadXML(stream);
        MXmlStore store(item, 0);
        // Starting from 5 shows that an absent attribute resets its field instead of leaving it
        // alone: no case mentions x, yet x must end at 0.
        MEnvelopeItem point(5, 5, 5);
        point.Store(store);
        EXPECT_EQ(point.c, c.c) << c.xml;
        EXPECT_EQ(point.Type, c.type) << c.xml;
        EXPECT_EQ(point.Flags, c.flags) << c.xml;
        EXPECT_EQ(point.x, 0) << c.xml;
    }

    auto written = [](MEnvelopeItem point) {
        MXmlItem item("Point");
        MXmlStore store(item, MXmlStore::kStoring);
        point.Store(store);
        return Dump(item, true);
    };
    MEnvelopeItem point(0, 1, 0.3);
    // Mode3 is the type that a nonzero c implies, so no Type is written, and x is left out because
    // it is 0. Mode2 below is not implied and has to be named.
    point.Type = MEnvelopeItemType::Mode3;
    EXPECT_EQ(written(point), "Point[y=d:1;c=d:0.3;FlagsB=i:-116;](){}");
    point.Type = MEnvelopeItemType::Mode2;
    point.SmoothingType = MEnvelopeSmoothingType::Mode2;
    point.SmoothX1 = 0.5;
    point.SmoothX2 = 0.25; // LockSides: written as SmoothX1's
    EXPECT_EQ(written(point),
              "Point[y=d:1;c=d:0.3;Type=s:Mode 2;FlagsB=i:-116;SmoothingType=s:Mode 2;SmoothX1=d:0.5;](){}");
    // Clearing the flags also clears LockSides, so SmoothX2 now gets an attribute of its own.
    // FlagsB is written even as 0, because a point without it would read back as 12.
    point.Flags = 0;
    EXPECT_EQ(written(point), "Point[y=d:1;c=d:0.3;Type=s:Mode 2;FlagsB=i:0;SmoothingType=s:Mode "
                              "2;SmoothX1=d:0.5;SmoothX2=d:0.25;](){}");
}

TEST(MEnvelope, NumbersThatAreNotFiniteKeepTheirDefaults)
{
    MEnvelope envelope;
    // 1e999 is beyond the range of a double and becomes infinity, so it is refused like inf and
    // nan. Numbers are judged one by one: the second point keeps its x of 0.5 although its y is
    // dropped.
    Load(envelope, "<E Mode=\"Normal\"><Point x=\"nan\" y=\"inf\" c=\"1e999\" cx=\"-inf\" SmoothX1=\"NaN\"/>"
                   "<Point x=\"0.5\" y=\"-1e999\" SmoothX2=\"inf\" FlagsB=\"0\"/></E>");
    ASSERT_EQ(envelope.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const MEnvelopeItem& p = envelope.GetPoint(i);
        for (double v : {p.y, p.c, p.cx, p.SmoothX1, p.SmoothX2})
            EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(Xs(envelope), (std::vector<double>{0, 0.5}));

    MEnvelope ranged;
    ranged.StoreRange = true;
    Load(ranged, "<E MinX=\"nan\" MaxX=\"inf\" MinY=\"-2\" MaxY=\"1e999\"/>");
    EXPECT_EQ(ranged.MinX, 0);
    EXPECT_EQ(ranged.MaxX, 1);
    EXPECT_EQ(ranged.MinY, -2);
    EXPECT_EQ(ranged.MaxY, 1);
}

TEST(MEnvelope, Modes)
{
    struct Case
    {
        const char* attributes;
        bool allowBells;
        MEnvelopeMode::Enum mode;
    };
    // DrawingMode decides over Mode when both are given: 1 turns Bells into Drawing, and 0 turns
    // Drawing into Normal. Bells needs AllowBells to be set before the load and otherwise falls
    // back to Normal. The lower-case spelling shows that the case of a mode name does not matter.
    const Case cases[] = {
        {"Mode=\"bells\"", false, MEnvelopeMode::Normal},
        {"Mode=\"bells\"", true, MEnvelopeMode::Bells},
        {"Mode=\"Bells\" DrawingMode=\"1\"", true, MEnvelopeMode::Drawing},
        {"Mode=\"Drawing\" DrawingMode=\"0\"", true, MEnvelopeMode::Normal},
        {"Mode=\"other\"", true, MEnvelopeMode::Normal},
        {"", true, MEnvelopeMode::Normal},
    };
    for (const Case& c : cases) {
        MEnvelope envelope;
        envelope.AllowBells = c.allowBells;
        // Drawing is set beforehand so that the rows expecting Normal prove a reset, above all the
        // one without attributes.
        envelope.Mode = MEnvelopeMode::Drawing;
        Load(envelope, std::string("<E ") + c.attributes + "/>");
        EXPECT_EQ(envelope.Mode, c.mode) << c.attributes;
    }
}

TEST(MEnvelope, RepairClampsAndOrders)
{
    struct Case
    {
        std::vector<double> xs;
        MEnvelopeMode::Enum mode;
        std::vector<double> expected;
    };
    // Normal keeps the order of the points and raises an x that lies below its predecessor, so 0.2
    // after 0.5 becomes 0.5. Bells sorts them instead, and 0.2 moves to the front. The last row
    // clamps -1 and 7 to the default range 0 … 1.
    const Case cases[] = {
        {{0.5, 0.2, 0.8}, MEnvelopeMode::Normal, {0.5, 0.5, 0.8}},
        {{0.5, 0.2, 0.8}, MEnvelopeMode::Bells, {0.2, 0.5, 0.8}},
        {{-1, 0.3, 7}, MEnvelopeMode::Normal, {0, 0.3, 1}},
    };
    for (const Case& c : cases) {
        MEnvelope envelope;
        envelope.Mode = c.mode;
        // The y of 2 lies above MaxY, which is why the first point is expected at 1 after the
        // repair.
        for (double x : c.xs)
            Add(envelope, x, 2);
        // Repair must leave Version as it was even when it moves points; BumpVersion is a separate
        // step.
        const int32_t version = envelope.Version;
        envelope.Repair();
        EXPECT_EQ(Xs(envelope), c.expected);
        EXPECT_EQ(envelope.GetPoint(0).y, 1);
        EXPECT_EQ(envelope.Version, version);
    }
    // A fixed point keeps its place and pushes its neighbours 1e-10 away.
    MEnvelope fixed;
    Add(fixed, 0.2, 0);
    Add(fixed, 0.5, 0, MEnvelopeItem::FixedX);
    // 0.4 lies below its fixed predecessor, so this point gives way and lands at 0.5 + 1e-10. The
    // point at 0.2 is already on the proper side and keeps its exact value.
    Add(fixed, 0.4, 0);
    fixed.Repair();
    EXPECT_EQ(fixed.GetPoint(0).x, 0.2);
    EXPECT_EQ(fixed.GetPoint(1).x, 0.5);
    EXPECT_EQ(fixed.GetPoint(2).x, 0.5 + 1e-10);
    // With ParameterPoints in use, moved positions refresh them.
    MEnvelope shared;
    shared.UseParameterPoints = true;
    Add(shared, 0.3, 0);
    Add(shared, 1.5, 0);
    shared.Repair();
    EXPECT_EQ(shared.ParameterPoints[1].x, 1);
}

TEST(MEnvelope, SegmentsSelectionAndDuplicates)
{
    MEnvelope envelope;
    // An envelope without points answers 0, not the -1 that marks a position left of the first
    // point.
    EXPECT_EQ(envelope.GetSegmentIndex(0.5), 0);
    Add(envelope, 0, 0);
    Add(envelope, 1, 1);
    // A segment includes its left end but not its right one, so 1.0 already counts as past the end
    // and gives 2, the number of points. Only the first pair names its type, as the element type
    // of the list is deduced from it.
    for (auto [x, index] : {std::pair{-0.1, -1}, {0.0, 0}, {0.5, 0}, {1.0, 2}, {3.0, 2}})
        EXPECT_EQ(envelope.GetSegmentIndex(x), index) << x;

    // Equal points that differ in FixedX survive a load; DeleteDuplicities takes the second.
    MEnvelope loaded;
    Load(loaded, "<E><Point x=\"0.5\" y=\"0.5\" FlagsB=\"1\"/><Point x=\"0.5\" y=\"0.5\" FlagsB=\"0\"/>"
                 "<Point x=\"0.5\" y=\"0.5\" FlagsB=\"0\"/></E>");
    // Of the three points read, the last two agree in their flags as well, so loading keeps just
    // one of them.
    EXPECT_EQ(loaded.GetCount(), 2);
    loaded.DeleteDuplicities();
    EXPECT_EQ(loaded.GetCount(), 1);

    MEnvelope selection;
    Add(selection, 0, 0, MEnvelopeItem::Selected | MEnvelopeItem::FixedY);
    Add(selection, 0.5, 0, MEnvelopeItem::Selected | MEnvelopeItem::Locked);
    Add(selection, 0.7, 0);
    Add(selection, 1, 0, MEnvelopeItem::Selected | MEnvelopeItem::FixedX);
    EXPECT_EQ(selection.GetSelectedCount(), 3);
    // FixedX or FixedY protects a selected point from deletion, but Locked does not: of the three
    // selected points only the one at 0.5 goes.
    selection.DeleteSelection();
    EXPECT_EQ(Xs(selection), (std::vector<double>{0, 0.7, 1}));
    selection.SelectAll();
    EXPECT_EQ(selection.GetSelectedCount(), 3);
    selection.ClearSelection();
    EXPECT_EQ(selection.GetSelectedCount(), 0);
}

TEST(MEnvelope, CurvatureTexts)
{
    struct Case
    {
        MEnvelopeItemType::Enum type;
        double cx, c;
        int32_t flags;
        const char* text;
    };
    // In the rows with flags 140 the counts agree with 64 * c * c rounded: 0.25 gives 4, 0.1 gives
    // 0.64 and so 1, 0.3 gives 5.76 and so 6, 0.5 gives 16. A count of 1 takes the singular, which
    // for teeth is tooth. Only the Free1 row shows cx, placed before c.
    const Case cases[] = {
        {MEnvelopeItemType::Mode2, 0, 0.355, 140, "36%"},
        {MEnvelopeItemType::Mode1, 0, -0.125, 140, "-12%"}, // ties to even
        {MEnvelopeItemType::Free1, 0.1, -0.2, 140, "10% x -20%"},
        {MEnvelopeItemType::Smooth1, 0, 0.5, 140, ""},
        {MEnvelopeItemType::Stairs, 0, 0.25, 140, "4 stairs"},
        {MEnvelopeItemType::Stairs, 0, 0.1, 140, "1 stair"},
        {MEnvelopeItemType::Pulses, 0, 0.3, 140, "6 pulses"},
        {MEnvelopeItemType::Saw, 0, 0, 0, "1 tooth"},
        {MEnvelopeItemType::Saw, 0, 0.5, 140, "16 teeth"},
        {MEnvelopeItemType::Triangles, 0, 0.0625, 0, "1 triangle"},
        {MEnvelopeItemType::Sines, 0, 1, 0, "64 waves"},
    };
    for (const Case& c : cases) {
        MEnvelopeItem point(0, 0, c.c);
        point.cx = c.cx;
        point.Type = c.type;
        point.Flags = c.flags;
        EXPECT_EQ(ToUTF8(point.GetCurvatureString()), c.text) << c.text;
    }
}

TEST(MEnvelope, VersionBumpsWrapWithoutOverflow)
{
    MEnvelope envelope;
    // Adding 1 to INT_MAX as a signed int would be undefined, so the step to INT_MIN has to be
    // made without signed overflow. The negative starting values go straight to 0, as -2 shows, so
    // two bumps lead from INT_MAX to 0.
    for (auto [from, to] : {std::pair{INT_MAX, INT_MIN}, {INT_MIN, 0}, {-1, 0}, {-2, 0}, {0, 1}, {41, 42}}) {
        envelope.Version = from;
        envelope.BumpVersion();
        EXPECT_EQ(envelope.Version, to) << from;
    }
}

TEST(MEnvelope, AssignmentAndItemSettings)
{
    MEnvelope source;
    source.AddEnvelopePoints(0.25, 0.75);
    source.UseParameterPoints = true;
    source.Assignable = false;
    source.AllowBells = true;
    source.OverrideUnitsX = 3;
    source.BaseValue = 0.5;
    MEnvelope copy;
    // Assignment duplicates the points into new objects and takes BaseValue and OverrideUnitsX.
    // UseParameterPoints, Assignable and AllowBells stay as the target had them, yet
    // ParameterPoints is filled from the new points.
    copy = source;
    EXPECT_EQ(copy.BaseValue, 0.5);
    EXPECT_EQ(MEnvelope(source).BaseValue, 0.5);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_NE(&copy.GetPoint(0), &source.GetPoint(0));
    EXPECT_FALSE(copy.UseParameterPoints);
    EXPECT_TRUE(copy.Assignable);
    EXPECT_FALSE(copy.AllowBells);
    EXPECT_EQ(copy.OverrideUnitsX, 3);
    EXPECT_EQ(copy.ParameterPoints[1].y, 0.75);

    MEnvelopeItem point(0, 0, 0);
    EXPECT_TRUE(point.IsDefault());
    MEnvelopeItem other(1, 1, 0.5);
    other.Type = MEnvelopeItemType::Sines;
    other.Flags = MEnvelopeItem::FixedX;
    point.Flags |= MEnvelopeItem::Selected;
    // The target keeps its own Selected bit and does not take FixedX from the other point. The
    // bits of its former 140 are gone because the other point has none of them.
    point.CopySettings(other);
    EXPECT_EQ(point.Type, MEnvelopeItemType::Sines);
    EXPECT_EQ(point.Flags, MEnvelopeItem::Selected);
    EXPECT_FALSE(point.IsDefault());
}

TEST(MEnvelope, PresetsAreRescaledOntoTheRange)
{
    MEnvelope envelope;
    envelope.MinX = 10;
    envelope.MaxX = 20;
    envelope.MinY = -1;
    envelope.MaxY = 1;
    const std::string xml = "<E minx=\"0\" maxx=\"2\" miny=\"0\" maxy=\"1\"><Point x=\"1\" y=\"0.25\"/>"
                            "<Point x=\"2\" y=\"1\"/></E>";
    // x = 1 is the middle of the stored 0 … 2 and so lands on 15, the middle of 10 … 20. y = 0.25
    // of 0 … 1 becomes -1 + 0.25 * 2 = -0.5.
    Load(envelope, xml, 0, true);
    EXPECT_EQ(Xs(envelope), (std::vector<double>{15, 20}));
    EXPECT_EQ(envelope.GetPoint(0).y, -0.5);
    // Not a preset tree: as read.
    Load(envelope, xml, 0, false);
    // The second load replaces the points of the first. With repair 0 the positions 1 and 2 stay,
    // although they lie outside 10 … 20.
    EXPECT_EQ(Xs(envelope), (std::vector<double>{1, 2}));
    // A stored range of no width leaves that axis as read instead of dividing by zero.
    Load(envelope, "<E minx=\"3\" maxx=\"3\"><Point x=\"1\" y=\"0.25\"/></E>", 0, true);
    EXPECT_EQ(envelope.GetPoint(0).x, 1);
}

// An envelope written and read back, as XML text and as MBX, is the same envelope.
TEST(MEnvelope, RoundTripsThroughXmlTextAndMbx)
{
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        MEnvelope envelope;
        MakeRandomEnvelope(envelope, random, 2 + round);
        envelope.StoreRange = round % 2 == 1;
        // Set after MakeRandomEnvelope, which sets MaxX itself; now both ends compared below
        // differ from their defaults.
        envelope.MinY = -0.5;
        envelope.AllowBells = true;
        envelope.Mode = static_cast<MEnvelopeMode::Enum>(round % 3);
        envelope.SnapToGridY = round % 4 == 0;
        envelope.OverrideUnitsX = round;
        envelope.ShowEnvPoints = round % 5 != 0;
        MXmlItem item("Envelope");
        MXmlStore store(item, MXmlStore::kStoring);
        envelope.Store(store, 0);
        for (bool mbx : {false, true}) {
            MMemoryStream stream;
            mbx ? item.SaveMBX(stream, 0) : item.SaveXML(stream, 0, 0);
            // Saving leaves the position behind the written data, so the stream is rewound before
            // it is read.
            stream.Seek(0, MStream::SeekOrigin::Start);
            MXmlItem read;
            mbx ? read.LoadMBX(stream) : read.LoadXML(stream);
            MEnvelope loaded;
            // AllowBells and StoreRange must match the saved envelope before the load: without the
            // first, rounds in Bells mode would come back as Normal.
            loaded.AllowBells = true;
            loaded.StoreRange = envelope.StoreRange;
            MXmlStore loading(read, 0);
            loaded.Store(loading, 0);
            SCOPED_TRACE(testing::Message() << "round " << round << (mbx ? " MBX" : " XML"));
            EXPECT_EQ(loaded.Mode, envelope.Mode);
            EXPECT_EQ(loaded.SnapToGridY, envelope.SnapToGridY);
            EXPECT_EQ(loaded.OverrideUnitsX, envelope.OverrideUnitsX);
            EXPECT_EQ(loaded.ShowEnvPoints, envelope.ShowEnvPoints);
            if (envelope.StoreRange) {
                EXPECT_EQ(loaded.MaxX, envelope.MaxX);
                EXPECT_EQ(loaded.MinY, envelope.MinY);
            }
            // Stops the test on a different count, as the loop below would otherwise index past
            // the loaded points.
            ASSERT_EQ(loaded.GetCount(), envelope.GetCount());
            for (int i = 0; i < envelope.GetCount(); ++i) {
                const MEnvelopeItem& a = envelope.GetPoint(i);
                const MEnvelopeItem& b = loaded.GetPoint(i);
                EXPECT_EQ(b.x, a.x);
                EXPECT_EQ(b.y, a.y);
                EXPECT_EQ(b.c, a.c);
                EXPECT_EQ(b.cx, a.cx);
                EXPECT_EQ(b.Type, a.Type);
                EXPECT_EQ(b.Flags, a.Flags);
                EXPECT_EQ(b.SmoothingType, a.SmoothingType);
                EXPECT_EQ(b.SmoothX1, a.SmoothX1);
                // SmoothX2 is not written for points with LockSides. It can still be compared for
                // them because MakeRandomEnvelope gives such points equal SmoothX1 and SmoothX2.
                EXPECT_EQ(b.SmoothX2, a.SmoothX2);
            }
        }
    }
}
