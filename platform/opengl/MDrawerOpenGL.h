#pragma once

#include "graphics/MAlphaMask.h"
#include "graphics/MDrawer.h"
#include "kernel/MVector2DT.h"

#include <array>
#include <cstdint>
#include <vector>

class MControl;
class MOpenGLTexture;

/// The drawer of a window painted with OpenGL: every drawing call becomes fixed-function
/// OpenGL state and primitives in the current (compatibility) context at once; nothing is
/// recorded. Integer coordinates name pixel centres (a half-unit model-view translation), the
/// colour operations become blend functions, the clip rectangle the scissor box. Pictures are
/// drawn from the texture cache (MOpenGLTexture); small discs and rounded corners from coverage
/// masks rendered once per radius. A frame is StartPainting, drawing calls, FinishPainting, all
/// on one thread with the context current. A root drawer: no parent, origin 0.
class MDrawerOpenGL : public MDrawer
{
public:
    /// Whether textures with sides that are not powers of two may be uploaded; cleared for the
    /// process when such an upload fails, set again by each window's first OpenGL paint.
    static bool NPOTTexturesSupported;
    /// The largest texture side (GL_MAX_TEXTURE_SIZE once a window has been initialised).
    static int32_t MaxTextureSize;

    MDrawerOpenGL() = default;
    /// Clear; the cached masks free their own textures.
    ~MDrawerOpenGL() override;

    /// The window the drawer paints (borrowed); set by MControl::InitializeOpenGL.
    void SetWindow(MControl* window) { mWindow = window; }
    MControl* GetWindow() const { return mWindow; }

    /// Begins a frame of size logical units at scale device pixels per unit: gives the queued
    /// texture names back, sets viewport, projection and state, clears to opaque black.
    void StartPainting(MVector2DT<int> size, MVector2DT<double> scale);
    /// Ends the frame: an inactive window, or one with a modal child, gets its style's inactive
    /// colour over it.
    void FinishPainting();
    /// Forgets the frame size and any open line strip (the context is gone).
    void Clear();
    /// Brings the scissor box up to date when the clip rectangle changed.
    void UpdateBeforeDrawing();
    /// The scissor box of the current clip rectangle, as glScissor takes it (x, y, w, h).
    std::array<int, 4> ComputeScissor() const;
    /// Whether the clip changed since the scissor box was last set.
    bool IsClipChanged() const { return mClipChanged; }

    /// Gives every queued texture name back to OpenGL; the context must be current.
    static void ReleaseTextures();
    /// Frees every texture of the process (the global bitmaps' first), then the queued names.
    /// The context must be current.
    static void ReleaseGlobals();
    /// Sets the blend function of a colour operation.
    static void SetGLOp(MColorOp::Enum op);

    int GetWidth() override { return mPixelWidth; }
    int GetHeight() override { return mPixelHeight; }
    MRectT<int> GetClipRect() const override { return mClip; }
    void SetClipRect(const MRectT<int>& rect) override;

    /// One textured quad over dest (caller sets the colour); source in the image's pixels.
    void PaintGLTexture(MRectT<int> dest, MRectT<int> source, MOpenGLTexture* texture, MColorOp::Enum op);
    void PaintGLTexture(MRectT<double> dest, MRectT<int> source, MOpenGLTexture* texture, MColorOp::Enum op);

