/*
 * Reads the textured look of a control from XML attributes and paints it from bitmaps, gradients
 * and outlines. Settings pass down a chain: the control item gives defaults, each state item
 * overrides them and each image item overrides those. After loading, the images are scaled and
 * Initialize fixes sizes and mixes the style's main colours into the fill and outline. When a
 * control is drawn, the state bits select a painter and an alpha, the size selects an image, and
 * the control's own colorize value is applied to cached copies. The rectangle goes on last, over
 * the image.
 */
#include "graphics/MBitmapRepository.h"
#include "graphics/MColorizationSettings.h"
#include "graphics/MDrawer.h"
#include "gui/core/MControl.h"
#include "gui/core/detail/XmlValues.h"
#include "gui/style/MTexturedStyle.h"
#include "io/MZLibStream.h"
#include "kernel/MException.h"
#include "kernel/MKeywordResolver.h"
#include "kernel/MStringFormatter.h"
#include "xml/MResourceLibrary.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The position in this table is the stored value: loading casts the found index straight to the
// fill mode, so the order must match the enumeration. Index 0 is also what an unknown word gives.
const char* const MBitmapFill::Names[5] = {"Stretch", "HPattern", "VPattern", "Pattern", "Disabled"};
const char* const MControlInversionAlgorithm::Names[4] = {"Not inverted", "Inverted", "By the parent",
                                                          "Automatic"};

namespace {

using MGuiDetail::FindValue;
using TS = MTexturedStyle;

// Only the low 8 bits of the attribute survive the cast, so 256 reads as 0 and -1 as 255.
uint8_t Byte(MXmlItem& item, const char* name, uint8_t fallback)
{
    const MVariant* v = FindValue(item, name);
    return v != nullptr ? static_cast<uint8_t>(v->GetInt32()) : fallback;
}

/// An enumeration attribute: absent keeps the default; present but empty or unknown gives the
/// fallback, except where an empty value counts as absent.
template <int Count, const char* const* Names>
int EnumOf(MXmlItem& item, const char* name, int fallbackValue, int onFallback, bool emptyIsAbsent)
{
    const MVariant* v = FindValue(item, name);
    if (v == nullptr)
        return fallbackValue;
    const MStringT<60> text = v->GetString();
    // The two defaults differ on purpose: fallbackValue is the inherited setting, onFallback the
    // fixed one for a bad word. With emptyIsAbsent an empty text inherits, while an unknown word
    // still gives onFallback.
    if (text.IsEmpty())
        return emptyIsAbsent ? fallbackValue : onFallback;
    const int index = MResolveKeyword<Count, Names>(text);
    return index < 0 ? onFallback : index;
}

/// A colour attribute; an empty text counts as absent.
MColor ColourOf(MXmlItem& item, const char* name, MColor fallback)
{
    const MVariant* v = FindValue(item, name);
    if (v == nullptr)
        return fallback;
    const MStringT<60> text = v->GetString();
    if (text.IsEmpty())
        return fallback;
    MColor c;
    c.ParseString(text);
    return c;
}

// Scales the colour so that its strongest channel m becomes 255 - m, which keeps the proportions
// between the channels. For example (200, 100, 50) has m = 200 and turns into (55, 27, 13). Alpha
// is kept.
MColor InvertedBrightness(MColor c)
{
    const int m = std::max({c.Red, c.Green, c.Blue});
    // Black has no proportions to scale and would divide by zero, so it becomes white directly.
    if (m == 0)
        return MColor(255, 255, 255, c.Alpha);
    return MColor(static_cast<uint8_t>(c.Red * (255 - m) / m), static_cast<uint8_t>(c.Green * (255 - m) / m),
                  static_cast<uint8_t>(c.Blue * (255 - m) / m), c.Alpha);
}

// Multiplies the alpha by a strength of 0 to 255. The + 1 lets full alpha pass the strength
// through unchanged: 255 with 128 gives 256 * 128 >> 8 = 128. Alpha 0 stays 0 at any strength, and
// only the low 8 bits of the strength count.
MColor WithStrength(MColor c, int strength)
{
    c.Alpha = static_cast<uint8_t>(((c.Alpha + 1) * (strength & 0xFF)) >> 8);
    return c;
}

/// Colourise settings of a bitmap: active, the target with its strength, neutral adjustments.
MColorizationSettings BitmapSettings(MColor target, uint8_t saturation, uint8_t brightness,
                                     MColorizationBrightnessAlgorithm::Enum algorithm)
{
    MColorizationSettings s;
    s.enabled = 1;
    s.colour = target;
    s.keepSaturation = static_cast<char>(saturation);
    s.brightnessFlag = static_cast<char>(brightness);
    s.brightnessAlgorithm = algorithm;
    return s;
}

// Bitmaps from a style file are outside input: a size beyond this is refused before it is
// allocated, and factors are kept where a division or a resize by them stays sensible.
constexpr int kMaxImageSide = 8192;
constexpr int kMaxOversampling = 16;

} // namespace

// --- Loading defaults ---------------------------------------------------------------------------------

