// The texture cache on a real context: uploads padded to powers of two once sides that are not
// are refused, mask textures, sub-textures for patterns and for pictures wider than the largest
// texture, a failed upload, and names of textures destroyed on other threads given back to
// OpenGL at the next frame. Then the blits drawn from those textures, pixel by pixel.

#include "graphics/MOpenGLTexture.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MFont.h"
#include "platform/opengl/MDrawerOpenGL.h"
#include "tests/platform/opengl/GLTestContext.h"

#include <gtest/gtest.h>

#include <numbers>
#include <thread>

namespace {
// Pixel (x, y) of a picture the tests can recognise anywhere: red counts columns, green rows.
MBitmap Numbered(int width, int height)
{
    // The casts wrap past column 11: column 12 would be 260 and becomes 4. The values still differ
    // across the 16 columns the widest picture here has. With blue at 90 no pixel is black, and
    // with alpha 255 blending at full opacity reproduces the colours exactly.
    MBitmap bitmap(MVector2DT<int>{width, height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.GetRow(y)[x] =
                MColor(static_cast<uint8_t>(20 + x * 20), static_cast<uint8_t>(20 + y * 20), 90, 255);
    return bitmap;
}

// The RGBA texels of the bound texture's level 0.
std::vector<MColor> Texels(const MOpenGLTexture& texture)
{
    // Sized by the texture, padding included, not by the picture: glGetTexImage writes the whole
    // level and knows nothing of the buffer's size.
    std::vector<MColor> texels(static_cast<size_t>(texture.TextureWidth) * texture.TextureHeight);
    glBindTexture(GL_TEXTURE_2D, texture.Name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

// Gives each test a started frame and the cache's process-wide switches in a known state. The
// switches are static members of MDrawerOpenGL, so a value left by one test would change how the
// next one's textures are made.
class TextureCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        GLTestContext::TakeErrors();
        // Set before the frame starts; a test may then switch it off, and a failed upload does so
        // by itself.
        MDrawerOpenGL::NPOTTexturesSupported = true;
        drawer.StartPainting({GLTestContext::kFrameSize, GLTestContext::kFrameSize}, {1.0, 1.0});
    }
    void TearDown() override
    {
        MDrawerOpenGL::NPOTTexturesSupported = true;
        // Lifts the limit of 8 that one of the tests sets.
        MDrawerOpenGL::MaxTextureSize = INT32_MAX;
        if (GLTestContext::Get() != nullptr) {
            EXPECT_EQ(GLTestContext::TakeErrors(), "");
        }
    }
    MDrawerOpenGL drawer;
};
} // namespace

TEST_F(TextureCache, WithoutPowerOfTwoFreedomABitmapIsPaddedWithItsLastColumnAndRow)
{
    MDrawerOpenGL::NPOTTexturesSupported = false;
    MBitmap bitmap = Numbered(5, 3);
    // The last argument chooses the wrap mode; 1 asks for a texture that repeats.
    MOpenGLTexture* texture = MOpenGLTexture::Get(bitmap, drawer, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->TextureWidth, 8);
    EXPECT_EQ(texture->TextureHeight, 4);
    // The share of the texture the picture fills: 5 of 8 columns and 3 of 4 rows.
    EXPECT_DOUBLE_EQ(texture->ScaleX, 0.625);
    EXPECT_DOUBLE_EQ(texture->ScaleY, 0.75);
    const std::vector<MColor> texels = Texels(*texture);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(texels[y * 8 + x], bitmap.GetRow(std::min(y, 2))[std::min(x, 4)]) << x << "," << y;
    // Unchanged, the same texture comes back without another upload.
    EXPECT_EQ(MOpenGLTexture::Get(bitmap, drawer, 0), texture);
}

TEST_F(TextureCache, MaskTexturesArePowersOfTwoOfAtLeastFour)
{
    MAlphaMask mask;
    mask.Create({1, 2});
    mask.GetRow(0)[0] = 10;
    mask.GetRow(1)[0] = 200;
    MOpenGLTexture* texture = MOpenGLTexture::Get(mask, drawer);
    ASSERT_NE(texture, nullptr);
    // SetUp allows sides that are not powers of two, yet the 1 x 2 mask is still padded to 4 x 4,
    // which makes the scales 1 / 4 and 2 / 4.
    EXPECT_EQ(texture->TextureWidth, 4);
    EXPECT_EQ(texture->TextureHeight, 4);
    EXPECT_DOUBLE_EQ(texture->ScaleX, 0.25);
    EXPECT_DOUBLE_EQ(texture->ScaleY, 0.5);
    EXPECT_EQ(texture->OwnerMask, &mask);
}

TEST_F(TextureCache, PatternsOfARectangleGetASubTextureUntilTheBitmapChanges)
{
    MBitmap bitmap = Numbered(8, 8);
    MRectT<int> rect{2, 2, 5, 5};
    // GL_REPEAT tiles a whole texture, so a pattern taken from part of a bitmap needs that part in
    // a texture of its own.
    MOpenGLTexture* sub = MOpenGLTexture::Get(bitmap, rect, drawer, 1);
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(sub, bitmap.GetTexture());
    EXPECT_EQ(rect, (MRectT<int>{2, 2, 5, 5})); // a pattern keeps its rectangle
    // Both corners belong to the rectangle: 5 - 2 + 1 = 4.
    EXPECT_EQ(sub->ImageWidth, 4);
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, sub->Name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrap, GL_REPEAT);
    EXPECT_EQ(MOpenGLTexture::Get(bitmap, rect, drawer, 1), sub);
    EXPECT_EQ(bitmap.GetTexture()->SubTextures.size(), 1u);
    // The name is kept as a number because sub may no longer be valid once the changed bitmap is
    // asked for again.
    const uint32_t oldName = sub->Name;
    bitmap.SetChanged();
    MOpenGLTexture* again = MOpenGLTexture::Get(bitmap, rect, drawer, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->Name, oldName);
    // The new copy takes the place of the stale one; the list does not grow with each change.
    EXPECT_EQ(bitmap.GetTexture()->SubTextures.size(), 1u);
}

TEST_F(TextureCache, ARectangleOfABitmapWiderThanTheLargestTextureIsCopiedAlone)
{
    // Lowers the drawer's own limit, so a picture 16 wide is enough to exceed it.
    MDrawerOpenGL::MaxTextureSize = 8;
    MBitmap bitmap = Numbered(16, 4);
    MRectT<int> rect{3, 1, 10, 2};
    MOpenGLTexture* sub = MOpenGLTexture::Get(bitmap, rect, drawer, 0);
    ASSERT_NE(sub, nullptr);
    // The rectangle is passed by reference and rewritten to the copy's own coordinates: 10 - 3 = 7
    // and 2 - 1 = 1. Callers have to draw with the new values.
    EXPECT_EQ(rect, (MRectT<int>{0, 0, 7, 1}));
    const std::vector<MColor> texels = Texels(*sub);
    EXPECT_EQ(texels[0], bitmap.GetRow(1)[3]);
    // Row 1, column 7 of the 8-wide copy is pixel (10, 2) of the bitmap, the rectangle's last
    // corner.
    EXPECT_EQ(texels[8 + 7], bitmap.GetRow(2)[10]);
}

TEST_F(TextureCache, TheWrapModeIsFixedAtTheUpload)
{
    MBitmap bitmap = Numbered(4, 4);
    MOpenGLTexture* texture = MOpenGLTexture::Get(bitmap, drawer, 1);
    // Asks for no repeat, but the first call's texture comes back with its wrap mode unchanged.
    EXPECT_EQ(MOpenGLTexture::Get(bitmap, drawer, 0), texture);
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, texture->Name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrap, GL_REPEAT);
}

