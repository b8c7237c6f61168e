/*
 * Draws whatever comes from a texture: copied, stretched, tiled, rotated and arc-shaped pictures,
 * alpha masks and text. The usual path sets the current colour, which multiplies the texture's,
 * fetches a texture with MOpenGLTexture::Get and ends in PaintTextureQuad, which updates scissor
 * and blend and emits one quad. RotatedBlt and StretchBltArc emit their own vertices once
 * PrepareBlit has done that set-up. Text is laid out first and then drawn glyph by glyph through
 * AlphaMask. Integer rectangles include their right and bottom pixels, which is why 1 is added to
 * so many extents.
 */
#include "platform/opengl/MDrawerOpenGL.h"

#include "graphics/MBitmap.h"
#include "graphics/MFont.h"
#include "graphics/MOpenGLTexture.h"
#include "graphics/MRenderingDrawer.h"
#include "graphics/detail/DrawGuard.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Nearest enlargement only for pictures that ask for it and only when both axes grow.
void SetTextureFilter(const MOpenGLTexture& texture, bool larger)
{
    // Acts on the texture bound at the moment, so glBindTexture has to come first. Both filters
    // are set because OpenGL's default for reduction expects mipmaps, which neither of these two
    // needs.
    const GLint filter = (texture.Flags & MOpenGLTexture::Nearest) != 0 && larger ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

void QuadVertices(double l, double t, double r, double b, const MRectT<int>& s, double su, double sv)
{
    glBegin(GL_QUADS);
    glTexCoord2f(static_cast<float>(su * s.left), static_cast<float>(sv * s.top));
    glVertex2f(static_cast<float>(l - 0.5), static_cast<float>(t - 0.5));
    glTexCoord2f(static_cast<float>(su * (s.right + 1)), static_cast<float>(sv * s.top));
    glVertex2f(static_cast<float>(r + 0.5), static_cast<float>(t - 0.5));
    glTexCoord2f(static_cast<float>(su * (s.right + 1)), static_cast<float>(sv * (s.bottom + 1)));
    glVertex2f(static_cast<float>(r + 0.5), static_cast<float>(b + 0.5));
    glTexCoord2f(static_cast<float>(su * s.left), static_cast<float>(sv * (s.bottom + 1)));
    glVertex2f(static_cast<float>(l - 0.5), static_cast<float>(b + 0.5));
    glEnd();
}

// White leaves the texture's colours as they are under GL_MODULATE, and its alpha is scaled by
// opacity / 255. Opacity therefore shows only with operations whose blend function reads the
// source alpha: Add and those that blend as AlphaBlend.
void OpacityColour(unsigned char opacity)
{
    glColor4ub(255, 255, 255, opacity);
}

// The octant of an arc angle: angles are not reduced, those outside 0 .. 2 pi land in the end octants.
int ArcOctant(double angle)
{
    // For example 1.0 gives 1.27 and octant 1, 7.0 gives 8.9 and is held at 7, and -0.5 is held at
    // 0.
    return std::clamp(static_cast<int>(std::floor(angle * 4.0 / std::numbers::pi)), 0, 7);
}
} // namespace

namespace {
// One textured quad over dest; larger tells whether the destination grows on both axes.
template <class Dest>
void PaintTextureQuad(MDrawerOpenGL& drawer, const Dest& dest, const MRectT<int>& source,
                      MOpenGLTexture* texture, MColorOp::Enum op, bool larger)
{
    RunDrawGuarded("MDrawerOpenGL::PaintGLTexture", [&] {
        // Callers pass the result of the texture lookup straight on, so null simply draws nothing.
        if (texture == nullptr)
            return;
        drawer.UpdateBeforeDrawing();
        MDrawerOpenGL::SetGLOp(op);
        const double su = texture->ScaleX / texture->ImageWidth;
        const double sv = texture->ScaleY / texture->ImageHeight;
        glBindTexture(GL_TEXTURE_2D, texture->Name);
        SetTextureFilter(*texture, larger);
        QuadVertices(dest.left, dest.top, dest.right, dest.bottom, source, su, sv);
        // GL_TEXTURE_2D stays enabled for the whole frame. Binding 0 lets the plain shapes that
        // follow keep their own colour instead of sampling this picture, as long as nothing is
        // uploaded to texture 0.
        glBindTexture(GL_TEXTURE_2D, 0);
    });
}

// A blit of a rectangle of a bitmap from the texture cache, mapped as given (or as returned).
template <class Dest>
void CachedBlit(MDrawerOpenGL& drawer, const char* label, const Dest& dest, MBitmap& source,
                MRectT<int> sourceRect, const MRectT<int>* mapped, char repeat, unsigned char opacity,
                MColorOp::Enum op)
{
    RunDrawGuarded(label, [&] {
        OpacityColour(opacity);
        // The lookup takes the rectangle first and may change it to fit the texture it returns, so
        // sourceRect must not be read for the mapping before this call.
        MOpenGLTexture* texture = MOpenGLTexture::Get(source, sourceRect, drawer, repeat);
        drawer.PaintGLTexture(dest, mapped != nullptr ? *mapped : sourceRect, texture, op);
    });
}

// The texture of a rectangle of the bitmap, with the colour, the scissor and the blend set; null
// when there is none.
MOpenGLTexture* PrepareBlit(MDrawerOpenGL& drawer, MBitmap& source, MRectT<int>& rect, unsigned char opacity,
                            MColorOp::Enum op)
{
    OpacityColour(opacity);
    MOpenGLTexture* texture = MOpenGLTexture::Get(source, rect, drawer, 0);
    if (texture != nullptr) {
        drawer.UpdateBeforeDrawing();
        MDrawerOpenGL::SetGLOp(op);
    }
    return texture;
}
} // namespace

