#include "graphics/MFont.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/XmlValues.h"
#include "gui/style/MBaseStyle.h"
#include "gui/style/MBuiltInStyle.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MResourceLibrary.h"
#include "xml/MResources.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using MGuiDetail::Key;

/// Hue and saturation of c at brightness value; alpha of c.
MColor AtBrightness(MColor c, uint8_t value)
{
    unsigned char h = 0, s = 0, v = 0;
    c.GetHSV(h, s, v);
    c.SetHSV(h, s, value);
    return c;
}

/// A zlib stream of the program, read through a decompressor.
class BuiltInStream
{
public:
    // The data is not copied and must outlive this object. The const_cast only satisfies Attach;
    // the bytes are just read here.
    BuiltInStream(const unsigned char* data, int32_t size)
    {
        mMemory.Attach(const_cast<unsigned char*>(data), size);
        mZLib.Reset(&mMemory, 0, 0);
    }
    MStream& Get() { return mZLib; }

private:
    // Declared before the decompressor that points to it, so it is destroyed after it. That
    // pointer also means an object of this class must stay where it was built.
    MMemoryStream mMemory;
    MZLibStream mZLib;
};

/// Whether the stream's bytes lie in the program's embedded library, which lives as long as the
/// process.
bool IsInEmbeddedLibrary(MMemoryStream& stream)
{
    // The pointers may belong to unrelated blocks, where the built-in < has no specified result;
    // std::less guarantees a total order.
    const std::less<const unsigned char*> before;
    const unsigned char* data = stream.GetData();
    // The whole range must lie inside, its end included, as a stream that only starts in the
    // library could not be read in place.
    return MModuleResourceBuffer != nullptr && data != nullptr && !before(data, MModuleResourceBuffer) &&
           !before(MModuleResourceBuffer + MModuleResourceBufferSize, data + stream.GetSize());
}

} // namespace