    void PatBltFromRect(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                        MColorOp::Enum op) override;
    void BitBlt(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity,
                MColorOp::Enum op) override;
    void AlphaMask(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor colour,
                   MColorOp::Enum op) override;
    void StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                    MColorOp::Enum op) override;
    void StretchBltF(MRectT<double> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                     MColorOp::Enum op) override;
    void StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                     MColorOp::Enum op) override;
    void StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                     MColorOp::Enum op) override;
    void RotatedBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, float angle,
                    unsigned char opacity, MColorOp::Enum op) override;
    void StretchBltArc(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, double angle1,
                       double angle2, unsigned char opacity, MColorOp::Enum op) override;
    void AlignedTextOutCore(MFont& font, MRectT<int> rect, const MStringT<60>& text, MSet<char> flags,
                            MColor colour, MColorOp::Enum op) override;

    void LineTo(const MVector2DT<int>& point, const MLineParams& params) override;
    void Line(const MVector2DT<int>& a, const MVector2DT<int>& b, const MLineParams& params) override;
    void LineToF(const MVector2DT<double>& point, const MLineParams& params) override;
    void LineF(const MVector2DT<double>& a, const MVector2DT<double>& b, const MLineParams& params) override;
    void LineFinish() override;
    void Rectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op) override;
    void FillRectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op) override;
    void FillRectangleGradient(MRectT<int> rect, MColor first, MColor second, MOrientation::Enum orientation,
                               MColorOp::Enum op) override;
    void RoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op) override;
    void FillRoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op) override;
    void Circle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op) override;
    void FillCircle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op) override;
    void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor colour,
                      MColorOp::Enum op) override;
    void PolyLine(MPolygonT<MVector2DT<int>>& points, const MLineParams& params,
                  const MVector2DT<int>& offset) override;
    void PolyLineF(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                   const MVector2DT<int>& offset) override;
    void FillPolygon(MPolygonT<MVector2DT<int>>& points, MColor colour, MColorOp::Enum op,
                     const MVector2DT<int>& offset) override;
    void FillPolygonF(MPolygonT<MVector2DT<double>>& points, MColor colour, MColorOp::Enum op,
                      const MVector2DT<int>& offset) override;
    void PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                                 const MVector2DT<int>& offset) override;
    void PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& points, int baseY, MGraphColors& colours,
                              MColorOp::Enum op, const MVector2DT<int>& offset) override;
    void PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper,
                                      MPolygonT<MVector2DT<double>>& lower, MColor colour, MColorOp::Enum op,
                                      const MVector2DT<int>& offset) override;
    /// Blends one point, always as AlphaBlend.
    void SetPixel(const MVector2DT<int>& point, MColor colour) override;

    /// Fills the quarter-circle offsets: n points strictly between 0 and a quarter turn, as
    /// (R sin, R cos), or with inset (R - R cos, R - R sin).
    void ComputeTempSinCos(double radius, int count, bool inset);
    const std::vector<double>& GetSinTable() const { return mSinA; }
    const std::vector<double>& GetCosTable() const { return mCosB; }
    /// The cached masks, for tests: rounded corners and discs of radius 1 to 64.
    MAlphaMask& GetCornerMask(int radius) { return mCornerMasks[radius - 1]; }
    MAlphaMask& GetDiscMask(int radius) { return mDiscMasks[radius - 1]; }

private:
    // The common start of a shape: scissor, colour, blend function.
    void Prologue(MColor colour, MColorOp::Enum op);
    // One filled polygon of int or double points.
    template <class Point>
    void FillPoints(const MPolygonT<Point>& points, MColor colour, MColorOp::Enum op,
                    const MVector2DT<int>& offset);
    // Opens the line strip, or only sets the colour of its next vertex.
    void StripStep(const MLineParams& params);
    // Makes the float vertex array hold count pairs.
    float* Vertices(size_t count);
    uint32_t* Colours(size_t count);

    int32_t mPixelWidth = 0;
    int32_t mPixelHeight = 0;
    int32_t mLogicalWidth = 0;
    int32_t mLogicalHeight = 0;
    double mScaleX = 1.0;
    double mScaleY = 1.0;
    bool mScaled = false;
    MControl* mWindow = nullptr;
    MRectT<int> mClip{0, 0, -1, -1};
    bool mClipChanged = false;
    int32_t mLineStripCount = 0;
    std::vector<double> mSinA;
    std::vector<double> mCosB;
    std::vector<MVector2DT<double>> mShifts;
    std::vector<float> mVertices;
    std::vector<uint32_t> mColours;
    std::array<MAlphaMask, 64> mCornerMasks;
    std::array<MAlphaMask, 64> mDiscMasks;
};

/// One shift vector per point of a polyline, of the length, perpendicular to the line: on
/// inner points the direction of the two segments' normals' sum, unless they nearly cancel.
void MDrawerOpenGLGenerateLineShift(std::vector<MVector2DT<double>>& out,
                                    const MPolygonT<MVector2DT<double>>& polygon, double length);