void MDrawerOpenGL::PaintGLTexture(MRectT<int> dest, MRectT<int> source, MOpenGLTexture* texture,
                                   MColorOp::Enum op)
{
    // Both extents leave out the same 1, so it cancels: dest 0 to 19 against source 0 to 9
    // compares 19 with 9.
    PaintTextureQuad(*this, dest, source, texture, op,
                     dest.right - dest.left > source.right - source.left &&
                         dest.bottom - dest.top > source.bottom - source.top);
}

void MDrawerOpenGL::PaintGLTexture(MRectT<double> dest, MRectT<int> source, MOpenGLTexture* texture,
                                   MColorOp::Enum op)
{
    // Only the source gets its 1 here. Dest 0 to 10 over source pixels 0 to 9 compares 10 with 10
    // and is not larger, while 0 to 10.5 is.
    PaintTextureQuad(*this, dest, source, texture, op,
                     dest.right - dest.left > source.right - source.left + 1 &&
                         dest.bottom - dest.top > source.bottom - source.top + 1);
}

void MDrawerOpenGL::BitBlt(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos,
                           unsigned char opacity, MColorOp::Enum op)
{
    RunDrawGuarded("MDrawerOpenGL::BitBlt", [&] {
        // Trims the destination to what the picture still holds, as nothing is stretched here.
        // With a picture 50 wide and sourcePos.x 40, a dest of 0 to 99 shrinks to 0 to 9 and the
        // source becomes 40 to 49.
        dest.right = std::min(dest.right, dest.left + source.GetWidth() - 1 - sourcePos.x);
        dest.bottom = std::min(dest.bottom, dest.top + source.GetHeight() - 1 - sourcePos.y);
        // A source position beyond the picture leaves nothing to draw.
        if (dest.right < dest.left || dest.bottom < dest.top)
            return;
        MRectT<int> rect{sourcePos.x, sourcePos.y, sourcePos.x + dest.right - dest.left,
                         sourcePos.y + dest.bottom - dest.top};
        OpacityColour(opacity);
        MOpenGLTexture* texture = MOpenGLTexture::Get(source, rect, *this, 0);
        PaintGLTexture(dest, rect, texture, op);
    });
}

void MDrawerOpenGL::AlphaMask(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor colour,
                              MColorOp::Enum op)
{
    RunDrawGuarded("MDrawerOpenGL::AlphaMask", [&] {
        // Glyphs outside the visible area cost no texture lookup.
        if (std::max(dest.left, mClip.left) > std::min(dest.right, mClip.right) ||
            std::max(dest.top, mClip.top) > std::min(dest.bottom, mClip.bottom))
            return;
        dest.right = std::min(dest.right, dest.left + mask.GetWidth() - 1 - maskPos.x);
        dest.bottom = std::min(dest.bottom, dest.top + mask.GetHeight() - 1 - maskPos.y);
        if (dest.right < dest.left || dest.bottom < dest.top)
            return;
        const MRectT<int> rect{maskPos.x, maskPos.y, maskPos.x + dest.right - dest.left,
                               maskPos.y + dest.bottom - dest.top};
        // The mask supplies the coverage and this colour the rest, its alpha included. No
        // rectangle goes into the lookup, so rect is counted in the pixels of the whole mask.
        glColor4ub(colour.Red, colour.Green, colour.Blue, colour.Alpha);
        PaintGLTexture(dest, rect, MOpenGLTexture::Get(mask, *this), op);
    });
}

void MDrawerOpenGL::StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect,
                               unsigned char opacity, MColorOp::Enum op)
{
    // Without a mapping, the source rectangle as the lookup leaves it is spread over the whole
    // destination.
    CachedBlit(*this, "MDrawerOpenGL::StretchBlt", dest, source, sourceRect, nullptr, 0, opacity, op);
}