void MBaseStyle::Initialize(MWindowsModule& module)
{
    MStyle::Initialize(module);
    // Only the first run without a library loads the default one; a library set earlier, or loaded
    // by a previous run, is kept.
    if (mLibrary == nullptr)
        LoadDefaults();
    MXmlItem& root = GetResources().GetDefinition();

    Inverted = static_cast<uint8_t>(MGuiDetail::IntOf(root, "InvertColors", 0));
    UpperCase = static_cast<uint8_t>(MGuiDetail::IntOf(root, "EnableUpperCase", 1));
    LoadMainColors(root, MainColors);
    // Copied before the inversion below, which would otherwise lose the colours as configured.
    ConfiguredMainColors = MainColors;
    if (Inverted != 0)
        for (int i = 0; i < 5; ++i) {
            MColor& c = MainColors[i];
            // Inversion turns the largest channel m into 255 - m and scales the others with it,
            // which keeps hue and saturation: (200, 100, 50) becomes (55, 27, 13).
            const int m = std::max({c.Red, c.Green, c.Blue});
            // Black has no channel ratios to keep and would divide by zero, so it becomes white.
            if (m == 0) {
                c = MColor(255, 255, 255, c.Alpha);
                continue;
            }
            c.Red = static_cast<uint8_t>(c.Red * (255 - m) / m);
            c.Green = static_cast<uint8_t>(c.Green * (255 - m) / m);
            c.Blue = static_cast<uint8_t>(c.Blue * (255 - m) / m);
        }

    Resize = 1.0;
    if (const MVariant* resize = MGuiDetail::FindValue(root, "Resize")) {
        const double value = resize->GetDouble();
        // Infinite, NaN and values below 0.1 count as unset: 0.05 gives 1.0, not a tiny interface.
        Resize = std::isfinite(value) && value >= 0.1 ? value : 1.0;
    }
    // Set before the pictures are loaded, as LoadStyleBitmap tests this factor to decide on
    // rescaling. The three parts multiply: a Resize of 1.5 at a DPI factor of 2 gives 3 when Scale
    // is 1.
    mResizeFactor = Resize * MWindows::GetMainDPIFactor() * Scale;

    // These types get no layout border; the entries of the other types are left as they stand.
    for (int type : {MControlType::Empty, MControlType::NoBackground, MControlType::Window})
        DefaultLayoutBorders[static_cast<size_t>(type)] = {0, 0};
    for (int m = 0; m < 50; ++m) {
        // The default goes through the same scaling as a value from the XML, so both are written
        // in unscaled units.
        int value = MGuiDetail::IntOf(root, MStyleMetrics::Names[m], MStyleMetrics::Defaults[m]);
        if (MStyleMetrics::ConvertStandard[m] == 1)
            value = ConvertStandardX(value);
        else if (MStyleMetrics::ConvertStandard[m] == 2)
            value = ConvertStandardY(value);
        Metrics[static_cast<size_t>(m)] = value;
    }
    // Adds what a gap of 2 gains by scaling: nothing where 2 stays 2, and 2 more where it becomes
    // 4.
    Metrics[MStyleMetrics::DefLayoutSpace] += ConvertStandardX(2) - 2;
    // Zero stands for "not set" and becomes 128, so a style cannot ask for a limit of 0.
    if (Metrics[MStyleMetrics::AutoColorInvertLimit] == 0)
        Metrics[MStyleMetrics::AutoColorInvertLimit] = 128;

    const int iconSide = ConvertStandardY(13);
    IconSize = {iconSide, iconSide};
    // The switch lies near the middle of the two sizes: a side of 17 is enlarged from the 13-pixel
    // pictures, one of 18 is reduced from the 26-pixel ones.
    IconSet = iconSide >= 18 ? static_cast<const void*>(MBuiltInStyle::Icons26) : MBuiltInStyle::Icons13;
    // GetIcon decodes only empty masks, so without this a second run would keep icons of the old
    // size.
    for (MAlphaMask& icon : Icons)
        icon.Clear();

    const bool invertBitmaps = static_cast<uint8_t>(MGuiDetail::IntOf(root, "invertbitmaps", 0)) != 0;
    for (int b = 0; b < 5; ++b) {
        MBitmap& bitmap = Bitmaps[static_cast<size_t>(b)];
        LoadStyleBitmap(bitmap,
                        MStringFormatter("bitmap{0}").arg(MStringT<60>(MStdBitmap::Names[b])).GetText(), 1);
        // Applied after LoadStyleBitmap has filled the bitmap afresh, so running Initialize twice
        // does not turn it back.
        if (invertBitmaps)
            bitmap.Invert();
    }

    InitializeFonts(root);

    // The brightness given to the status colours below, so that they look as strong as the text
    // beside them.
    uint8_t reference = 255;
    if (Metrics[MStyleMetrics::NoColor2ForTextAndShapes] != 0) {
        Colors[MStdColor::Text] = Colors[MStdColor::Shape] = MColor(255, 255, 255);
        ContrastColors[MStdColor::Text] = ContrastColors[MStdColor::Shape] = MColor(0, 0, 0);
    } else {
        const MColor c = MainColors[2];
        const int v = std::max({c.Red, c.Green, c.Blue});
        MColor c2(0, 0, 0, c.Alpha);
        // The pair consists of a light standard colour and a dark contrast colour. A light main
        // colour is paired with black; a dark one becomes the contrast itself, and its largest
        // channel is raised to 255 for the standard: (60, 30, 0) gives (255, 127, 0). Black has no
        // hue to raise and is paired with white.
        if (v <= 127)
            c2 = v == 0
                     ? MColor(255, 255, 255, c.Alpha)
                     : MColor(static_cast<uint8_t>(c.Red * 255 / v), static_cast<uint8_t>(c.Green * 255 / v),
                              static_cast<uint8_t>(c.Blue * 255 / v), c.Alpha);
        const MColor standard = v >= 128 ? c : c2;
        const MColor contrast = v >= 128 ? c2 : c;
        Colors[MStdColor::Text] = Colors[MStdColor::Shape] = standard;
        ContrastColors[MStdColor::Text] = ContrastColors[MStdColor::Shape] = contrast;
        // At least 128 whichever colour was configured, because the standard colour is the light
        // one of the pair.
        reference = std::max({standard.Red, standard.Green, standard.Blue});
    }
    MXmlItem& colours = root.GetSubItem("colors");
    const char* const indicatorNames[3] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        MColor colour(0, 0, 0);
        if (const MVariant* attribute = MGuiDetail::FindValue(colours, indicatorNames[i]))
            colour.ParseString(attribute->GetString());
        // Counts on red, green and blue being consecutive in the enum and in the order of the
        // names above. Inverted controls get the same hue at brightness 128, dark enough for a
        // light fill.
        Colors[MStdColor::Red + i] = AtBrightness(colour, reference);
        ContrastColors[MStdColor::Red + i] = AtBrightness(Colors[MStdColor::Red + i], 128);
    }
    // The order is that of the indexes StateFactor reads, so the two must change together.
    const char* const alphaNames[4] = {"disabledalpha", "focusedalpha", "highlightedalpha", "clickedalpha"};
    for (int i = 0; i < 4; ++i) {
        const MVariant* attribute = MGuiDetail::FindValue(colours, alphaNames[i]);
        StateAlphas[static_cast<size_t>(i)] = attribute != nullptr ? attribute->GetFloat() : 1.0f;
    }

    MXmlItem& rendering = root.GetSubItem("contentrendering");
    for (int type = 0; type < 25; ++type)
        ContentRendering[static_cast<size_t>(type)].Load(rendering.GetSubItem(MControlType::Names[type]));

    // Every library names its three check marks: a library of fonts alone is refused here.
    MXmlItem& check = root.GetSubItem("controlcheckbox");
    // Read in the order the errors name them; kept by check state (off, on, grayed).
    const char* const checkIds[3] = {"iconon", "iconoff", "icongrayed"};
    const int checkState[3] = {1, 0, 2};
    for (int i = 0; i < 3; ++i)
        LoadStyleAlphaMask(
            CheckMasks[static_cast<size_t>(checkState[i])],
            check.GetExistingAttribute(MStringAndHashT<24>(MStringT<60>(checkIds[i]))).GetString(), 1);
    CheckAlpha = static_cast<uint8_t>(MGuiDetail::IntOf(check, "alpha", 255));
}