void TS::ColorizationSettings::Load(MXmlItem& item, const ColorizationSettings& defaults, const char* prefix)
{
    const std::string p = prefix;
    const auto name = [&p](const char* n) { return p + n; };
    // The result is built in a copy and assigned at the end, so the defaults may be the object
    // being loaded. ControlPainter::Load depends on the same pattern in the two structures below.
    ColorizationSettings out = defaults;
    for (int i = 0; i < 5; ++i) {
        out.ToMain[i] = Byte(item, (name("changecolortomain") + char('0' + i)).c_str(), defaults.ToMain[i]);
        out.RectToMain[i] =
            Byte(item, (name("changerectcolortomain") + char('0' + i)).c_str(), defaults.RectToMain[i]);
    }
    // Not inherited: absent or negative follows the strongest of main colours 0 to 3.
    const int32_t by = MGuiDetail::IntOf(item, name("changecolorbycolorize").c_str(), -1);
    // The range stops before index 4, so the fifth main colour has no say here. With ToMain of {0,
    // 80, 40, 0, 200} and no attribute the result is 80.
    out.ByColorize = by >= 0 ? by : *std::max_element(out.ToMain.begin(), out.ToMain.begin() + 4);
    const int32_t rectBy = MGuiDetail::IntOf(item, name("changerectcolorbycolorize").c_str(), -1);
    out.RectByColorize =
        rectBy >= 0 ? rectBy : *std::max_element(out.RectToMain.begin(), out.RectToMain.begin() + 4);
    if (const MVariant* v = FindValue(item, name("colorizewithsaturation").c_str()))
        out.WithSaturation = out.WithSaturationControl = static_cast<uint8_t>(v->GetInt32());
    // Must run after the attribute above, because it sets the control's flag to the opposite of
    // WithSaturation, whether that was just read or inherited. WithSaturation itself, used for the
    // main colours, stays as it is.
    if (MGuiDetail::IntOf(item, name("colorizewithsaturation2").c_str(), 0) != 0)
        out.WithSaturationControl = out.WithSaturation != 0 ? 0 : 1;
    out.WithBrightness = Byte(item, name("colorizewithbrightness").c_str(), defaults.WithBrightness);
    out.Algorithm = static_cast<MColorizationBrightnessAlgorithm::Enum>(
        EnumOf<3, MColorizationBrightnessAlgorithm::Names>(item, name("colorizationalgorithm").c_str(),
                                                           defaults.Algorithm, 0, false));
    *this = out;
}

// Lays the main colours over the given colour one after another in index order, each working on
// the result of the one before, so the order matters. A strength of 0 skips its colour. A nonzero
// outline selects the strengths meant for the outline.
MColor TS::ColorizationSettings::Colorize(MColor colour, MTexturedStyle& style, char outline) const
{
    const auto& strengths = outline != 0 ? RectToMain : ToMain;
    for (int i = 0; i < 5; ++i)
        if (strengths[i] != 0)
            colour.Colorize(WithStrength(style.MainColors[i], strengths[i]),
                            static_cast<char>(WithSaturation), static_cast<char>(WithBrightness), Algorithm);
    return colour;
}

void TS::ImageLoadingDefaults::Load(MXmlItem& item, const ImageLoadingDefaults& defaults)
{
    ImageLoadingDefaults out = defaults;
    out.Colorization.Load(item, defaults.Colorization, "");
    out.MinWidth = MGuiDetail::IntOf(item, "minw", defaults.MinWidth);
    out.MinHeight = MGuiDetail::IntOf(item, "minh", defaults.MinHeight);
    out.HCorner = MGuiDetail::IntOf(item, "hcorner", defaults.HCorner);
    out.VCorner = MGuiDetail::IntOf(item, "vcorner", defaults.VCorner);
    // Unlike its neighbours this is not inherited: an absent attribute means 1. The lower bound
    // also protects the divisions by this factor in Painter::Load and Downsample.
    out.Oversampling = std::clamp(MGuiDetail::IntOf(item, "Oversampling", 1), 1, kMaxOversampling);
    // For the three fill modes an empty text keeps the inherited mode, while an unknown word gives
    // 0, which is Stretch.
    out.HFill = static_cast<uint8_t>(EnumOf<5, MBitmapFill::Names>(item, "hfill", defaults.HFill, 0, true));
    out.VFill = static_cast<uint8_t>(EnumOf<5, MBitmapFill::Names>(item, "vfill", defaults.VFill, 0, true));
    out.Fill = static_cast<uint8_t>(EnumOf<5, MBitmapFill::Names>(item, "fill", defaults.Fill, 0, true));
    *this = out;
}

