/*
 * Fills, copies and reads the shared data behind a content handle. The constructors make a block
 * with Create and fill it through the Set overloads, which store a value and raise its bit in
 * ContentFlags; those bits and ImageKind decide what is later measured and painted. Changes to an
 * existing handle start at MakeWritable, which copies a block that other handles still hold. A
 * document replaces text and image together, while a text and an image can be shown at once.
 * LoadDefinition drives the same setters from the attributes of an XML element.
 */
#include "gui/content/MContent.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

// --- MContentData ------------------------------------------------------------------------------------

MContentData::MContentData(const MContentData& other)
    : ContentFlags(other.ContentFlags), Text(other.Text), TextFlags(other.TextFlags),
      TextOpacity(other.TextOpacity), TextColor(other.TextColor), CustomColor(other.CustomColor),
      Font(other.Font), ImageFlags(other.ImageFlags), ImageOpacity(other.ImageOpacity),
      ImageColor(other.ImageColor), ImageKind(other.ImageKind), Image(other.Image),
      ImageIndex(other.ImageIndex), TextSide(other.TextSide),
      SpaceBetweenTextAndBitmap(other.SpaceBetweenTextAndBitmap),
      STML(other.STML != nullptr ? std::make_unique<MSTML>(*other.STML) : nullptr),
      BorderSizeX(other.BorderSizeX), BorderSizeY(other.BorderSizeY), Alignment(other.Alignment),
      KeptObject(other.KeptObject)
{}

// Runs in the constructor and before a document is set. Clearing ContentFlags also drops
// OwnBorderX and OwnBorderY, so an earlier border size stays stored, but the drawer's metric
// applies until the bit is raised again.
void MContentData::SetDefaults()
{
    ContentFlags = MSet<uint16_t>();
    Text = MStringT<60>();
    TextFlags = MSet<char>(8);
    TextOpacity = 255;
    TextColor = MStdColor::Text;
    Font = -1;
    ImageFlags = MSet<unsigned char>();
    ImageOpacity = 255;
    ImageColor = MStdColor::Shape;
    ImageKind = Bitmap;
    Image = nullptr;
    ImageIndex = 0;
    TextSide = MSide::Right;
    SpaceBetweenTextAndBitmap = 0;
    STML.reset();
    // This frees the object if no copy holds it; Image was cleared above, so it cannot be left
    // pointing at it.
    KeptObject.reset();
}

void MContentData::Set(const MStringT<60>& text)
{
    Text = text;
    ContentFlags = ContentFlags.With(HasText);
}

void MContentData::Set(MBitmap& bitmap)
{
    Image = &bitmap;
    ImageKind = Bitmap;
    ContentFlags = ContentFlags.With(HasImage);
}

void MContentData::Set(MAlphaMask& mask)
{
    Image = &mask;
    ImageKind = AlphaMask;
    ContentFlags = ContentFlags.With(HasImage);
}

// Image keeps any earlier pointer: for this kind GetBitmap reads only ImageIndex.
void MContentData::Set(MStdIcon::Enum icon)
{
    ImageIndex = icon;
    ImageKind = StdIcon;
    ContentFlags = ContentFlags.With(HasImage);
}

void MContentData::Set(MStdBitmap::Enum bitmap)
{
    ImageIndex = bitmap;
    ImageKind = StdBitmap;
    ContentFlags = ContentFlags.With(HasImage);
}

void MContentData::SetSTML(const MStringT<60>& markup)
{
    // Read before SetDefaults, which puts TextFlags back to 8 and would lose bit 16.
    const bool singleLine = TextFlags.Has(16);
    SetDefaults();
    ContentFlags = MSet<uint16_t>(HasSTML);
    STML = MSTML::Create();
    STML->SingleLine = singleLine;
    // Help texts and descriptions come from files and the server: malformed mark-up shows what
    // was parsed before the fault.
    try {
        STML->Load(markup);
    } catch (const MException&) {
    }
}