// Without a "height" both outputs keep what they had, even if a width is given. InitializeFonts
// relies on this to lay a face's dimensions over those of its font element.
void MBaseStyle::LoadFontDimensions(MXmlItem& item, float factor, float& width, float& height)
{
    const MVariant* h = MGuiDetail::FindValue(item, "height");
    if (h == nullptr)
        return;
    height = h->GetFloat() * factor;
    const MVariant* w = MGuiDetail::FindValue(item, "width");
    width = (w != nullptr ? w->GetFloat() : 0.0f) * factor;
    // A missing, too small or NaN width takes the height; the negated test is what catches NaN. A
    // height of 12 with factor 3 and no width gives 36 for both. This must precede the conversion
    // below, or the height would be converted twice, once for each axis.
    if (!(width >= 1.0f))
        width = height;
    // Fractions are cut off before the conversion, so 12.8 counts as 12.
    width = static_cast<float>(ConvertStandardX(static_cast<int>(width)));
    height = static_cast<float>(ConvertStandardY(static_cast<int>(height)));
}

// For each font, tries the named faces in document order, then the font file named by "id", then a
// list of common families, then the first system font. Each source is used only if those before it
// failed.
void MBaseStyle::InitializeFonts(MXmlItem& root)
{
    MXmlItem& fonts = root.GetExistingSubItemOrException("fonts");
    // The library's fonts by id, each read once: the eight sizes share three files. Those of the
    // program's embedded library are read in place; others are copied, as the library may go.
    std::vector<std::pair<std::string, MFontFileBytes>> files;
    for (int f = 0; f < 8; ++f) {
        MFont& font = Fonts[static_cast<size_t>(f)];
        float factor = 1.0f;
        MXmlItem* element = nullptr;
        // Large4 is optional: without an element of its own it is built from that of Large3 at
        // three times the size.
        if (f == MStdFont::Large4 && !fonts.HasSubItem(MStdFont::Names[f])) {
            element = &fonts.GetExistingSubItemOrException(MStdFont::Names[MStdFont::Large3]);
            factor = 3.0f;
        } else {
            element = &fonts.GetExistingSubItemOrException(MStdFont::Names[f]);
        }
        // These values apply when neither the element nor a face has a height; they are then used
        // without conversion.
        float width = 0.0f;
        float height = 12.0f;
        LoadFontDimensions(*element, factor, width, height);

        bool loaded = false;
        MXmlItem* firstFace = nullptr;
        MXmlItem::IteratorName faces;
        for (faces.Reset(*element, "face"); !loaded && ++faces;) {
            MXmlItem& face = *faces.GetCurrent();
            const MStringT<60> name = face.GetAttribute(Key("name"), MStringT<60>());
            if (name.IsEmpty())
                continue;
            // Remembered even if it fails to load, since its size, weight and slant still guide
            // the fallback fonts. Faces without a name are passed over before this.
            if (firstFace == nullptr)
                firstFace = &face;
            // A height given by a face also stays in force for the faces after it and for the
            // file, until another one replaces it.
            LoadFontDimensions(face, factor, width, height);
            try {
                // Each attempt starts from an empty font, so nothing of a failed one is carried
                // into the next. Only an MException leads on to the next source.
                font.Clear();
                font.Load(MFontStyle{name, MGuiDetail::IntOf(face, "bold", 0) != 0,
                                     MGuiDetail::IntOf(face, "italic", 0) != 0, true, height, width});
                loaded = true;
            } catch (const MException&) {
            }
        }
        if (!loaded && element->HasAttribute(Key("id"))) {
            try {
                const MStringT<60> id = element->GetAttribute(Key("id"), MStringT<60>());
                const std::string key = id.GetSTDString();
                auto file = std::find_if(files.begin(), files.end(),
                                         [&](const auto& read) { return read.first == key; });
                if (file == files.end()) {
                    MMemoryStream& stream = GetResources().Get(id).GetMemoryStream();
                    // Evaluated before the entry is added, so a failed read leaves no entry behind
                    // and the next size with this id tries again.
                    files.emplace_back(key, IsInEmbeddedLibrary(stream)
                                                ? MFontFileBytes::InPlace(
                                                      stream.GetData(), static_cast<size_t>(stream.GetSize()))
                                                : MFontFileBytes::Read(stream));
                    // Looked up again because emplace_back may move the vector's storage, which
                    // invalidates the old iterator.
                    file = files.end() - 1;
                }
                font.Clear();
                font.LoadFile(file->second, static_cast<char>(MGuiDetail::IntOf(*element, "bold", 0)),
                              static_cast<char>(MGuiDetail::IntOf(*element, "italic", 0)), height, width);
                loaded = true;
            } catch (const MException&) {
            }
        }
        if (!loaded) {
            // An empty element takes the place of a missing face: it has no height, bold or
            // italic, so the dimensions stay and the style is regular.
            MXmlItem none("face");
            MXmlItem& face = firstFace != nullptr ? *firstFace : none;
            // Applied again because later faces may have overwritten the size that belongs to the
            // first one.
            LoadFontDimensions(face, factor, width, height);
            const bool bold = MGuiDetail::IntOf(face, "bold", 0) != 0;
            const bool italic = MGuiDetail::IntOf(face, "italic", 0) != 0;
            // Debian has none of the first four; its own sans faces come before whatever sorts
            // first in the system's list (a maths font).
            for (const char* name :
                 {"Roboto", "D-Din", "Arial", "Tahoma", "DejaVu Sans", "Liberation Sans"}) {
                try {
                    font.Clear();
                    font.Load(MFontStyle{MStringT<60>(name), bold, italic, true, height, width});
                    loaded = true;
                    break;
                } catch (const MException&) {
                }
            }
            // The last resort takes whichever system font comes first and sets up its processor
            // directly, so bold and italic are not considered. An empty list ends the whole
            // initialisation.
            if (!loaded) {
                MFont::ScanSystemFonts();
                if (MFont::SystemFonts.empty())
                    throw MException("", "No fonts are available on the system.", 0);
                font.Clear();
                font.Processor = MFontProcessor::GetFontProcessor(*MFont::SystemFonts.front(), height, width);
                font.Height = height;
                font.Width = width;
            }
        }
        // The request the font answers, as a system face's load records it.
        font.Height = height;
        font.Width = width;
        const MVariant* spacing = MGuiDetail::FindValue(*element, "spacebetweenchars");
        // Stored in 64ths and rounded to nearest: 0.5 gives 32 and -0.25 gives -16. The resize
        // factor is not applied to it here.
        font.LetterSpacing =
            static_cast<int32_t>(std::lround((spacing != nullptr ? spacing->GetFloat() : 0.0f) * 64.0f));
        font.VerticalShift = MGuiDetail::IntOf(*element, "verticalshift", 0);
        font.VerticalSpace = MGuiDetail::IntOf(*element, "verticalspace", 0);
    }
}

