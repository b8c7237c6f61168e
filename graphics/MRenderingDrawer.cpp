#include "graphics/MRenderingDrawer.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MFont.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kHugeExtent = 2147483645;

bool HasLoadedFont(const MFont* font)
{
    return font != nullptr && font->IsLoaded();
}

} // namespace

// --- The line stage -----------------------------------------------------------------------------

bool MRenderingLineDrawer::StartLine()
{
    ClearLine();
    if (!Source->IsFinished())
        return true;
    EndReached = true;
    HardBreak = true;
    return false;
}

void MRenderingLineDrawer::ClearLine()
{
    Gaps = 0;
    Consumed = 0;
    ItemCount = 0;
    HardBreak = false;
    EndReached = false;
    ItemSpacing = 0;
    Remainder = 0;
    Baseline = 0;
    LineWidth = 0;
    LineHeight = 0;
    LineAdvance = 0;
    FontLineHeight = 0;
    mPen = MTextPen();
}

void MRenderingLineDrawer::RaiseMetrics(const MFont& font)
{
    const MFontProcessor& processor = *font.Processor;
    LineHeight = std::max(LineHeight, processor.LineHeight);
    LineAdvance = std::max(LineAdvance, processor.LineHeight + font.VerticalSpace);
    FontLineHeight = std::max(FontLineHeight, processor.LineHeight);
    Baseline = std::max(Baseline, processor.Ascender);
}

void MRenderingLineDrawer::PreCompute(int maxWidth)
{
    if (!StartLine())
        return;
    // The running state lives in the line fields; the state at the last break is kept aside.
    MTextPen pen;
    int width = 0;
    int count = 0;
    int lastBreak = 0;
    struct
    {
        int32_t width, baseline, height, advance, fontHeight;
        bool hardBreak;
    } atBreak{};
    while (!Source->IsFinished()) {
        if (Source->IsCharacter()) {
            MChar character = 0;
            MFont* font = Source->GetNextCharacter(&character);
            const bool loaded = HasLoadedFont(font);
            if (loaded)
                RaiseMetrics(*font);
            if (character <= 32) {
                lastBreak = count + 1;
                atBreak = {width, Baseline, LineHeight, LineAdvance, FontLineHeight, character == 10};
                if (character == 10) {
                    HardBreak = true;
                    ++count;
                    if (Source->IsFinished())
                        EndReached = true;
                    break;
                }
                if (character == 32 || character == 9)
                    ++Gaps;
                else {
                    ++count;
                    if (Source->IsFinished())
                        EndReached = true;
                    continue;
                }
            }
            MTextPen next = pen;
            if (loaded)
                next.Advance(font->GetCharacterAdvance(character));
            if (next.GetX() > maxWidth)
                break;
            pen = next;
            width = pen.GetX();
        } else {
            const MVector2DT<int> size = Source->GetNextObjectSize();
            int objectWidth = size.x;
            if (width + objectWidth > maxWidth) {
                if (width > 0)
                    break;
                objectWidth = maxWidth;
            }
            width += pen.Advance(int64_t{objectWidth} * 64);
            LineHeight = std::max(LineHeight, size.y);
        }
        ++count;
        if (Source->IsFinished())
            EndReached = true;
    }
    if (!EndReached && lastBreak > 0) {
        ItemCount = lastBreak - 1;
        Consumed = lastBreak;
        --Gaps;
        LineWidth = atBreak.width;
        Baseline = atBreak.baseline;
        LineHeight = atBreak.height;
        LineAdvance = atBreak.advance;
        FontLineHeight = atBreak.fontHeight;
        HardBreak = atBreak.hardBreak;
    } else {
        ItemCount = count;
        Consumed = count;
        LineWidth = width;
    }
    if (FontLineHeight == 0)
        Baseline = LineHeight - 1;
}

void MRenderingLineDrawer::PreCompute()
{
    if (!StartLine())
        return;
    MTextPen pen;
    int count = 0;
    while (!Source->IsFinished()) {
        if (Source->IsCharacter()) {
            MChar character = 0;
            MFont* font = Source->GetNextCharacter(&character);
            if (character == 10) {
                HardBreak = true;
                break;
            }
            const bool loaded = HasLoadedFont(font);
            if (loaded)
                RaiseMetrics(*font);
            // A blank or control character that ends the source is left out of the line.
            if (character >= 1 && character <= 32 && Source->IsFinished())
                break;
            if (character == 32 || character == 9)
                ++Gaps;
            if (loaded && (character >= 32 || character == 9))
                pen.Advance(font->GetCharacterAdvance(character));
        } else {
            const MVector2DT<int> size = Source->GetNextObjectSize();
            pen.Advance(int64_t{size.x} * 64);
            LineHeight = std::max(LineHeight, size.y);
            LineAdvance = std::max(LineAdvance, size.y);
        }
        ++count;
    }
    if (Source->IsFinished()) {
        EndReached = true;
        HardBreak = true;
    }
    ItemCount = count;
    Consumed = count;
    LineWidth = pen.GetX();
    if (FontLineHeight == 0)
        Baseline = LineHeight - 1;
}

