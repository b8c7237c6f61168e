#pragma once
// What the cairo peers of the repaint benchmarks share: a window's controls painted in tree
// order as the direct renderer paints them; our software drawer recording the rectangles,
// pictures and text runs it draws; premultiplied copies of pictures for cairo; the replay of a
// recording onto a cairo context; and pango layouts of one family at given pixel sizes.
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MFont.h"
#include "gui/core/MControl.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MStyle.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

/// Every visible control below top in tree order, as the direct renderer paints them; before
/// each control is painted, before(control) is called when given.
inline void PaintControlTree(MControl& top, MDrawer& target,
                             const std::function<void(MControl&)>& before = {})
{
    const auto walk = [&](auto& self, MControl& control) -> void {
        if (!control.HasFlag(MControlFlags::Visible) || control.VisibleRect.IsEmpty())
            return;
        if (control.ControlType != MControlType::Empty) {
            MDrawerUsingStyle<MDrawer> drawer(control, &target, control.AbsolutePosition, control.Size);
            target.SetClipRect(control.VisibleRect.Offset(control.AbsolutePosition));
            if (before)
                before(control);
            control.GetWindowStyle().PreparePainting(control);
            if (control.PaintBackground(drawer) && !control.IsCollapsed())
                control.Paint(drawer);
        }
        for (MControl* child : control.Children)
            self(self, *child);
    };
    walk(walk, top);
}

/// One drawing step the recording pass saw.
struct RecordedOp
{
    enum Kind
    {
        Fill,
        Image,
        Text,
        /// A mark-up text laid out by the peer in Dest (Run holds pango mark-up).
        Markup,
        /// A coverage mask (an icon, a glyph) in Colour.
        Mask
    } What;
    MRectT<int> Dest;
    MRectT<int> Source;
    MColor Colour;
    const MBitmap* Picture = nullptr;
    std::string Run;
    int Pixels = 0;
    const MAlphaMask* Coverage = nullptr;
};

/// Our software drawer, logging what it draws (the timed runs use the plain one). Masks drawn
/// outside text runs are logged while RecordMasks is set: mark-up paints glyph by glyph, so its
/// callers clear it there and log the mark-up's text as one Markup step instead.
class PaintRecorder : public MDrawerToMBitmap
{
public:
    using MDrawerToMBitmap::MDrawerToMBitmap;
    std::vector<RecordedOp> Ops;
    bool RecordMasks = false;

    void Image(MRectT<int> d, MBitmap& b, MRectT<int> s)
    {
        Ops.push_back({RecordedOp::Image, d, s, {}, &b, {}, 0});
    }
    void Fill(MRectT<int> d, MColor c) { Ops.push_back({RecordedOp::Fill, d, {}, c, nullptr, {}, 0}); }

    void StretchBlt(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::StretchBlt(d, b, s, o, op);
    }
    void BitBlt(MRectT<int> d, MBitmap& b, MVector2DT<int> p, unsigned char o, MColorOp::Enum op) override
    {
        Image(d, b, {p.x, p.y, p.x + d.right - d.left, p.y + d.bottom - d.top});
        MDrawerToMBitmap::BitBlt(d, b, p, o, op);
    }
    void PatBltFromRect(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::PatBltFromRect(d, b, s, o, op);
    }
    void StretchBltH(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::StretchBltH(d, b, s, o, op);
    }
    void StretchBltV(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::StretchBltV(d, b, s, o, op);
    }
    void RotatedBlt(MRectT<int> d, MBitmap& b, MRectT<int> s, float a, unsigned char o,
                    MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::RotatedBlt(d, b, s, a, o, op);
    }
    void StretchBltArc(MRectT<int> d, MBitmap& b, MRectT<int> s, double a1, double a2, unsigned char o,
                       MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::StretchBltArc(d, b, s, a1, a2, o, op);
    }
    void FillRectangle(MRectT<int> r, MColor c, MColorOp::Enum op) override
    {
        Fill(r, c);
        MDrawerToMBitmap::FillRectangle(r, c, op);
    }
    void FillRoundRectangle(MRectT<int> r, int radius, MColor c, MColorOp::Enum op) override
    {
        Fill(r, c);
        MDrawerToMBitmap::FillRoundRectangle(r, radius, c, op);
    }
    void FillRectangleGradient(MRectT<int> r, MColor a, MColor b, MOrientation::Enum o,
                               MColorOp::Enum op) override
    {
        Fill(r, a);
        MDrawerToMBitmap::FillRectangleGradient(r, a, b, o, op);
    }
    void AlignedTextOutCore(MFont& font, MRectT<int> r, const MStringT<60>& text, MSet<char> flags, MColor c,
                            MColorOp::Enum op) override
    {
        Ops.push_back({RecordedOp::Text, r, {}, c, nullptr, text.GetSTDString(), font.GetLineHeight()});
        const bool masks = RecordMasks;
        RecordMasks = false;
        MDrawerToMBitmap::AlignedTextOutCore(font, r, text, flags, c, op);
        RecordMasks = masks;
    }
    void AlphaMask(MRectT<int> d, MAlphaMask& mask, MVector2DT<int> p, MColor c, MColorOp::Enum op) override
    {
        if (RecordMasks)
            Ops.push_back({RecordedOp::Mask,
                           d,
                           {p.x, p.y, p.x + d.right - d.left, p.y + d.bottom - d.top},
                           c,
                           nullptr,
                           {},
                           0,
                           &mask});
        MDrawerToMBitmap::AlphaMask(d, mask, p, c, op);
    }
};

