// Measuring and painting of contents: every operation reads the text through ProcessText, the
// image through the handle, and its font, borders and gap from the drawer's style.

#include "gui/content/MContent.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MRenderingDrawer.h"
#include "gui/content/detail/ImageSize.h"

#include <algorithm>

namespace {

// A Font of -1 is passed on as it is, whereas DocumentState turns it into Normal.
MFont& FontOf(const MContentData& data, MDrawer& drawer)
{
    return drawer.GetFont(static_cast<MStdFont::Enum>(data.Font));
}

// Works on a copy, so the stored text stays unchanged. Measuring and painting both take their text
// from here, which keeps the measured size in step with what is drawn.
MStringT<60> ShownText(const MContentData& data)
{
    MStringT<60> text = data.Text;
    MContent::ProcessText(text);
    return text;
}

// An empty text counts as none here: the size is then the image's, or just the borders without
// one. GetSize makes its own test and gives an empty text alone the height of one line.
bool ShowsText(const MContentData& data)
{
    return data.ContentFlags.Has(MContentData::HasText) && !data.Text.IsEmpty();
}

MVector2DT<int> ImageSizeOf(MContent& content, const MContentData& data, MDrawer& drawer)
{
    return data.ContentFlags.Has(MContentData::HasImage)
               ? ImageSizeInPixels(content.GetBitmap(drawer), drawer)
               : MVector2DT<int>{0, 0};
}

// The larger of the content's own gap and the style's: an own gap of 2 under a metric of 6 still
// gives 6, so the field can widen the gap but not narrow it.
int Gap(const MContentData& data, MDrawer& drawer)
{
    const MStyleMetrics::Enum metric =
        data.TextSide >= MSide::Top ? MStyleMetrics::YSpaceInMContent : MStyleMetrics::XSpaceInMContent;
    return std::max(data.SpaceBetweenTextAndBitmap, drawer.GetMetrics(metric));
}

// Relies on the order of MSide: Left and Right come before Top, and Bottom after it.
bool SideBySide(const MContentData& data)
{
    return data.TextSide < MSide::Top;
}

// Built anew for each measurement from plain pointers to the document and the drawer, so it must
// not outlive them. Callers check first that there is a document.
MSTMLState DocumentState(MContentData& data, MDrawer& drawer)
{
    return MSTMLState{data.STML.get(), &drawer,
                      data.Font == -1 ? MStdFont::Normal : static_cast<MStdFont::Enum>(data.Font),
                      drawer.GetColor(MStdColor::Text)};
}

int SumOfTotallyMinimalHeights(MContentData& data, MDrawer& drawer)
{
    MSTMLState state = DocumentState(data, drawer);
    return data.STML->ComputeTotallyMinimalHeight(state);
}

// Places a span of length inside low..high: with the low bit the whole span stays, with the
// high bit it ends at high, else it is centred.
void PlaceSpan(int& low, int& high, int length, int lowBit, int highBit)
{
    // Both bounds are inclusive. For 0..99 and a length of 20, the high bit gives 80..99 and
    // centring gives 40..59. The low bit wins when both are set and leaves 0..99, not 0..19.
    if (lowBit != 0)
        return;
    if (highBit != 0) {
        low = high + 1 - length;
        return;
    }
    low = low + (high + 1 - length - low) / 2;
    high = low + length - 1;
}

uint8_t Scaled(int alpha, int opacity)
{
    // Adding 1 makes 255 neutral on either side: 255 with any value returns that value. 127 and
    // 128 give 128 * 128 >> 8 = 64, and the result cannot exceed 255.
    return static_cast<uint8_t>(((alpha + 1) * opacity) >> 8);
}

} // namespace

bool MContentData::IsPlastic() const
{
    if (ContentFlags.Has(HasSTML))
        return STML != nullptr && STML->IsPlastic();
    return ContentFlags.Has(HasText) && !TextFlags.Has(16);
}

