#include "editors/MAxisRenderer.h"

#include "editors/detail/GraphPixels.h"
#include "graphics/MDrawer.h"
#include "kernel/MLocale.h"
#include "kernel/MLockerT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>

namespace {

constexpr double kAxisEpsilon = 1e-10;
constexpr int kAxisDivisors[] = {5, 10, 6, 8, 4, 9, 3, 2};

// The first of candidates (finest first) that labels span in at most kMaxLabels steps, widened
// tenfold from the last while none does.
int64_t CappedIncrement(int64_t span, std::initializer_list<int64_t> candidates)
{
    int64_t increment = 1;
    for (int64_t candidate : candidates) {
        increment = std::max<int64_t>(candidate, 1);
        if (span / increment + 1 <= MAxisRendererList::kMaxLabels)
            return increment;
    }
    while (span / increment + 1 > MAxisRendererList::kMaxLabels)
        increment *= 10;
    return increment;
}

// Most major steps a time axis holds: few enough that every major text fits on the analyser's
// smallest plot, and the finer steps draw the rest of the grid.
constexpr double kTimeMajors = 5;

// The smallest step of 1, 2 or 5 times a power of ten milliseconds, no shorter than least, that
// the span holds at most kTimeMajors times.
double MajorTimeStep(double least, double spanMs)
{
    double decade = 1;
    for (;;) {
        for (double mantissa : {1.0, 2.0, 5.0}) {
            const double candidate = mantissa * decade;
            if (candidate >= least && std::floor(spanMs / candidate) <= kTimeMajors)
                return candidate;
        }
        decade *= 10;
    }
}

// The three finer steps under a major time step, each a round number of milliseconds that
// divides the one above it: 1 s gives 200, 100 and 20 ms; 2 s gives 500, 100 and 50 ms.
struct TimeSubsteps
{
    double First;
    double Second;
    double Finest;
};

TimeSubsteps SubdivideTimeStep(double major)
{
    // The mantissa of the step (1, 2 or 5) picks the divisors that stay on round values.
    const double decade = std::pow(10.0, std::floor(std::log10(major) + kAxisEpsilon));
    const bool two = std::abs(major / decade - 2) < 0.5;
    const double divisors[3] = {two ? 4.0 : 5.0, two ? 5.0 : 2.0, two ? 2.0 : 5.0};
    double steps[3] = {};
    double current = major;
    for (int level = 0; level < 3; ++level) {
        const double next = current / divisors[level];
        // Below a millisecond or off whole milliseconds the level repeats the one above it.
        if (next >= 1 && (current >= 9007199254740992.0 || std::fmod(current, divisors[level]) == 0))
            current = next;
        steps[level] = current;
    }
    return {steps[0], steps[1], steps[2]};
}

// The level of the label at multiple times the finest step: 0 on the major step, 1 to 3 on the
// finer ones.
int TimeLevel(double multiple, double major, const TimeSubsteps& subs)
{
    const auto on = [&](double step) { return std::fmod(multiple, std::nearbyint(step / subs.Finest)) == 0; };
    if (on(major))
        return 0;
    if (on(subs.First))
        return 1;
    if (on(subs.Second))
        return 2;
    return 3;
}

// The text of a time label: the locale's whole-millisecond text, and the same form ("12 s",
// "12,5 s") for times beyond the int it takes.
MStringT<60> TimeLabelText(double ms, bool allowMilliseconds)
{
    const double rounded = std::nearbyint(ms);
    if (std::abs(rounded) <= std::numeric_limits<int>::max())
        return Locale.TimeToStringMSInt(static_cast<int>(rounded), allowMilliseconds ? 1 : 0);
    const char* sign = rounded < 0 ? "-" : "";
    if (std::abs(rounded) >= 9.0e18) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%.15g s", sign, std::abs(rounded) / 1000);
        return MStringT<60>(text);
    }
    const auto magnitude = static_cast<int64_t>(std::abs(rounded));
    // Appended, not sign + number: g++ 12 at -O3 takes the inlined insert for an overlapping copy.
    std::string text = sign;
    text += std::to_string(magnitude / 1000);
    if (int64_t fraction = magnitude % 1000; fraction != 0) {
        std::string digits = std::to_string(fraction + 1000).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "," + digits;
    }
    return MStringT<60>((text + " s").c_str());
}