void MDrawerOpenGL::StretchBltF(MRectT<double> dest, MBitmap& source, MRectT<int> sourceRect,
                                unsigned char opacity, MColorOp::Enum op)
{
    CachedBlit(*this, "MDrawerOpenGL::StretchBlt", dest, source, sourceRect, nullptr, 0, opacity, op);
}

void MDrawerOpenGL::PatBltFromRect(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect,
                                   unsigned char opacity, MColorOp::Enum op)
{
    // A repeating texture of just the rectangle, mapped as large as the destination.
    const MRectT<int> mapped{0, 0, dest.right - dest.left, dest.bottom - dest.top};
    CachedBlit(*this, "MDrawerOpenGL::PatBlt", dest, source, sourceRect, &mapped, 1, opacity, op);
}

void MDrawerOpenGL::StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect,
                                unsigned char opacity, MColorOp::Enum op)
{
    // Stretches across and tiles downwards. A 10 by 4 source on a 50 by 12 dest has its 10 columns
    // spread over 50 pixels, while its 4 rows repeat three times at their own size.
    const MRectT<int> mapped{0, 0, sourceRect.right - sourceRect.left, dest.bottom - dest.top};
    CachedBlit(*this, "MDrawerOpenGL::StretchBltH", dest, source, sourceRect, &mapped, 1, opacity, op);
}

void MDrawerOpenGL::StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect,
                                unsigned char opacity, MColorOp::Enum op)
{
    // The same with the axes exchanged: rows are stretched over the height and columns repeat
    // across the width.
    const MRectT<int> mapped{0, 0, dest.right - dest.left, sourceRect.bottom - sourceRect.top};
    CachedBlit(*this, "MDrawerOpenGL::StretchBltV", dest, source, sourceRect, &mapped, 1, opacity, op);
}

void MDrawerOpenGL::RotatedBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, float angle,
                               unsigned char opacity, MColorOp::Enum op)
{
    RunDrawGuarded("MDrawerOpenGL::RotatedBlt", [&] {
        MOpenGLTexture* texture = PrepareBlit(*this, source, sourceRect, opacity, op);
        if (texture == nullptr)
            return;
        const double su = texture->ScaleX / texture->ImageWidth;
        const double sv = texture->ScaleY / texture->ImageHeight;
        glBindTexture(GL_TEXTURE_2D, texture->Name);
        SetTextureFilter(*texture, dest.right - dest.left > sourceRect.right - sourceRect.left &&
                                       dest.bottom - dest.top > sourceRect.bottom - sourceRect.top);
        // The centre is taken between pixel centres and the half extents between pixel edges. Dest
        // 0 to 9 gives cx 4.5 and hw 5, so at angle 0 the corners fall at -0.5 and 9.5, just as in
        // QuadVertices. Turned corners may reach outside dest, where only the clip limits them.
        // The angle is in radians.
        const double cx = (dest.left + dest.right) / 2.0;
        const double cy = (dest.top + dest.bottom) / 2.0;
        const double hw = (dest.right - dest.left + 1) / 2.0;
        const double hh = (dest.bottom - dest.top + 1) / 2.0;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        // A positive angle turns the picture counter-clockwise on the screen.
        const auto corner = [&](double dx, double dy, double u, double v) {
            glTexCoord2f(static_cast<float>(u), static_cast<float>(v));
            glVertex2f(static_cast<float>(cx + dx * c + dy * s), static_cast<float>(cy - dx * s + dy * c));
        };
        const MRectT<int>& r = sourceRect;
        glBegin(GL_QUADS);
        corner(-hw, -hh, su * r.left, sv * r.top);
        corner(hw, -hh, su * (r.right + 1), sv * r.top);
        corner(hw, hh, su * (r.right + 1), sv * (r.bottom + 1));
        corner(-hw, hh, su * r.left, sv * (r.bottom + 1));
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
    });
}