// A kept object must be set after this call, because SetDefaults releases it. With a null document
// HasSTML is still set: painting then draws nothing and measuring finds no more than the borders.
void MContentData::SetSTML(std::unique_ptr<MSTML> document)
{
    SetDefaults();
    ContentFlags = MSet<uint16_t>(HasSTML);
    STML = std::move(document);
}

void MContentData::SetBorderSize(const MVector2DT<int>& size)
{
    // Stored in 16 bits: a size has to lie within -32768..32767 to be kept unchanged.
    BorderSizeX = static_cast<int16_t>(size.x);
    BorderSizeY = static_cast<int16_t>(size.y);
    ContentFlags = ContentFlags.With(OwnBorderX | OwnBorderY);
}

int MContentData::GetBorderSizeX(MDrawer& drawer) const
{
    return ContentFlags.Has(OwnBorderX) ? BorderSizeX : drawer.GetMetrics(MStyleMetrics::XBorderInMContent);
}

int MContentData::GetBorderSizeY(MDrawer& drawer) const
{
    return ContentFlags.Has(OwnBorderY) ? BorderSizeY : drawer.GetMetrics(MStyleMetrics::YBorderInMContent);
}

namespace {
// An enum attribute: an empty name or one not in the table reads as 0.
template <int (*Parse)(const MStringT<60>&)>
int ReadEnum(const MXmlItem& element)
{
    // GetAttribute takes no name: it yields the attribute found by the HasAttribute call just
    // before, so no other lookup may come in between.
    const MStringT<60> name = element.GetAttribute().GetString();
    const int index = name.IsEmpty() ? 0 : Parse(name);
    return index < 0 ? 0 : index;
}
} // namespace

// Absent attributes leave their fields as they are. The document comes first because SetSTML
// resets the font, the gap and the border bits, which the attributes read after it then set; with
// a document, text, icon and bitmap are ignored.
void MContentData::LoadDefinition(MXmlItem& element)
{
    if (element.HasAttribute("stml")) {
        SetSTML(element.GetAttribute().GetString());
    } else {
        if (element.HasAttribute("text"))
            Set(element.GetAttribute().GetString());
        // One image at most: the icon wins when both are given.
        if (element.HasAttribute("icon"))
            Set(static_cast<MStdIcon::Enum>(ReadEnum<MStdIcon::ParseString>(element)));
        else if (element.HasAttribute("bitmap"))
            Set(static_cast<MStdBitmap::Enum>(ReadEnum<MStdBitmap::ParseString>(element)));
    }
    if (element.HasAttribute("font"))
        Font = ReadEnum<MStdFont::ParseString>(element);
    // An unknown name gives 0, which has neither the Left nor the Top bit, so Paint centres the
    // content both ways.
    if (element.HasAttribute("alignment"))
        Alignment = static_cast<MAlignment::Set>(ReadEnum<MAlignment::ParseString>(element));
    // Each border becomes the content's own only when its attribute is present; the other still
    // follows the style.
    if (element.HasAttribute("borderx")) {
        BorderSizeX = element.GetAttribute().GetInt16();
        ContentFlags = ContentFlags.With(OwnBorderX);
    }
    if (element.HasAttribute("bordery")) {
        BorderSizeY = element.GetAttribute().GetInt16();
        ContentFlags = ContentFlags.With(OwnBorderY);
    }
    if (element.HasAttribute("spacebetweentextandbitmap"))
        SpaceBetweenTextAndBitmap = element.GetAttribute().GetInt32();
}

// --- MContent ---------------------------------------------------------------------------------------

MContent::MContent(const MStringT<60>& text, MSet<char> textFlags)
{
    // Create gives the handle a block at its defaults; Set raises HasText, and the flags are then
    // replaced as a whole.
    MContentData& data = Create();
    data.Set(text);
    data.TextFlags = textFlags;
}

MContent::MContent(const MStringFormatter& text, MSet<char> textFlags)
    : MContent(MStringT<60>(text), textFlags)
{}

