/*
 * Edits a bitmap's colours in place, or rebuilds it at another size or orientation. Colour edits
 * go through ForEachColour, which visits the palette instead of the pixels when there is one, so
 * they may depend on a colour but not on its position. Turning, resizing and cropping read the old
 * pixels while they build the result in a local bitmap, then take over its block and set size and
 * clip to match. Colorize chains the tint, contrast and brightness, and finally hue and
 * saturation.
 */
#include "graphics/MBitmap.h"
#include "graphics/MBitmap_Stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Factors come from style files. Beyond 256 (either way) every result is already saturated,
// so the step is held there, where no later sum or product can overflow; a factor that is
// not a number counts as 0.
int RoundTimes255(double v)
{
    // Clamping lets a NaN through, and converting one to int is undefined.
    if (std::isnan(v))
        return 0;
    // The result lies within 65,280 either way, so a product with a channel value stays far inside
    // int.
    return static_cast<int>(std::nearbyint(std::clamp(v, -256.0, 256.0) * 255.0));
}

// The hue turns round: its step is taken modulo 256 (exactly, in double), and is 0 for a
// hue that is not finite.
int HueStep(double v)
{
    if (!std::isfinite(v))
        return 0;
    // fmod keeps the sign, so the step runs from -255 to 255: -0.25 gives -64. AdjustHSV masks the
    // sum, which makes hue 10 turn to 202.
    return static_cast<int>(std::fmod(std::nearbyint(v * 255.0), 256.0));
}

uint8_t ClampByte(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

uint8_t Mix(uint8_t from, uint8_t to, int alpha)
{
    // The weights add up to 255 but the shift divides by 256, so results land slightly low: 255
    // mixed with 255 gives 254.
    return static_cast<uint8_t>((from * (255 - alpha) + to * alpha) >> 8);
}

// The whole source stretched over the whole target by the Copy blit with opaque white, so
// every sample's alpha is kept.
void StretchWhole(MBitmap& target, const MBitmap& source, int quality)
{
    // The far source corner is the index of the last column and row, hence the - 1.
    target.StretchBlt(MRectT<int>::FromSize(target.GetSize()), source, 0.0f, 0.0f,
                      static_cast<float>(source.GetWidth() - 1), static_cast<float>(source.GetHeight() - 1),
                      MColorOp::CopyOp{MColor(255, 255, 255, 255)}, quality);
}

// f on every pixel, or every palette entry; sets the changed flag.
template <class F>
void ForEachColour(MBitmap& bitmap, F f)
{
    // An empty bitmap is left alone, its changed flag included.
    if (bitmap.IsEmpty())
        return;
    MColor* colours = bitmap.IsPalletized() ? bitmap.GetPalette()->entries : bitmap.GetPixels();
    const int64_t count = bitmap.IsPalletized() ? 256 : int64_t{bitmap.GetWidth()} * bitmap.GetHeight();
    for (int64_t i = 0; i < count; ++i)
        f(colours[i]);
    bitmap.SetChanged();
}

} // namespace

// Turns clockwise: row y of the result is column y of the source read from the bottom up. For a
// source 3 wide and 2 high, the result's top left pixel comes from row 1, column 0.
void MBitmap::RotateRight()
{
    if (IsEmpty())
        return;
    const int oldWidth = mWidth;
    const int oldHeight = mHeight;
    MBitmap turned;
    if (mPalletized) {
        turned.CreatePalletized({oldHeight, oldWidth}, *GetPalette());
        for (int y = 0; y < oldWidth; ++y)
            for (int x = 0; x < oldHeight; ++x)
                turned.GetIndices()[int64_t{y} * oldHeight + x] =
                    GetIndices()[int64_t{oldHeight - 1 - x} * oldWidth + y];
    } else {
        turned.Create({oldHeight, oldWidth});
        for (int y = 0; y < oldWidth; ++y)
            for (int x = 0; x < oldHeight; ++x)
                turned.GetRow(y)[x] = GetRow(oldHeight - 1 - x)[y];
    }
    mTexture.reset();
    // Only the block moves across, so the swapped size must be set here. The palettised flag still
    // holds, because the local bitmap was created as the same kind.
    mBlock = std::move(turned.mBlock);
    SetSizeAndClip({oldHeight, oldWidth});
    SetChanged();
}

void MBitmap::Invert()
{
    ForEachColour(*this, [](MColor& c) { c = MColor(255 - c.Red, 255 - c.Green, 255 - c.Blue, c.Alpha); });
}