void TS::PainterLoadingDefaults::Load(MXmlItem& item, MTexturedStyle& style, const PainterLoadingDefaults& d)
{
    PainterLoadingDefaults out = d;
    out.Width = MGuiDetail::IntOf(item, "width", d.Width);
    out.Height = MGuiDetail::IntOf(item, "height", d.Height);
    out.MinimalSizeByCorners = Byte(item, "minimalsizebycorners", d.MinimalSizeByCorners);
    out.CornerSize = MGuiDetail::IntOf(item, "cornersize", d.CornerSize);
    out.LineWidth = MGuiDetail::IntOf(item, "linewidth", d.LineWidth);
    // Absent or empty keeps the inherited operation, so only a real text reaches the parser.
    if (const MVariant* v = FindValue(item, "op"); v != nullptr && !v->GetString().IsEmpty())
        out.Op = MColorOp::ParseString(v->GetString());
    out.Alpha = Byte(item, "alpha", d.Alpha);
    out.FillColor = ColourOf(item, "color", d.FillColor);
    out.OutlineColor = ColourOf(item, "rectanglecolor", d.OutlineColor);
    out.RectBorderX = MGuiDetail::IntOf(item, "rectangleborderx", d.RectBorderX);
    out.RectBorderY = MGuiDetail::IntOf(item, "rectanglebordery", d.RectBorderY);
    out.RectOffsetX = MGuiDetail::IntOf(item, "rectangleofsx", d.RectOffsetX);
    out.RectOffsetY = MGuiDetail::IntOf(item, "rectangleofsy", d.RectOffsetY);
    out.GradientStrength = MGuiDetail::IntOf(item, "gradient", d.GradientStrength);
    out.GradientType = static_cast<MGradientType::Enum>(EnumOf<8, MGradientType::Names>(
        item, "gradienttype", d.GradientType, MGradientType::VerticalDouble, false));
    out.CornerType = static_cast<MCornerType::Enum>(
        EnumOf<11, MCornerType::Names>(item, "cornertype", d.CornerType, MCornerType::Round, false));
    out.Inversion =
        static_cast<MControlInversionAlgorithm::Enum>(EnumOf<4, MControlInversionAlgorithm::Names>(
            item, "inversion", d.Inversion, MControlInversionAlgorithm::Automatic, false));
    if (style.Inverted != 0) {
        out.FillColor = InvertedBrightness(out.FillColor);
        out.OutlineColor = InvertedBrightness(out.OutlineColor);
    }
    *this = out;
}

// --- Images ---------------------------------------------------------------------------------------------

void TS::Painter::Image::Load(MXmlItem& item, MTexturedStyle& style, const LoadingDefaults& defaults)
{
    Defaults.Load(item, defaults.Image);
    // The minimum size must leave at least one pixel between the two corners. With HCorner 5, a
    // minimum width of 10 or less is raised to 11. ChooseImage then never picks this image from
    // among several for an area its corners would fill completely.
    if (Defaults.MinWidth <= 2 * Defaults.HCorner)
        Defaults.MinWidth = 2 * Defaults.HCorner + 1;
    if (Defaults.MinHeight <= 2 * Defaults.VCorner)
        Defaults.MinHeight = 2 * Defaults.VCorner + 1;
    // Read before the try block, so an exception raised while fetching the attribute is not
    // swallowed here but reaches the caller.
    const MStringT<60> id = item.GetExistingAttribute(MStringAndHashT<24>(MStringT<60>("id"))).GetString();
    // A picture the library lacks, cannot decode or that is absurdly large is the 1 x 1
    // transparent stand-in: painting goes on with the rest of the style.
    try {
        style.LoadStyleBitmap(Bitmap, id, 0);
    } catch (const MException&) {
        Bitmap.Create({1, 1});
        Bitmap.GetPixels()[0] = MColor(0, 0, 0, 0);
    }
    // Loading can also end without an exception and still leave an empty or oversized bitmap. The
    // test comes before decompression and the pixel loops, which work from these sizes.
    if (Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0 || Bitmap.GetWidth() > kMaxImageSide ||
        Bitmap.GetHeight() > kMaxImageSide) {
        Bitmap.Create({1, 1});
        Bitmap.GetPixels()[0] = MColor(0, 0, 0, 0);
    }
    // Knob strips of square frames are stored as differences between frames.
    const int compression = MGuiDetail::IntOf(item, "knobcompression", 0);
    if (compression == 1) {
        // The frames are square, so the bitmap's width also serves as the frame size.
        MBitmapRepository::DecompressKnobImage1(Bitmap, Bitmap.GetWidth());
    } else if (compression == 2) {
        // The second format keeps its alpha data in a separate resource, named after the picture's
        // id with "alpha" appended: knob1 needs knob1alpha. A failure here replaces the whole
        // picture, since the colour data alone does not make a complete image.
        const MStringT<60> alphaId = MStringFormatter("{0}alpha").arg(id).GetText();
        MResourceLibrary& library = style.GetResources();
        try {
            MZLibStream alpha;
            alpha.Reset(&library.Get(alphaId).GetStream(), 0, 0);
            MBitmapRepository::DecompressKnobImage2(Bitmap, Bitmap.GetWidth(), alpha);
        } catch (const MException&) {
            Bitmap.Create({1, 1});
            Bitmap.GetPixels()[0] = MColor(0, 0, 0, 0);
        }
    }
    // Inversion comes before the contrast, saturation and main colour steps, so those work on the
    // inverted picture and the main colours themselves are not inverted.
    if (style.Inverted != 0)
        Bitmap.InvertBrightness();
    const double contrast =
        FindValue(item, "changecontrast") ? FindValue(item, "changecontrast")->GetDouble() : 1.0;
    const double brightness =
        FindValue(item, "changebrightness") ? FindValue(item, "changebrightness")->GetDouble() : 0.0;
    bool changed = false;
    // Values equal to neutral within a tiny tolerance skip the pixel loop, and infinite or
    // undefined values are ignored rather than converted to int.
    if ((std::fabs(contrast - 1) >= 1e-10 || std::fabs(brightness) >= 1e-10) && std::isfinite(contrast) &&
        std::isfinite(brightness)) {
        // Both values become fixed point with 255 standing for 1.0. The clamp keeps the conversion
        // defined and the later product in range: at most 1000000 * 128, which fits an int.
        const int v = static_cast<int>(std::clamp(contrast * 255, -1e6, 1e6));
        const int b = static_cast<int>(std::clamp(brightness * 255, -1e6, 1e6));
        const MRectT<int> clip = Bitmap.GetClipRect();
        // The clip rectangle is inclusive on all sides, hence <= in both loops.
        for (int y = clip.top; y <= clip.bottom; ++y)
            for (int x = clip.left; x <= clip.right; ++x) {
                MColor& p = Bitmap.GetPixels()[y * Bitmap.GetWidth() + x];
                const auto adjust = [v, b](uint8_t c) {
                    // Contrast stretches the distance from the middle value 127, then brightness
                    // shifts the result. With contrast 1.5, v is 382, and a channel of 200 gives
                    // 382 * 73 / 255 + 127 = 236. The clamp stops bright and dark channels from
                    // wrapping round; alpha is left alone.
                    return static_cast<uint8_t>(std::clamp(v * (c - 127) / 255 + b + 127, 0, 255));
                };
                p.Red = adjust(p.Red);
                p.Green = adjust(p.Green);
                p.Blue = adjust(p.Blue);
            }
        changed = true;
    }
    const double saturation =
        FindValue(item, "changesaturation") ? FindValue(item, "changesaturation")->GetDouble() : 0.0;
    const double multiply =
        FindValue(item, "multiplysaturation") ? FindValue(item, "multiplysaturation")->GetDouble() : 1.0;
    if ((std::fabs(saturation) >= 1e-10 || std::fabs(multiply - 1) >= 1e-10) && std::isfinite(saturation) &&
        std::isfinite(multiply))
        Bitmap.ChangeSaturation(static_cast<int>(std::clamp(saturation, -1e6, 1e6)),
                                static_cast<float>(multiply));
    const ColorizationSettings& c = Defaults.Colorization;
    // Main colours are blended in index order, each over the result of the previous one, in the
    // same way as ColorizationSettings::Colorize treats plain colours.
    for (int i = 0; i < 5; ++i)
        if (c.ToMain[i] != 0) {
            Bitmap.Colorize(BitmapSettings(WithStrength(style.MainColors[i], c.ToMain[i]), c.WithSaturation,
                                           c.WithBrightness, c.Algorithm));
            changed = true;
        }
    if (changed)
        Bitmap.SetChanged();
}