void MContentData::GetSize(MContent& content, MDrawer& drawer, int& width, int& height)
{
    width = height = 0;
    if (ContentFlags.Has(HasSTML) && STML != nullptr) {
        // The document's least height is found first, then the width it needs to keep to that
        // height.
        height = SumOfTotallyMinimalHeights(*this, drawer);
        width = STML->GetWidth(drawer, height, static_cast<MStdFont::Enum>(Font));
    } else {
        const MVector2DT<int> image = ImageSizeOf(content, *this, drawer);
        const bool hasImage = ContentFlags.Has(HasImage);
        // An empty text beside an image measures as the image alone.
        if (ContentFlags.Has(HasText) && (!Text.IsEmpty() || !hasImage)) {
            // An empty text gets here only without an image: it measures 0 wide and one line high.
            MFont& font = FontOf(*this, drawer);
            MVector2DT<int> text{0, font.GetLineHeight()};
            if (!Text.IsEmpty())
                text = font.GetTextSize(ShownText(*this));
            if (!hasImage) {
                width = text.x;
                height = text.y;
            } else if (SideBySide(*this)) {
                // A text of 50 by 12, an image of 16 by 16 and a gap of 4 measure 70 by 16 side by
                // side, and 50 by 32 when stacked.
                width = text.x + Gap(*this, drawer) + image.x;
                height = std::max(text.y, image.y);
            } else {
                width = std::max(text.x, image.x);
                height = text.y + Gap(*this, drawer) + image.y;
            }
        } else if (hasImage) {
            width = image.x;
            height = image.y;
        }
    }
    // A width of 0 gets no borders, while the height gets them in every case.
    if (width > 0)
        width += 2 * GetBorderSizeX(drawer);
    height += 2 * GetBorderSizeY(drawer);
}

int MContentData::GetHeight(MContent& content, MDrawer& drawer, int width, int* usedWidth)
{
    const int bx = GetBorderSizeX(drawer);
    const int by = GetBorderSizeY(drawer);
    // The width passed in counts the borders: 200 with borders of 2 leaves 196 for the content.
    const int available = width - 2 * bx;
    if (ContentFlags.Has(HasSTML) && STML != nullptr) {
        MSTMLState state = DocumentState(*this, drawer);
        int widest = 0;
        const int height = STML->ComputeMinimalHeight(state, available, widest);
        if (usedWidth != nullptr)
            *usedWidth = widest + 2 * bx;
        return height + 2 * by;
    }
    const MVector2DT<int> image = ImageSizeOf(content, *this, drawer);
    int height = image.y;
    int used = image.x;
    if (ShowsText(*this)) {
        MFont& font = FontOf(*this, drawer);
        MRenderingStringSource source(ShownText(*this), &font);
        int textWidth = 0;
        if (!ContentFlags.Has(HasImage)) {
            height = MRenderingDrawer::ComputeMinimalHeight(source, available, &textWidth, TextFlags);
            used = textWidth;
        } else if (SideBySide(*this)) {
            const int gap = Gap(*this, drawer);
            // The text wraps in what the image and the gap leave: of 196, an image of 16 and a gap
            // of 4 leave 176.
            const int textHeight = MRenderingDrawer::ComputeMinimalHeight(source, available - gap - image.x,
                                                                          &textWidth, TextFlags);
            height = std::max(textHeight, image.y);
            used = image.x + gap + textWidth;
        } else {
            const int textHeight =
                MRenderingDrawer::ComputeMinimalHeight(source, available, &textWidth, TextFlags);
            height = textHeight + Gap(*this, drawer) + image.y;
            used = std::max(image.x, textWidth);
        }
    }
    // This can be less than the width asked for when the lines are short, or more when the image
    // is wider.
    if (usedWidth != nullptr)
        *usedWidth = used + 2 * bx;
    return height + 2 * by;
}

// The counterpart of GetHeight: Paint passes in the height found there to get the narrowest width
// that keeps it.
int MContentData::GetWidth(MContent& content, MDrawer& drawer, int height)
{
    const int bx = GetBorderSizeX(drawer);
    const int available = height - 2 * GetBorderSizeY(drawer);
    if (ContentFlags.Has(HasSTML) && STML != nullptr)
        return STML->GetWidth(drawer, available, static_cast<MStdFont::Enum>(Font)) + 2 * bx;
    const MVector2DT<int> image = ImageSizeOf(content, *this, drawer);
    int width = image.x;
    if (ShowsText(*this)) {
        MFont& font = FontOf(*this, drawer);
        MRenderingStringSource source(ShownText(*this), &font);
        // Stacked, the image and the gap come off the height the text may use; side by side it may
        // use all of it.
        if (!ContentFlags.Has(HasImage))
            width = MRenderingDrawer::ComputeMinimalWidth(source, available, TextFlags);
        else if (SideBySide(*this))
            width = MRenderingDrawer::ComputeMinimalWidth(source, available, TextFlags) + Gap(*this, drawer) +
                    image.x;
        else
            width = std::max(image.x, MRenderingDrawer::ComputeMinimalWidth(
                                          source, available - image.y - Gap(*this, drawer), TextFlags));
    }
    return width + 2 * bx;
}