void MBitmap::SetAlpha(unsigned char alpha)
{
    ForEachColour(*this, [alpha](MColor& c) { c.Alpha = alpha; });
}

void MBitmap::Fill(MColor colour)
{
    ForEachColour(*this, [colour](MColor& c) { c = colour; });
}

void MBitmap::AdjustContrastBrightness(double contrast, double brightness)
{
    const int k = RoundTimes255(contrast);
    const int m = RoundTimes255(brightness);
    // Contrast 1 with brightness 0 changes no colour; the loop is skipped, but the flag is set as
    // the loop would have done.
    if (k == 255 && m == 0) {
        if (!IsEmpty())
            SetChanged();
        return;
    }
    // Contrast pivots on 127, then brightness shifts the result. With contrast 2 and brightness
    // 0.2 (k 510, m 51), 100 becomes -54 + 51 + 127 = 124, while 200 reaches 324 and is held at
    // 255.
    const auto adjust = [k, m](uint8_t v) { return ClampByte((v - 127) * k / 255 + m + 127); };
    ForEachColour(*this,
                  [&](MColor& c) { c = MColor(adjust(c.Red), adjust(c.Green), adjust(c.Blue), c.Alpha); });
}

void MBitmap::AdjustHSV(double hue, double saturation, double value)
{
    const int dh = HueStep(hue);
    const int ds = RoundTimes255(saturation);
    const int dv = RoundTimes255(value);
    if (dh == 0 && ds == 0 && dv == 0) {
        if (!IsEmpty())
            SetChanged();
        return;
    }
    ForEachColour(*this, [&](MColor& c) {
        unsigned char h, s, v;
        c.GetHSV(h, s, v);
        // Hue wraps, saturation is scaled and value is shifted. A saturation setting of 0.5 gives
        // ds 128, so 100 becomes 100 * 384 / 256 = 150; at -1 the factor is 1/256, which takes any
        // saturation to 0.
        c.SetHSV(static_cast<unsigned char>((h + dh) & 255), ClampByte(s * (ds + 256) / 256),
                 ClampByte(v + dv));
    });
}

void MBitmap::Colorize(const MColorizationSettings& settings)
{
    // Contrast is neutral at 1, the other settings at 0. The tolerance absorbs rounding in
    // settings that were computed.
    const bool neutral = settings.colour.Alpha == 0 && std::abs(settings.brightness) < 1e-10 &&
                         std::abs(settings.contrast - 1) < 1e-10 && std::abs(settings.saturation) < 1e-10 &&
                         std::abs(settings.hue) < 1e-10;
    if (!settings.enabled || neutral || IsEmpty())
        return;
    const MColor tint = settings.colour;
    // With brightnessFlag set, the per-pixel rule runs even for a tint of alpha 0; otherwise such
    // a tint is skipped and just the later adjustments apply.
    if (settings.brightnessFlag) {
        ForEachColour(*this, [&](MColor& p) {
            p.Colorize(tint, settings.keepSaturation, settings.brightnessFlag, settings.brightnessAlgorithm);
        });
    } else if (tint.Alpha != 0) {
        unsigned char tintHue, tintSaturation, tintValue;
        tint.GetHSV(tintHue, tintSaturation, tintValue);
        ForEachColour(*this, [&](MColor& p) {
            MColor t = tint;
            unsigned char h, s, v;
            p.GetHSV(h, s, v);
            // The saturation kept is the tint's own, with the pixel's largest channel as value.
            // Without the flag, the tint gives its hue alone, and the pixel's saturation and value
            // remain.
            if (settings.keepSaturation)
                t.SetHSV(tintHue, tintSaturation, std::max({p.Red, p.Green, p.Blue}));
            else
                t.SetHSV(tintHue, s, v);
            // The tint's alpha is its strength, and the pixel's alpha is preserved. Full strength
            // bypasses Mix, whose shift would turn a 255 into 254.
            if (tint.Alpha == 255)
                p = MColor(t.Red, t.Green, t.Blue, p.Alpha);
            else
                p = MColor(Mix(p.Red, t.Red, tint.Alpha), Mix(p.Green, t.Green, tint.Alpha),
                           Mix(p.Blue, t.Blue, tint.Alpha), p.Alpha);
        });
    }
    // These work on the tinted colours, so the order matters: a hue step here also turns the hue
    // the tint has just set.
    AdjustContrastBrightness(settings.contrast, settings.brightness);
    AdjustHSV(settings.hue, settings.saturation, 0);
    SetChanged();
}