// Keeps a short list of coloured copies, most recently used first, so that repainting with the
// same colour does not recolour the bitmap. The key is the colour alone, so for one image the
// settings must be the same on every call; Paint passes the image's own. The returned reference
// holds until enough other colours push the copy out of the list.
MBitmap& TS::Painter::Image::GetColorized(MColor z, const ColorizationSettings& settings)
{
    const uint32_t key = z.GetValue();
    for (auto it = Colorized.begin(); it != Colorized.end(); ++it)
        if (it->Key == key) {
            // Moving the list node keeps the bitmap where it is in memory, so nothing is copied
            // and references to it stay valid.
            Colorized.splice(Colorized.begin(), Colorized, it);
            return Colorized.front().Bitmap;
        }
    // Room is made before the new entry is added, so the list does not grow past its limit; the
    // entry at the back is the one unused for longest.
    while (Colorized.size() >= kMaxColorized)
        Colorized.pop_back();
    Colorized.emplace_front();
    ColorizedBitmap& copy = Colorized.front();
    copy.Key = key;
    // The copy starts from Bitmap as it is at this moment, with the main colours already applied,
    // and the control's colour goes on top.
    copy.Bitmap = Bitmap;
    copy.Bitmap.Colorize(BitmapSettings(WithStrength(z, settings.ByColorize), settings.WithSaturationControl,
                                        settings.WithBrightness, settings.Algorithm));
    return copy.Bitmap;
}

// --- State painters ------------------------------------------------------------------------------------

TS::Painter& TS::Painter::operator=(const Painter& other)
{
    // Without this test, assigning a painter to itself would clear its images before they could be
    // copied.
    if (this == &other)
        return *this;
    Defaults = other.Defaults;
    Defined = other.Defined;
    Images.clear();
    for (const auto& image : other.Images)
        Images.push_back(std::make_unique<Image>(*image));
    FirstImageSize = other.FirstImageSize;
    // The ratio pointers are shared, not what they point to: both painters follow the same values,
    // which must outlive them.
    ValueRatio = other.ValueRatio;
    StartRatio = other.StartRatio;
    Arc = other.Arc;
    Rotate = other.Rotate;
    BaseAngle = other.BaseAngle;
    return *this;
}

// Clearing Defined is what makes Choose pass over this state. The loaded defaults and the ratio
// pointers are left in place.
void TS::Painter::Empty()
{
    Images.clear();
    Defined = 0;
}