int MContentData::GetMinimalWidth(MContent& content, MDrawer& drawer)
{
    const int bx = GetBorderSizeX(drawer);
    if (ContentFlags.Has(HasSTML) && STML != nullptr) {
        MSTMLState state = DocumentState(*this, drawer);
        return STML->ComputeTotallyMinimalWidth(state) + 2 * bx;
    }
    const MVector2DT<int> image = ImageSizeOf(content, *this, drawer);
    int width = image.x;
    if (ShowsText(*this)) {
        MFont& font = FontOf(*this, drawer);
        MRenderingStringSource source(ShownText(*this), &font);
        const int textWidth = MRenderingDrawer::ComputeTotallyMinimalWidth(source, TextFlags);
        // Without an image image.x is 0 and the gap is left out, so both branches give the text's
        // width.
        if (SideBySide(*this))
            width = textWidth + image.x + (ContentFlags.Has(HasImage) ? Gap(*this, drawer) : 0);
        else
            width = std::max(textWidth, image.x);
    }
    return width + 2 * bx;
}

int MContentData::GetMinimalHeight(MContent& content, MDrawer& drawer)
{
    const int by = GetBorderSizeY(drawer);
    if (ContentFlags.Has(HasSTML) && STML != nullptr)
        return SumOfTotallyMinimalHeights(*this, drawer) + 2 * by;
    const MVector2DT<int> image = ImageSizeOf(content, *this, drawer);
    int height = image.y;
    if (ShowsText(*this)) {
        MFont& font = FontOf(*this, drawer);
        MRenderingStringSource source(ShownText(*this), &font);
        // Lines break only at line feeds.
        const MRenderingDrawer layout({0, 0, 2147483645, 2147483645}, source, MSet<char>());
        // The layout rectangle ends at 2147483645 rather than at the largest int, so its inclusive
        // width of 2147483646 still fits an int.
        const int textHeight = layout.TotalHeight;
        if (SideBySide(*this))
            height = std::max(textHeight, image.y);
        else
            height =
                textHeight + image.y +
                (ContentFlags.Has(HasImage)
                     ? std::max(drawer.GetMetrics(MStyleMetrics::YSpaceInMContent), SpaceBetweenTextAndBitmap)
                     : 0);
    }
    return height + 2 * by;
}