TEST_F(TextureCache, ABitmapLargerThanAnyTextureCountsAsUploadedAndEndsPowerOfTwoFreedom)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // One column more than the context accepts makes the upload fail; a single row keeps the
    // bitmap small.
    MBitmap bitmap(MVector2DT<int>{largest + 1, 1});
    MOpenGLTexture* texture = MOpenGLTexture::Get(bitmap, drawer, 0);
    ASSERT_NE(texture, nullptr);
    // The flag is set even though the upload failed, so later draws do not repeat it. TearDown
    // still expects no recorded error, so the failure must not leave one behind.
    EXPECT_NE(texture->Flags & MOpenGLTexture::Uploaded, 0);
    EXPECT_FALSE(MDrawerOpenGL::NPOTTexturesSupported);
    // Not tried again until the bitmap changes.
    EXPECT_EQ(MOpenGLTexture::Get(bitmap, drawer, 0), texture);
}

TEST_F(TextureCache, NamesOfTexturesDestroyedOnOtherThreadsGoBackToOpenGLAtTheNextFrame)
{
    // Held by pointer so that the test can destroy it at a chosen moment on another thread.
    auto bitmap = std::make_unique<MBitmap>(Numbered(4, 4));
    // Counts are compared with this one, as other textures may be registered already.
    const int before = MOpenGLTexture::GetRegisteredCount();
    MOpenGLTexture* texture = MOpenGLTexture::Get(*bitmap, drawer, 0);
    ASSERT_NE(texture, nullptr);
    // Copied now, because the texture object goes away together with the bitmap.
    const GLuint name = texture->Name;
    EXPECT_EQ(MOpenGLTexture::GetRegisteredCount(), before + 1);
    EXPECT_TRUE(glIsTexture(name));
    // The new thread has no current context and cannot delete the texture itself. Joining it makes
    // sure the destruction is over before the checks.
    std::thread([&] { bitmap.reset(); }).join();
    EXPECT_EQ(MOpenGLTexture::GetRegisteredCount(), before);
    EXPECT_TRUE(glIsTexture(name)); // waits in the queue
    // Starting a frame on the thread that owns the context deletes the names waiting in the queue.
    drawer.StartPainting({GLTestContext::kFrameSize, GLTestContext::kFrameSize}, {1.0, 1.0});
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureCache, ReleasingTheGlobalsFreesEveryTextureOfTheProcess)
{
    MBitmap bitmap = Numbered(4, 4);
    MAlphaMask mask;
    mask.Create({3, 3});
    mask.Fill(9);
    MRectT<int> rect{1, 1, 2, 2};
    // A pattern's sub-texture under a texture of the bitmap that was never uploaded.
    ASSERT_NE(MOpenGLTexture::Get(bitmap, rect, drawer, 1), nullptr);
    ASSERT_NE(bitmap.GetTexture(), nullptr);
    EXPECT_EQ(bitmap.GetTexture()->Flags & MOpenGLTexture::Uploaded, 0);
    ASSERT_NE(MOpenGLTexture::Get(mask, drawer), nullptr);
    MDrawerOpenGL::ReleaseGlobals();
    // An absolute count, unlike in the test above: the release covers the whole process. The
    // bitmap and the mask outlive their textures, so their pointers have to be null as well.
    EXPECT_EQ(MOpenGLTexture::GetRegisteredCount(), 0);
    EXPECT_EQ(bitmap.GetTexture(), nullptr);
    EXPECT_EQ(mask.GetTexture(), nullptr);
    // Names must not be left waiting for a later frame either.
    EXPECT_TRUE(MOpenGLTexture::TakeQueuedNames().empty());
}

