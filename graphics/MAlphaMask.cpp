/*
 * Holds a picture of one coverage byte per pixel and draws into it, stretches, rotates, loads and
 * saves it. New pixel blocks come in through Adopt, which first clears the old state and then sets
 * size and clip together. The block transfers and circles hand each new coverage and the stored
 * byte to an op that decides the result, while rounded rectangles and lines use only the op's
 * opacity. Rectangles and the clip include their right and bottom edges, so loops run to <= and
 * widths in steps are right minus left.
 */
#include "graphics/MAlphaMask.h"

#include "graphics/detail/ImageLimits.h"
#include "graphics/detail/LineWalk.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "kernel/MException.h"
#include "kernel/MGeometry2D.h"
#include "kernel/MStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The tag lies at byte 0, the width at 4 and the height at 8. Save writes the remaining eight
// bytes as zeros and Load reads past them without looking.
constexpr int kMaskHeaderSize = 20;

std::unique_ptr<uint8_t[]> NewCoverage(MVector2DT<int> size)
{
    // The bytes are left uninitialised, so each user must write them before reading. The product
    // is made in 64 bits because two large int sides can overflow.
    return std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(int64_t{size.x} * size.y));
}

void ThrowInvalidMask()
{
    throw MException("", "Alphamask stream content is invalid.", 0);
}