void MBaseStyle::LoadStyleBitmap(MBitmap& bitmap, const MStringT<60>& id, char rescale)
{
    MResourceLibrary& library = GetResources();
    if (library.Exists(id)) {
        MResourceLibrary::Item& item = library.Get(id);
        try {
            // The format is found by trying: whatever LoadTGA refuses is read as JPEG, and if that
            // fails too, the exception goes to the caller.
            bitmap.LoadTGA(item, 0);
        } catch (const MException&) {
            bitmap.LoadJPG(item.GetStream());
        }
    } else {
        bitmap.Create({1, 1});
        bitmap.GetPixels()[0] = MColor(0, 0, 0, 0);
    }
    // Factors from 1 up to 1.5 keep the picture's own size: 1.25 changes nothing, while 0.75 and
    // 1.5 resample it. The tiny tolerances keep rounding errors in the product from pushing 1 or
    // 1.5 over the edge.
    if (rescale != 0 && (mResizeFactor < 0.9999999999 || mResizeFactor + 1e-10 >= 1.5))
        bitmap.ChangeSize({ConvertStandardX(bitmap.GetWidth()), ConvertStandardY(bitmap.GetHeight())}, 0);
    bitmap.SetFlag(MBitmapFlags::StandardUnits, false);
}

void MBaseStyle::LoadStyleAlphaMask(MAlphaMask& mask, const MStringT<60>& id, char rescale)
{
    MResourceLibrary& library = GetResources();
    if (library.Exists(id)) {
        try {
            mask.Load(library.Get(id).GetStream());
        } catch (const MException&) {
        }
    } else {
        mask.Clear();
    }
    // Unlike bitmaps, masks are converted at any factor, so a check mark also grows between 1 and
    // 1.5.
    if (rescale != 0)
        mask.ChangeSize({ConvertStandardX(mask.GetWidth()), ConvertStandardY(mask.GetHeight())}, 0);
    mask.SetFlag(MBitmapFlags::StandardUnits, false);
}

