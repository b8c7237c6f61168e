#pragma once

#include "kernel/MRectT.h"

#include <cstdint>
#include <memory>
#include <vector>

class MAlphaMask;
class MBaseBitmap;
class MBitmap;
class MDrawerOpenGL;

/// The OpenGL copy of a bitmap or a coverage mask: made the first time the OpenGL drawer draws
/// the picture, owned by the picture, uploaded again after the picture changed. Rectangles of a
/// bitmap drawn as a repeating pattern, or too large for one texture, get sub-textures of their
/// own, sorted by rectangle. Every texture is listed in a process-wide registry; a destroyed one
/// leaves its OpenGL name in a queue that the drawer empties (and gives back to OpenGL) while
/// its context is current, so the destructor calls no OpenGL function and may run on any
/// thread. Registry and queue share one lock. Everything else: the thread of the OpenGL context.
/// The uploading half is the OpenGL library's (platform/opengl); this half links without OpenGL.
class MOpenGLTexture
{
public:
    /// Bits of Flags.
    static constexpr uint8_t Uploaded = 1;
    static constexpr uint8_t Nearest = 2;

    /// Takes an OpenGL name (0 for none) and joins the registry.
    explicit MOpenGLTexture(uint32_t name = 0);
    MOpenGLTexture(const MOpenGLTexture&) = delete;
    MOpenGLTexture& operator=(const MOpenGLTexture&) = delete;
    /// Leaves the registry, queues the name, deletes the sub-textures.
    virtual ~MOpenGLTexture();

    /// Makes sure the picture has a texture (stored in out) and tells whether it must be
    /// uploaded: false for an empty picture (out untouched) and for an unchanged one.
    static bool CreateDescriptor(MBaseBitmap& image, MDrawerOpenGL& drawer, MOpenGLTexture** out);
    /// The up-to-date texture of a whole bitmap; null for an empty one.
    static MOpenGLTexture* Get(MBitmap& bitmap, MDrawerOpenGL& drawer, char repeat);
    /// The texture to draw rect of the bitmap with; rect becomes the rectangle to map in the
    /// pixels of the returned texture's image. Null when there is none.
    static MOpenGLTexture* Get(MBitmap& bitmap, MRectT<int>& rect, MDrawerOpenGL& drawer, char repeat);
    /// The up-to-date texture of a mask; null for an empty one.
    static MOpenGLTexture* Get(MAlphaMask& mask, MDrawerOpenGL& drawer);
    /// Uploads the bitmap into this texture (padded or resampled to powers of two when sides
    /// that are not are refused).
    void Create(MBitmap& bitmap, char repeat);
    /// Uploads the mask into this texture, sides powers of two of at least 4.
    void Create(MAlphaMask& mask);
    /// Throws MException "Error loading OpenGL texture: ..." on an OpenGL error; else sets
    /// filtering and wrapping and unbinds.
    void CreateFinish(char repeat);

    /// The names of destroyed textures, taken from the queue (which becomes empty).
    static std::vector<uint32_t> TakeQueuedNames();
    /// Number of live textures, sub-textures included.
    static int GetRegisteredCount();
    /// The most recently registered live texture; null when there is none.
    static MOpenGLTexture* GetLastRegistered();

    MBitmap* OwnerBitmap = nullptr;
    MAlphaMask* OwnerMask = nullptr;
    uint32_t Name = 0;
    uint8_t Flags = 0;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t TextureWidth = 0;
    int32_t TextureHeight = 0;
    /// The part of the texture the image fills, per axis.
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    /// For a sub-texture the owner's rectangle it copies; else the whole image.
    MRectT<int> SourceRect{0, 0, -1, -1};
    /// Sorted by rectangle (left, top, right, bottom); each rectangle once.
    std::vector<std::unique_ptr<MOpenGLTexture>> SubTextures;
};
