// The uploading half of the texture cache: everything that needs the OpenGL context.

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MOpenGLTexture.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "platform/opengl/MDrawerOpenGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {
// Needs a current OpenGL context. The call only reserves a name; the texture comes into being when
// Create first binds it. Zero, which is never a generated name, remains if the call fails.
uint32_t NewTextureName()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

// A side of 3 or more becomes the smallest power of two not below it; 1 and 2 stay.
int PowerOfTwoSide(int side)
{
    if (side < 3)
        return side;
    int power = 1;
    // Stops at the side itself if that is a power already: 64 stays 64, while 65 becomes 128.
    while (power < side)
        power *= 2;
    return power;
}

// Compares left, then top, right and bottom. SubTextures is kept in this order, and the binary
// search in Get works only while insertion follows it too.
bool RectLess(const MRectT<int>& a, const MRectT<int>& b)
{
    return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
}
} // namespace

// Finds or makes the image's descriptor without uploading pixels. True means that the contents are
// stale and an upload is due. False with out set means that an existing descriptor still fits the
// image; for an empty image out is left untouched, so callers must start it at null.
bool MOpenGLTexture::CreateDescriptor(MBaseBitmap& image, MDrawerOpenGL&, MOpenGLTexture** out)
{
    try {
        if (image.GetWidth() <= 0 || image.GetHeight() <= 0)
            return false;
        MOpenGLTexture* texture = image.GetTexture();
        if (!image.IsChanged()) {
            if (texture != nullptr) {
                *out = texture;
                return false;
            }
        } else {
            image.ClearChanged();
        }
        if (texture == nullptr) {
            image.DeleteTexture();
            image.SetTexture(std::make_unique<MOpenGLTexture>(NewTextureName()));
            texture = image.GetTexture();
        }
        *out = texture;
        texture->SourceRect = {0, 0, image.GetWidth() - 1, image.GetHeight() - 1};
        // The pixels have changed or were never uploaded, so the flag falls and the textures cut
        // from the old contents go as well.
        texture->Flags &= static_cast<uint8_t>(~Uploaded);
        texture->SubTextures.clear();
        return true;
    } catch (const MException&) {
        return false;
    } catch (...) {
        MReportUnexpectedException("MOpenGLTexture::CreateDescriptor");
        return false;
    }
}

MOpenGLTexture* MOpenGLTexture::Get(MBitmap& bitmap, MDrawerOpenGL& drawer, char repeat)
{
    MOpenGLTexture* texture = nullptr;
    const bool upload = CreateDescriptor(bitmap, drawer, &texture);
    if (texture == nullptr)
        return nullptr;
    // Both conditions count. The overload with a rectangle may have made the descriptor and
    // cleared the change mark without uploading the whole bitmap; CreateDescriptor then returns
    // false while Uploaded is still unset.
    if (!upload && (texture->Flags & Uploaded) != 0)
        return texture;
    texture->OwnerBitmap = &bitmap;
    try {
        texture->Create(bitmap, repeat);
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MOpenGLTexture::Get (create texture)");
    }
    return texture;
}

MOpenGLTexture* MOpenGLTexture::Get(MAlphaMask& mask, MDrawerOpenGL& drawer)
{
    MOpenGLTexture* texture = nullptr;
    // A mask whose upload failed is tried again only once the mask changes.
    if (CreateDescriptor(mask, drawer, &texture) && texture != nullptr) {
        texture->OwnerMask = &mask;
        try {
            texture->Create(mask);
        } catch (const MException&) {
        } catch (...) {
            MReportUnexpectedException("MOpenGLTexture::Get (create texture alphamask)");
        }
    }
    return texture;
}

// Without repeat, a bitmap within the size limit is served whole and rect stays valid inside it.
// Otherwise the part gets a texture of its own, since wrapping applies to a whole texture and not
// to a region of it.
MOpenGLTexture* MOpenGLTexture::Get(MBitmap& bitmap, MRectT<int>& rect, MDrawerOpenGL& drawer, char repeat)
{
    try {
        if (rect == MRectT<int>{0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1})
            return Get(bitmap, drawer, repeat);
        if (repeat == 0 && bitmap.GetWidth() <= MDrawerOpenGL::MaxTextureSize &&
            bitmap.GetHeight() <= MDrawerOpenGL::MaxTextureSize)
            return Get(bitmap, drawer, 0);
        MOpenGLTexture* texture = nullptr;
        // The result can be ignored because the whole bitmap is not uploaded here. What matters is
        // that a changed bitmap drops its old SubTextures before the search.
        CreateDescriptor(bitmap, drawer, &texture);
        if (texture == nullptr)
            return nullptr;
        // Known to its picture even before anything is uploaded into it (see ReleaseGlobals).
        texture->OwnerBitmap = &bitmap;
        auto& list = texture->SubTextures;
        const auto at = std::lower_bound(list.begin(), list.end(), rect,
                                         [](const std::unique_ptr<MOpenGLTexture>& t, const MRectT<int>& r) {
                                             return RectLess(t->SourceRect, r);
                                         });
        MOpenGLTexture* sub = nullptr;
        if (at != list.end() && (*at)->SourceRect == rect) {
            sub = at->get();
        } else {
            auto made = std::make_unique<MOpenGLTexture>(NewTextureName());
            // The plain pointer is taken before ownership moves into the list; the object itself
            // stays where it is.
            sub = made.get();
            sub->OwnerBitmap = &bitmap;
            sub->SourceRect = rect;
            list.insert(at, std::move(made));
            MBitmap part(MVector2DT<int>{rect.GetWidth(), rect.GetHeight()});
            part.BitBltFast({0, 0, rect.GetWidth() - 1, rect.GetHeight() - 1}, bitmap, {rect.left, rect.top});
            sub->Create(part, repeat);
        }
        // The caller's rectangle becomes relative to the cut-out: {100, 50, 163, 81} turns into
        // {0, 0, 63, 31}.
        if (repeat == 0)
            rect = {0, 0, sub->ImageWidth - 1, sub->ImageHeight - 1};
        return sub;
    } catch (const MException&) {
        return nullptr;
    } catch (...) {
        MReportUnexpectedException("MOpenGLTexture::Get");
        return nullptr;
    }
}