MCursor& MBaseStyle::GetCursor(int cursor)
{
    const int index = cursor >= 0 && cursor < 16 ? cursor : 0;
    MCursor& record = Cursors[static_cast<size_t>(index)];
    // Decoded once and kept; Initialize does not reset it. If decoding fails, the picture remains
    // null, the record is returned without one and the next call tries again.
    if (record.Picture == nullptr) {
        const MBuiltInStyle::Cursor& source = MBuiltInStyle::CursorBuffers[index];
        try {
            BuiltInStream stream(source.Data, source.Size);
            // Owned here while LoadTGA may still throw; release hands it to the record only once
            // it is complete.
            auto bitmap = std::make_unique<MBitmap>();
            bitmap->LoadTGA(stream.Get(), 0);
            bitmap->SetScale(2);
            record.SetPicture(bitmap.release(), static_cast<int16_t>(source.HotX),
                              static_cast<int16_t>(source.HotY));
        } catch (const MException&) {
        }
    }
    return record;
}

MCursor& MBaseStyle::GetCursor(int cursor, MControl&, MControlState::Set)
{
    return GetCursor(cursor);
}

MAlphaMask& MBaseStyle::GetIcon(MStdIcon::Enum icon, MControl*, MControlState::Set)
{
    const int index = icon >= 0 && icon < 138 ? icon : 0;
    MAlphaMask& mask = Icons[static_cast<size_t>(index)];
    // An empty mask marks an icon not yet decoded. Before Initialize there is no table to decode
    // from, and the empty mask itself is returned.
    if ((mask.GetWidth() == 0 || mask.GetHeight() == 0) && IconSet != nullptr) {
        // IconSet is untyped in the header, so this cast must match the element type of both
        // tables, and each needs an entry for every icon index.
        const MBuiltInStyle::Picture& source = static_cast<const MBuiltInStyle::Picture*>(IconSet)[index];
        try {
            BuiltInStream stream(source.Data, source.Size);
            mask.Load(stream.Get());
            mask.SetFlag(MBitmapFlags::StandardUnits, false);
            mask.ChangeSize(IconSize, 2);
        } catch (const MException&) {
        }
    }
    return mask;
}
