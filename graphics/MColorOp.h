#pragma once

#include "graphics/detail/AlphaBlendSpans.h"
#include "kernel/MColor.h"
#include "kernel/MString.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

/// The colour operations: how a painted colour, or a copied source pixel, combines with the
/// pixel beneath it. Every drawing primitive of the software drawer is a template over the
/// operator type, so each pixel loop has its rule compiled in; `Dispatch` is the one place that
/// turns the runtime value into a type.
///
/// Rules work on one pixel with an effective weight a (0 to 255): for a painted shape
/// a = ((colour alpha + 1) x coverage) >> 8, for a blit a = ((source alpha + 1) x opacity) >> 8.
/// "Mixing" f into a channel d keeps d at a = 0, writes f at a = 255 and is
/// (d x (255 - a) + f x a) >> 8 between. All arithmetic is on integers.
namespace MColorOp {

enum Enum : int32_t
{
    None = 0,
    AlphaBlend = 1,
    Combine = 2,
    Modulate = 3,
    Screen = 4,
    ModulateScreen = 5,
    ScreenModulate = 6,
    Color = 7,
    ColorWithSaturation = 8,
    ColorMulSaturation = 9,
    CopyS = 10,
    CopyV = 11,
    Copy = 12,
    Overlay = 13,
    Invert = 14,
    Add = 15,
    Subtract = 16,
    Average = 17,
    Min = 18,
    Max = 19,
    Lighten = 20,
    Darken = 21,
    Difference = 22,
    IncContrast = 23,
    DecContrast = 24,
    LightenByContrast = 25,
    DarkenByContrast = 26,
};

/// The operations that draw: 1 to Count.
inline constexpr int Count = 26;

/// "None", "AlphaBlend", ... "DarkenByContrast" in value order, then null.
extern const char* const Names[Count + 2];
/// The value named by text (ASCII case ignored); a text that names none gives AlphaBlend.
Enum ParseString(const MStringT<60>& text);
/// True for the values that draw (1 to 26); None and anything else draws nothing.
constexpr bool IsDrawing(int op)
{
    return op >= AlphaBlend && op <= DarkenByContrast;
}

namespace detail {

inline uint8_t Mix(int d, int f, unsigned a)
{
    if (a == 0)
        return static_cast<uint8_t>(d);
    if (a == 255)
        return static_cast<uint8_t>(f);
    return static_cast<uint8_t>((d * (255 - static_cast<int>(a)) + f * static_cast<int>(a)) >> 8);
}

// Applies rule(d, s) to red, green and blue; the pixel's alpha stays.
template <class Rule>
inline void ForChannels(MColor& pixel, MColor source, Rule rule)
{
    pixel.Red = rule(pixel.Red, source.Red);
    pixel.Green = rule(pixel.Green, source.Green);
    pixel.Blue = rule(pixel.Blue, source.Blue);
}

inline int Largest(MColor c)
{
    return std::max({c.Red, c.Green, c.Blue});
}

inline int Modulated(int d, int s)
{
    return ((d + 1) * s) >> 8;
}

inline int Screened(int d, int s)
{
    return 255 - (((255 - s) * (256 - d)) >> 8);
}

// Quotient rounded toward zero, as C++ division does for negative numerators.
inline int ContrastTerm(int d, int factor)
{
    return ((d - 127) * factor) / 255;
}

// The hue rules: the colour built by SetHSV from the parts they name, mixed in by a.
template <Enum E>
inline void BlendHue(MColor& pixel, MColor source, unsigned a)
{
    if constexpr (E == CopyS || E == CopyV) {
        const MColor other(source.Red, source.Green, source.Blue, static_cast<uint8_t>(a));
        if constexpr (E == CopyS)
            pixel.CopyS(other);
        else
            pixel.CopyV(other);
    } else {
        unsigned char hueS = 0, saturationS = 0, valueS = 0;
        source.GetHSV(hueS, saturationS, valueS);
        unsigned char hueD = 0, saturationD = 0, valueD = 0;
        pixel.GetHSV(hueD, saturationD, valueD);
        MColor t = source;
        if constexpr (E == Color)
            t.SetHSV(hueS, saturationD, valueD);
        else if constexpr (E == ColorWithSaturation)
            t.SetHSV(hueS, saturationS, valueD);
        else
            t.SetHSV(hueS, static_cast<unsigned char>(((saturationS + 1) * saturationD) >> 8), valueD);
        ForChannels(pixel, t, [a](int d, int f) { return Mix(d, f, a); });
    }
}

} // namespace detail

/// The operator object of one operation: the colour it paints with (for blits, white with the
/// opacity as alpha), and the operation's rule. Passed by value; no state beyond the colour.
template <Enum E>
struct OperatorT
{
    static_assert(IsDrawing(E), "None has no operator");
    static constexpr Enum Value = E;

