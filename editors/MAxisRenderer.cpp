#include "editors/MAxisRenderer.h"

#include "editors/detail/GraphPixels.h"
#include "graphics/MDrawer.h"
#include "kernel/MLocale.h"
#include "kernel/MLockerT.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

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
    const auto whole = [](double seconds) {
        const double ms = seconds * 1000;
        return std::abs(ms - std::nearbyint(ms)) <= kAxisEpsilon;
    };
    // Millisecond counts beyond the int the texts take are not whole-millisecond axes either.
    constexpr double kLargest = std::numeric_limits<int>::max() / 1000.0;
    const bool inRange = std::abs(from) < kLargest && std::abs(to) < kLargest && step < kLargest;
    if (inRange && whole(to) && whole(from) && whole(step)) {
        if (end == 1.7e308)
            end = to;
        const int64_t toMs = static_cast<int64_t>(std::nearbyint(to * 1000));
        const int64_t fromMs = static_cast<int64_t>(std::nearbyint(from * 1000));
        const int stepMs = static_cast<int>(std::nearbyint(step * 1000));
        const double endScaled = std::clamp(end * 1000, -kLargest * 1000, kLargest * 1000);
        const int64_t endMs = static_cast<int64_t>(std::nearbyint(endScaled));
        int sub1 = 1;
        int sub2 = 1;
        int sub3 = 1;
        GetNiceSubsteps(stepMs, sub1, sub2, sub3);
        const char allowMilliseconds = toMs < 10001 ? 1 : 0;
        if (endMs < fromMs)
            return;
        // The finest levels go first when they would make too many labels: a minute of sound
        // keeps its 5 ms labels, an hour its seconds.
        const int64_t increment = CappedIncrement(endMs - fromMs, {sub3, sub2, sub1, stepMs});
        const double width = endScaled - static_cast<double>(fromMs);
        for (int64_t v = fromMs; v <= endMs; v += increment)
            AddText(GraphPixels::Ratio(static_cast<double>(v - fromMs), width),
                    Locale.TimeToStringMSInt(static_cast<int>(v), allowMilliseconds),
                    GetNiceLevel(v, stepMs, sub1, sub2));
        return;
    }
    const double width = to - from;
    // Any length of sound ends here: an hour at 0.1 s would draw 36,000 tick lines a paint.
    double increment = step;
    while (width / increment >= kMaxLabels && std::isfinite(increment * 10))
        increment *= 10;
    // Counted from the start so long axes do not drift, and bounded even where increment is lost
    // against from.
    for (int64_t i = 0; i < kMaxLabels; ++i) {
        const double x = from + static_cast<double>(i) * increment;
        if (!(x <= to) || (i > 0 && x == from))
            break;
        const double ms =
            std::clamp(std::nearbyint(x * 1000), static_cast<double>(std::numeric_limits<int>::min()),
                       static_cast<double>(std::numeric_limits<int>::max()));
        AddText((x - from) / width, Locale.TimeToStringMSInt(static_cast<int>(ms), 1), 0);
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
