#pragma once

#include "graphics/MOpenGLTexture.h"
#include "kernel/MRectT.h"
#include "kernel/MTagSet.h"
#include "kernel/MVector2DT.h"

#include <cstdint>
#include <memory>

namespace MBitmapFlags {
/// Bits of MBaseBitmap::GetFlags.
enum Enum : uint8_t
{
    Changed = 1,              ///< pixels or size changed since the texture was last uploaded
    NearestMagnification = 2, ///< the OpenGL drawer enlarges without filtering
    StandardUnits = 4,        ///< the size counts in standard units (divided by the scale)
};
} // namespace MBitmapFlags

/// What a bitmap and a coverage mask share: the size, the inclusive clip rectangle every
/// drawing primitive honours, the flags and scale for the texture cache and the content
/// painter, tagged values other code attaches (owned by the tag set), and the owned texture.
/// Belongs to one thread at a time; the texture only to the thread of the OpenGL context. Can be
/// attached to a tag set as an owned object (the software renderer's back buffers are).
class MBaseBitmap : public MAttachedObject
{
public:
    /// Defaults: size 0 x 0, clip empty, flags StandardUnits, scale 1, no texture.
    MBaseBitmap() = default;
    MBaseBitmap(const MBaseBitmap&) = delete;
    MBaseBitmap& operator=(const MBaseBitmap&) = delete;
    /// Deletes a remaining texture and the tag values.
    ~MBaseBitmap() override = default;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    MVector2DT<int> GetSize() const { return {mWidth, mHeight}; }
    /// True when the picture has no pixels.
    bool IsEmpty() const { return mWidth <= 0 || mHeight <= 0; }

    /// The inclusive clip rectangle; (0, 0, -1, -1) when empty.
    const MRectT<int>& GetClipRect() const { return mClip; }
    /// Clip = r limited to the picture; the result may be empty.
    void SetClipRect(const MRectT<int>& r);
    /// Clip = the whole picture.
    void ClearClipRect() { mClip = MRectT<int>::FromSize(GetSize()); }
    /// Intersects r with the clip rectangle in place; true when the result is empty.
    bool ClipRectangle(MRectT<int>& r) const;
    /// Clips a block transfer from source (its size only, not its clip) into dest, moving
    /// sourceOffset along; true when nothing is left.
    bool ClipBlockTransfer(MRectT<int>& dest, const MBaseBitmap& source, MVector2DT<int>& sourceOffset) const;

    /// The MBitmapFlags bits.
    uint8_t GetFlags() const { return mFlags; }
    bool IsChanged() const { return (mFlags & MBitmapFlags::Changed) != 0; }
    void SetChanged() { mFlags |= MBitmapFlags::Changed; }
    /// Called by the texture cache once it has uploaded the pixels.
    void ClearChanged() { mFlags &= ~MBitmapFlags::Changed; }
    /// Sets or clears one MBitmapFlags bit other than Changed.
    void SetFlag(MBitmapFlags::Enum flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    /// Pixels per standard unit, used with the StandardUnits flag.
    uint8_t GetScale() const { return mScale; }
    void SetScale(uint8_t scale) { mScale = scale; }

    /// Values attached by other code under int32 tags; owned values die with the picture.
    MTagSet<8>& GetTags() { return mTags; }

    /// The texture; null until the OpenGL drawer makes one. Owned.
    MOpenGLTexture* GetTexture() const { return mTexture.get(); }
    /// Takes ownership of the texture, deleting the previous one.
    void SetTexture(std::unique_ptr<MOpenGLTexture> texture) { mTexture = std::move(texture); }
    /// Deletes the texture (the pixels were replaced wholesale).
    void DeleteTexture() { mTexture.reset(); }

protected:
    /// Size 0 x 0 and clip empty; frees nothing.
    void InitBase()
    {
        mWidth = 0;
        mHeight = 0;
        mClip = {0, 0, -1, -1};
    }
    /// Takes the size of new pixels and makes the clip the whole picture.
    void SetSizeAndClip(MVector2DT<int> size)
    {
        mWidth = size.x;
        mHeight = size.y;
        ClearClipRect();
    }
    /// Copies the flag bits a duplicate keeps (nearest magnification, standard units) and the scale.
    void CopyAppearance(const MBaseBitmap& other)
    {
        mFlags = (mFlags & MBitmapFlags::Changed) |
                 (other.mFlags & (MBitmapFlags::NearestMagnification | MBitmapFlags::StandardUnits));
        mScale = other.mScale;
    }

    int mWidth = 0;
    int mHeight = 0;
    MRectT<int> mClip{0, 0, -1, -1};
    uint8_t mFlags = MBitmapFlags::StandardUnits;
    uint8_t mScale = 1;
    MTagSet<8> mTags;
    std::unique_ptr<MOpenGLTexture> mTexture;
};