    MColor color;

    /// The rule: combines source's red, green and blue into pixel with the effective weight a
    /// (0 to 255). The one definition every primitive uses, whichever form it calls.
    static void Blend(MColor& pixel, MColor source, unsigned a);

    /// The coverage form: the colour at coverage (0 to 255), scaled by the colour's alpha.
    void Paint(MColor& pixel, unsigned coverage) const
    {
        Blend(pixel, color, ((color.Alpha + 1u) * coverage) >> 8);
    }
    /// The blit form: a source pixel weighted by its alpha and the opacity (the colour's alpha).
    void Blit(MColor& pixel, MColor source) const
    {
        Blend(pixel, source, ((source.Alpha + 1u) * color.Alpha) >> 8);
    }
    /// The coverage form on pixel (x, y) of a bitmap; the point must lie inside its clip.
    template <class Bitmap>
    void ProcessShapePixel(Bitmap& target, int x, int y, unsigned char coverage, int /*unused*/ = 0) const
    {
        Paint(target.GetRow(y)[x], coverage);
    }
    /// The blit form on pixel (x, y); the source bitmap and position are not read.
    template <class Bitmap>
    void ProcessPixel(Bitmap& target, int x, int y, MColor source, const Bitmap& /*from*/, float /*sx*/,
                      float /*sy*/) const
    {
        Blit(target.GetRow(y)[x], source);
    }
    /// Blend on count pixels in a row with one source and weight (a full-coverage span).
    static void BlendSpan(MColor* pixels, int count, MColor source, unsigned a)
    {
        for (int i = 0; i < count; ++i)
            Blend(pixels[i], source, a);
    }
    /// The blit form on count pixels in a row, sources[i] onto pixels[i].
    void BlitSpan(MColor* pixels, const MColor* sources, int count) const
    {
        for (int i = 0; i < count; ++i)
            Blit(pixels[i], sources[i]);
    }
};

template <Enum E>
inline void OperatorT<E>::Blend(MColor& pixel, MColor source, unsigned a)
{
    using detail::ForChannels;
    using detail::Mix;
    const auto mixing = [a](auto f) { return [a, f](int d, int s) { return Mix(d, f(d, s), a); }; };

    if constexpr (E == AlphaBlend) {
        ForChannels(pixel, source, mixing([](int, int s) { return s; }));
    } else if constexpr (E == Combine) {
        ForChannels(pixel, source, mixing([](int d, int s) {
                        return d < 128 ? 2 * detail::Modulated(d, s)
                                       : 255 - (((255 - s) * (512 - 2 * d)) >> 8);
                    }));
    } else if constexpr (E == Modulate) {
        ForChannels(pixel, source, mixing(detail::Modulated));
    } else if constexpr (E == Screen) {
        ForChannels(pixel, source, mixing(detail::Screened));
    } else if constexpr (E == ModulateScreen || E == ScreenModulate) {
        ForChannels(pixel, source, mixing([](int d, int s) {
                        // Dark targets take one result, bright targets the other, weighed by d.
                        const int m = detail::Modulated(d, s);
                        const int n = detail::Screened(d, s);
                        const int low = E == ModulateScreen ? m : n;
                        const int high = E == ModulateScreen ? n : m;
                        if (d == 0)
                            return low;
                        if (d == 255)
                            return high;
                        return (low * (255 - d) + high * d) >> 8;
                    }));
    } else if constexpr (E == Color || E == ColorWithSaturation || E == ColorMulSaturation || E == CopyS ||
                         E == CopyV) {
        detail::BlendHue<E>(pixel, source, a);
    } else if constexpr (E == Copy) {
        pixel = MColor(source.Red, source.Green, source.Blue, static_cast<uint8_t>(a));
    } else if constexpr (E == Overlay || E == Average) {
        // A transparent target takes the colour whatever the weight.
        if (pixel.Alpha == 0) {
            pixel = MColor(source.Red, source.Green, source.Blue, static_cast<uint8_t>(a));
            return;
        }
        if constexpr (E == Overlay) {
            ForChannels(pixel, source, mixing([](int, int s) { return s; }));
            pixel.Alpha = static_cast<uint8_t>(std::min(255u, pixel.Alpha + a));
        } else {
            ForChannels(pixel, source, mixing([](int d, int s) { return (s + d) >> 1; }));
        }
    } else if constexpr (E == Invert) {
        ForChannels(pixel, source, mixing([](int d, int) { return 255 - d; }));
    } else if constexpr (E == Add || E == Subtract) {
        ForChannels(pixel, source, [a](int d, int s) {
            const int k = static_cast<int>(((s + 1) * a) >> 8);
            return static_cast<uint8_t>(E == Add ? std::min(255, d + k) : std::max(0, d - k));
        });
    } else if constexpr (E == Min) {
        ForChannels(pixel, source, mixing([](int d, int s) { return std::min(d, s); }));
    } else if constexpr (E == Max) {
        ForChannels(pixel, source, mixing([](int d, int s) { return std::max(d, s); }));
    } else if constexpr (E == Lighten || E == Darken) {
        // The value moves, hue and saturation stay: all three channels scale together.
        const int m = detail::Largest(source);
        const int v = detail::Largest(pixel);
        const int target = E == Lighten ? std::min(255, v + static_cast<int>(((m + 1) * a) >> 8))
                                        : std::max(0, v - static_cast<int>(((256 - m) * a) >> 8));
        if (v == 0) {
            pixel.Red = pixel.Green = pixel.Blue = static_cast<uint8_t>(target);
            return;
        }
        ForChannels(pixel, source,
                    [v, target](int d, int) { return static_cast<uint8_t>((d * target) / v); });
    } else if constexpr (E == Difference) {
        ForChannels(pixel, source, mixing([](int d, int s) { return s >= d ? s - d : 0; }));
    } else if constexpr (E == IncContrast) {
        ForChannels(pixel, source, mixing([](int d, int s) {
                        return 127 + std::clamp(detail::ContrastTerm(d, 4335 - 16 * s), -127, 128);
                    }));
    } else if constexpr (E == DecContrast) {
        ForChannels(pixel, source, mixing([](int d, int s) { return 127 + detail::ContrastTerm(d, s); }));
    } else if constexpr (E == LightenByContrast) {
        ForChannels(pixel, source, [a](int d, int s) {
            const int k = static_cast<int>(((s + 1) * a) >> 8);
            return static_cast<uint8_t>(k == 255 ? 255 : std::min(255, (d * 255) / (255 - k)));
        });
    } else if constexpr (E == DarkenByContrast) {
        ForChannels(pixel, source, [a](int d, int s) {
            const int k = static_cast<int>(((256 - s) * a) >> 8);
            return static_cast<uint8_t>(k == 255 ? 0 : std::clamp(((d - k) * 255) / (255 - k), 0, 255));
        });
    }
}

// AlphaBlend spans, where a UI spends most of its pixels, four pixels per step; the same
// results as the rule.
template <>
inline void OperatorT<AlphaBlend>::BlendSpan(MColor* pixels, int count, MColor source, unsigned a)
{
    if (a == 0)
        return;
    const int done = a == 255 ? AlphaBlendSpans::Replace(pixels, count, source)
                              : AlphaBlendSpans::Fill(pixels, count, source, a);
    for (int i = done; i < count; ++i)
        Blend(pixels[i], source, a);
}

template <>
inline void OperatorT<AlphaBlend>::BlitSpan(MColor* pixels, const MColor* sources, int count) const
{
    for (int i = AlphaBlendSpans::Blit(pixels, sources, count, color.Alpha); i < count; ++i)
        Blit(pixels[i], sources[i]);
}

// Copy spans: the source's colour with its alpha scaled by the opacity, the pixel not read.
// At full opacity the scale keeps every alpha ((a + 1) x 255 >> 8 = a), so the span is copied.
template <>
inline void OperatorT<Copy>::BlitSpan(MColor* pixels, const MColor* sources, int count) const
{
    const uint32_t opacity = color.Alpha;
    // A blit within one bitmap may overlap itself: that keeps the pixel-by-pixel order.
    const auto start = reinterpret_cast<uintptr_t>(pixels);
    const auto from = reinterpret_cast<uintptr_t>(sources);
    const auto bytes = static_cast<uintptr_t>(count) * sizeof(MColor);
    const bool apart = start + bytes <= from || from + bytes <= start;
    if (apart && opacity == 255) {
        std::memcpy(pixels, sources, bytes);
        return;
    }
    // The alpha in the low half of each word, so one 16-bit multiply scales it.
    const __m128i factor = _mm_set1_epi32(static_cast<int>(opacity));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; apart && i + 4 <= count; i += 4) {
        const __m128i s = AlphaBlendSpans::Load(sources + i);
        const __m128i alpha =
            _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi32(_mm_srli_epi32(s, 24), one), factor), 8);
        AlphaBlendSpans::Store(pixels + i,
                               _mm_or_si128(_mm_and_si128(s, colours), _mm_slli_epi32(alpha, 24)));
    }
    for (; i < count; ++i) {
        const uint32_t s = sources[i].GetValue();
        pixels[i] = MColor::FromValue((s & 0x00FFFFFFu) | ((((s >> 24) + 1) * opacity) >> 8) << 24);
    }
}