// Loads one state and returns the oversampling factor of the last image it resized, or 1 if none
// was. Mode 1 scales every image to the current resolution, mode 0 only those with a factor of 2
// or more, and other modes leave the images at their stored size.
int TS::Painter::Load(MXmlItem& item, MTexturedStyle& style, const LoadingDefaults& defaults, int mode)
{
    Defaults.Painter.Load(item, style, defaults.Painter);
    Defaults.Image.Load(item, defaults.Image);
    Images.clear();
    int result = 1;
    MXmlItem::IteratorName it;
    // The increment in the condition moves to the first match as well, so an item without images
    // skips the body.
    for (it.Reset(item, "image"); ++it;) {
        auto image = std::make_unique<Image>();
        // The reference stays good while the list grows, because only the owning pointers move and
        // not the images.
        Image& added = *image;
        Images.push_back(std::move(image));
        added.Load(*it.GetCurrent(), style, Defaults);
        const int f = added.Defaults.Oversampling;
        if (mode == 1 || (mode == 0 && f >= 2)) {
            // Oversampled pixels are divided out before the resolution scaling: a 96 pixel wide
            // picture with factor 2 passes 48 to the conversion. A side never drops below one
            // pixel.
            const MVector2DT<int> size{std::max(1, style.ConvertStandardX(added.Bitmap.GetWidth() / f)),
                                       std::max(1, style.ConvertStandardY(added.Bitmap.GetHeight() / f))};
            if (size.x != added.Bitmap.GetWidth() || size.y != added.Bitmap.GetHeight())
                added.Bitmap.ChangeSize(size, 2);
            added.Defaults.HCorner = style.ConvertStandardX(added.Defaults.HCorner / f);
            added.Defaults.VCorner = style.ConvertStandardY(added.Defaults.VCorner / f);
            result = f;
        }
    }
    // In mode 0 the painter's own measures are converted only if an oversampled image was found.
    // In every other mode they are converted, even for a painter without images.
    if (!(mode == 0 && result < 2)) {
        PainterLoadingDefaults& p = Defaults.Painter;
        p.Width = style.ConvertStandardX(p.Width);
        p.RectBorderX = style.ConvertStandardX(p.RectBorderX);
        p.RectOffsetX = style.ConvertStandardX(p.RectOffsetX);
        p.LineWidth = style.ConvertStandardX(p.LineWidth);
        p.CornerSize = style.ConvertStandardX(p.CornerSize);
        p.Height = style.ConvertStandardY(p.Height);
        p.RectBorderY = style.ConvertStandardY(p.RectBorderY);
        p.RectOffsetY = style.ConvertStandardY(p.RectOffsetY);
    }
    // Has to follow the scaling, because it takes sizes from the final bitmaps.
    Initialize(style);
    return result;
}

// Completes a loaded painter and marks it as defined. It should run once per load: the main
// colours are mixed into the stored fill and outline, so a second run would mix them in again.
void TS::Painter::Initialize(MTexturedStyle& style)
{
    PainterLoadingDefaults& p = Defaults.Painter;
    if (!Images.empty()) {
        FirstImageSize = {Images.front()->Bitmap.GetWidth(), Images.front()->Bitmap.GetHeight()};
        // The width and height grow to cover the last image, while FirstImageSize describes the
        // first. With several images listed from large to small, the painter's size thus follows
        // the smallest.
        p.Width = std::max(p.Width, Images.back()->Bitmap.GetWidth());
        p.Height = std::max(p.Height, Images.back()->Bitmap.GetHeight());
    }
    Defined = 1;
    p.FillColor = Defaults.Image.Colorization.Colorize(p.FillColor, style, 0);
    p.OutlineColor = Defaults.Image.Colorization.Colorize(p.OutlineColor, style, 1);
    // This replaces the size worked out above, explicit width and height included, with the
    // largest minimum size among the images.
    if (!Images.empty() && p.MinimalSizeByCorners != 0) {
        p.Width = p.Height = 0;
        for (const auto& image : Images) {
            p.Width = std::max(p.Width, image->Defaults.MinWidth);
            p.Height = std::max(p.Height, image->Defaults.MinHeight);
        }
    }
    const double r = style.GetResizeFactor();
    // Applies only to a single stretched picture without corners, and only when the style is
    // scaled by about a fifth or more. At factors nearer to 1 the flag is not touched.
    if (Images.size() == 1 && (r <= 0.8 || r >= 1.2) && Images[0]->Defaults.Fill == MBitmapFill::Stretch &&
        Images[0]->Defaults.HCorner == 0 && Images[0]->Defaults.VCorner == 0)
        Images[0]->Bitmap.SetFlag(MBitmapFlags::NearestMagnification, true);
}

// Reduces oversampled images to their plain size together with the measures given in their pixels.
// Integer division rounds down, so a corner of 5 with factor 2 becomes 2. Setting the factor to 1
// at the end makes a repeated call harmless.
void TS::Painter::Downsample()
{
    for (size_t i = 0; i < Images.size(); ++i) {
        Image& image = *Images[i];
        const int f = image.Defaults.Oversampling;
        if (f < 2)
            continue;
        image.Bitmap.ChangeSize(
            {std::max(1, image.Bitmap.GetWidth() / f), std::max(1, image.Bitmap.GetHeight() / f)}, 1);
        image.Defaults.HCorner /= f;
        image.Defaults.VCorner /= f;
        image.Defaults.MinWidth /= f;
        image.Defaults.MinHeight /= f;
        image.Defaults.Oversampling = 1;
        // FirstImageSize was taken from the first bitmap before the reduction and has to shrink
        // along with it.
        if (i == 0)
            FirstImageSize = {FirstImageSize.x / f, FirstImageSize.y / f};
    }
}

// A single image is used at any size. Among several, the first whose minimum fits wins, so larger
// minimums must come first in the style: with 100 listed before 20, a 50 pixel wide area gets the
// second. The result is null if nothing fits, and Paint then draws only the rectangle.
TS::Painter::Image* TS::Painter::ChooseImage(int width, int height) const
{
    if (Images.size() == 1)
        return Images.front().get();
    for (const auto& image : Images)
        if (image->Defaults.MinWidth <= width && image->Defaults.MinHeight <= height)
            return image.get();
    return nullptr;
}

