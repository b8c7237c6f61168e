#pragma once

// Where the envelope menu's tools get whole new sets of points: CSV text, a formula in x and the
// level of an audio file. Each builds its points aside, without the envelope's lock, and
// CommitPoints puts them in under one write hold, so a reader never waits on a file or a
// formula and a failure half way leaves the envelope as it was.

#include "audio/envelopes/MEnvelope.h"
#include "kernel/MList.h"
#include "kernel/MString.h"

#include <utility>
#include <vector>

class MAudioBuffer;
class MStream;

namespace EnvelopePointSources {

/// Points built aside: owned, in the order they were made.
using PointList = MList<MEnvelopeItem, 8>;

/// The range new points are clamped into.
struct Range
{
    explicit Range(const MEnvelope& envelope)
        : MinX(envelope.MinX), MaxX(envelope.MaxX), MinY(envelope.MinY), MaxY(envelope.MaxY)
    {}
    Range(double minX, double maxX, double minY, double maxY) : MinX(minX), MaxX(maxX), MinY(minY), MaxY(maxY)
    {}
    double MinX, MaxX, MinY, MaxY;
};

// --- CSV ------------------------------------------------------------------------------------------

/// x and y of one line: split at its first semicolon, else its first comma, else its first
/// tab; each side read as a number with a comma as decimal point (text that is none gives 0).
/// False when the line has no separator or either value is not finite.
bool ParseCSVLine(const MStringT<60>& line, double& x, double& y);
/// Reads the stream's lines to its end as 8-bit text into points clamped into range, taking at
/// most limit of them (the rest of the file is not read). Throws the stream's errors.
PointList ReadCSV(MStream& stream, const Range& range, int limit);
/// The x and y of every point, copied under the envelope's read hold.
std::vector<std::pair<double, double>> CopyPositions(MEnvelope& envelope);
/// One line "x;y" per position, six decimals each, each ended by CR LF.
void WriteCSV(MStream& stream, const std::vector<std::pair<double, double>>& positions);

// --- Formula ----------------------------------------------------------------------------------

/// count (at least 2) points spread evenly over MinX .. MaxX with y the formula's value in x
/// clamped into MinY .. MaxY; an x where the formula gives no number gets no point. Throws
/// MException "Expression couldn't be parsed. Please check your syntax." and the parser's own.
PointList SampleFormula(const MStringT<60>& formula, int count, const Range& range);

// --- Audio level ----------------------------------------------------------------------------------

/// The peak level of the first channel in consecutive windows of detail seconds from start to
/// end (seconds, clamped into the audio), one point per window spread over MinX .. MaxX and
/// scaled so the loudest window reaches MaxY and silence MinY. A window is at least one
/// sample and 1/65536 of the marked span. No points without audio (no channel, no samples or
/// a rate that is not positive) or when end does not lie after start.
PointList MeasureLevels(const MAudioBuffer& audio, double start, double end, double detail,
                        const Range& range);

// --- Committing ---------------------------------------------------------------------------------

/// Under the envelope's write hold: replaces every point by points, or adds them to the points
/// there; at most maxCount points in all (the later ones of points are dropped). Then orders,
/// repairs and advances the version. Returns the number of points added; points is left empty.
/// Throws "Could not acquire lock." and changes nothing then.
int CommitPoints(MEnvelope& envelope, PointList& points, bool replace, int maxCount);

} // namespace EnvelopePointSources
