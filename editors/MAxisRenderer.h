#pragma once

#include "graphics/MStyleEnums.h"
#include "gui/content/MContent.h"
#include "kernel/MList.h"
#include "kernel/MLock.h"
#include "kernel/MOrientation.h"
#include "kernel/MRectT.h"

#include <cstdint>
#include <utility>
#include <vector>

class MDrawer;

/// The labels of one axis of a graph editor, laid out once per paint for the visible span: which
/// labels get their text, where, and which positions get only a tick. The editor draws the
/// result. Owners destroy the concrete renderer (the destructor is not virtual).
class MAxisRenderer
{
public:
    /// One laid-out label: its content (shared) and where it goes.
    class Item : public MContent
    {
    public:
        Item() = default;
        Item(const MContent& content, double position) : MContent(content), Position(position) {}

        /// Anchor along the axis in the drawer's coordinates.
        double Pixel = 0;
        /// Place along the whole axis, 0 .. 1.
        double Position = 0;
        /// Position mapped onto the visible span (its ends are 0 and 1).
        double Relative = 0;
        /// Extent along the axis in pixels; 0 until measured.
        int32_t Size = 0;
        /// Where the text goes (inclusive); empty until laid out.
        MRectT<int> Rect{0, 0, -1, -1};
    };

    struct Params
    {
        /// Least number of pixels between two label texts.
        int32_t Gap = 4;
        /// False: labels count as zero-sized points, kept apart by the gap only.
        char Text = 1;
    };

    struct Result
    {
        /// Copies of the labels that get their text, sorted by pixel; owned.
        MList<Item> Labels;
        /// (pixel, position) of the positions that get only a tick mark.
        std::vector<std::pair<double, double>> Ticks;
    };

    /// Lays the labels out for the visible span from .. to of the 0 .. 1 axis inside rectangle:
    /// orientation Horizontal is a horizontal axis, anything else a vertical one; font -1 keeps
    /// each label's own font. Appends to result's labels and replaces its ticks. True when the
    /// axis is worth drawing.
    virtual bool Process(MDrawer& drawer, const MRectT<int>& rectangle, MOrientation::Enum orientation,
                         Result& result, Params& params, double from, double to, MStdFont::Enum font) = 0;

protected:
    MAxisRenderer() = default;
    ~MAxisRenderer() = default;
};

/// A renderer over a list of labels added in ascending position; the first and the last label
/// stand for the axis ends and always keep their text. Its lock guards the list.
class MAxisRendererList : public MAxisRenderer
{
public:
    /// A label and its level, 0 (major) to 3 (finest).
    class ListItem : public Item
    {
    public:
        /// The content is shared, not copied; the rectangle is empty.
        ListItem(double position, const MContent& content, char level) : Item(content, position), Level(level)
        {}

        int8_t Level = 0;
    };

    MAxisRendererList() = default;
    ~MAxisRendererList();
    MAxisRendererList(const MAxisRendererList&) = delete;
    MAxisRendererList& operator=(const MAxisRendererList&) = delete;

    /// Appends a label of level 0.
    void Add(double position, const MContent& content);
    /// Deletes every label.
    void Clear();
    int GetCount() const { return mLabels.GetCount(); }
    const ListItem& GetLabel(int index) const { return *mLabels[index]; }

    bool Process(MDrawer& drawer, const MRectT<int>& rectangle, MOrientation::Enum orientation,
                 Result& result, Params& params, double from, double to, MStdFont::Enum font) override;

    /// Most labels a label set makes: finer levels, then wider steps, give way beyond it.
    static constexpr int64_t kMaxLabels = 20001;

protected:
    /// Appends a label with a text (flag set 24) without taking the lock: Initialize only.
    void AddText(double position, const MStringT<60>& text, int level);
    /// Labels v = from .. to (to excluded with exclusive) by the finest substep of step that keeps
    /// at most kMaxLabels, levels by step; the text is v, followed by "%" with percent.
    void AddIntegerLabels(int from, int to, int step, char exclusive, char percent);

    MLock mLock;
    MList<ListItem> mLabels;
};

/// Percent labels: "v%" for v = from .. to by the finest substep of step.
class MAxisRendererPercents : public MAxisRendererList
{
public:
    /// Nothing when to < from; from = to gives one label at position 0.
    void Initialize(int from, int to, int step);
};

/// Integer labels for v = from .. to by the finest substep of step.
class MAxisRendererIntegers : public MAxisRendererList
{
public:
    /// Nothing when to < from; from = to gives one label at position 0.
    void Initialize(int from, int to, int step);
};

/// Integer labels from .. to - 1, then an empty label at position 1.
class MAxisRendererIntegersLastOneEmpty : public MAxisRendererList
{
public:
    void Initialize(int from, int to, int step);
};

/// Time labels in seconds.
class MAxisRendererTimeMS : public MAxisRendererList
{
public:
    /// Labels from .. end (seconds; end 1.7e308 means to) on round steps: the major step is
    /// the least 1, 2 or 5 times a power of ten milliseconds, at least step, that the span holds
    /// at most five times, and three finer round steps give levels 1 to 3. Texts read "100ms"
    /// below a second on axes up to 10 s, else seconds ("1 s", "0,5 s"), at any length.
    void Initialize(double from, double to, double step, double end);
};

/// Four bars of four beats: "1", "1.2", "1.3", "1.4", "2", ... and an empty label at the end.
class MAxisRendererMusical : public MAxisRendererList
{
public:
    MAxisRendererMusical();
};

/// The three finer steps below a major step (sub1 >= sub2 >= sub3, each dividing the one before).
void GetNiceSubsteps(int step, int& sub1, int& sub2, int& sub3);
/// The level of value v under step and its substeps: 0 on step, 1 on sub1, 2 on sub2, else 3.
int GetNiceLevel(int64_t v, int step, int sub1, int sub2);
