/*
 * Runs the frame of the OpenGL drawer and keeps the state its drawing calls share. StartPainting
 * fixes sizes, scale, projection and a clip over the whole frame. After that SetClipRect only
 * records a rectangle, and UpdateBeforeDrawing turns it into a scissor box when something is about
 * to be drawn, so several clip changes in a row cost one glScissor. FinishPainting shades a window
 * that is not active. Texture names are given back here as well, which needs the current context.
 */
#include "platform/opengl/MDrawerOpenGL.h"

#include "graphics/MBitmap.h"
#include "graphics/MOpenGLTexture.h"
#include "graphics/detail/DrawGuard.h"
#include "gui/core/MControl.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>

bool MDrawerOpenGL::NPOTTexturesSupported = true;
int32_t MDrawerOpenGL::MaxTextureSize = INT32_MAX;

namespace {
// Nearest integer, ties to even, as the scissor and the frame size are specified.
int RoundEven(double value)
{
    // Relies on the default floating-point rounding mode: 148.5 gives 148 and 149.5 gives 150.
    return static_cast<int>(std::nearbyint(value));
}
} // namespace

MDrawerOpenGL::~MDrawerOpenGL()
{
    Clear();
}

// Makes no OpenGL call, so it can run without a context. The window pointer and the clip stay as
// they are.
void MDrawerOpenGL::Clear()
{
    mPixelWidth = 0;
    mPixelHeight = 0;
    mLineStripCount = 0;
}