// Starts from the stored colours, which Initialize has already mixed with the main colours, and
// adds the control's own colour. A colorize value with alpha 0 means that the control has none.
void TS::Painter::GetColors(MControl& control, MColor& fill, MColor& outline) const
{
    const PainterLoadingDefaults& p = Defaults.Painter;
    const ColorizationSettings& c = Defaults.Image.Colorization;
    fill = p.FillColor;
    outline = p.OutlineColor;
    const MColor z = control.GetColorizeValue();
    if (z.Alpha == 0)
        return;
    if (c.ByColorize > 0)
        fill.Colorize(WithStrength(z, c.ByColorize), static_cast<char>(c.WithSaturationControl),
                      static_cast<char>(c.WithBrightness), c.Algorithm);
    if (c.RectByColorize > 0)
        outline.Colorize(WithStrength(z, c.RectByColorize), static_cast<char>(c.WithSaturationControl),
                         static_cast<char>(c.WithBrightness), c.Algorithm);
}

MRectangleDrawParams TS::Painter::RectangleParams(MControl& control, MRectT<int> rect, uint8_t a) const
{
    const PainterLoadingDefaults& p = Defaults.Painter;
    MColor fill, outline;
    GetColors(control, fill, outline);
    MRectangleDrawParams params;
    // The border moves opposite edges towards each other, while the offset shifts both the same
    // way. Edges 0 and 99 with border 2 and offset 1 become 3 and 98.
    params.Rect =
        MRectT<int>{rect.left + p.RectBorderX + p.RectOffsetX, rect.top + p.RectBorderY + p.RectOffsetY,
                    rect.right - p.RectBorderX + p.RectOffsetX, rect.bottom - p.RectBorderY + p.RectOffsetY};
    outline.Alpha = static_cast<uint8_t>(((outline.Alpha + 1) * a) >> 8);
    fill.Alpha = static_cast<uint8_t>(((fill.Alpha + 1) * a) >> 8);
    params.BorderColor = outline;
    params.FillColor = fill;
    params.FillColor2 = fill;
    if (p.GradientStrength > 0) {
        const int m = std::max({fill.Red, fill.Green, fill.Blue});
        // The second gradient colour moves away from the nearer extreme: dark fills get lighter
        // and bright ones darker. With strength 40, (100, 50, 0) becomes (140, 70, 0), and a fill
        // with maximum 200 is scaled to 160. Scaling by v / m keeps the hue; black has none and
        // becomes grey v.
        const int v = m < 128 ? std::min(m + p.GradientStrength, 255) : std::max(m - p.GradientStrength, 0);
        params.FillColor2 =
            m == 0 ? MColor(static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v),
                            fill.Alpha)
                   : MColor(static_cast<uint8_t>(fill.Red * v / m), static_cast<uint8_t>(fill.Green * v / m),
                            static_cast<uint8_t>(fill.Blue * v / m), fill.Alpha);
    }
    params.BorderWidth = p.LineWidth;
    params.CornerSize = p.CornerSize;
    params.GradientType = p.GradientType;
    params.CornerType = p.CornerType;
    params.BorderOp = params.FillOp = p.Op;
    // The rectangle is drawn after the image, so a partly transparent colour has to blend, or it
    // would replace the picture beneath it. Without images the copy operation is kept.
    if (p.Op == MColorOp::Copy && !Images.empty()) {
        if (outline.Alpha < 255)
            params.BorderOp = MColorOp::AlphaBlend;
        if (fill.Alpha < 255)
            params.FillOp = MColorOp::AlphaBlend;
    }
    return params;
}