using AlphaBlendOp = OperatorT<AlphaBlend>;
using CombineOp = OperatorT<Combine>;
using ModulateOp = OperatorT<Modulate>;
using ScreenOp = OperatorT<Screen>;
using ModulateScreenOp = OperatorT<ModulateScreen>;
using ScreenModulateOp = OperatorT<ScreenModulate>;
using ColorOp = OperatorT<Color>;
using ColorWithSaturationOp = OperatorT<ColorWithSaturation>;
using ColorMulSaturationOp = OperatorT<ColorMulSaturation>;
using CopySOp = OperatorT<CopyS>;
using CopyVOp = OperatorT<CopyV>;
using CopyOp = OperatorT<Copy>;
using OverlayOp = OperatorT<Overlay>;
using InvertOp = OperatorT<Invert>;
using AddOp = OperatorT<Add>;
using SubtractOp = OperatorT<Subtract>;
using AverageOp = OperatorT<Average>;
using MinOp = OperatorT<Min>;
using MaxOp = OperatorT<Max>;
using LightenOp = OperatorT<Lighten>;
using DarkenOp = OperatorT<Darken>;
using DifferenceOp = OperatorT<Difference>;
using IncContrastOp = OperatorT<IncContrast>;
using DecContrastOp = OperatorT<DecContrast>;
using LightenByContrastOp = OperatorT<LightenByContrast>;
using DarkenByContrastOp = OperatorT<DarkenByContrast>;

namespace detail {

template <class F, int I>
void CallWith(F& f, MColor color)
{
    f(OperatorT<static_cast<Enum>(I)>{color});
}

template <class F, int... I>
constexpr auto MakeDispatchTable(std::integer_sequence<int, I...>)
{
    return std::array<void (*)(F&, MColor), sizeof...(I)>{&CallWith<F, I + 1>...};
}

} // namespace detail

/// Calls f once with the operator object of op holding color: the one place where a runtime
/// operation becomes a type, so f (a generic lambda) is compiled once per operation. Returns
/// false, without calling f, for None and every value outside 1 to 26.
template <class F>
bool Dispatch(int op, MColor color, F&& f)
{
    using Function = std::remove_reference_t<F>;
    static constexpr auto kTable =
        detail::MakeDispatchTable<Function>(std::make_integer_sequence<int, Count>{});
    if (!IsDrawing(op))
        return false;
    kTable[static_cast<size_t>(op - 1)](f, color);
    return true;
}

} // namespace MColorOp