/// A premultiplied copy of a picture for cairo.
inline cairo_surface_t* ToCairo(const MBitmap& picture)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* out = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const MColor c = picture.GetItem(x, y);
            auto* p = reinterpret_cast<uint32_t*>(out + y * stride) + x;
            const auto pre = [&c](int v) { return static_cast<uint32_t>(v * c.Alpha / 255); };
            *p = static_cast<uint32_t>(c.Alpha) << 24 | pre(c.Red) << 16 | pre(c.Green) << 8 | pre(c.Blue);
        }
    cairo_surface_mark_dirty(surface);
    return surface;
}

/// A copy of a coverage mask for cairo.
inline cairo_surface_t* ToCairo(const MAlphaMask& mask)
{
    const int w = mask.GetWidth(), h = mask.GetHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    unsigned char* out = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        std::copy(mask.GetRow(y), mask.GetRow(y) + w, out + y * stride);
    cairo_surface_mark_dirty(surface);
    return surface;
}

/// cairo's copies of the pictures and masks a recording names, made while they still live.
class CairoPictures
{
public:
    explicit CairoPictures(const std::vector<RecordedOp>& ops)
    {
        for (const RecordedOp& op : ops) {
            const void* source = op.Picture != nullptr ? static_cast<const void*>(op.Picture) : op.Coverage;
            if (source != nullptr && mSurfaces.count(source) == 0)
                mSurfaces[source] = op.Picture != nullptr ? ToCairo(*op.Picture) : ToCairo(*op.Coverage);
        }
    }
    CairoPictures(const CairoPictures&) = delete;
    CairoPictures& operator=(const CairoPictures&) = delete;
    ~CairoPictures()
    {
        for (auto& [picture, surface] : mSurfaces)
            cairo_surface_destroy(surface);
    }
    cairo_surface_t* operator[](const void* source) const { return mSurfaces.at(source); }

private:
    std::map<const void*, cairo_surface_t*> mSurfaces;
};

inline void SetCairoColour(cairo_t* cr, MColor c)
{
    cairo_set_source_rgba(cr, c.Red / 255.0, c.Green / 255.0, c.Blue / 255.0, c.Alpha / 255.0);
}

/// Replays the fills and pictures of a recording onto cr; text runs and mark-up go to text(op).
template <class TextFunction>
void ReplayOnCairo(cairo_t* cr, const std::vector<RecordedOp>& ops, const CairoPictures& pictures,
                   TextFunction&& text)
{
    for (const RecordedOp& op : ops) {
        const double w = op.Dest.right - op.Dest.left + 1, h = op.Dest.bottom - op.Dest.top + 1;
        if (w <= 0 || h <= 0)
            continue;
        switch (op.What) {
        case RecordedOp::Fill:
            SetCairoColour(cr, op.Colour);
            cairo_rectangle(cr, op.Dest.left, op.Dest.top, w, h);
            cairo_fill(cr);
            break;
        case RecordedOp::Image: {
            const double sw = op.Source.right - op.Source.left + 1, sh = op.Source.bottom - op.Source.top + 1;
            if (sw <= 0 || sh <= 0)
                break;
            cairo_save(cr);
            cairo_rectangle(cr, op.Dest.left, op.Dest.top, w, h);
            cairo_clip(cr);
            cairo_translate(cr, op.Dest.left, op.Dest.top);
            cairo_scale(cr, w / sw, h / sh);
            cairo_set_source_surface(cr, pictures[op.Picture], -op.Source.left, -op.Source.top);
            cairo_paint(cr);
            cairo_restore(cr);
            break;
        }
        case RecordedOp::Mask:
            cairo_save(cr);
            cairo_rectangle(cr, op.Dest.left, op.Dest.top, w, h);
            cairo_clip(cr);
            SetCairoColour(cr, op.Colour);
            cairo_mask_surface(cr, pictures[op.Coverage], op.Dest.left - op.Source.left,
                               op.Dest.top - op.Source.top);
            cairo_restore(cr);
            break;
        case RecordedOp::Text:
        case RecordedOp::Markup:
            text(op);
            break;
        }
    }
}

/// pango layouts of one family on one cairo context, one per pixel size, made on first use.
class PangoLayouts
{
public:
    PangoLayouts(cairo_t* cr, const char* family) : mContext(cr), mFamily(family) {}
    PangoLayouts(const PangoLayouts&) = delete;
    PangoLayouts& operator=(const PangoLayouts&) = delete;
    ~PangoLayouts()
    {
        for (auto& [pixels, layout] : mLayouts)
            g_object_unref(layout);
    }
    /// The layout of the family at pixels (absolute size), its text and attributes as last set.
    PangoLayout* At(int pixels)
    {
        PangoLayout*& layout = mLayouts[pixels];
        if (layout == nullptr) {
            layout = pango_cairo_create_layout(mContext);
            PangoFontDescription* description = pango_font_description_from_string(mFamily.c_str());
            pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
            pango_layout_set_font_description(layout, description);
            pango_font_description_free(description);
        }
        return layout;
    }

private:
    cairo_t* mContext;
    std::string mFamily;
    std::map<int, PangoLayout*> mLayouts;
};
