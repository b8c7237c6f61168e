#pragma once

#include "graphics/MColorOp.h"
#include "graphics/MStyleEnums.h"
#include "gui/content/MSTML.h"
#include "gui/core/MControlTypes.h"
#include "kernel/MColor.h"
#include "kernel/MRectT.h"
#include "kernel/MRefCountedObject.h"
#include "kernel/MSet.h"
#include "kernel/MString.h"
#include "kernel/MVector2DT.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class MAlphaMask;
class MBaseBitmap;
class MBitmap;
class MContent;
class MDrawer;
class MStringFormatter;
class MVariant;
class MXmlItem;

/// The data one or more contents share: a text, an image (a bitmap, a mask drawn in a colour,
/// a standard icon or bitmap of the style), both, or a styled-text document, and how they are
/// shown. Owns its document and its kept object; borrows the bitmap or mask it shows, which the
/// caller keeps alive. Measures and paints itself through a drawer bound to the control.
class MContentData
{
public:
    /// Bits of ContentFlags.
    enum : uint16_t
    {
        HasText = 1,
        HasImage = 2,
        HasSTML = 8,
        OwnBorderX = 32,
        OwnBorderY = 64
    };
    /// Values of ImageKind.
    enum Kind : int32_t
    {
        Bitmap,
        AlphaMask,
        StdIcon,
        StdBitmap
    };

    /// Every field at its default.
    MContentData() { SetDefaults(); }
    /// Copies every field; the document is duplicated, the kept object shared.
    MContentData(const MContentData& other);
    MContentData& operator=(const MContentData&) = delete;
    virtual ~MContentData() = default;

    /// Clears what is shown and how; CustomColor, BorderSize and Alignment stay.
    void SetDefaults();
    /// Shows the text (beside an image already set).
    void Set(const MStringT<60>& text);
    /// Shows the bitmap (borrowed).
    void Set(MBitmap& bitmap);
    /// Shows the mask (borrowed) in ImageColor.
    void Set(MAlphaMask& mask);
    void Set(MStdIcon::Enum icon);
    void Set(MStdBitmap::Enum bitmap);
    /// Resets the data and shows the mark-up parsed into a new document; the single-line text
    /// flag passes to the document, the text flags return to 8. Parse errors throw.
    void SetSTML(const MStringT<60>& markup);
    /// Resets the data and shows the document, owned from now on.
    void SetSTML(std::unique_ptr<MSTML> document);
    /// The content's own borders; both become its own.
    void SetBorderSize(const MVector2DT<int>& size);
    /// The horizontal border: the own one, else the drawer's XBorderInMContent.
    int GetBorderSizeX(MDrawer& drawer) const;
    /// The vertical border: the own one, else the drawer's YBorderInMContent.
    int GetBorderSizeY(MDrawer& drawer) const;
    /// Keeps an object alive as long as this data or a copy of it shows it (a preview bitmap).
    void SetKeptObject(std::shared_ptr<void> object) { KeptObject = std::move(object); }
    /// Reads the content attributes of a control definition; mark-up errors throw.
    void LoadDefinition(MXmlItem& element);

    // --- Measuring and painting (MContent_Paint.cpp) --------------------------------------------

    /// The natural size: text unwrapped, image at its size, borders around.
    void GetSize(MContent& content, MDrawer& drawer, int& width, int& height);
    /// The height needed at width; usedWidth (may be null) receives the width then taken.
    int GetHeight(MContent& content, MDrawer& drawer, int width, int* usedWidth);
    /// The narrowest width that fits height.
    int GetWidth(MContent& content, MDrawer& drawer, int height);
    int GetMinimalWidth(MContent& content, MDrawer& drawer);
    int GetMinimalHeight(MContent& content, MDrawer& drawer);
    /// True when the content can trade width for height: a document that wraps, or a text that
    /// is not single-line (text flag 16); an image alone cannot.
    bool IsPlastic() const;
    /// Paints into rect; alignment (may be null) replaces Alignment; opacity scales every alpha.
    /// The drawer's clip is restored, also when painting throws.
    void Paint(MContent& content, MDrawer& drawer, const MRectT<int>& rect, MAlignment::Set* alignment,
               unsigned char opacity);
    /// Paints one image of the content into rect with the placement flags and opacity.
    void PaintImage(MDrawer& drawer, const MRectT<int>& rect, MBaseBitmap& image, MSet<unsigned char> flags,
                    unsigned char opacity, MColorOp::Enum op);

    // --- Fields -----------------------------------------------------------------------------------

