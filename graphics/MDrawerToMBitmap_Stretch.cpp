/*
 * Carries out the stretched, partly tiled, rotated and arc-shaped blits by converting their
 * arguments for the target bitmap's templates. All but StretchBltF go straight through RunBlit,
 * which turns away an unusable target or source before it enters the guard; StretchBltF rounds its
 * corners and continues in StretchBlt. The opacity travels as the alpha of the operation's colour,
 * so blits use the same dispatch as the fills.
 */
#include "graphics/MBitmap_Stretch.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/detail/DrawGuard.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The operation object of the blits: white, with the opacity as its alpha.
MColor BlitColour(unsigned char opacity)
{
    return MColor(255, 255, 255, opacity);
}

// Runs blit(target, operation object) for the operation under the drawing guard, when the
// target can be drawn into and the source has RGBA pixels.
template <class Blit>
void RunBlit(MBitmap* target, const MBitmap& source, const char* place, unsigned char opacity,
             MColorOp::Enum op, Blit&& blit)
{
    // The pixel test also catches a source that has a size but no RGBA data. The target must be
    // tested here, as the call below dereferences it.
    if (target == nullptr || source.GetWidth() <= 0 || source.GetHeight() <= 0 ||
        source.GetPixels() == nullptr)
        return;
    RunDrawGuarded(place,
                   [&] { MColorOp::Dispatch(op, BlitColour(opacity), [&](auto o) { blit(*target, o); }); });
}

} // namespace

void MDrawerToMBitmap::StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect,
                                  unsigned char opacity, MColorOp::Enum op)
{
    RunBlit(GetDrawableTarget(), source, "MDrawerToMBitmap::StretchBlt", opacity, op,
            [&](MBitmap& target, auto o) {
                // The source corners are handed over as float, which holds whole numbers exactly
                // up to 16777216.
                target.StretchBlt(dest, source, static_cast<float>(sourceRect.left),
                                  static_cast<float>(sourceRect.top), static_cast<float>(sourceRect.right),
                                  static_cast<float>(sourceRect.bottom), o, 1);
            });
}

void MDrawerToMBitmap::StretchBltF(MRectT<double> dest, MBitmap& source, MRectT<int> sourceRect,
                                   unsigned char opacity, MColorOp::Enum op)
{
    // Corners rounded ties to even; one that is not finite draws nothing, a far one is held
    // at the int range before the conversion (which would be undefined beyond it).
    int corners[4];
    const double values[4] = {dest.left, dest.top, dest.right, dest.bottom};
    for (int i = 0; i < 4; ++i) {
        // All drawing waits until the loop is done, so a NaN in the last corner still leaves the
        // picture untouched.
        if (!std::isfinite(values[i]))
            return;
        // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. A corner at 1e12 is held at
        // 2147483647; both limits are exact as doubles, so the conversion stays in range.
        corners[i] =
            static_cast<int>(std::clamp(std::nearbyint(values[i]), double{INT_MIN}, double{INT_MAX}));
    }
    // Target and source are not checked in this method because StretchBlt does it.
    StretchBlt({corners[0], corners[1], corners[2], corners[3]}, source, sourceRect, opacity, op);
}

void MDrawerToMBitmap::StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect,
                                   unsigned char opacity, MColorOp::Enum op)
{
    RunBlit(GetDrawableTarget(), source, "MDrawerToMBitmap::StretchBltH", opacity, op,
            [&](MBitmap& target, auto o) {
                // Only the stretched axis is passed as float; top and bottom stay whole because
                // the rows are repeated, not sampled in between.
                target.StretchBltH(dest, source, static_cast<float>(sourceRect.left), sourceRect.top,
                                   static_cast<float>(sourceRect.right), sourceRect.bottom, o);
            });
}

void MDrawerToMBitmap::StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect,
                                   unsigned char opacity, MColorOp::Enum op)
{
    RunBlit(GetDrawableTarget(), source, "MDrawerToMBitmap::StretchBltV", opacity, op,
            [&](MBitmap& target, auto o) {
                // The mirror image of StretchBltH: here the rows are stretched and passed as
                // float, while left and right stay whole for the repeated columns.
                target.StretchBltV(dest, source, sourceRect.left, static_cast<float>(sourceRect.top),
                                   sourceRect.right, static_cast<float>(sourceRect.bottom), o);
            });
}

void MDrawerToMBitmap::RotatedBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, float angle,
                                  unsigned char opacity, MColorOp::Enum op)
{
    RunBlit(GetDrawableTarget(), source, "MDrawerToMBitmap::RotatedBlt", opacity, op,
            [&](MBitmap& target, auto o) {
                target.RotatedBlt(dest, source, static_cast<float>(sourceRect.left),
                                  static_cast<float>(sourceRect.top), static_cast<float>(sourceRect.right),
                                  static_cast<float>(sourceRect.bottom), angle, o);
            });
}

void MDrawerToMBitmap::StretchBltArc(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, double angle1,
                                     double angle2, unsigned char opacity, MColorOp::Enum op)
{
    RunBlit(GetDrawableTarget(), source, "MDrawerToMBitmap::StretchBltArc", opacity, op,
            [&](MBitmap& target, auto o) {
                // The angles go through unchanged and in the caller's order, as doubles, unlike
                // the float angle of RotatedBlt.
                target.StretchBltArc(dest, source, static_cast<float>(sourceRect.left),
                                     static_cast<float>(sourceRect.top), static_cast<float>(sourceRect.right),
                                     static_cast<float>(sourceRect.bottom), angle1, angle2, o);
            });
}
