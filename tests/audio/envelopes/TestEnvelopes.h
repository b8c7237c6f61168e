#pragma once

#include "audio/envelopes/MEnvelope.h"

#include <random>

/// A random envelope over 0 … 1 of count points, segment types drawn from all 13, with random
/// curvatures, smoothing and flags. Positions lie on a grid of 1/1000 at least 1/100 apart, and
/// every value has few digits, so the XML text form holds them exactly.
inline void MakeRandomEnvelope(MEnvelope& envelope, std::mt19937& random, int count)
{
    std::uniform_int_distribution<int> type(0, 12), percent(-100, 100), flags(0, 255);
    std::uniform_int_distribution<int> gap(10, 60), level(0, 1000), smooth(0, 100);
    envelope.Points.Clear();
    int x = 0;
    for (int i = 0; i < count; ++i) {
        auto* point = new MEnvelopeItem(x / 1000.0, level(random) / 1000.0, percent(random) / 100.0);
        point->cx = percent(random) / 100.0;
        point->Type = static_cast<MEnvelopeItemType::Enum>(type(random));
        point->Flags = flags(random) & ~(MEnvelopeItem::Selected | 32);
        point->SmoothingType = static_cast<MEnvelopeSmoothingType::Enum>(random() & 1);
        point->SmoothX1 = random() % 3 == 0 ? 0 : smooth(random) / 100.0;
        point->SmoothX2 = point->Has(MEnvelopeItem::LockSides) ? point->SmoothX1 : smooth(random) / 100.0;
        envelope.Points.Add(point);
        x += gap(random);
    }
    envelope.MaxX = x / 1000.0;
    envelope.BumpVersion();
}
