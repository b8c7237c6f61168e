#include "editors/detail/EnvelopePointSources.h"

#include "audio/MAudioBuffer.h"
#include "audio/expressions/MExpression.h"
#include "audio/oscillators/MOscillator.h"
#include "kernel/MChar.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStream.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace EnvelopePointSources {

namespace {

// The level walk never makes more points than this over the marked span, whatever the detail:
// an hour at the finest detail would otherwise be 36 million points.
constexpr int64_t kMaxLevelWindows = 65536;

// The position of the first c in line, or -1.
int FindCharacter(const MStringT<60>& line, char c)
{
    for (int i = 0; i < line.GetLength(); ++i)
        if (MCharCode(line[i]) == static_cast<char16_t>(c))
            return i;
    return -1;
}

double ClampInto(double value, double low, double high)
{
    return std::max(std::min(value, high), low);
}

// A new point the way a tool makes it: the position, no curvature, the defaults otherwise.
void AddPoint(PointList& points, double x, double y)
{
    points.Add(new MEnvelopeItem(x, y, 0));
}

} // namespace

bool ParseCSVLine(const MStringT<60>& line, double& x, double& y)
{
    int separator = FindCharacter(line, ';');
    if (separator < 0)
        separator = FindCharacter(line, ',');
    if (separator < 0)
        separator = FindCharacter(line, '\t');
    if (separator < 0)
        return false;
    x = line.GetSubString(0, separator).GetDouble();
    y = line.GetSubString(separator + 1, line.GetLength() - separator - 1).GetDouble();
    // "nan" and "inf" read as numbers; they would pass the clamps and break the order.
    return std::isfinite(x) && std::isfinite(y);
}

PointList ReadCSV(MStream& stream, const Range& range, int limit)
{
    PointList points;
    MStringT<60> line;
    while (points.GetCount() < limit && stream.ReadLine(line, 0)) {
        double x, y;
        if (ParseCSVLine(line, x, y))
            AddPoint(points, ClampInto(x, range.MinX, range.MaxX), ClampInto(y, range.MinY, range.MaxY));
    }
    return points;
}

std::vector<std::pair<double, double>> CopyPositions(MEnvelope& envelope)
{
    std::vector<std::pair<double, double>> positions;
    const MLockerT<0> locker(envelope.Lock, true, 0);
    positions.reserve(envelope.GetCount());
    for (int i = 0; i < envelope.GetCount(); ++i)
        positions.emplace_back(envelope.GetPoint(i).x, envelope.GetPoint(i).y);
    return positions;
}

void WriteCSV(MStream& stream, const std::vector<std::pair<double, double>>& positions)
{
    for (const auto& [x, y] : positions)
        stream.WriteLine(MStringT<60>::Format("{0.6};{1.6}").arg(x).arg(y), 0);
}

PointList SampleFormula(const MStringT<60>& formula, int count, const Range& range)
{
    MExpression::Parameters parameters;
    double x = 0;
    parameters.Add(MStringT<60>("x"), 0, &x);
    const std::unique_ptr<MExpression::Item> root(MExpression::Parse(formula, parameters));
    if (root == nullptr)
        throw MException("", "Expression couldn't be parsed. Please check your syntax.", 0);
    count = std::max(count, 2);
    const double step = (range.MaxX - range.MinX) / (count - 1);
    PointList points;
    for (int i = 0; i < count; ++i) {
        x = range.MinX + i * step;
        const double y = root->Get(parameters);
        // A point without a value would pass the clamp and poison the curve.
        if (!std::isnan(y))
            AddPoint(points, x, ClampInto(y, range.MinY, range.MaxY));
    }
    return points;
}

PointList MeasureLevels(const MAudioBuffer& audio, double start, double end, double detail,
                        const Range& range)
{
    PointList points;
    const double rate = audio.GetSampleRate();
    const int64_t n = audio.GetLength();
    if (audio.GetChannelCount() < 1 || n <= 0 || !(rate > 0) || !std::isfinite(rate))
        return points;
    // The marks are clamped into the audio before they become sample indices.
    const double duration = static_cast<double>(n) / rate;
    const auto toSample = [&](double seconds) {
        return std::llround(std::isnan(seconds) ? 0.0 : ClampInto(seconds, 0, duration) * rate);
    };
    const int64_t first = std::min<int64_t>(toSample(start), n - 1);
    const int64_t last = std::min<int64_t>(toSample(end), n - 1);
    if (last <= first)
        return points;
    const int64_t span = last - first;
    const double samples = detail * rate;
    // A window that rounds to no sample would never move the walk on.
    int64_t window = 1;
    if (samples > static_cast<double>(span))
        window = span;
    else if (samples >= 1)
        window = std::llround(samples);
    window = std::max(window, (span + kMaxLevelWindows - 1) / kMaxLevelWindows);

    const float* channel = audio.GetChannel(0);
    const double scale = (range.MaxX - range.MinX) / static_cast<double>(span);
    double loudest = 0;
    for (int64_t u = first; u < last; u += window) {
        const int count = static_cast<int>(std::min(n - u, window));
        const double level = MOscillator::GetPeak(channel + u, count);
        loudest = std::max(loudest, level);
        AddPoint(points, range.MinX + static_cast<double>(u - first) * scale, level);
    }
    const double gain = (range.MaxY - range.MinY) / std::max(loudest, 1e-10);
    for (MEnvelopeItem* point : points)
        point->y = point->y * gain + range.MinY;
    return points;
}

int CommitPoints(MEnvelope& envelope, PointList& points, bool replace, int maxCount)
{
    PointList removed;
    int added = 0;
    {
        const MLockerT<1> locker(envelope.Lock, true, 1);
        const int kept = replace ? 0 : envelope.GetCount();
        const int room = std::max(0, maxCount - kept);
        if (points.GetCount() > room)
            points.DeleteAllFrom(room);
        added = points.GetCount();
        if (replace)
            envelope.Points.MoveTo(removed);
        points.MoveTo(envelope.Points);
        envelope.Sort();
        envelope.RepairFull();
    }
    // The old points are freed after the hold: readers wait for nothing but the swap.
    return added;
}

} // namespace EnvelopePointSources
