#pragma once

#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"
#include "tests/graphics/ChannelGrid.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The shape tests look at what a template hands to the colour rule: each visited pixel with its
// coverage, in order. Maps print one cell per pixel: the coverage, "." where the shape did not
// go and "#" where it went more than once, so a failure shows both pictures.
namespace ShapeProbe {

struct Visit
{
    int x;
    int y;
    unsigned coverage;
};

/// An operator that changes no pixel and records every one the template hands it.
struct Recorder
{
    MColor color{255, 255, 255, 255};
    const MBitmap* bitmap = nullptr;
    std::vector<Visit>* visits = nullptr;
    void Paint(MColor& pixel, unsigned coverage) const
    {
        const auto index = &pixel - bitmap->GetPixels();
        visits->push_back({static_cast<int>(index % bitmap->GetWidth()),
                           static_cast<int>(index / bitmap->GetWidth()), coverage});
    }
};

/// The visits of draw(bitmap, recorder) on a width x height bitmap with the clip.
template <class Draw>
std::vector<Visit> Record(int width, int height, MRectT<int> clip, Draw draw)
{
    MBitmap bitmap(MVector2DT<int>{width, height});
    bitmap.SetClipRect(clip);
    std::vector<Visit> visits;
    draw(bitmap, Recorder{{255, 255, 255, 255}, &bitmap, &visits});
    return visits;
}

template <class Draw>
std::vector<Visit> Record(int width, int height, Draw draw)
{
    return Record(width, height, {0, 0, width - 1, height - 1}, draw);
}

inline std::string Cell(const std::string& text)
{
    return std::string(text.size() < 4 ? 4 - text.size() : 0, ' ') + text;
}

/// The visits as a map of width x height cells.
inline std::string Map(int width, int height, const std::vector<Visit>& visits)
{
    std::map<std::pair<int, int>, std::pair<int, unsigned>> seen;
    for (const Visit& v : visits) {
        auto& entry = seen[{v.x, v.y}];
        ++entry.first;
        entry.second = v.coverage;
    }
    std::string out = "\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto it = seen.find({x, y});
            out += Cell(it == seen.end()       ? "."
                        : it->second.first > 1 ? "#"
                                               : std::to_string(it->second.second));
        }
        out += '\n';
    }
    return out;
}

/// The expected map from rows of whitespace-separated cells.
inline std::string Rows(std::initializer_list<const char*> rows)
{
    return ChannelGrid::TokenRows(rows, Cell);
}

/// The coverage of the one visit of (x, y): -1 when not visited, -2 when visited more often.
inline int CoverageAt(const std::vector<Visit>& visits, int x, int y)
{
    int found = -1;
    for (const Visit& v : visits)
        if (v.x == x && v.y == y)
            found = found == -1 ? static_cast<int>(v.coverage) : -2;
    return found;
}

/// Applies the operation's own rule to the visits in order, the reference for every instance.
inline void ApplyRule(MBitmap& bitmap, int op, MColor colour, const std::vector<Visit>& visits)
{
    MColorOp::Dispatch(op, colour, [&](auto o) {
        for (const Visit& v : visits)
            o.Paint(bitmap.GetRow(v.y)[v.x], v.coverage);
    });
}

} // namespace ShapeProbe