MContent::MContent(const MVariant& value, MSet<char> textFlags) : MContent(value.GetString(), textFlags) {}

MContent::MContent(MStdIcon::Enum icon, MSet<unsigned char> imageFlags)
{
    MContentData& data = Create();
    data.Set(icon);
    data.ImageFlags = imageFlags;
}

MContent::MContent(MStdBitmap::Enum bitmap, MSet<unsigned char> imageFlags)
{
    MContentData& data = Create();
    data.Set(bitmap);
    data.ImageFlags = imageFlags;
}

MContent::MContent(MBitmap& bitmap, MSet<unsigned char> imageFlags)
{
    MContentData& data = Create();
    data.Set(bitmap);
    data.ImageFlags = imageFlags;
}

MContent::MContent(MAlphaMask& mask, MStdColor::Enum colour, MSet<unsigned char> imageFlags)
{
    MContentData& data = Create();
    data.Set(mask);
    data.ImageColor = colour;
    data.ImageFlags = imageFlags;
}

MContent::MContent(std::unique_ptr<MSTML> document)
{
    Create().SetSTML(std::move(document));
}

MContent::MContent(const MStringT<60>& text, MStdIcon::Enum icon, MSide::Enum textSide)
{
    MContentData& data = Create();
    data.Set(text);
    data.Set(icon);
    data.TextSide = textSide;
}

MContent::MContent(const MStringT<60>& text, MAlphaMask& mask, MStdColor::Enum colour, MSide::Enum textSide)
{
    MContentData& data = Create();
    data.Set(text);
    data.Set(mask);
    data.ImageColor = colour;
    data.TextSide = textSide;
}

MContent::MContent(const MStringT<60>& text, MBitmap& bitmap, MSide::Enum textSide)
{
    MContentData& data = Create();
    data.Set(text);
    data.Set(bitmap);
    data.TextSide = textSide;
}

// With two handles on one block, the first to write gets a copy and the other keeps the old block.
// Use the reference at once: after this handle is copied again, writing through it would change
// both holders.
MContentData& MContent::MakeWritable()
{
    MContentData* data = GetData();
    if (data == nullptr)
        return Create();
    if (GetShareCount() < 2)
        return *data;
    // The copy is taken while this handle still holds the old block, so it cannot vanish.
    return Create(*data);
}

void MContent::SetTextValue(const MStringT<60>& text)
{
    MakeWritable().Set(text);
}

void MContent::LoadDefinition(MXmlItem& element)
{
    MakeWritable().LoadDefinition(element);
}

bool MContent::HasText() const
{
    const MContentData* data = GetData();
    return data != nullptr && data->ContentFlags.Has(MContentData::HasText);
}

// The text as stored, with any " # " still in it; measuring and painting apply ProcessText to a
// copy.
MStringT<60> MContent::GetText() const
{
    const MContentData* data = GetData();
    return data != nullptr ? data->Text : MStringT<60>();
}

MSet<char> MContent::GetTextFlags() const
{
    const MContentData* data = GetData();
    return data != nullptr ? data->TextFlags : MSet<char>(8);
}

MBaseBitmap* MContent::GetBitmap(MDrawer& drawer) const
{
    const MContentData* data = GetData();
    if (data == nullptr || !data->ContentFlags.Has(MContentData::HasImage))
        return nullptr;
    switch (data->ImageKind) {
    case MContentData::StdIcon:
        return &drawer.GetIcon(static_cast<MStdIcon::Enum>(data->ImageIndex));
    case MContentData::StdBitmap:
        return &drawer.GetBitmap(static_cast<MStdBitmap::Enum>(data->ImageIndex));
    default:
        // Kinds Bitmap and AlphaMask share this pointer, so a caller has to look at ImageKind
        // before casting it.
        return data->Image;
    }
}

void MContent::ProcessText(MStringT<60>& text)
{
    text.ReplaceAllT(MStringT<60>(" # "), MStringT<60>(" "), 1);
}