void MBitmap::ChangeSaturation(int offset, float factor)
{
    ForEachColour(*this, [&](MColor& c) {
        unsigned char h, s, v;
        c.GetHSV(h, s, v);
        const float product = static_cast<float>(s) * factor;
        // An infinite factor times saturation 0 is NaN, taken as 0. The clamp keeps the conversion
        // to int defined, and the 64-bit sum below cannot overflow for any offset. Saturation 51
        // with factor 1.5 and offset -10 gives 76 - 10 = 66.
        const float scaled = std::isnan(product) ? 0.0f : std::clamp(product, -1e6f, 1e6f);
        c.SetHSV(
            h, static_cast<uint8_t>(std::clamp<int64_t>(int64_t{offset} + static_cast<int>(scaled), 0, 255)),
            v);
    });
}

void MBitmap::InvertBrightness()
{
    ForEachColour(*this, [](MColor& c) {
        const int m = std::max({c.Red, c.Green, c.Blue});
        // Black has no proportions to keep and would divide by zero, so it becomes white.
        if (m == 0) {
            c = MColor(255, 255, 255, c.Alpha);
            return;
        }
        // The largest channel m becomes 255 - m and the others follow in proportion: (200, 100,
        // 50) turns into (55, 27, 13).
        const auto turn = [m](uint8_t v) { return static_cast<uint8_t>(v * (255 - m) / m); };
        c = MColor(turn(c.Red), turn(c.Green), turn(c.Blue), c.Alpha);
    });
}