// Paints the part of the stretched picture that lies between two rays from the centre, as a
// triangle fan: the centre, the point where the first ray meets the edge, the corners and side
// middles passed on the way, and the point of the second ray. The order of the two angles does not
// matter, and equal angles draw nothing.
void MDrawerOpenGL::StretchBltArc(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, double angle1,
                                  double angle2, unsigned char opacity, MColorOp::Enum op)
{
    RunDrawGuarded("MDrawerOpenGL::StretchBltArc", [&] {
        MOpenGLTexture* texture = PrepareBlit(*this, source, sourceRect, opacity, op);
        if (texture == nullptr)
            return;
        const double a0 = std::min(angle1, angle2);
        const double a1 = std::max(angle1, angle2);
        if (std::fabs(a1 - a0) < 1e-10)
            return;
        const double su = texture->ScaleX / texture->ImageWidth;
        const double sv = texture->ScaleY / texture->ImageHeight;
        const double tl = su * sourceRect.left, tr = su * (sourceRect.right + 1);
        const double tt = sv * sourceRect.top, tb = sv * (sourceRect.bottom + 1);
        const double tw = tr - tl, th = tb - tt;
        const double l = dest.left, t = dest.top, r = dest.right, b = dest.bottom;
        const auto vertex = [](double u, double v, double x, double y) {
            glTexCoord2f(static_cast<float>(u), static_cast<float>(v));
            glVertex2f(static_cast<float>(x), static_cast<float>(y));
        };
        // Where the ray of an angle (0 straight down, growing clockwise) leaves the rectangle.
        const auto boundary = [&](double a) {
            double dx = std::cos(a), dy = std::sin(a);
            const double ac = std::fabs(dx), as = std::fabs(dy);
            // On a diagonal both parts become exactly 1 or -1, so the ray meets the corner
            // whichever neighbouring octant rounding picks.
            if (std::fabs(ac - as) < 1e-8) {
                dx = (dx > 0) - (dx < 0);
                dy = (dy > 0) - (dy < 0);
            } else if (as >= ac) {
                // Only the part that runs along the side being hit is rescaled, to a tangent. At
                // 30 degrees dy becomes 0.577 and hf 0.211, so the ray leaves through the bottom
                // side about a fifth of the way from the left.
                dx = dx / std::max(as, 1e-10);
            } else {
                dy = dy / std::max(ac, 1e-10);
            }
            const double hf = 0.5 - 0.5 * dy;
            const double vf = 0.5 + 0.5 * dx;
            // Octants 7 and 0 share the bottom side, 1 and 2 the left, 3 and 4 the top, 5 and 6
            // the right.
            switch (ArcOctant(a)) {
            case 0:
            case 7:
                vertex(tl + hf * tw, tb, l + hf * (r - l) + 0.5, b + 0.5);
                break;
            case 1:
            case 2:
                vertex(tl, tt + vf * th, l - 0.5, t + vf * (b - t) + 0.5);
                break;
            case 3:
            case 4:
                vertex(tl + hf * tw, tt, l + hf * (r - l) - 0.5, t - 0.5);
                break;
            default:
                vertex(tr, tt + vf * th, r + 0.5, t + vf * (b - t) - 0.5);
                break;
            }
        };
        // Row k is the point where octant k ends: the fractions across and down the rectangle,
        // then the half-unit push out to the pixel edge. Row 0 is the bottom left corner, row 1
        // the middle of the left side.
        static constexpr double corners[8][4] = {{0, 1, -0.5, 0.5}, {0, 0.5, -0.5, 0}, {0, 0, -0.5, -0.5},
                                                 {0.5, 0, 0, -0.5}, {1, 0, 0.5, -0.5}, {1, 0.5, 0.5, 0},
                                                 {1, 1, 0.5, 0.5},  {0.5, 1, 0, 0.5}};
        glBindTexture(GL_TEXTURE_2D, texture->Name);
        SetTextureFilter(*texture, dest.right - dest.left > sourceRect.right - sourceRect.left &&
                                       dest.bottom - dest.top > sourceRect.bottom - sourceRect.top);
        glBegin(GL_TRIANGLE_FAN);
        vertex(tl + tw / 2, tt + th / 2, l + (r - l) / 2, t + (b - t) / 2);
        boundary(a0);
        // Adds the points strictly on the way between the two octants. Angles 1.0 and 3.0 lie in
        // octants 1 and 3, so rows 1 and 2 are used. A full turn from 0 to 2 pi uses rows 0 to 6,
        // and the second ray closes the fan at the bottom middle.
        for (int k = ArcOctant(a0); k < ArcOctant(a1); ++k) {
            const double* c = corners[k];
            vertex(tl + c[0] * tw, tt + c[1] * th, l + c[0] * (r - l) + c[2], t + c[1] * (b - t) + c[3]);
        }
        boundary(a1);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
    });
}

void MDrawerOpenGL::AlignedTextOutCore(MFont& font, MRectT<int> rect, const MStringT<60>& text,
                                       MSet<char> flags, MColor colour, MColorOp::Enum op)
{
    RunDrawGuarded("MDrawerOpenGL::AlignedTextOut", [&] {
        // A font that is not loaded draws nothing.
        if (!font.IsLoaded())
            return;
        MRenderingStringSource source(text, &font);
        MRenderingDrawer layout(rect, source, flags);
        // Each glyph mask gets a texture of its own, kept with the glyph in the font's cache.
        MForEachGlyphMask(layout, [&](const MRectT<int>& target, MAlphaMask& mask) {
            // Each mask is drawn from its own top left pixel. AlphaMask skips glyphs outside the
            // clip and trims a target larger than its mask.
            AlphaMask(target, mask, {0, 0}, colour, op);
        });
    });
}