void MOpenGLTexture::Create(MBitmap& bitmap, char repeat)
{
    // The flag is set before the upload, so one that throws is not repeated by each later Get but
    // waits until the image changes.
    Flags |= Uploaded;
    glBindTexture(GL_TEXTURE_2D, Name);
    Flags = static_cast<uint8_t>(
        (Flags & ~Nearest) | ((bitmap.GetFlags() & MBitmapFlags::NearestMagnification) != 0 ? Nearest : 0));
    ImageWidth = TextureWidth = bitmap.GetWidth();
    ImageHeight = TextureHeight = bitmap.GetHeight();
    ScaleX = ScaleY = 1.0;
    if (MDrawerOpenGL::NPOTTexturesSupported) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ImageWidth, ImageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     bitmap.GetPixels());
        if (glGetError() == GL_NO_ERROR) {
            CreateFinish(repeat);
            return;
        }
    }
    // Sides that are not powers of two were refused: from now on every upload pads.
    MDrawerOpenGL::NPOTTexturesSupported = false;
    TextureWidth = PowerOfTwoSide(ImageWidth);
    TextureHeight = PowerOfTwoSide(ImageHeight);
    MBitmap padded;
    // A repeating texture must be filled completely, as padding would show between the tiles. The
    // scales therefore stay at 1.
    if (repeat != 0) {
        padded.CreateSized(bitmap, {TextureWidth, TextureHeight}, 1);
    } else {
        padded.Create({TextureWidth, TextureHeight});
        // Padding repeats the last row and the last pixel of each row, so linear filtering at the
        // border meets the edge colour and not blank pixels. A 5 by 3 image becomes 8 by 4, with
        // scales 0.625 and 0.75.
        for (int y = 0; y < TextureHeight; ++y) {
            const MColor* from = bitmap.GetRow(std::min(y, ImageHeight - 1));
            MColor* to = padded.GetRow(y);
            std::memcpy(to, from, sizeof(MColor) * static_cast<size_t>(ImageWidth));
            std::fill(to + ImageWidth, to + TextureWidth, from[ImageWidth - 1]);
        }
        ScaleX = static_cast<double>(ImageWidth) / TextureWidth;
        ScaleY = static_cast<double>(ImageHeight) / TextureHeight;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TextureWidth, TextureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 padded.GetPixels());
    CreateFinish(repeat);
}

void MOpenGLTexture::Create(MAlphaMask& mask)
{
    Flags |= Uploaded;
    glBindTexture(GL_TEXTURE_2D, Name);
    Flags = static_cast<uint8_t>((Flags & ~Nearest) |
                                 ((mask.GetFlags() & MBitmapFlags::NearestMagnification) != 0 ? Nearest : 0));
    ImageWidth = mask.GetWidth();
    ImageHeight = mask.GetHeight();
    // Masks are always padded, to at least 4 a side: a 3 by 3 mask becomes 4 by 4 with scales of
    // 0.75.
    TextureWidth = std::max(4, PowerOfTwoSide(ImageWidth));
    TextureHeight = std::max(4, PowerOfTwoSide(ImageHeight));
    ScaleX = static_cast<double>(ImageWidth) / TextureWidth;
    ScaleY = static_cast<double>(ImageHeight) / TextureHeight;
    std::vector<uint8_t> buffer(static_cast<size_t>(TextureWidth) * TextureHeight);
    for (int y = 0; y < TextureHeight; ++y) {
        const uint8_t* from = mask.GetRow(std::min(y, ImageHeight - 1));
        uint8_t* to = buffer.data() + static_cast<size_t>(y) * TextureWidth;
        std::memcpy(to, from, static_cast<size_t>(ImageWidth));
        std::fill(to + ImageWidth, to + TextureWidth, from[ImageWidth - 1]);
    }
    // Rows of the alpha texture are bytes: no 4-byte row alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The alignment stays at 1 afterwards, which also suits tightly packed RGBA rows.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, TextureWidth, TextureHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 buffer.data());
    CreateFinish(0);
}

// Ends both Create methods while their texture is still bound. An upload error becomes an
// MException, which the Get methods catch.
void MOpenGLTexture::CreateFinish(char repeat)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        const auto* text = reinterpret_cast<const char*>(gluErrorString(error));
        throw MException("",
                         MStringT<60>::Format("Error loading OpenGL texture: {0}")
                             .arg(MStringT<60>(text != nullptr ? text : "")),
                         0);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 is uploaded, and OpenGL's default minifying filter expects mipmaps; without
    // this line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Clamping keeps filtering at one border from picking up pixels of the opposite one.
    const GLint wrap = repeat != 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
}