// --- Blits -----------------------------------------------------------------------------------------

TEST_F(TextureCache, BitBltStopsWhereTheBitmapEnds)
{
    MBitmap bitmap = Numbered(10, 10);
    // The destination is 20 x 20, but from column 4 the bitmap has only 6 columns and 10 rows
    // left; the rest stays black instead of repeating.
    drawer.BitBlt({0, 0, 19, 19}, bitmap, {4, 0}, 255, MColorOp::AlphaBlend);
    const MBitmap frame = GLTestContext::Read();
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            const MColor expected = x <= 5 && y <= 9 ? bitmap.GetRow(y)[x + 4] : MColor(0, 0, 0, 255);
            ASSERT_EQ(frame.GetRow(y)[x], expected) << x << "," << y;
        }
}

TEST_F(TextureCache, PatternsRepeatFromTheDestinationsTopLeftPixel)
{
    MBitmap bitmap = Numbered(8, 8);
    drawer.PatBltFromRect({3, 2, 12, 7}, bitmap, {1, 2, 4, 5}, 255, MColorOp::AlphaBlend);
    const MBitmap frame = GLTestContext::Read();
    // Column 7 of the frame, for example, is (7 - 3) % 4 = 0 columns into the pattern and shows
    // bitmap column 1 again. The destination is 10 x 6, so the last repeat is cut off both ways.
    for (int y = 2; y <= 7; ++y)
        for (int x = 3; x <= 12; ++x)
            ASSERT_EQ(frame.GetRow(y)[x], bitmap.GetRow(2 + (y - 2) % 4)[1 + (x - 3) % 4]) << x << "," << y;
    EXPECT_EQ(frame.GetRow(8)[3], MColor(0, 0, 0, 255));
    EXPECT_EQ(frame.GetRow(2)[13], MColor(0, 0, 0, 255));
}