void TS::Painter::Paint(MControl& control, MDrawer& drawer, MRectT<int> rect, uint8_t stateAlpha,
                        char stretch)
{
    const PainterLoadingDefaults& p = Defaults.Painter;
    const MColor z = control.GetColorizeValue();
    // Combines the alpha of the state and control with the painter's own; at a painter alpha of
    // 255 the incoming value passes unchanged.
    const uint8_t a = static_cast<uint8_t>((stateAlpha * (p.Alpha + 1)) >> 8);
    // The rectangle includes its right and bottom edges, hence the + 1 in both sizes.
    if (Image* image = ChooseImage(rect.right - rect.left + 1, rect.bottom - rect.top + 1)) {
        const ColorizationSettings& c = image->Defaults.Colorization;
        MBitmap& b = z.Alpha != 0 && c.ByColorize > 0 ? image->GetColorized(z, c) : image->Bitmap;
        const int w = b.GetWidth(), h = b.GetHeight();
        const MRectT<int> whole{0, 0, w - 1, h - 1};
        if (stretch == 0) {
            drawer.AlignedBlt(rect, b, whole, 0, a, p.Op, {-1, -1});
        } else if (Rotate != 0 && ValueRatio != nullptr) {
            // The picture turns from 0 to -(2 pi - 2 * BaseAngle) as the value runs from 0 to 1.
            // With BaseAngle pi / 4, a value of 0.5 turns it by -0.75 pi.
            drawer.RotatedBlt(rect, b, whole,
                              static_cast<float>((2 * BaseAngle - 2 * std::numbers::pi) * *ValueRatio), a,
                              p.Op);
        } else if (ValueRatio != nullptr && w > 0 && h >= w) {
            // The strip holds square frames stacked downwards, and the h >= w condition guarantees
            // at least one. A 32 x 320 strip has 10 frames; value 0.4 gives 9 * 0.4 = 3.6, rounded
            // to frame 4, rows 128 to 159. The clamp covers values outside 0 to 1.
            const int n = h / w;
            const int i = std::clamp(static_cast<int>(std::nearbyint((n - 1) * *ValueRatio)), 0, n - 1);
            const MRectT<int> frame{0, i * w, w - 1, i * w + w - 1};
            const double start = StartRatio != nullptr ? *StartRatio : 0.0;
            if (Arc != 0) {
                // A practically full range draws the whole frame, including the part outside the
                // arc's two end angles that the other branch would leave out.
                if (start < 0.0001 && *ValueRatio > 0.9999)
                    drawer.StretchBlt(rect, b, frame, a, p.Op);
                else {
                    // BaseAngle is the gap left at each end of the circle. With pi / 4 the span is
                    // 1.5 pi, so start 0 and value 0.5 draw from pi / 4 to pi.
                    const double span = 2 * std::numbers::pi - 2 * BaseAngle;
                    drawer.StretchBltArc(rect, b, frame, start * span + BaseAngle,
                                         *ValueRatio * span + BaseAngle, a, p.Op);
                }
            } else {
                drawer.StretchBltWithCorners(
                    rect, b, frame, {image->Defaults.HCorner, image->Defaults.VCorner}, image->Defaults.Fill,
                    image->Defaults.HFill, image->Defaults.VFill, a, p.Op, 1.0);
            }
        } else {
            drawer.StretchBltWithCorners(rect, b, whole, {image->Defaults.HCorner, image->Defaults.VCorner},
                                         image->Defaults.Fill, image->Defaults.HFill, image->Defaults.VFill,
                                         a, p.Op, 1.0);
        }
    }
    // The stored colours decide this, before the control's colour is mixed in. One visible colour
    // is enough to draw the rectangle.
    if (p.FillColor.Alpha == 0 && p.OutlineColor.Alpha == 0)
        return;
    drawer.PaintRectangle(RectangleParams(control, rect, a));
}

// Sets the control's Inverted flag from its background. It returns 1 only when the flag was taken
// from the parent, so the parent's flag must already be up to date at that point; the other cases
// do not depend on the parent.
char TS::Painter::SetupInversion(MControl& control) const
{
    switch (Defaults.Painter.Inversion) {
    case MControlInversionAlgorithm::NotInverted:
        control.SetFlag(MControlFlags::Inverted, false);
        return 0;
    case MControlInversionAlgorithm::Inverted:
        control.SetFlag(MControlFlags::Inverted, true);
        return 0;
    case MControlInversionAlgorithm::ByParent:
        control.SetFlag(MControlFlags::Inverted,
                        control.Parent != nullptr && control.Parent->HasFlag(MControlFlags::Inverted));
        return 1;
    case MControlInversionAlgorithm::Automatic: {
        MColor fill, outline;
        GetColors(control, fill, outline);
        MStyle& style = control.GetWindowStyle();
        int limit = style.GetMetrics(MStyleMetrics::AutoColorInvertLimit);
        if (limit == 0)
            limit = 128;
        // 2 judges by relative luminance, on which white or black text reads on any colour.
        const int rule = style.GetMetrics(MStyleMetrics::AutoColorInvertPhysical);
        // Only the fill is judged, after the control's colour is applied. The rules can disagree:
        // pure red counts as 76 by the weighted sum but 255 by the strongest channel, so at limit
        // 128 only the latter inverts. The weights add up to 65535, so white gives 254 and a limit
        // of 255 is out of reach of that rule.
        const int brightness = rule == 2   ? fill.GetLuminanceGrey()
                               : rule != 0 ? (19595 * fill.Red + 38469 * fill.Green + 7471 * fill.Blue) >> 16
                                           : std::max({fill.Red, fill.Green, fill.Blue});
        control.SetFlag(MControlFlags::Inverted, brightness >= limit);
        return 0;
    }
    }
    return 0;
}

// --- Control painters ---------------------------------------------------------------------------------

void TS::ControlPainter::Empty()
{
    for (Painter& p : Painters)
        p.Empty();
    BorderX = BorderY = ContentOffsetX = ContentOffsetY = DefLayoutBorderX = DefLayoutBorderY = 0;
    InvertClicked = 0;
}