// A label taken into the layout: its anchor and the pixels its text covers.
struct PlacedLabel
{
    double Pixel;
    int Left;
    int Right;
};

// Inserts a copy of label into the result's list, kept sorted by pixel.
void InsertByPixel(MList<MAxisRenderer::Item>& labels, const MAxisRenderer::Item& label)
{
    int index = labels.GetCount();
    while (index > 0 && labels[index - 1]->Pixel > label.Pixel)
        --index;
    labels.Insert(index, new MAxisRenderer::Item(label));
}

// Index of the last placed label whose pixel lies below pixel (differences within the epsilon
// count as equal); -1 when none.
int FindLeftNeighbour(const std::vector<PlacedLabel>& placed, double pixel)
{
    int low = 0;
    int high = static_cast<int>(placed.size());
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (placed[middle].Pixel < pixel - kAxisEpsilon)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}

void InsertPlaced(std::vector<PlacedLabel>& placed, const PlacedLabel& label)
{
    const auto at = std::upper_bound(placed.begin(), placed.end(), label.Pixel,
                                     [](double pixel, const PlacedLabel& p) { return pixel < p.Pixel; });
    placed.insert(at, label);
}

} // namespace

void GetNiceSubsteps(int step, int& sub1, int& sub2, int& sub3)
{
    if (step < 10) {
        sub1 = sub2 = sub3 = 1;
        return;
    }
    struct Fixed
    {
        int Step, A, B, C;
    };
    constexpr Fixed kFixed[] = {{10, 2, 1, 1},  {12, 2, 1, 1},  {20, 5, 1, 1},   {25, 5, 1, 1},
                                {50, 10, 2, 1}, {60, 20, 5, 1}, {100, 20, 5, 1}, {180, 60, 10, 2}};
    for (const Fixed& f : kFixed)
        if (f.Step == step) {
            sub1 = f.A;
            sub2 = f.B;
            sub3 = f.C;
            return;
        }
    int* outputs[] = {&sub1, &sub2, &sub3};
    int current = step;
    bool divided = true;
    for (int* output : outputs) {
        if (divided) {
            divided = false;
            for (int divisor : kAxisDivisors)
                if (current % divisor == 0) {
                    current /= divisor;
                    divided = true;
                    break;
                }
        }
        *output = current;
    }
}

int GetNiceLevel(int64_t v, int step, int sub1, int sub2)
{
    if (step != 0 && v % step == 0)
        return 0;
    if (sub1 != 0 && v % sub1 == 0)
        return 1;
    if (sub2 != 0 && v % sub2 == 0)
        return 2;
    return 3;
}

// --- MAxisRendererList ------------------------------------------------------------------------------

MAxisRendererList::~MAxisRendererList()
{
    mLabels.Clear();
}

void MAxisRendererList::Add(double position, const MContent& content)
{
    const MLockerT<1> locker(mLock);
    mLabels.Add(new ListItem(position, content, 0));
}

void MAxisRendererList::Clear()
{
    const MLockerT<1> locker(mLock);
    mLabels.Clear();
}

void MAxisRendererList::AddText(double position, const MStringT<60>& text, int level)
{
    mLabels.Add(new ListItem(position, MContent(text, MSet<char>(24)), static_cast<char>(level)));
}

