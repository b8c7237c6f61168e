/*
 * Paints into a bitmap held in memory, as the end of a drawer chain. Blits fetch the target
 * through GetDrawableTarget, return quietly when it gives null, and do their work inside
 * RunDrawGuarded. MColorOp::Dispatch turns the run-time operation into an object whose type the
 * generic lambda hands to the bitmap's own blit. Size and clip calls need only a target, not
 * four-byte pixels.
 */
#include "graphics/MDrawerToMBitmap.h"

#include "graphics/MBitmap_Blits.h"
#include "graphics/detail/DrawGuard.h"

MBitmap* MDrawerToMBitmap::GetDrawableTarget() const
{
    // A palette block holds one byte per pixel: four-byte rules would write past it.
    if (mTarget == nullptr || mTarget->IsEmpty() || mTarget->GetPixels() == nullptr)
        return nullptr;
    return mTarget;
}

int MDrawerToMBitmap::GetWidth()
{
    return mTarget == nullptr ? 0 : mTarget->GetWidth();
}

int MDrawerToMBitmap::GetHeight()
{
    return mTarget == nullptr ? 0 : mTarget->GetHeight();
}

MRectT<int> MDrawerToMBitmap::GetClipRect() const
{
    return mTarget == nullptr ? MRectT<int>{0, 0, -1, -1} : mTarget->GetClipRect();
}

void MDrawerToMBitmap::SetClipRect(const MRectT<int>& rect)
{
    if (mTarget != nullptr)
        mTarget->SetClipRect(rect);
}

void MDrawerToMBitmap::PatBltFromRect(MRectT<int> rect, MBitmap& source, MRectT<int> sourceRect,
                                      unsigned char opacity, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    // A source with no width or height has no pattern to repeat.
    if (target == nullptr || source.GetWidth() <= 0 || source.GetHeight() <= 0)
        return;
    RunDrawGuarded("MDrawerToMBitmap::PatBlt", [&] {
        // The opacity travels as the alpha of a white colour: 128 becomes (255, 255, 255, 128).
        MColorOp::Dispatch(op, MColor(255, 255, 255, opacity), [&](auto o) {
            target->PatBltFromRect(rect, source, sourceRect, o, rect.left, rect.top);
        });
    });
}

void MDrawerToMBitmap::BitBlt(MRectT<int> rect, MBitmap& source, MVector2DT<int> sourcePos,
                              unsigned char opacity, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    RunDrawGuarded("MDrawerToMBitmap::BitBlt", [&] {
        // Copy ignores the opacity: all four bytes of each source pixel, then the changed flag.
        if (op == MColorOp::Copy) {
            if (source.GetPixels() != nullptr)
                target->BitBltFast(rect, source, sourcePos);
            // Leaves only the lambda, so Copy does not go on to the dispatch below.
            return;
        }
        MColorOp::Dispatch(op, MColor(255, 255, 255, opacity),
                           [&](auto o) { target->BitBlt(rect, source, sourcePos, o); });
    });
}

void MDrawerToMBitmap::AlphaMask(MRectT<int> rect, MAlphaMask& mask, MVector2DT<int> maskPos, MColor colour,
                                 MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    RunDrawGuarded("MDrawerToMBitmap::AlphaMask", [&] {
        // The caller's colour is the operand itself, so its alpha takes the place of a separate
        // opacity.
        MColorOp::Dispatch(op, colour, [&](auto o) { target->AlphaMask(rect, mask, maskPos, o); });
    });
}