int RoundToInt(float v)
{
    // In the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

void MAlphaMask::Clear()
{
    mTexture.reset();
    mData.reset();
    mCachedBitmap.reset();
    mCachedColour = MColor(255, 255, 255, 255);
    Init();
}

// Takes ownership of data, which must hold size.x * size.y bytes. A side of zero or less leaves
// the mask cleared and frees the block.
void MAlphaMask::Adopt(std::unique_ptr<uint8_t[]> data, MVector2DT<int> size)
{
    Clear();
    if (size.x <= 0 || size.y <= 0)
        return;
    mData = std::move(data);
    SetSizeAndClip(size);
}

// The new pixels have no defined value. Call Fill before drawing with an op that reads the old
// coverage.
void MAlphaMask::Create(const MVector2DT<int>& size)
{
    Clear();
    if (size.x > 0 && size.y > 0)
        Adopt(NewCoverage(size), size);
}

void MAlphaMask::Fill(unsigned char value)
{
    if (mData)
        std::memset(mData.get(), value, static_cast<size_t>(int64_t{mWidth} * mHeight));
    // The cached bitmap was made from the old coverage and would otherwise be returned again for
    // the same colour.
    mCachedBitmap.reset();
}

// The mask owns the returned bitmap. A call with another colour, Fill or Clear destroys it, so
// callers must not keep the pointer across those.
MBitmap* MAlphaMask::GetBitmap(MColor colour)
{
    if (mCachedBitmap && mCachedColour.GetValue() == colour.GetValue())
        return mCachedBitmap.get();
    auto bitmap = std::make_unique<MBitmap>(GetSize());
    if (MColor* pixels = bitmap->GetPixels()) {
        const int64_t count = int64_t{mWidth} * mHeight;
        // Alpha + 1 with a shift by 8 keeps full alpha exact: 255 leaves the coverage as it is,
        // and alpha 127 with coverage 200 gives 128 * 200 / 256 = 100.
        for (int64_t i = 0; i < count; ++i)
            pixels[i] = MColor(colour.Red, colour.Green, colour.Blue,
                               static_cast<uint8_t>(((colour.Alpha + 1) * mData[i]) >> 8));
    }
    mCachedBitmap = std::move(bitmap);
    mCachedColour = colour;
    return mCachedBitmap.get();
}

void MAlphaMask::CreateSized(const MAlphaMask& source, const MVector2DT<int>& size, int quality)
{
    if (size == GetSize()) {
        Clear();
        if (!source.IsEmpty()) {
            auto copy = NewCoverage(source.GetSize());
            std::memcpy(copy.get(), source.mData.get(),
                        static_cast<size_t>(int64_t{source.mWidth} * source.mHeight));
            Adopt(std::move(copy), source.GetSize());
        }
    } else {
        Create(size);
        // The source range ends at side - 1, so the last source pixel lands on the last
        // destination pixel. A wider result is blended even when quality is 0; a narrower one
        // follows quality, and the height plays no part in this choice.
        if (!IsEmpty() && !source.IsEmpty())
            StretchBlt(MRectT<int>::FromSize(size), source, 0.0f, 0.0f, static_cast<float>(source.mWidth - 1),
                       static_cast<float>(source.mHeight - 1), MAlphaOp::Set{255},
                       size.x > source.mWidth ? std::max(quality, 1) : quality);
    }
    SetChanged();
}

void MAlphaMask::ChangeSize(const MVector2DT<int>& size, int quality)
{
    if (size == GetSize())
        return;
    // The stretch reads this mask while it writes the result, so the result is built in a second
    // mask and its block is moved over afterwards.
    MAlphaMask resized;
    resized.CreateSized(*this, size, quality);
    const MVector2DT<int> newSize = resized.GetSize();
    Adopt(std::move(resized.mData), newSize);
    SetChanged();
}

void MAlphaMask::GetRotatedL(MAlphaMask& out) const
{
    out.Create({mHeight, mWidth});
    // Pixel (x, y) moves to column y of row mWidth - 1 - x. In a mask 3 wide and 2 high the
    // top-right pixel (2, 0) becomes the top-left one. out must be another mask, since Create
    // empties it first.
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            out.GetRow(mWidth - 1 - x)[y] = GetRow(y)[x];
}

void MAlphaMask::GetRotatedR(MAlphaMask& out) const
{
    out.Create({mHeight, mWidth});
    // Pixel (x, y) moves to row x, counted from the right edge: in a mask 2 high the top-left
    // pixel lands in column 1 of row 0.
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            out.GetRow(x)[mHeight - 1 - y] = GetRow(y)[x];
}

void MAlphaMask::Load(MStream& stream)
{
    unsigned char header[kMaskHeaderSize];
    if (stream.ReadFully(header, 4) != 4)
        MStream::ThrowOperatorError();
    // The tag is checked before more is read, so data of another kind is refused after four bytes.
    if (std::memcmp(header, "MASK", 4) != 0)
        ThrowInvalidMask();
    if (stream.ReadFully(header + 4, kMaskHeaderSize - 4) != kMaskHeaderSize - 4)
        MStream::ThrowOperatorError();
    const int32_t width = MImageLimits::ReadInt32LE(header + 4);
    const int32_t height = MImageLimits::ReadInt32LE(header + 8);
    // The sizes come from the stream, so they are checked before they decide how much memory is
    // requested.
    if (!MImageLimits::IsAcceptedSize(width, height))
        ThrowInvalidMask();
    // Read into a block of our own first, so a short stream leaves the mask as it was.
    const int64_t count = int64_t{width} * height;
    auto data = NewCoverage({width, height});
    if (stream.ReadFully(data.get(), count) != count)
        MStream::ThrowOperatorError();
    Adopt(std::move(data), {width, height});
}

void MAlphaMask::Load(const void* data, int size, char compressed)
{
    MMemoryStream memory;
    memory.Attach(const_cast<void*>(data), size); // only read
    if (compressed) {
        // The stream form of Load changes the mask only after a complete read, so a failed attempt
        // here leaves it untouched for the second try. Any MException leads there, and the caller
        // then sees the plain form's error.
        try {
            MZLibStream inflater;
            inflater.Reset(&memory, 0, 100);
            Load(inflater);
            return;
        } catch (const MException&) {
            // Not zlib after all: the plain form below.
        }
        // The inflater has already consumed bytes of the block, so the plain form must start again
        // from the first.
        memory.Seek(0, MStream::SeekOrigin::Start);
    }
    Load(memory);
}

void MAlphaMask::Save(MStream& stream) const
{
    unsigned char header[kMaskHeaderSize] = {'M', 'A', 'S', 'K'};
    MImageLimits::WriteInt32LE(header + 4, mWidth);
    MImageLimits::WriteInt32LE(header + 8, mHeight);
    stream.Write(header, kMaskHeaderSize);
    // An empty mask writes its header alone.
    if (mData)
        stream.Write(mData.get(), int64_t{mWidth} * mHeight);
}

template <class Op>
void MAlphaMask::AlphaMask(MRectT<int> dest, MAlphaMask& source, MVector2DT<int> sourceOffset, Op op,
                           int invert)
{
    // This must come first: the loops below use dest and sourceOffset as they stand afterwards and
    // test no bounds themselves.
    if (ClipBlockTransfer(dest, source, sourceOffset))
        return;
    for (int y = dest.top; y <= dest.bottom; ++y) {
        uint8_t* target = GetRow(y) + dest.left;
        const uint8_t* from = source.GetRow(sourceOffset.y + y - dest.top) + sourceOffset.x;
        // Inversion happens before the op sees the value, so a source of 40 counts as coverage
        // 215.
        for (int x = 0; x < dest.GetWidth(); ++x)
            target[x] = op(invert ? 255 - from[x] : from[x], target[x]);
    }
}

// Maps dest.left to x1 and dest.right to x2, and likewise for the rows, then samples the source at
// each destination pixel. Quality 0 takes the nearest pixel, any other value blends the four
// around the position.
template <class Op, class Source>
void MAlphaMask::StretchBlt(MRectT<int> dest, const Source& source, float x1, float y1, float x2, float y2,
                            Op op, int quality)
{
    if (dest.IsEmpty() || x1 > x2 || y1 > y2 || source.IsEmpty() || mClip.IsEmpty())
        return;
    const int sourceWidth = source.GetWidth();
    const int sourceHeight = source.GetHeight();
    // The edges are inclusive, so ten columns have nine steps between them. A single column or row
    // gets step 0, which avoids a division by zero and samples the start position.
    const float stepX =
        dest.right == dest.left ? 0.0f : (x2 - x1) / static_cast<float>(dest.right - dest.left);
    const float stepY =
        dest.bottom == dest.top ? 0.0f : (y2 - y1) / static_cast<float>(dest.bottom - dest.top);

    // One axis at a time: the first destination pixel inside the clip and the source position
    // it maps to, then the last one whose source still lies inside the picture.
    const auto span = [](int destFirst, int destLast, int clipFirst, int clipLast, float from, float to,
                         float step, int side, float& start) {
        // Skipping clipped pixels must advance the source equally: a destination from 10, a clip
        // from 14 and step 0.5 start 2 source pixels further on.
        start = destFirst < clipFirst ? from + static_cast<float>(clipFirst - destFirst) * step : from;
        int first = std::max(destFirst, clipFirst);
        if (start < 0) {
            // Destination pixels that map before the picture are skipped: start -3 with step 0.5
            // moves first on by 6.
            if (step != 0)
                first -= static_cast<int>(start / step);
            start = 0;
        }
        const float end = to - (destLast > clipLast ? static_cast<float>(destLast - clipLast) * step : 0.0f);
        int last = std::min(destLast, clipLast);
        if (end >= static_cast<float>(side) && step != 0) {
            // Counts the steps that still fit: side 10, start 0 and step 2 give 4.5, so four more
            // pixels follow the first. The floor of -1 puts last before first when the start lies
            // well beyond the picture, which the caller takes as nothing to draw.
            const float reach = (static_cast<float>(side - 1) - start) / step;
            last = std::min(last, first + static_cast<int>(std::max(reach, -1.0f)));
        }
        return std::pair<int, int>(first, last);
    };
    float ux = 0, uy = 0;
    const auto [left, right] =
        span(dest.left, dest.right, mClip.left, mClip.right, x1, x2, stepX, sourceWidth, ux);
    const auto [top, bottom] =
        span(dest.top, dest.bottom, mClip.top, mClip.bottom, y1, y2, stepY, sourceHeight, uy);
    if (right < left || bottom < top)
        return;
    // Blending needs two neighbours on both axes, and with a side of 1 the clamps below would get
    // an upper bound under their lower one.
    if (sourceWidth < 2 || sourceHeight < 2)
        quality = 0;

    const auto at = [&](int x, int y) { return source.GetRow(y)[x]; };
    for (int y = top; y <= bottom; ++y) {
        // Worked out from the row number instead of by repeated adding, so rounding errors do not
        // build up over a tall picture.
        const float fy = static_cast<float>(y - top) * stepY + uy;
        uint8_t* target = GetRow(y);
        for (int x = left; x <= right; ++x) {
            const float fx = static_cast<float>(x - left) * stepX + ux;
            int s;
            if (quality == 0) {
                // Positions are limited to the picture so rounding at the far edge reads nothing outside.
                s = at(std::clamp(RoundToInt(fx), 0, sourceWidth - 1),
                       std::clamp(RoundToInt(fy), 0, sourceHeight - 1));
            } else {
                // Stopping at side - 2 keeps the right and lower neighbours inside. The last pixel
                // is still reached: width 16 and position 15 give ix 14 and weight 1, which takes
                // pixel 15 alone.
                const int ix = std::clamp(static_cast<int>(std::max(fx, 0.0f)), 0, sourceWidth - 2);
                const int iy = std::clamp(static_cast<int>(std::max(fy, 0.0f)), 0, sourceHeight - 2);
                const float wx = fx - static_cast<float>(ix);
                const float wy = fy - static_cast<float>(iy);
                // Each row's blend is cut to a whole level before the two rows are mixed: 10 and
                // 15 at weight 0.5 count as 12.
                const float topValue = std::trunc(at(ix, iy) * (1 - wx) + at(ix + 1, iy) * wx);
                const float bottomValue = std::trunc(at(ix, iy + 1) * (1 - wx) + at(ix + 1, iy + 1) * wx);
                s = static_cast<uint8_t>(static_cast<int>(topValue + (bottomValue - topValue) * wy));
            }
            target[x] = op(s, target[x]);
        }
    }
}

template <class Op>
void MAlphaMask::FillCircle(const MVector2DT<int>& centre, int radius, Op op)
{
    // In 64 bits: the squares of radii above 46340 and the sums of far centres and radii
    // overflow int.
    const int64_t r = radius;
    const int64_t cx = centre.x;
    const int64_t cy = centre.y;
    if (radius < 1 || mClip.right < cx - r || cx + r < mClip.left || mClip.bottom < cy - r ||
        cy + r < mClip.top)
        return;
    // Full up to distance r, then fading to nothing at r + 1. For radius 2 the pixel at (2, 1) is
    // 2.236 away and gets 0.764 * 255, rounded to 195.
    const auto coverage = [r](int64_t dx, int64_t dy) {
        const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        return RoundToInt(std::clamp(static_cast<float>(r + 1) - distance, 0.0f, 1.0f) * 255.0f);
    };
    const int64_t firstRow = std::max(-r, mClip.top - cy);
    const int64_t lastRow = std::min(r, mClip.bottom - cy);
    for (int64_t dy = firstRow; dy <= lastRow; ++dy) {
        // The width is measured half a pixel nearer the centre, where the circle is wider, so the
        // partly covered end pixels are included. It also keeps the root's argument positive at dy
        // = r: for radius 2 the outermost row still reaches one pixel to each side.
        const float edge = static_cast<float>(dy < 0 ? -dy : dy) - 0.5f;
        const auto halfWidth =
            static_cast<int64_t>(std::sqrt(static_cast<float>(r * r) - edge * edge) + 0.5f);
        const int64_t first = std::max(-halfWidth, mClip.left - cx);
        const int64_t last = std::min(halfWidth, mClip.right - cx);
        const bool wholeRow = (dy == firstRow && dy < 0) || dy == lastRow;
        uint8_t* row = GetRow(static_cast<int>(cy + dy));
        for (int64_t dx = first; dx <= last; ++dx) {
            // Inner pixels skip the square root. The first and last rows are measured throughout,
            // as the arc is shallow there and several neighbours can be partly covered. A row cut
            // by the clip stays right, because the formula gives 255 for pixels within the radius.
            const int k = wholeRow || dx == first || dx == last ? coverage(dx, dy) : 255;
            row[cx + dx] = op(k, row[cx + dx]);
        }
    }
}

// Replaces the old coverage instead of combining with it; op supplies only its opacity. Each pixel
// passes the clip test in put, so the rectangle may reach outside the mask.
template <class Op>
void MAlphaMask::FillRoundRectangle(const MRectT<int>& rect, int radius, Op op)
{
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const int level = op.opacity;
    // Equals (level + 1) * 255 >> 8, the value covered gives for k = 255, so the arcs join the
    // inside without a visible step.
    const auto full = static_cast<uint8_t>((level * 255 + 255) >> 8);
    const auto put = [&](int x, int y, uint8_t value) {
        if (x >= mClip.left && x <= mClip.right && y >= mClip.top && y <= mClip.bottom)
            GetRow(y)[x] = value;
    };
    const auto fill = [&](int x1, int x2, int y) {
        for (int x = x1; x <= x2; ++x)
            put(x, y, full);
    };
    // The corner radius is held to half of each side so opposite arcs cannot cross: a rectangle
    // from 0 to 9 with radius 6 gets g = 4.
    const int g = std::min({(r - l) / 2, (b - t) / 2, radius});
    const int cl = l + g, cr = r - g, ct = t + g, cb = b - g;
    // These fills stop at cr - 1 because column cr belongs to the right-hand arcs.
    for (int y = t; y < ct; ++y)
        fill(cl, cr - 1, y);
    for (int y = cb; y <= b; ++y)
        fill(cl, cr - 1, y);
    for (int y = ct; y < cb; ++y)
        fill(l, r, y);
    // With g = 0 the loops above have filled all but the bottom-right corner, since the last row
    // stopped at r - 1.
    if (g <= 0) {
        put(r, b, full);
        return;
    }
    const auto covered = [&](int x, int y, int dx, int dy) {
        const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        const int k = RoundToInt(std::clamp(static_cast<float>(g + 1) - distance, 0.0f, 1.0f) * 255.0f);
        put(x, y, static_cast<uint8_t>(((level + 1) * k) >> 8));
    };
    // How far an arc reaches sideways in a row, almost rounded up. For g = 4 it is 2 in the
    // outermost row and 4 level with the centre, so it does not pass the rectangle's edge.
    const auto extent = [g](int dy) {
        const double edge = std::abs(dy) - 0.5;
        return static_cast<int>(std::sqrt(static_cast<double>(g) * g - edge * edge) + 0.99);
    };
    // The top and bottom rows: every arc pixel its own coverage.
    for (const int dy : {-g, g}) {
        const int y = dy < 0 ? t : b;
        const int e = extent(dy);
        for (int x = cl - e; x < cl; ++x)
            covered(x, y, x - cl, dy);
        for (int x = cr; x <= cr + e; ++x)
            covered(x, y, x - cr, dy);
    }
    // The rows between: the outermost pixel of each arc, full pixels inside it.
    const auto side = [&](int y, int dy) {
        const int e = extent(dy);
        covered(cl - e, y, -e, dy);
        covered(cr + e, y, e, dy);
        fill(cl - e + 1, cl - 1, y);
        fill(cr, cr + e - 1, y);
    };
    // Starts at t + 1, and the loop below ends before b, because the two outer rows are already
    // drawn.
    for (int y = t + 1; y < ct; ++y)
        side(y, y - ct);
    for (int y = cb; y < b; ++y)
        side(y, y - cb);
}

template <class Op>
void MAlphaMask::LineF(MVector2DT<double> a, MVector2DT<double> b, Op op)
{
    // The bitmap's fractional walk: the same samples and weights, added to the coverage.
    LineWalk::DrawLineF(mClip, a, b, [&](int x, int y, unsigned coverage) {
        uint8_t& d = GetRow(y)[x];
        // The opacity scales the sample, and the sum stops at 255: 200 plus 100 would otherwise
        // wrap round to 44.
        d = static_cast<uint8_t>(std::min(255u, d + ((coverage * (op.opacity + 1u)) >> 8)));
    });
}

// The template bodies exist only in this source file, so other files can link just the
// combinations named here. Using a method with another op or source type needs a further line.
template void MAlphaMask::AlphaMask<MAlphaOp::Add>(MRectT<int>, MAlphaMask&, MVector2DT<int>, MAlphaOp::Add,
                                                   int);
template void MAlphaMask::AlphaMask<MAlphaOp::Set>(MRectT<int>, MAlphaMask&, MVector2DT<int>, MAlphaOp::Set,
                                                   int);
template void MAlphaMask::StretchBlt<MAlphaOp::Set, MAlphaMask>(MRectT<int>, const MAlphaMask&, float, float,
                                                                float, float, MAlphaOp::Set, int);
template void MAlphaMask::StretchBlt<MAlphaOp::Add, MAlphaMask>(MRectT<int>, const MAlphaMask&, float, float,
                                                                float, float, MAlphaOp::Add, int);
template void MAlphaMask::FillCircle<MAlphaOp::Add>(const MVector2DT<int>&, int, MAlphaOp::Add);
template void MAlphaMask::FillCircle<MAlphaOp::Set>(const MVector2DT<int>&, int, MAlphaOp::Set);
template void MAlphaMask::FillRoundRectangle<MAlphaOp::Set>(const MRectT<int>&, int, MAlphaOp::Set);
template void MAlphaMask::LineF<MAlphaOp::Add>(MVector2DT<double>, MVector2DT<double>, MAlphaOp::Add);