TEST_F(TextureCache, RotatedBltsTurnAboutTheCentreAndArcsCoverTheirSector)
{
    MBitmap bitmap = Numbered(8, 8);
    drawer.StretchBlt({0, 0, 7, 7}, bitmap, {0, 0, 7, 7}, 255, MColorOp::AlphaBlend);
    drawer.RotatedBlt({10, 0, 17, 7}, bitmap, {0, 0, 7, 7}, 0.0f, 255, MColorOp::AlphaBlend);
    // The angle is in radians. Half a turn about the centre swaps opposite corners, so pixel (0,
    // 0) shows the bitmap's (7, 7).
    drawer.RotatedBlt({20, 0, 27, 7}, bitmap, {0, 0, 7, 7}, static_cast<float>(std::numbers::pi), 255,
                      MColorOp::AlphaBlend);
    // The three arcs have equal angles, a full turn and a quarter turn, each in a 16 x 16 square.
    drawer.StretchBltArc({0, 20, 15, 35}, bitmap, {0, 0, 7, 7}, 1.0, 1.0, 255, MColorOp::AlphaBlend);
    drawer.StretchBltArc({20, 20, 35, 35}, bitmap, {0, 0, 7, 7}, 0.0, 2 * std::numbers::pi, 255,
                         MColorOp::AlphaBlend);
    drawer.StretchBltArc({40, 20, 55, 35}, bitmap, {0, 0, 7, 7}, 0.0, std::numbers::pi / 2, 255,
                         MColorOp::AlphaBlend);
    const MBitmap frame = GLTestContext::Read();
    const auto near = [](MColor a, MColor b) {
        return std::abs(a.Red - b.Red) <= 2 && std::abs(a.Green - b.Green) <= 2 &&
               std::abs(a.Blue - b.Blue) <= 2;
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(frame.GetRow(y)[x], bitmap.GetRow(y)[x]) << x << "," << y;
            ASSERT_EQ(frame.GetRow(y)[10 + x], frame.GetRow(y)[x]) << x << "," << y;
            // Only the half turn gets a tolerance; the plain blit and the one turned by 0 have to
            // match exactly.
            ASSERT_TRUE(near(frame.GetRow(y)[20 + x], bitmap.GetRow(7 - y)[7 - x])) << x << "," << y;
        }
    int equalAngles = 0, whole = 0;
    for (int y = 20; y <= 35; ++y)
        for (int x = 0; x <= 15; ++x) {
            equalAngles += frame.GetRow(y)[x] != MColor(0, 0, 0, 255);
            whole += frame.GetRow(y)[20 + x] != MColor(0, 0, 0, 255);
        }
    EXPECT_EQ(equalAngles, 0);
    // A full turn fills the square to its corners, all 256 pixels: the arc cuts a sector out of
    // the rectangle, not out of an ellipse.
    EXPECT_EQ(whole, 16 * 16);
    // From straight down a quarter turn clockwise: the bottom-left quarter only.
    EXPECT_NE(frame.GetRow(33)[42], MColor(0, 0, 0, 255));
    EXPECT_EQ(frame.GetRow(22)[53], MColor(0, 0, 0, 255));
    EXPECT_EQ(frame.GetRow(33)[53], MColor(0, 0, 0, 255));
    EXPECT_EQ(frame.GetRow(22)[42], MColor(0, 0, 0, 255));
}

TEST_F(TextureCache, MaskBlitsOutsideTheClipNeverReachTheCacheAndUnloadedFontsDrawNothing)
{
    MAlphaMask mask;
    mask.Create({4, 4});
    mask.Fill(255);
    drawer.SetClipRect({0, 0, 9, 9});
    // Lies wholly outside the clip, so the call has to end before a texture is made for the mask.
    // The next blit, inside the clip, shows that one is made when needed.
    drawer.AlphaMask({20, 20, 23, 23}, mask, {0, 0}, MColor(255, 255, 255, 255), MColorOp::AlphaBlend);
    EXPECT_EQ(mask.GetTexture(), nullptr);
    drawer.AlphaMask({2, 2, 5, 5}, mask, {0, 0}, MColor(255, 0, 0, 255), MColorOp::AlphaBlend);
    EXPECT_NE(mask.GetTexture(), nullptr);
    MFont unloaded;
    // The text's box covers the clip and the mask drawn before, so the red pixel and the black one
    // below also show that nothing was painted over them.
    drawer.AlignedTextOutCore(unloaded, {0, 0, 60, 60}, MStringT<60>("Text"), 0, MColor(255, 255, 255, 255),
                              MColorOp::AlphaBlend);
    const MBitmap frame = GLTestContext::Read();
    EXPECT_EQ(frame.GetRow(3)[3], MColor(255, 0, 0, 255));
    EXPECT_EQ(frame.GetRow(8)[8], MColor(0, 0, 0, 255));
}
