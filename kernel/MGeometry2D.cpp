#include "kernel/MGeometry2D.h"

#include <cstdint>
#include <utility>

namespace {

constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kAbove = 4;
constexpr int kBelow = 8;

template <class T>
int Outcode(const MRectT<T>& r, MVector2DT<T> p)
{
    return (p.x < r.left ? kLeft : 0) | (p.x > r.right ? kRight : 0) | (p.y < r.top ? kAbove : 0) |
           (p.y > r.bottom ? kBelow : 0);
}

// p * q / d with the product formed wide enough not to overflow; integer division truncates.
int64_t MulDiv(int64_t p, int64_t q, int64_t d)
{
    return static_cast<int64_t>(static_cast<__int128>(p) * q / d);
}
double MulDiv(double p, double q, double d)
{
    return p * q / d;
}

// Single outcode pass: horizontal edges first (with a left of b), then the vertical ones. After
// the horizontal moves both x lie inside, and the vertical moves keep them between the two.
template <class T>
bool ClipLineOnce(const MRectT<T>& r, MVector2DT<T>& a, MVector2DT<T>& b)
{
    if (a.x > b.x)
        std::swap(a, b);
    int codeA = Outcode(r, a);
    int codeB = Outcode(r, b);
    if (codeA & codeB)
        return false;
    if ((codeA | codeB) & kLeft) {
        a.y = a.y + MulDiv(b.y - a.y, r.left - a.x, b.x - a.x);
        a.x = r.left;
    }
    if ((codeA | codeB) & kRight) {
        b.y = b.y - MulDiv(b.y - a.y, b.x - r.right, b.x - a.x);
        b.x = r.right;
    }
    codeA = Outcode(r, a);
    codeB = Outcode(r, b);
    if (codeA & codeB)
        return false;
    if ((codeA | codeB) & kAbove) {
        MVector2DT<T>& p = a.y < r.top ? a : b;
        p.x = p.x + MulDiv(b.x - a.x, r.top - p.y, b.y - a.y);
        p.y = r.top;
    }
    if ((codeA | codeB) & kBelow) {
        MVector2DT<T>& p = a.y > r.bottom ? a : b;
        p.x = p.x - MulDiv(b.x - a.x, p.y - r.bottom, b.y - a.y);
        p.y = r.bottom;
    }
    return true;
}

} // namespace

bool MGeometry2D::ClipLine(const MRectT<int>& rect, MVector2DT<int>& a, MVector2DT<int>& b)
{
    if (rect.right < rect.left || rect.bottom < rect.top)
        return false;
    // Differences of int coordinates need 33 bits; the clipped points fit int again.
    const MRectT<int64_t> wideRect{rect.left, rect.top, rect.right, rect.bottom};
    MVector2DT<int64_t> wideA{a.x, a.y}, wideB{b.x, b.y};
    const bool kept = ClipLineOnce(wideRect, wideA, wideB);
    a = {static_cast<int>(wideA.x), static_cast<int>(wideA.y)};
    b = {static_cast<int>(wideB.x), static_cast<int>(wideB.y)};
    return kept;
}

bool MGeometry2D::ClipLine(const MRectT<double>& rect, MVector2DT<double>& a, MVector2DT<double>& b)
{
    if (rect.right <= rect.left + 1e-10 || rect.bottom <= rect.top + 1e-10)
        return false;
    return ClipLineOnce(rect, a, b);
}