bool MRenderingLineDrawer::GetNext(MRenderingNextParams& params)
{
    for (;;) {
        if (Source->IsFinished() || ItemCount <= 0)
            return false;
        --ItemCount;
        int width = 0;
        int verticalAdvance = 0;
        if (Source->IsCharacter()) {
            MChar character = 0;
            MFont* font = Source->GetNextCharacter(&character);
            if (character < 32 && character != 9) {
                CurrentGlyph = nullptr;
                continue;
            }
            params.IsObject = false;
            params.Mask = nullptr;
            if (HasLoadedFont(font)) {
                CurrentGlyph = font->GetCharacter(character);
                params.Mask = CurrentGlyph->Mask.get();
                if (params.Mask != nullptr) {
                    params.MaskX = PenX + CurrentGlyph->BitmapLeft;
                    params.MaskY = LineTop + Baseline - (CurrentGlyph->BitmapTop + font->VerticalShift);
                }
                width = mPen.Advance(CurrentGlyph->AdvanceX + font->LetterSpacing);
                if (character <= 32 && Gaps > 0) {
                    const int share = Remainder / Gaps;
                    width += share;
                    Remainder -= share;
                    --Gaps;
                }
                verticalAdvance = CurrentGlyph->AdvanceY;
            } else {
                CurrentGlyph = nullptr;
            }
        } else {
            params.IsObject = true;
            params.Mask = nullptr;
            width = mPen.Advance(int64_t{Source->GetNextObjectSize().x} * 64);
        }
        params.ItemRect = {PenX, LineTop, PenX + width - 1, LineTop + LineHeight - 1};
        PenX += width + ItemSpacing;
        LineTop += verticalAdvance;
        return true;
    }
}

// --- The layout ---------------------------------------------------------------------------------

MRenderingDrawer::MRenderingDrawer(MRectT<int> rect, MRenderingSource& source, MSet<char> flags)
    : MRenderingLineDrawer(source), Rect(rect), Flags(flags.GetBits())
{
    RectWidth = rect.right - rect.left + 1;
    RectHeight = rect.bottom - rect.top + 1;
    if ((Flags & kSingleLine) != 0) {
        Lines = 1;
        Source->SeekToCharacter(0);
        PreCompute();
        TotalHeight = LineHeight;
        WidestLine = LineWidth;
    } else {
        int position = 0;
        int lastAdvance = 0;
        int lastHeight = 0;
        for (;;) {
            Source->SeekToCharacter(position);
            PreCompute(RectWidth);
            if (Consumed == 0)
                break;
            position += Consumed;
            ++Lines;
            TotalHeight += LineAdvance;
            lastAdvance = LineAdvance;
            lastHeight = LineHeight;
            WidestLine = std::max(WidestLine, LineWidth);
        }
        if (Lines > 0)
            TotalHeight += lastHeight - lastAdvance;
    }
    int offset = 0;
    if ((Flags & kVCenter) != 0)
        offset = (RectHeight - TotalHeight) / 2;
    else if ((Flags & kBottom) != 0)
        offset = RectHeight - TotalHeight;
    NextLineTop = rect.top + std::max(offset, 0);
    LineIndex = 0;
    NextLinePosition = 0;
    InitNextLine();
}

void MRenderingDrawer::InitNextLine()
{
    const int position = NextLinePosition;
    Source->SeekToCharacter(position);
    if ((Flags & kSingleLine) == 0)
        PreCompute(RectWidth);
    if (Consumed == 0)
        return;
    NextLinePosition = position + Consumed;
    ItemSpacing = 0;
    switch (Flags & kJustify) {
    case kCenter:
        // In 64 bits: measuring lays out at the widest width there is, where an empty line's
        // spare width plus one rounding pixel is one past the int range.
        PenX = Rect.left + static_cast<int32_t>((int64_t{RectWidth} - LineWidth + 1) >> 1);
        break;
    case kRight:
        PenX = Rect.left + RectWidth - LineWidth;
        break;
    case kJustify:
        PenX = Rect.left;
        if (!EndReached && !HardBreak && (Flags & kSingleLine) == 0) {
            const int spare = RectWidth - LineWidth;
            ItemSpacing = Consumed < 2 ? 0 : spare / (Consumed - 1);
            Remainder = spare - (Consumed - 1) * ItemSpacing;
        }
        break;
    default:
        PenX = Rect.left;
        break;
    }
    LineTop = NextLineTop;
    Source->SeekToCharacter(position);
    NextLineTop += LineAdvance;
}