    MSet<uint16_t> ContentFlags;
    MStringT<60> Text;
    /// Text layout flags: 1 centred, 2 right, 3 justified, 4 bottom, 8 vertically centred,
    /// 16 single line.
    MSet<char> TextFlags = MSet<char>(8);
    uint8_t TextOpacity = 255;
    /// An MStdColor index; -1 takes CustomColor.
    int32_t TextColor = 0;
    MColor CustomColor{255, 255, 255, 255};
    /// An MStdFont index; -1 takes the control's font.
    int32_t Font = -1;
    /// Image placement: 1 left, 2 right, 4 fill width, 8 top, 16 bottom, 32 fill height.
    MSet<unsigned char> ImageFlags;
    uint8_t ImageOpacity = 255;
    /// The MStdColor index masks and icons are drawn in; -1 takes CustomColor.
    int32_t ImageColor = MStdColor::Shape;
    int32_t ImageKind = Bitmap;
    /// The bitmap or mask of kinds Bitmap and AlphaMask; borrowed.
    MBaseBitmap* Image = nullptr;
    /// The enum index of kinds StdIcon and StdBitmap.
    int32_t ImageIndex = 0;
    /// The side of the image the text stands on (MSide: image right of, left of, below, above it).
    int32_t TextSide = MSide::Right;
    int32_t SpaceBetweenTextAndBitmap = 0;
    std::unique_ptr<MSTML> STML;
    int16_t BorderSizeX = 0;
    int16_t BorderSizeY = 0;
    /// Where the content sits in the painted rectangle; 5 (left, top) paints without measuring.
    MAlignment::Set Alignment = MAlignment::Left | MAlignment::Top;
    /// Kept alive while shown; copies share it, so no block shows an object another has freed.
    std::shared_ptr<void> KeptObject;
};

/// What a control, caption, item or message box shows: a handle to one shared MContentData.
/// Copies share the data under an atomic count; every change through a handle first makes the
/// data private to it (MakeWritable), so other holders keep what they were given. The data
/// itself is not guarded: holders that share a content across threads lock it themselves.
class MContent : public MRefCountedObject<MContentData>
{
public:
    /// Single line, left, vertically centred: the layout of value texts and labels.
    static constexpr char kValueTextFlags = 24;

    /// Holds no data.
    MContent() = default;
    MContent(const MStringT<60>& text, MSet<char> textFlags);
    /// A string literal, borrowed: it is not copied.
    template <std::size_t M>
    MContent(const char (&text)[M], MSet<char> textFlags) : MContent(MStringT<60>(text), textFlags)
    {}
    MContent(const MStringFormatter& text, MSet<char> textFlags);
    /// The variant's text form.
    MContent(const MVariant& value, MSet<char> textFlags);
    MContent(MStdIcon::Enum icon, MSet<unsigned char> imageFlags);
    MContent(MStdBitmap::Enum bitmap, MSet<unsigned char> imageFlags);
    /// The bitmap, borrowed.
    MContent(MBitmap& bitmap, MSet<unsigned char> imageFlags);
    /// The mask, borrowed, drawn in colour.
    MContent(MAlphaMask& mask, MStdColor::Enum colour, MSet<unsigned char> imageFlags);
    /// The document, owned from now on.
    explicit MContent(std::unique_ptr<MSTML> document);
    MContent(const MStringT<60>& text, MStdIcon::Enum icon, MSide::Enum textSide);
    template <std::size_t M>
    MContent(const char (&text)[M], MStdIcon::Enum icon, MSide::Enum textSide)
        : MContent(MStringT<60>(text), icon, textSide)
    {}
    MContent(const MStringT<60>& text, MAlphaMask& mask, MStdColor::Enum colour, MSide::Enum textSide);
    MContent(const MStringT<60>& text, MBitmap& bitmap, MSide::Enum textSide);

    /// The data, private to this handle (made when there is none, copied when shared).
    MContentData& MakeWritable();
    /// Sets the text and HasText; everything else stays.
    void SetTextValue(const MStringT<60>& text);
    /// Reads a control definition into the (writable) data.
    void LoadDefinition(MXmlItem& element);

    /// True when the content shows a text.
    bool HasText() const;
    /// The text; empty without data.
    MStringT<60> GetText() const;
    /// The text layout flags; 8 without data.
    MSet<char> GetTextFlags() const;
    /// The image to measure and paint: the referenced bitmap or mask, or the drawer's icon or
    /// bitmap; null without an image.
    MBaseBitmap* GetBitmap(MDrawer& drawer) const;

    /// Every " # " of text as one space: how texts are measured and painted.
    static void ProcessText(MStringT<60>& text);
};