bool MAxisRendererList::Process(MDrawer& drawer, const MRectT<int>& rectangle, MOrientation::Enum orientation,
                                Result& result, Params& params, double from, double to, MStdFont::Enum font)
{
    const MLockerT<1> locker(mLock);
    const int count = mLabels.GetCount();
    if (count == 0)
        return false;
    const bool horizontal = orientation == MOrientation::Horizontal;

    const double span = to - from;
    const bool zoomed = std::abs(from) >= kAxisEpsilon || std::abs(to - 1) >= kAxisEpsilon;
    const double offset = zoomed ? -from : 0;
    // A span of 0 maps every label onto the start rather than to infinity.
    const double scale = zoomed ? GraphPixels::Ratio(1, span) : 1;
    int deepest = 0;
    if (zoomed)
        deepest = span > 0.5 ? 0 : span > 0.25 ? 1 : span > 0.1 ? 2 : 3;

    const int start = horizontal ? rectangle.left : 0;
    const int end = horizontal ? rectangle.right : rectangle.bottom - rectangle.top;

    for (int i = 0; i < count; ++i) {
        ListItem& label = *mLabels[i];
        if (label.Level > deepest)
            continue;
        if (params.Text == 0) {
            label.Size = 0;
            continue;
        }
        if (font != -1 && label.GetData() != nullptr && label.GetData()->Font != font)
            label.MakeWritable().Font = font;
        int width = 0;
        int height = 0;
        if (MContentData* data = label.GetData())
            data->GetSize(label, drawer, width, height);
        label.Size = horizontal ? width : height;
    }

    const auto locate = [&](ListItem& label) {
        label.Relative = (label.Position + offset) * scale;
        label.Pixel = GraphPixels::Clamp(label.Relative * (end - start) + start);
        return GraphPixels::Truncate(label.Pixel);
    };
    const auto meets = [&](int left, int right) { return left <= end && start <= right; };
    const auto inSpan = [&](const ListItem& label) {
        return !zoomed || (label.Relative >= 0 && label.Relative < 1);
    };

    std::vector<PlacedLabel> placed;
    std::vector<double> tickPositions;
    int visible = 0;
    const auto take = [&](ListItem& label, int left, int right) {
        label.Rect = {left, 0, right, 0};
        InsertPlaced(placed, {label.Pixel, left, right});
        InsertByPixel(result.Labels, label);
    };

    {
        ListItem& first = *mLabels[0];
        const int p = locate(first);
        take(first, p, p + first.Size - 1);
        visible = meets(p, p + first.Size - 1) ? 1 : 0;
    }
    if (count >= 2) {
        ListItem& last = *mLabels[count - 1];
        const int p = locate(last);
        take(last, p - last.Size + 1, p);
        visible += meets(p - last.Size + 1, p) ? 1 : 0;
    }
    if (count >= 3) {
        for (int level = 0; level <= deepest; ++level)
            for (int i = 1; i < count - 1; ++i) {
                ListItem& label = *mLabels[i];
                if (label.Level != level)
                    continue;
                const int p = locate(label);
                const int left = p - label.Size / 2;
                const int right = left + label.Size - 1;
                int before = FindLeftNeighbour(placed, label.Pixel);
                before = std::clamp(before, 0, static_cast<int>(placed.size()) - 2);
                const int allowedLeft = placed[before].Right + params.Gap;
                const int allowedRight = placed[before + 1].Left - params.Gap;
                if (!meets(left, right))
                    continue;
                ++visible;
                if (left >= allowedLeft && right <= allowedRight)
                    take(label, left, right);
                else if (inSpan(label))
                    tickPositions.push_back(label.Position);
            }
        for (int i = 1; i < count - 1; ++i) {
            ListItem& label = *mLabels[i];
            if (label.Level != deepest + 1)
                continue;
            label.Relative = (label.Position + offset) * scale;
            if (inSpan(label))
                tickPositions.push_back(label.Position);
        }
    }

    for (int i = 0; i < result.Labels.GetCount(); ++i) {
        Item& label = *result.Labels[i];
        if (horizontal) {
            label.Rect.top = rectangle.top;
            label.Rect.bottom = rectangle.bottom;
            continue;
        }
        const int oldLeft = label.Rect.left;
        const int oldRight = label.Rect.right;
        label.Pixel = rectangle.bottom - label.Pixel;
        label.Rect = {rectangle.left, rectangle.bottom - oldRight, rectangle.right,
                      rectangle.bottom - oldLeft};
    }

    result.Ticks.clear();
    result.Ticks.reserve(tickPositions.size());
    for (double position : tickPositions) {
        const double along = GraphPixels::Clamp((position + offset) * scale * (end - start));
        result.Ticks.emplace_back(horizontal ? along + start : rectangle.bottom - along, position);
    }
    return span >= 0.2 || visible > 3;
}