void MContentData::Paint(MContent& content, MDrawer& drawer, const MRectT<int>& rect,
                         MAlignment::Set* alignment, unsigned char opacity)
{
    const int bx = GetBorderSizeX(drawer);
    const int by = GetBorderSizeY(drawer);
    // A standard colour's fade is the style's to lessen where it would not read.
    const MColor textColour = TextColor == -1 ? CustomColor.Faded(TextOpacity).Faded(opacity)
                                              : drawer.GetTextColor(static_cast<MStdColor::Enum>(TextColor),
                                                                    Scaled(TextOpacity, opacity));
    // The two fades multiply: opacity 127 with an ImageOpacity of 128 gives 64.
    const unsigned char imageOpacity = Scaled(opacity, ImageOpacity);
    const MAlignment::Set al = alignment != nullptr ? *alignment : Alignment;

    MRectT<int> box = rect;
    if (al != (MAlignment::Left | MAlignment::Top)) {
        // The height at the full width comes first, then the narrowest width that keeps it, so a
        // short text yields a small box to place. Left and top alignment skips both measurements.
        const int h = GetHeight(content, drawer, rect.GetWidth(), nullptr);
        const int w = GetWidth(content, drawer, h);
        // With nothing to measure, the box stays the whole rectangle.
        if (h > 0 && w > 0) {
            // The length is capped at the rectangle's, as a longer one would start the box before
            // the rectangle does.
            PlaceSpan(box.left, box.right, std::min(w, rect.GetWidth()), al & MAlignment::Left,
                      al & MAlignment::Right);
            PlaceSpan(box.top, box.bottom, std::min(h, rect.GetHeight()), al & MAlignment::Top,
                      al & MAlignment::Bottom);
        }
    }
    // The borders come off after placing, because w and h already include them.
    box = {box.left + bx, box.top + by, box.right - bx, box.bottom - by};

    // Clipped to the rectangle, not the box; the old clip comes back on every way out.
    const MClipRect clip(drawer, rect, 1);
    if (clip.IsEmpty())
        return;

    if (ContentFlags.Has(HasSTML)) {
        if (STML != nullptr)
            STML->Paint(drawer, box, 0, static_cast<MStdFont::Enum>(Font),
                        TextColor == -1 ? textColour : MColor());
        return;
    }
    const bool hasText = ContentFlags.Has(HasText);
    const bool hasImage = ContentFlags.Has(HasImage);
    if (hasText && !hasImage) {
        drawer.AlignedTextOut(FontOf(*this, drawer), box, ShownText(*this), TextFlags, textColour,
                              MColorOp::AlphaBlend);
        return;
    }
    if (!hasImage)
        return;
    MBaseBitmap* image = content.GetBitmap(drawer);
    if (!hasText) {
        if (image != nullptr)
            PaintImage(drawer, box, *image, ImageFlags, imageOpacity, MColorOp::AlphaBlend);
        return;
    }
    // A side past Bottom has no layout and paints nothing, so the default case below stands for
    // Bottom alone.
    if (TextSide > MSide::Bottom)
        return;
    const MVector2DT<int> size = ImageSizeInPixels(image, drawer);
    const int gap = Gap(*this, drawer);
    MRectT<int> textPart = box;
    MRectT<int> imagePart = box;
    // In a box of 0..99 with an image 16 wide and a gap of 4, Left gives the text 0..79 and the
    // image 84..99; Right gives the image 0..15 and the text 20..99. Top and Bottom split the
    // height the same way.
    switch (TextSide) {
    case MSide::Left:
        textPart.right = box.right - size.x - gap;
        imagePart.left = box.right - size.x + 1;
        break;
    case MSide::Right:
        textPart.left = box.left + size.x + gap;
        imagePart.right = box.left + size.x - 1;
        break;
    case MSide::Top:
        textPart.bottom = box.bottom - size.y - gap;
        imagePart.top = box.bottom - size.y + 1;
        break;
    default:
        textPart.top = box.top + size.y + gap;
        imagePart.bottom = box.top + size.y - 1;
        break;
    }
    drawer.AlignedTextOut(FontOf(*this, drawer), textPart, ShownText(*this), TextFlags, textColour,
                          MColorOp::AlphaBlend);
    if (image != nullptr)
        PaintImage(drawer, imagePart, *image, ImageFlags, imageOpacity, MColorOp::AlphaBlend);
}

void MContentData::PaintImage(MDrawer& drawer, const MRectT<int>& rect, MBaseBitmap& image,
                              MSet<unsigned char> flags, unsigned char opacity, MColorOp::Enum op)
{
    const MVector2DT<int> size = ImageSizeInPixels(&image, drawer);
    const MRectT<int> source{0, 0, image.GetWidth() - 1, image.GetHeight() - 1};
    // ImageKind alone picks the cast, so the image has to be the one GetBitmap returned for this
    // data. Icons are handled as masks: both are drawn in ImageColor, whose alpha is scaled by the
    // opacity.
    if (ImageKind == AlphaMask || ImageKind == StdIcon) {
        MColor colour =
            ImageColor == -1 ? CustomColor : drawer.GetColor(static_cast<MStdColor::Enum>(ImageColor));
        colour.Alpha = Scaled(colour.Alpha, opacity);
        drawer.AlignedBlt(rect, static_cast<MAlphaMask&>(image), source, flags, colour, op, size);
        return;
    }
    // A bitmap takes no drawing colour but still follows the alpha of the style's Shape colour, so
    // it fades along with masks drawn in Shape. A Shape alpha of 127 at opacity 255 gives 127.
    const int shapeAlpha = drawer.GetColor(MStdColor::Shape).Alpha;
    drawer.AlignedBlt(rect, static_cast<MBitmap&>(image), source, flags, Scaled(shapeAlpha, opacity), op,
                      size);
}