bool MRenderingDrawer::GetNext(MRenderingNextParams& params)
{
    while (LineIndex < Lines) {
        if (MRenderingLineDrawer::GetNext(params))
            return true;
        if (NextLineTop > Rect.bottom)
            return false;
        InitNextLine();
        ++LineIndex;
    }
    return false;
}

int MRenderingDrawer::ComputeLongestWordWidth(MRenderingSource& source)
{
    source.SeekToCharacter(0);
    // A word that starts a line is placed as it is measured here, from a whole pixel.
    MTextPen pen;
    int longest = 0;
    while (!source.IsFinished()) {
        if (!source.IsCharacter()) {
            pen.Advance(int64_t{source.GetNextObjectSize().x} * 64);
            continue;
        }
        MChar character = 0;
        MFont* font = source.GetNextCharacter(&character);
        if (!HasLoadedFont(font))
            continue;
        if (character <= 32) {
            longest = std::max(longest, pen.GetX());
            pen = MTextPen();
        } else {
            pen.Advance(font->GetCharacterAdvance(character));
        }
    }
    return std::max(longest, pen.GetX());
}

int MRenderingDrawer::ComputeMinimalHeight(MRenderingSource& source, int width, int* widestLine,
                                           MSet<char> flags)
{
    MRenderingDrawer layout({0, 0, width - 1, 2147483646}, source, flags);
    if (widestLine != nullptr)
        *widestLine = layout.WidestLine;
    return layout.TotalHeight;
}

int MRenderingDrawer::ComputeTotallyMinimalWidth(MRenderingSource& source, MSet<char> flags)
{
    if ((flags.GetBits() & kSingleLine) != 0)
        return MRenderingDrawer({0, 0, kHugeExtent, kHugeExtent}, source, flags).WidestLine;
    return ComputeLongestWordWidth(source);
}

int MRenderingDrawer::ComputeMinimalWidth(MRenderingSource& source, int height, MSet<char> flags)
{
    if ((flags.GetBits() & kSingleLine) != 0)
        return MRenderingDrawer({0, 0, kHugeExtent, kHugeExtent}, source, MSet<char>(kSingleLine)).WidestLine;
    int low = ComputeLongestWordWidth(source);
    int high = MRenderingDrawer({0, 0, 2147483646 - 1, kHugeExtent}, source, MSet<char>()).WidestLine;
    while (high - low >= 2) {
        const int middle = (low + high) / 2;
        MRenderingDrawer layout({0, 0, middle - 1, kHugeExtent}, source, MSet<char>());
        if (layout.TotalHeight > height)
            low = middle;
        else
            high = layout.WidestLine;
    }
    return high;
}

// --- Text through the layout ------------------------------------------------------------------

template <class Op>
void MAlphaMask::TextOut(MRenderingDrawer layout, Op& op)
{
    MForEachGlyphMask(layout, [&](MRectT<int> dest, MAlphaMask& mask) {
        AlphaMask(dest, mask, {0, 0}, op, 0);
    });
}

template <class Op>
void MAlphaMask::AlignedTextOut(MRectT<int> rect, const MStringT<60>& text, MFont& font, MSet<char> flags,
                                Op op)
{
    if (!font.IsLoaded())
        return;
    MRenderingStringSource source(text, &font);
    TextOut(MRenderingDrawer(rect, source, flags), op);
}

template void MAlphaMask::AlignedTextOut<MAlphaOp::Add>(MRectT<int>, const MStringT<60>&, MFont&, MSet<char>,
                                                        MAlphaOp::Add);

MVector2DT<int> MFont::GetTextSize(const MStringT<60>& text)
{
    MRenderingStringSource source(text, this);
    MRenderingDrawer layout({0, 0, kHugeExtent, kHugeExtent}, source, MSet<char>());
    return {layout.WidestLine, layout.TotalHeight};
}

void MFont::GetVerticalTextAlphaMask(MStringT<60> text, MAlphaMask& out, char left)
{
    const MVector2DT<int> size = GetTextSize(text);
    MAlphaMask mask;
    mask.Create(size);
    mask.Fill(0);
    mask.AlignedTextOut(MRectT<int>{0, 0, size.x - 1, size.y - 1}, text, *this, MSet<char>(0x19),
                        MAlphaOp::Add{255});
    if (left)
        mask.GetRotatedL(out);
    else
        mask.GetRotatedR(out);
}
