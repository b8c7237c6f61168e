#pragma once

#include "graphics/MAlphaMask.h"
#include "graphics/MTextPen.h"
#include "kernel/MRectT.h"
#include "kernel/MSet.h"
#include "kernel/MString.h"
#include "kernel/MVector2DT.h"

#include <cstdint>

class MFont;
struct MFontCharacter;

/// The items a layout reads: characters, each in its font, and (for rich text) inline objects.
/// Read by one layout at a time, which keeps its position between calls.
class MRenderingSource
{
public:
    /// No item is left.
    virtual bool IsFinished() = 0;
    /// The next item is a character, else an inline object.
    virtual bool IsCharacter() { return true; }
    /// Stores the next character, moves past it and returns its font (may be null).
    virtual MFont* GetNextCharacter(MChar* character) = 0;
    /// The next inline object's size, moving past it.
    virtual MVector2DT<int> GetNextObjectSize() { return {0, 0}; }
    /// Moves to an item index (0 the first).
    virtual void SeekToCharacter(int index) = 0;

protected:
    ~MRenderingSource() = default;
};

/// A text in one font. Shares the text; borrows the font, which must outlive it.
class MRenderingStringSource final : public MRenderingSource
{
public:
    MRenderingStringSource(const MStringT<60>& text, MFont* font) : mText(text), mFont(font) {}

    bool IsFinished() override { return mPosition >= mText.GetLength(); }
    MFont* GetNextCharacter(MChar* character) override
    {
        *character = mText[mPosition++];
        return mFont;
    }
    void SeekToCharacter(int index) override { mPosition = index; }

private:
    MStringT<60> mText;
    MFont* mFont;
    int32_t mPosition = 0;
};

/// One placed item of a layout.
struct MRenderingNextParams
{
    bool IsObject = false;
    /// Where the glyph's mask goes; set only for a glyph with a mask.
    int32_t MaskX = 0;
    int32_t MaskY = 0;
    /// Borrowed from the glyph cache; null for blanks, missing glyphs and objects.
    MAlphaMask* Mask = nullptr;
    /// Pen x to pen x + width - 1, line top to line top + line height - 1.
    MRectT<int> ItemRect{};
};

/// The line stage of the layout: measures one line from the source's position and hands out
/// its items. Borrows the source.
class MRenderingLineDrawer
{
public:
    /// Layout flags.
    static constexpr char kCenter = 1;
    static constexpr char kRight = 2;
    static constexpr char kJustify = 3;
    static constexpr char kBottom = 4;
    static constexpr char kVCenter = 8;
    static constexpr char kSingleLine = 0x10;

    explicit MRenderingLineDrawer(MRenderingSource& source) : Source(&source) {}

    /// Measures the next line with word wrap at maxWidth; a line that consumes nothing ends
    /// the layout.
    void PreCompute(int maxWidth);
    /// Measures the rest of the source as one line, up to the first line feed.
    void PreCompute();
    /// The next item of the line; false after the last one.
    bool GetNext(MRenderingNextParams& params);

    int32_t PenX = 0;
    int32_t LineTop = 0;
    /// From the line top: the largest ascender of the line's fonts.
    int32_t Baseline = 0;
    int32_t LineWidth = 0;
    int32_t LineHeight = 0;
    /// Line height plus vertical space, the largest of the line's fonts.
    int32_t LineAdvance = 0;
    int32_t FontLineHeight = 0;
    /// Items of the line still to hand out.
    int32_t ItemCount = 0;
    /// Items the line takes from the source, the ending blank or line feed included.
    int32_t Consumed = 0;
    bool HardBreak = false;
    MFontCharacter* CurrentGlyph = nullptr;
    bool EndReached = false;
    MRenderingSource* Source;
    /// Blanks and tabs that share the justification remainder.
    int32_t Gaps = 0;
    int32_t Remainder = 0;
    /// Justification pixels after every item.
    int32_t ItemSpacing = 0;

private:
    void ClearLine();
    // Clears the line; false (the end reached) when the source is finished.
    bool StartLine();
    // Raises the line's metrics with a character's font.
    void RaiseMetrics(const MFont& font);

    // Where the items handed out so far end, from the line's start: the line was measured so.
    MTextPen mPen;
};

/// The layout engine of all text painting and measuring: breaks a source into lines that fit a
/// rectangle, aligns and justifies them and hands out the placed items once, start to end.
/// Allocates nothing; borrows the source, which nothing else may read meanwhile.
class MRenderingDrawer : public MRenderingLineDrawer
{
public:
    /// Lays the whole source out, places the block and prepares the first line.
    MRenderingDrawer(MRectT<int> rect, MRenderingSource& source, MSet<char> flags);

    /// The next placed item; false after the last one. Lines starting below the rectangle are
    /// not handed out.
    bool GetNext(MRenderingNextParams& params);

    /// The widest run of items between blanks.
    static int ComputeLongestWordWidth(MRenderingSource& source);
    /// Total height at a width; widestLine (may be null) receives the widest line.
    static int ComputeMinimalHeight(MRenderingSource& source, int width, int* widestLine, MSet<char> flags);
    /// The one-line width in single-line mode, else the longest word.
    static int ComputeTotallyMinimalWidth(MRenderingSource& source, MSet<char> flags);
    /// The narrowest width whose layout fits the height.
    static int ComputeMinimalWidth(MRenderingSource& source, int height, MSet<char> flags);

    MRectT<int> Rect;
    int32_t NextLineTop = 0;
    int32_t RectWidth = 0;
    int32_t RectHeight = 0;
    int32_t NextLinePosition = 0;
    int32_t TotalHeight = 0;
    int32_t WidestLine = 0;
    int32_t Lines = 0;
    int32_t LineIndex = 0;
    char Flags = 0;

private:
    void InitNextLine();
};

/// Calls paint(target rectangle, mask) for every glyph mask a layout hands out, read to its end.
template <class Paint>
void MForEachGlyphMask(MRenderingDrawer& layout, Paint&& paint)
{
    MRenderingNextParams params;
    while (layout.GetNext(params)) {
        if (params.Mask == nullptr)
            continue;
        paint(MRectT<int>{params.MaskX, params.MaskY, params.MaskX + params.Mask->GetWidth() - 1,
                          params.MaskY + params.Mask->GetHeight() - 1},
              *params.Mask);
    }
}
