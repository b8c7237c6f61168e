#pragma once

// The envelope menu's step sequencer turns the graph's step sequence into envelope points. Kept
// apart from the menu so the conversion stands on its own.

#include "audio/envelopes/MEnvelope.h"
#include "editors/MEnvelopeGraph.h"

#include <algorithm>
#include <cmath>

namespace EnvelopeSteps {

/// The fewest and most steps a sequence has.
inline constexpr int kMinimumCount = 2;
inline constexpr int kMaximumCount = 32;

/// A graph that never had a step sequence gets eight steps at the envelope's base value.
inline void PrepareFirstUse(MEnvelopeGraph& graph, const MEnvelope& envelope)
{
    if (graph.StepCount >= 0)
        return;
    graph.StepCount = 8;
    for (double& value : graph.StepValues)
        value = static_cast<float>(envelope.BaseValue);
}

/// Replaces the points by count + 1 "Stairs" points spread over MinX .. MaxX, point o at the
/// value of step min(o, count - 1); the first and the last keep the fixed-in-X bit of the old
/// first and last points. The count is brought into 2 .. 32 and a value that is not a number
/// counts as 0, each held within MinY .. MaxY, whatever the sequence holds. The caller holds the
/// envelope's write lock.
inline void ReplaceWithSteps(MEnvelope& envelope, int count, const double* values)
{
    const int n = std::clamp(count, kMinimumCount, kMaximumCount);
    const int points = envelope.GetCount();
    const int32_t firstFixed = points > 0 ? envelope.GetPoint(0).Flags & MEnvelopeItem::FixedX : 0;
    const int32_t lastFixed = points > 1 ? envelope.GetPoint(points - 1).Flags & MEnvelopeItem::FixedX : 0;
    envelope.Points.Clear();
    envelope.BumpVersion();
    const double low = std::min(envelope.MinY, envelope.MaxY);
    const double high = std::max(envelope.MinY, envelope.MaxY);
    for (int o = 0; o <= n; ++o) {
        const double value = values[std::min(o, n - 1)];
        const double y = std::clamp(std::isfinite(value) ? value : 0.0, low, high);
        auto* point = new MEnvelopeItem(o * (envelope.MaxX - envelope.MinX) / n + envelope.MinX, y, 0);
        point->Type = MEnvelopeItemType::Stairs;
        envelope.Points.Add(point);
    }
    MEnvelopeItem& first = envelope.GetPoint(0);
    MEnvelopeItem& last = envelope.GetPoint(n);
    first.Flags = (first.Flags & ~MEnvelopeItem::FixedX) | firstFixed;
    last.Flags = (last.Flags & ~MEnvelopeItem::FixedX) | lastFixed;
}

} // namespace EnvelopeSteps