void MDrawerOpenGL::ReleaseTextures()
{
    const std::vector<uint32_t> names = MOpenGLTexture::TakeQueuedNames();
    if (!names.empty())
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

void MDrawerOpenGL::ReleaseGlobals()
{
    // Each texture's destructor takes it (and its sub-textures) off the registry.
    while (MOpenGLTexture* texture = MOpenGLTexture::GetLastRegistered()) {
        // Deletes through the owning image where possible, so that the image is not left pointing
        // at a freed texture. The loop ends only because each pass takes a texture off the
        // registry.
        MBaseBitmap* image = texture->OwnerMask != nullptr ? static_cast<MBaseBitmap*>(texture->OwnerMask)
                                                           : static_cast<MBaseBitmap*>(texture->OwnerBitmap);
        if (image != nullptr && image->GetTexture() != nullptr)
            image->DeleteTexture();
        else
            delete texture;
    }
    ReleaseTextures();
}

// Modulate, Copy, Invert and Subtract ignore the source alpha; only Add and the default weigh the
// source by it. Subtract scales what is there: a source of 0.25 leaves 0.75 of the destination.
// Invert with a white source gives 1 minus the destination.
void MDrawerOpenGL::SetGLOp(MColorOp::Enum op)
{
    switch (op) {
    case MColorOp::Modulate:
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    case MColorOp::Copy:
        glBlendFunc(GL_ONE, GL_ZERO);
        break;
    case MColorOp::Invert:
        glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
        break;
    case MColorOp::Add:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case MColorOp::Subtract:
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
        break;
    default:
        // Every other operation, None included, blends as AlphaBlend here.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
}

void MDrawerOpenGL::StartPainting(MVector2DT<int> size, MVector2DT<double> scale)
{
    ReleaseTextures();
    mLogicalWidth = size.x;
    mLogicalHeight = size.y;
    mScaleX = scale.x;
    mScaleY = scale.y;
    mScaled = std::fabs(scale.x - 1.0) >= 1e-10 || std::fabs(scale.y - 1.0) >= 1e-10;
    mPixelWidth = RoundEven(size.x * scale.x);
    mPixelHeight = RoundEven(size.y * scale.y);
    mLineStripCount = 0;

    mClip = {0, 0, mLogicalWidth - 1, mLogicalHeight - 1};
    mClipChanged = true;
    UpdateBeforeDrawing();
    glViewport(0, 0, mPixelWidth, mPixelHeight);
    // glClear obeys the scissor test, which an earlier frame left enabled, so the box must cover
    // the whole frame first. The box from the clip can fall short: 100 units at scale 1.5 make 150
    // pixels, but the clip's box is only 149 wide.
    glScissor(0, 0, mPixelWidth, mPixelHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top is 0 and bottom the height, so y grows downwards. The projection is in logical units and
    // the viewport in pixels, which applies the scale to every vertex.
    glOrtho(0, mLogicalWidth, mLogicalHeight, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Integer points land on pixel centres.
    glTranslatef(0.5f, 0.5f, 0);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    mClipChanged = false;
}

void MDrawerOpenGL::FinishPainting()
{
    if (mWindow == nullptr)
        return;
    const bool active =
        mWindow->HasFlag(MControlFlags::Active) ||
        (!MWindows::EnablePluginKeyboardInput && mWindow->HasFlag2(MControlFlags2::EmbeddedView));
    // A modal child shades even an active window.
    if (active && mWindow->GetModalChild() == nullptr)
        return;
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    const MColor shade = mWindow->GetMainStyle().GetStyleForWindow(*mWindow).GetInactiveColor(mWindow);
    if (shade.Alpha == 0)
        return;
    // The whole frame, whatever clip the last control painted left behind. The rectangle takes
    // the larger of the logical and the pixel size: the scaled scissor box ends a device pixel
    // short of a clip's last unit, and this one still reaches past the frame at every factor.
    const MRectT<int> whole{0, 0, std::max(mLogicalWidth, mPixelWidth) - 1,
                            std::max(mLogicalHeight, mPixelHeight) - 1};
    SetClipRect(whole);
    FillRectangle(whole, shade, MColorOp::AlphaBlend);
}

void MDrawerOpenGL::SetClipRect(const MRectT<int>& rect)
{
    if (rect == mClip)
        return;
    mClip = rect;
    mClipChanged = true;
}

// The clip includes its right and bottom units. With a frame height of 100, clip {10, 20, 19, 29}
// gives {10, 69, 11, 11} unscaled. At scale 2 the height is 200 and the same clip gives {20, 141,
// 19, 19}.
std::array<int, 4> MDrawerOpenGL::ComputeScissor() const
{
    const int l = mClip.left, t = mClip.top, r = mClip.right, b = mClip.bottom;
    const int height = mPixelHeight;
    // OpenGL counts scissor rows from the bottom.
    if (!mScaled)
        return {l, height - b - 2, r - l + 2, b - t + 2};
    const int ls = RoundEven(l * mScaleX), rs = RoundEven(r * mScaleX);
    const int ts = RoundEven(t * mScaleY), bs = RoundEven(b * mScaleY);
    return {ls, height - 1 - bs, rs - ls + 1, bs - ts + 1};
}

void MDrawerOpenGL::UpdateBeforeDrawing()
{
    if (!mClipChanged)
        return;
    mClipChanged = false;
    // glScissor rejects a negative size and would keep the old box, hence the clamping below.
    const std::array<int, 4> box = ComputeScissor();
    // A clip that ends left of or above where it starts clips everything.
    glScissor(box[0], box[1], std::max(0, box[2]), std::max(0, box[3]));
}

void MDrawerOpenGL::Prologue(MColor colour, MColorOp::Enum op)
{
    UpdateBeforeDrawing();
    glColor4ub(colour.Red, colour.Green, colour.Blue, colour.Alpha);
    SetGLOp(op);
}

// The buffer only grows and may still hold values from an earlier shape. The pointer is good until
// a later call enlarges the buffer.
float* MDrawerOpenGL::Vertices(size_t count)
{
    if (mVertices.size() < count * 2)
        mVertices.resize(count * 2);
    return mVertices.data();
}

uint32_t* MDrawerOpenGL::Colours(size_t count)
{
    if (mColours.size() < count)
        mColours.resize(count);
    return mColours.data();
}

void MDrawerOpenGL::SetPixel(const MVector2DT<int>& point, MColor colour)
{
    // The scissor and blend calls must come before glBegin, as OpenGL refuses them between glBegin
    // and glEnd.
    RunDrawGuarded("MDrawerOpenGL::SetPixel", [&] {
        UpdateBeforeDrawing();
        glColor4ub(colour.Red, colour.Green, colour.Blue, colour.Alpha);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_POINTS);
        glVertex2i(point.x, point.y);
        glEnd();
    });
}