// Gives transparent pixels the colour of nearby visible ones while their alpha stays 0. The first
// pass fills those touching a visible pixel, the second spreads these colours outward. A
// palettised bitmap is skipped, since pixels sharing an entry cannot be recoloured separately.
void MBitmap::FixZeroAlpha()
{
    if (mPalletized || IsEmpty())
        return;
    // Means "not filled yet". Whatever colour a transparent pixel had before is discarded.
    const MColor mark(255, 0, 0, 0);
    const int64_t count = int64_t{mWidth} * mHeight;
    MColor* pixels = GetPixels();
    for (int64_t i = 0; i < count; ++i)
        if (pixels[i].Alpha == 0)
            pixels[i] = mark;
    const auto inside = [this](int x, int y) { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; };
    std::vector<MVector2DT<int>> queue;
    for (int x = 0; x < mWidth; ++x) {
        for (int y = 0; y < mHeight; ++y) {
            MColor& p = GetRow(y)[x];
            if (p.Alpha != 0)
                continue;
            const MColor* best = nullptr;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if ((dx != 0 || dy != 0) && inside(x + dx, y + dy)) {
                        const MColor& n = GetRow(y + dy)[x + dx];
                        // Pixels filled earlier in this pass have alpha 0 and do not count, so the
                        // scan order cannot influence the colours. Among equal alphas the first
                        // neighbour found wins.
                        if (n.Alpha > 0 && (!best || n.Alpha > best->Alpha))
                            best = &n;
                    }
            if (!best)
                continue;
            // Pure red with alpha 0 would equal the mark and be overwritten by the spreading
            // below, so it is stored one step darker.
            p = best->Red == 255 && best->Green == 0 && best->Blue == 0
                    ? MColor(254, 0, 0, 0)
                    : MColor(best->Red, best->Green, best->Blue, 0);
            queue.push_back({x, y});
        }
    }
    // Spreads breadth first along the diagonals. A pixel is queued as it loses the mark, hence at
    // most once, which bounds the queue by the pixel count. Pixels no diagonal path reaches keep
    // the mark, as does a wholly transparent picture.
    for (size_t i = 0; i < queue.size() && static_cast<int64_t>(i) < count; ++i) {
        // Copied, because push_back may move the queue's storage.
        const MVector2DT<int> q = queue[i];
        const MColor value = GetRow(q.y)[q.x];
        for (const MVector2DT<int> d : {MVector2DT<int>{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
            const int x = q.x + d.x;
            const int y = q.y + d.y;
            if (inside(x, y) && GetRow(y)[x] == mark) {
                GetRow(y)[x] = value;
                queue.push_back({x, y});
            }
        }
    }
}

void MBitmap::CreateHalfSized(const MBitmap& source)
{
    // An odd last column or row is dropped: width 5 gives 2, read from columns 0 to 3. This also
    // keeps 2 * y + 1 inside the source.
    const MVector2DT<int> size{source.mWidth / 2, source.mHeight / 2};
    // Indices cannot be averaged, so the top left one of each block is taken and the palette is
    // kept.
    if (source.mPalletized) {
        CreatePalletized(size, *source.GetPalette());
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                GetIndices()[int64_t{y} * size.x + x] =
                    source.GetIndices()[int64_t{2 * y} * source.mWidth + 2 * x];
        return;
    }
    Create(size);
    for (int y = 0; y < size.y; ++y) {
        const MColor* top = source.GetRow(2 * y);
        const MColor* bottom = source.GetRow(2 * y + 1);
        for (int x = 0; x < size.x; ++x) {
            const MColor block[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
            int alphaSum = 0;
            int sums[3] = {0, 0, 0};
            int weighted[3] = {0, 0, 0};
            for (const MColor& c : block) {
                alphaSum += c.Alpha;
                const uint8_t channels[3] = {c.Red, c.Green, c.Blue};
                for (int k = 0; k < 3; ++k) {
                    sums[k] += channels[k];
                    weighted[k] += channels[k] * c.Alpha;
                }
            }
            MColor& out = GetRow(y)[x];
            // Weighting stops hidden colours from bleeding in: one opaque pixel of red 200 among
            // three transparent ones gives red 200 with alpha 63, not red 50. A zero sum gets its
            // own case because it would be the divisor.
            if (alphaSum == 4 * 255)
                out = MColor(sums[0] >> 2, sums[1] >> 2, sums[2] >> 2, 255);
            else if (alphaSum == 0)
                out = MColor(block[0].Red, block[0].Green, block[0].Blue, 0);
            else // mixed: alpha-weighted colour, mean alpha
                out = MColor(weighted[0] / alphaSum, weighted[1] / alphaSum, weighted[2] / alphaSum,
                             alphaSum >> 2);
        }
    }
    SetChanged();
}

void MBitmap::CreateSized(const MBitmap& source, const MVector2DT<int>& size, int quality)
{
    if (size == GetSize()) {
        Clear();
        Duplicate(source);
        SetChanged();
        return;
    }
    // Widening raises the quality to at least 1; height is not considered.
    if (size.x > source.mWidth)
        quality = std::max(quality, 1);
    // Exact halves use the block average whatever the quality, and a palettised source stays
    // palettised on this path.
    if (size.x == source.mWidth / 2 && size.y == source.mHeight / 2) {
        CreateHalfSized(source);
        return;
    }
    Create(size);
    if (IsEmpty() || source.IsEmpty())
        return;
    if (source.mPalletized) {
        // The stretch needs RGBA pixels and the source is const, so a copy is converted.
        MBitmap rgba(source);
        rgba.MakeNonpalletized();
        StretchWhole(*this, rgba, quality);
    } else {
        StretchWhole(*this, source, quality);
    }
    SetChanged();
}

void MBitmap::ChangeSize(const MVector2DT<int>& size, int quality)
{
    if (size == GetSize())
        return;
    MBitmap resized;
    resized.CreateSized(*this, size, quality);
    mTexture.reset();
    mBlock = std::move(resized.mBlock);
    // The kind can change here: a palettised bitmap comes back as RGBA unless it was exactly
    // halved.
    mPalletized = resized.mPalletized;
    SetSizeAndClip(resized.GetSize());
    if (!mBlock)
        InitBase();
    SetChanged();
}

void MBitmap::Crop(MRectT<int> rect)
{
    if (rect == MRectT<int>::FromSize(GetSize()) || mPalletized)
        return;
    // Cropping never enlarges: parts of the rectangle outside the bitmap are cut off. If nothing
    // remains, no block is created and InitBase runs below.
    rect = rect.Intersect(MRectT<int>::FromSize(GetSize()));
    MBitmap part;
    if (!rect.IsEmpty()) {
        part.Create({rect.GetWidth(), rect.GetHeight()});
        part.BitBltFast(MRectT<int>::FromSize(part.GetSize()), *this, {rect.left, rect.top});
    }
    mTexture.reset();
    mBlock = std::move(part.mBlock);
    if (mBlock)
        SetSizeAndClip(part.GetSize());
    else
        InitBase();
    SetChanged();
}