// --- The label sets ---------------------------------------------------------------------------------

void MAxisRendererList::AddIntegerLabels(int from, int to, int step, char exclusive, char percent)
{
    int sub1 = 1;
    int sub2 = 1;
    int sub3 = 1;
    GetNiceSubsteps(step, sub1, sub2, sub3);
    const int64_t increment = CappedIncrement(int64_t{to} - from, {sub3, sub2, sub1, step});
    // A single value (from = to) stands at position 0 rather than dividing by zero.
    const double width = static_cast<double>(to) - from;
    for (int64_t v = from; exclusive ? v < to : v <= to; v += increment)
        AddText(width > 0 ? (v - from) / width : 0,
                MStringT<60>((std::to_string(v) + (percent ? "%" : "")).c_str()),
                GetNiceLevel(v, step, sub1, sub2));
}

void MAxisRendererPercents::Initialize(int from, int to, int step)
{
    Clear();
    if (to >= from)
        AddIntegerLabels(from, to, step, 0, 1);
}

void MAxisRendererIntegers::Initialize(int from, int to, int step)
{
    Clear();
    if (to >= from)
        AddIntegerLabels(from, to, step, 0, 0);
}

void MAxisRendererIntegersLastOneEmpty::Initialize(int from, int to, int step)
{
    Clear();
    if (from < to)
        AddIntegerLabels(from, to, step, 1, 0);
    AddText(1, MStringT<60>(), 0);
}

void MAxisRendererTimeMS::Initialize(double from, double to, double step, double end)
{
    Clear();
    if (!(from < to) || !(step > 0))
        return;
    if (end == 1.7e308)
        end = to;
    // Every length is worked in milliseconds as doubles: whole up to 2^53, so a sound of days or
    // years is labelled as one of seconds is.
    const double fromMs = from * 1000;
    const double endMs = end * 1000;
    const double spanMs = endMs - fromMs;
    if (!(spanMs > 0) || !std::isfinite(spanMs))
        return;
    // A step longer than the axis gives one step over the whole of it.
    const double major = MajorTimeStep(std::min(step * 1000, spanMs), spanMs);
    const TimeSubsteps subs = SubdivideTimeStep(major);
    // Texts in milliseconds only on short axes and below a second there: "100ms", "1 s", "1,5 s".
    const bool shortAxis = to * 1000 < 10000.5;
    const double first = std::ceil(fromMs / subs.Finest - kAxisEpsilon);
    const double last = std::floor(endMs / subs.Finest + kAxisEpsilon);
    const double count = std::min(last - first + 1, static_cast<double>(kMaxLabels));
    for (int64_t i = 0; i < count; ++i) {
        const double multiple = first + static_cast<double>(i);
        const double v = multiple * subs.Finest;
        AddText(GraphPixels::Ratio(v - fromMs, spanMs), TimeLabelText(v, shortAxis && std::abs(v) < 1000),
                TimeLevel(multiple, major, subs));
    }
}

MAxisRendererMusical::MAxisRendererMusical()
{
    for (int bar = 1; bar <= 4; ++bar) {
        AddText((bar - 1) * 0.25, MStringT<60>(std::to_string(bar).c_str()), 0);
        for (int beat = 2; beat <= 4; ++beat)
            AddText((bar - 1) * 0.25 + (beat - 1) * 0.0625,
                    MStringT<60>((std::to_string(bar) + "." + std::to_string(beat)).c_str()), 1);
    }
    AddText(1, MStringT<60>(), 0);
}