// Reads the control's shared attributes first and hands them to every state as defaults, so a
// state item only has to name what differs.
void TS::ControlPainter::Load(MXmlItem& item, MTexturedStyle& style, int mode)
{
    LoadingDefaults defaults;
    defaults.Image.Load(item, defaults.Image);
    defaults.Painter.Load(item, style, defaults.Painter);
    // Both tables are indexed by State, so their order must follow that enumeration.
    static const char* const states[StateCount] = {"normal",  "focused",   "hl",      "focusedhl",
                                                   "clicked", "clickedhl", "disabled"};
    static const char* const alphas[StateCount] = {"normalalpha",    "Focusedalpha", "HLalpha",
                                                   "FocusedHLalpha", "Clickedalpha", "ClickedHLalpha",
                                                   "Disabledalpha"};
    int r = 1;
    for (int s = 0; s < StateCount; ++s) {
        // The normal state is always loaded, because Choose falls back to it without checking
        // whether it is defined. Its oversampling factor alone decides how the borders below are
        // scaled.
        if (s == Normal) {
            r = Painters[s].Load(item.GetSubItem(states[s]), style, defaults, mode);
        } else if (item.HasSubItem(states[s])) {
            Painters[s].Load(item.GetSubItem(states[s]), style, defaults, mode);
        } else {
            Painters[s].Empty();
        }
        Alphas[s] = Byte(item, alphas[s], 255);
    }
    BorderX = MGuiDetail::IntOf(item, "borderx", 2);
    BorderY = MGuiDetail::IntOf(item, "bordery", 2);
    ContentOffsetX = MGuiDetail::IntOf(item, "contentoffsetx", 0);
    ContentOffsetY = MGuiDetail::IntOf(item, "contentoffsety", 0);
    DefLayoutBorderX = MGuiDetail::IntOf(item, "deflayoutborderx", 0);
    DefLayoutBorderY = MGuiDetail::IntOf(item, "deflayoutbordery", 0);
    // Borders and content offsets are in the pixels of the oversampled pictures, so they are
    // divided by the factor after conversion. With a factor of 1 they stay unscaled, while the
    // layout borders below are converted in every case and never divided.
    if (r >= 2) {
        BorderX = style.ConvertStandardX(BorderX) / r;
        BorderY = style.ConvertStandardY(BorderY) / r;
        ContentOffsetX = style.ConvertStandardX(ContentOffsetX) / r;
        ContentOffsetY = style.ConvertStandardY(ContentOffsetY) / r;
    }
    DefLayoutBorderX = style.ConvertStandardX(DefLayoutBorderX);
    DefLayoutBorderY = style.ConvertStandardY(DefLayoutBorderY);
    InvertClicked = Byte(item, "invertclicked", 0);
}

// Turns all states' pictures and exchanges their horizontal and vertical measures, so that a look
// made for one direction serves the other. Corner size and line width have no direction and stay.
void TS::ControlPainter::Rotate()
{
    for (Painter& p : Painters) {
        for (auto& image : p.Images) {
            image->Bitmap.RotateRight();
            std::swap(image->Defaults.MinWidth, image->Defaults.MinHeight);
            std::swap(image->Defaults.HCorner, image->Defaults.VCorner);
        }
        std::swap(p.Defaults.Image.MinWidth, p.Defaults.Image.MinHeight);
        std::swap(p.Defaults.Image.HFill, p.Defaults.Image.VFill);
        std::swap(p.Defaults.Painter.Width, p.Defaults.Painter.Height);
        std::swap(p.Defaults.Painter.RectBorderX, p.Defaults.Painter.RectBorderY);
        std::swap(p.Defaults.Painter.RectOffsetX, p.Defaults.Painter.RectOffsetY);
        // Taken afresh from the turned bitmap, so it agrees with the picture whatever it was
        // before.
        if (!p.Images.empty())
            p.FirstImageSize = {p.Images.front()->Bitmap.GetWidth(), p.Images.front()->Bitmap.GetHeight()};
    }
    std::swap(BorderX, BorderY);
    std::swap(ContentOffsetX, ContentOffsetY);
    std::swap(DefLayoutBorderX, DefLayoutBorderY);
}

// Picks the most specific defined painter in the order disabled, clicked, focused, highlighted,
// normal. The alpha follows the real state even when the painter is a fallback: pressed, hot and
// focused with only Focused defined returns that painter with the alpha of ClickedHl.
const TS::Painter& TS::ControlPainter::Choose(MControlState::Set state, uint8_t& alpha) const
{
    const auto defined = [this](State s) { return Painters[s].Defined != 0; };
    const bool hl = (state & MControlState::Hot) != 0;
    const bool focused = (state & MControlState::Focused) != 0;
    // A disabled control ignores focus, hover and press, and falls back straight to the normal
    // painter while keeping the disabled alpha.
    if ((state & MControlState::Enabled) == 0) {
        alpha = Alphas[Disabled];
        return defined(Disabled) ? Painters[Disabled] : Painters[Normal];
    }
    const bool clicked = (state & MControlState::Pressed) != 0;
    if (clicked) {
        alpha = hl ? Alphas[ClickedHl] : Alphas[Clicked];
        if (hl && defined(ClickedHl))
            return Painters[ClickedHl];
        if (defined(Clicked))
            return Painters[Clicked];
    } else {
        alpha = focused ? (hl ? Alphas[FocusedHl] : Alphas[Focused]) : (hl ? Alphas[Hl] : Alphas[Normal]);
    }
    if (focused) {
        if (hl && defined(FocusedHl))
            return Painters[FocusedHl];
        if (defined(Focused))
            return Painters[Focused];
    }
    if (hl && defined(Hl))
        return Painters[Hl];
    return Painters[Normal];
}

void TS::ControlPainter::Paint(MControl& control, MDrawer& drawer, MRectT<int> rect, MControlState::Set state,
                               char stretch)
{
    uint8_t alpha = 255;
    Painter& painter = Choose(state, alpha);
    // The control's own opacity comes in here and the painter's alpha in Painter::Paint, so the
    // three multiply. State alpha 128 with PaintAlpha 127 gives 128 * 128 >> 8 = 64.
    alpha = static_cast<uint8_t>((alpha * (control.PaintAlpha + 1)) >> 8);
    painter.Paint(control, drawer, rect, alpha, stretch);
}
