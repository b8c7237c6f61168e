/*
 * Tests MTexturedStyle at three depths: how painters are loaded from XML, how a painter chooses
 * and draws its pictures, and how the whole style paints controls, captions, lists and trees.
 * Output is judged either from a recording drawer, which logs rectangles and colours without
 * drawing, or from a real bitmap compared pixel by pixel. Styles take the built-in library,
 * sometimes edited before use, or a small one assembled here byte by byte. The library is handed
 * over before Initialize, and painters written as XML in a test are then loaded into the finished
 * style. Probe controls carry a state assigned by the test, so no window or input is needed.
 */
#include "gui/style/MTexturedStyle.h"
#include "gui/style/MBuiltInStyle.h"

#include "graphics/MDrawer.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MFont.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/core/MControl.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MWindows.h"
#include "gui/values/MValueNumber.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "tests/graphics/PixelGrid.h"
#include "tests/gui/style/StyleTestSupport.h"
#include "xml/MResourceLibrary.h"
#include "xml/MXmlStore.h"

#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TS = MTexturedStyle;

// The argument's type decides what is stored: this overload writes text, the next one a 32-bit
// number. Fractions such as "0.523598776" go through this one.
void Set(MXmlItem& item, const char* name, const char* value)
{
    item.SetAttribute(Key(name), MXmlStore::ToVariant(MStringT<60>(value)));
}

void Set(MXmlItem& item, const char* name, int value)
{
    item.SetAttribute(Key(name), MXmlStore::ToVariant(static_cast<int32_t>(value)));
}

/// The built-in library as the GUI start loads it.
std::unique_ptr<MResourceLibrary> LoadedBuiltInLibrary()
{
    MBuiltInStyle::Embed();
    auto library = std::make_unique<MResourceLibrary>();
    MBaseStyle::LoadBuiltInLibrary(*library);
    return library;
}

// --- A library written here: a definition and raw items -----------------------------------------------

void Word(std::string& out, uint32_t v)
{
    // Appends the value as four bytes, lowest first, whatever the host's byte order: 0x0102
    // becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i));
}

/// An uncompressed 32-bit TGA whose header claims width x height, with the given pixel bytes.
std::string Tga(int width, int height, const std::string& pixels)
{
    // The 18 header bytes stay zero except for the fields set here. Type 2 is uncompressed true
    // colour, and sizes are stored low byte first, so 320 becomes 0x40 0x01. The claimed size is
    // not compared with the pixel data, which lets a test claim far more pixels than it supplies.
    std::string h(18, '\0');
    h[2] = 2;
    h[12] = static_cast<char>(width & 0xFF);
    h[13] = static_cast<char>(width >> 8);
    h[14] = static_cast<char>(height & 0xFF);
    h[15] = static_cast<char>(height >> 8);
    h[16] = 32;
    // Eight alpha bits per pixel, and bit 0x20 says that the first row stored is the top one.
    h[17] = 8 | 0x20;
    return h + pixels;
}

// The format stores blue, green, red and alpha in this order. A size of 0 x 0 gives a header
// without pixels.
std::string SolidTga(int width, int height, MColor c)
{
    std::string pixels;
    for (int i = 0; i < width * height; ++i)
        pixels += {static_cast<char>(c.Blue), static_cast<char>(c.Green), static_cast<char>(c.Red),
                   static_cast<char>(c.Alpha)};
    return Tga(width, height, pixels);
}

/// A library of the definition and the items, read back into a library object.
std::unique_ptr<MResourceLibrary> MakeLibrary(MXmlItem definition,
                                              const std::vector<std::pair<std::string, std::string>>& items)
{
    // Collects the items' bytes end to end while listing them in the definition. Offsets count
    // from the start of this data part, so the first item has offset 0 and the next one begins
    // where the first ends.
    std::string data;
    for (const auto& [id, bytes] : items) {
        MXmlItem& item = definition.GetSubItem("resources").AddSubItem("resource");
        Set(item, "id", id.c_str());
        Set(item, "offset", static_cast<int>(data.size()));
        Set(item, "size", static_cast<int>(bytes.size()));
        Set(item, "compressed", 0);
        data += bytes;
    }
    MMemoryStream mbx;
    definition.SaveMBX(mbx, 1);
    std::string out;
    // The layout is three words, namely zero, the definition's size and the data's size, followed
    // by the definition and then the data. The sizes must match what is appended below, or the
    // offsets would point at the wrong bytes.
    Word(out, 0);
    Word(out, static_cast<uint32_t>(mbx.GetSize()));
    Word(out, static_cast<uint32_t>(data.size()));
    std::string def(static_cast<size_t>(mbx.GetSize()), '\0');
    // Writing has left the position at the end, so the stream is rewound before its bytes are read
    // back.
    mbx.Seek(0, MStream::SeekOrigin::Start);
    mbx.Read(def.data(), static_cast<long long>(def.size()));
    out += def + data;
    MMemoryStream stream;
    stream.Write(out.data(), static_cast<long long>(out.size()));
    stream.Seek(0, MStream::SeekOrigin::Start);
    auto library = std::make_unique<MResourceLibrary>();
    library->Load(static_cast<MStream&>(stream)); // copied: the stream ends here
    return library;
}

/// The least definition a style initialises from: the seven required fonts.
MXmlItem MinimalDefinition()
{
    MXmlItem root(MStringT<60>("mstyle"));
    MXmlItem& fonts = root.AddSubItem("fonts");
    for (const char* name : {"normal", "bold", "italic", "small", "large1", "large2", "large3"})
        fonts.AddSubItem(name);
    // Initialize also insists on these three attributes and throws without them. The names need no
    // items behind them.
    MXmlItem& check = root.AddSubItem("controlcheckbox");
    Set(check, "iconon", "on");
    Set(check, "iconoff", "off");
    Set(check, "icongrayed", "grayed");
    return root;
}

// --- A drawer that logs the primitives --------------------------------------------------------------

class RecordingDrawer : public MDrawer
{
public:
    // One logged picture call. Kind names the primitive that was used, and the rectangles include
    // their right and bottom edges. Which bitmap was drawn is not recorded, so tests recognise a
    // picture by its place.
    struct Blit
    {
        std::string Kind;
        MRectT<int> Dest, Source;
        int Opacity;
        int Op;
    };
    std::vector<Blit> Blits;
    std::vector<std::pair<MRectT<int>, MColor>> Fills;
    // Capitals is read from the font during the call, because the style's font object is shared
    // and its flag may be changed for the next text.
    struct Text
    {
        std::string Shown;
        MRectT<int> Rect;
        int Flags;
        MColor Colour;
        bool Capitals;
    };
    std::vector<Text> Texts;
    // Covers the whole 1000 x 1000 area, so nothing is cut unless a test narrows it.
    MRectT<int> Clip{0, 0, 999, 999};

    // The drawer's state is separate from the control's. A test sets both where the painting code
    // may ask either of them.
    MControlState::Set State = MControlState::Enabled;
    MControlState::Set GetControlState() const override { return State; }
    void SetControlState(MControlState::Set state) override { State = state; }
    MRectT<int> GetClipRect() const override { return Clip; }
    void SetClipRect(const MRectT<int>& rect) override { Clip = rect; }
    int GetWidth() override { return 1000; }
    int GetHeight() override { return 1000; }
    /// Content borders and the like: a fixed 3 pixels.
    int GetMetrics(MStyleMetrics::Enum) override { return 3; }
    void StretchBlt(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Blits.push_back({"stretch", d, s, o, op});
    }
    void BitBlt(MRectT<int> d, MBitmap&, MVector2DT<int> p, unsigned char o, MColorOp::Enum op) override
    {
        // BitBlt gets a source point and no rectangle, so one of the destination's size is derived
        // here: a destination 10 wide with p.x = 5 is logged as columns 5 to 14.
        Blits.push_back({"bit", d, {p.x, p.y, p.x + d.right - d.left, p.y + d.bottom - d.top}, o, op});
    }
    void RotatedBlt(MRectT<int> d, MBitmap&, MRectT<int> s, float angle, unsigned char o,
                    MColorOp::Enum op) override
    {
        Blits.push_back({"rotated", d, s, o, op});
        // Kept outside the Blit record, so it holds the angle of the latest rotated call.
        Angle = angle;
    }
    void StretchBltArc(MRectT<int> d, MBitmap&, MRectT<int> s, double, double, unsigned char o,
                       MColorOp::Enum op) override
    {
        Blits.push_back({"arc", d, s, o, op});
    }
    void StretchBltH(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Blits.push_back({"stretchh", d, s, o, op});
    }
    void StretchBltV(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Blits.push_back({"stretchv", d, s, o, op});
    }
    void PatBltFromRect(MRectT<int> d, MBitmap&, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Blits.push_back({"pattern", d, s, o, op});
    }
    void AlignedTextOutCore(MFont& font, MRectT<int> r, const MStringT<60>& text, MSet<char> flags, MColor c,
                            MColorOp::Enum) override
    {
        Texts.push_back({text.GetSTDString(), r, static_cast<int>(flags.GetBits()), c, font.Capitals});
    }
    // Fills and outlines share one list in call order, without a note of which primitive was used.
    // A gradient is logged with its first colour only.
    void FillRectangle(MRectT<int> r, MColor c, MColorOp::Enum) override { Fills.push_back({r, c}); }
    void Rectangle(MRectT<int> r, MColor c, MColorOp::Enum) override { Fills.push_back({r, c}); }
    void FillRoundRectangle(MRectT<int> r, int, MColor c, MColorOp::Enum) override
    {
        Fills.push_back({r, c});
    }
    void RoundRectangle(MRectT<int> r, int, MColor c, MColorOp::Enum) override { Fills.push_back({r, c}); }
    void FillRectangleGradient(MRectT<int> r, MColor c, MColor, MOrientation::Enum, MColorOp::Enum) override
    {
        Fills.push_back({r, c});
    }
    float Angle = 0;
};

/// A control whose state and colourise colour the test sets.
class StateControl : public MControl
{
public:
    explicit StateControl(MControl& parent) : MControl(parent, "probe") {}
    MControlState::Set GetControlState() override { return State; }
    MControlState::Set State = MControlState::Enabled;
};

struct Textured : ::testing::Test
{
    Textured() { SandboxRoot(); }

    /// A textured style over the built-in library, its root changed by edit first.
    std::unique_ptr<TS> Made(double resize, void (*edit)(MXmlItem&) = nullptr)
    {
        // The edit runs on the loaded definition before the style gets the library, since
        // Initialize builds the painters from it. It is a plain function pointer, so a lambda
        // passed here cannot capture, and tests with parameters use static variables.
        auto style = std::make_unique<TS>();
        auto library = LoadedBuiltInLibrary();
        if (edit != nullptr)
            edit(library->GetDefinition());
        style->SetResourceLibrary(*library.release());
        MXmlItem config(MStringT<60>("StyleConfiguration"));
        config.SetAttribute(Key("Resize"), MXmlStore::ToVariant(resize));
        // The qualified name runs MBaseStyle's version even if the textured style has one of its
        // own.
        style->MBaseStyle::LoadConfiguration(config);
        style->Initialize(module);
        return style;
    }

    /// A painter loaded from XML text inside the style.
    static void LoadPainter(TS& style, TS::ControlPainter& painter, const char* xml, int mode = 0)
    {
        // Parses the text from memory and passes mode straight on to Load, where it chooses how
        // pictures are scaled. The scaling test below covers 0, 1 and -1.
        MXmlItem item;
        MMemoryStream text;
        text.Write(xml, static_cast<long long>(std::strlen(xml)));
        text.Seek(0, MStream::SeekOrigin::Start);
        item.LoadXML(text);
        painter.Load(item, style, mode);
    }

    // The order of these two members matters: desktop is bound through module, and members are
    // initialised in the order of their declaration.
    MWindowsModule module;
    MControl& desktop = module.GetDesktop();
};

// --- Loading ------------------------------------------------------------------------------------------

TEST_F(Textured, AttributesCascadeAndEnumerationsFallBack)
{
    // Attributes of the outer element pass down to the state elements unless a state sets its own.
    // A word the loader does not know is not replaced by the inherited value: "hl" has an unknown
    // op under an outer "Copy" and still ends as AlphaBlend.
    auto style = Made(1.0);
    TS::ControlPainter p;
    LoadPainter(*style, p,
                "<image op=\"Copy\" gradienttype=\"Horizontal\" cornersize=\"5\" Oversampling=\"3\" "
                "hcorner=\"4\" minw=\"8\""
                " changecolortomain0=\"160\" changecolortomain3=\"255\" changecolortomain4=\"250\">"
                "<normal gradienttype=\"\" cornertype=\"nonsense\" inversion=\"Inverted\">"
                "<image id=\"buttonimagenormal\"/></normal>"
                "<hl op=\"nonsense\" gradient=\"20\"/><clicked op=\"None\"/><disabled op=\"\"/>"
                "</image>");
    const auto& n = p.NormalPainter().Defaults;
    EXPECT_EQ(n.Painter.Op, MColorOp::Copy);                          // inherited
    EXPECT_EQ(n.Painter.GradientType, MGradientType::VerticalDouble); // empty: the fallback
    EXPECT_EQ(n.Painter.CornerType, MCornerType::Round);              // unknown: the fallback
    EXPECT_EQ(n.Painter.Inversion, MControlInversionAlgorithm::Inverted);
    EXPECT_EQ(n.Painter.CornerSize, 5);
    EXPECT_EQ(p.Painters[TS::ControlPainter::Hl].Defaults.Painter.GradientType, MGradientType::Horizontal);
    EXPECT_EQ(p.Painters[TS::ControlPainter::Hl].Defaults.Painter.Op, MColorOp::AlphaBlend);
    EXPECT_EQ(p.Painters[TS::ControlPainter::Clicked].Defaults.Painter.Op, MColorOp::None);
    EXPECT_EQ(p.Painters[TS::ControlPainter::Disabled].Defaults.Painter.Op, MColorOp::Copy); // empty: absent
    // The image: oversampling is never inherited; minw grows past twice the corner.
    ASSERT_EQ(p.NormalPainter().Images.size(), 1u);
    const auto& image = p.NormalPainter().Images[0]->Defaults;
    EXPECT_EQ(image.Oversampling, 1);
    // The corner is 4, so a picture needs more than 2 x 4 = 8 columns, and the given 8 is raised
    // to 9.
    EXPECT_EQ(image.MinWidth, 9);
    // By-colorize follows the strongest of main colours 0 to 3, never 4.
    EXPECT_EQ(image.Colorization.ByColorize, 255);
    EXPECT_TRUE(p.NormalPainter().Defined);
    // No "focused" element was given, so this painter stays undefined and a focused control is
    // served by another one, as the test of Choose shows.
    EXPECT_FALSE(p.Painters[TS::ControlPainter::Focused].Defined);
}

TEST_F(Textured, SaturationFlagsAndMissingNormal)
{
    auto style = Made(1.0);
    // In these cases the flag for the control's colour follows "colorizewithsaturation", and a
    // "colorizewithsaturation2" of 1 turns it to the opposite: 0 with 1 gives 1, and 1 with 1,
    // tested after the loop, gives 0. With neither attribute the pair is 1 and 0.
    const struct
    {
        const char* xml;
        int withSaturation, forControlColour;
    } cases[] = {
        {"<x/>", 1, 0}, // a new painter: main colours with saturation, the control's colour without
        {"<x colorizewithsaturation=\"0\"/>", 0, 0},
        {"<x colorizewithsaturation=\"1\"/>", 1, 1},
        {"<x colorizewithsaturation=\"0\" colorizewithsaturation2=\"1\"/>", 0, 1},
    };
    for (const auto& row : cases) {
        TS::ControlPainter q;
        LoadPainter(*style, q, row.xml);
        const auto& c = q.NormalPainter().Defaults.Image.Colorization;
        EXPECT_EQ(c.WithSaturation, row.withSaturation) << row.xml;
        EXPECT_EQ(c.WithSaturationControl, row.forControlColour) << row.xml;
    }
    TS::ControlPainter p;
    // There is no "normal" child here. The normal painter is still loaded, takes the outer
    // attributes such as the width of 7, and counts as defined.
    LoadPainter(*style, p, "<x colorizewithsaturation=\"1\" colorizewithsaturation2=\"1\" width=\"7\"/>");
    const auto& c = p.NormalPainter().Defaults.Image.Colorization;
    EXPECT_EQ(c.WithSaturation, 1);
    EXPECT_EQ(c.WithSaturationControl, 0);
    EXPECT_TRUE(p.NormalPainter().Defined); // loaded from an empty "normal"
    EXPECT_EQ(p.NormalPainter().Width(), 7);
}

TEST_F(Textured, ScalingModesAndOversampling)
{
    auto style = Made(2.0);
    // The factor is 2 throughout. Oversampling 3 means three stored pixels per unit, so 48 x 2 / 3
    // = 32 and the border becomes 15 x 2 / 3 = 10; with oversampling 2 the two cancel out. Mode 0
    // leaves a picture without oversampling at 48, while mode 1 doubles it to 96 and keeps the
    // border at 15. The given width of 5 gives way to the picture's.
    struct Case
    {
        const char* Xml;
        int Mode;
        int BorderX, Width, ImageWidth;
    };
    // buttonimagenormal is 48 x 40.
    const Case cases[] = {
        {"<x borderx=\"15\" width=\"5\"><normal><image id=\"buttonimagenormal\"/></normal></x>", 0, 15, 48,
         48},
        {"<x borderx=\"15\" width=\"5\"><normal><image id=\"buttonimagenormal\" "
         "Oversampling=\"2\"/></normal></x>",
         0, 15, 48, 48},
        {"<x borderx=\"15\" width=\"5\"><normal><image id=\"buttonimagenormal\" "
         "Oversampling=\"3\"/></normal></x>",
         0, 10, 32, 32},
        {"<x borderx=\"15\" width=\"5\"><normal><image id=\"buttonimagenormal\"/></normal></x>", 1, 15, 96,
         96},
        {"<x borderx=\"15\" width=\"5\"><normal><image id=\"buttonimagenormal\" "
         "Oversampling=\"2\"/></normal></x>",
         -1, 15, 48, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Xml + std::string(" mode ") + std::to_string(c.Mode));
        TS::ControlPainter p;
        LoadPainter(*style, p, c.Xml, c.Mode);
        EXPECT_EQ(p.BorderX, c.BorderX);
        EXPECT_EQ(p.NormalPainter().Images[0]->Bitmap.GetWidth(), c.ImageWidth);
        EXPECT_EQ(p.NormalPainter().Width(), c.Width);
    }
    // Mode -1 keeps the stored size until Downsample halves it.
    TS::ControlPainter p;
    LoadPainter(*style, p, cases[4].Xml, -1);
    // Halves the 48 x 40 picture to 24 x 20. FirstImageSize has to follow, because layout code
    // reads that size and not the bitmap.
    p.NormalPainter().Downsample();
    EXPECT_EQ(p.NormalPainter().Images[0]->Bitmap.GetWidth(), 24);
    EXPECT_EQ(p.NormalPainter().FirstImageSize, (MVector2DT<int>{24, 20}));
}

// --- Painting -----------------------------------------------------------------------------------------

TEST_F(Textured, StatePainterAndAlphaChoice)
{
    auto style = Made(1.0);
    TS::ControlPainter p;
    LoadPainter(
        *style, p,
        "<x normalalpha=\"1\" focusedalpha=\"2\" hlalpha=\"3\" focusedhlalpha=\"4\" clickedalpha=\"5\""
        " clickedhlalpha=\"6\" disabledalpha=\"7\"><normal/><clicked/><hl/></x>");
    using S = TS::ControlPainter;
    constexpr uint8_t E = MControlState::Enabled, F = MControlState::Focused, H = MControlState::Hot,
                      P = MControlState::Pressed;
    // Painter and alpha are chosen separately. No focused or disabled painter was given, so those
    // states use the normal one with an alpha of their own: 2 when focused, 7 when disabled. A
    // pressed control keeps the clicked painter when it is hot as well, but its alpha changes from
    // 5 to 6.
    const struct
    {
        uint8_t State;
        int Painter;
        int Alpha;
    } cases[] = {
        {0, S::Normal, 7}, // disabled without a disabled painter
        {E, S::Normal, 1},     {E | H, S::Hl, 3},      {E | F, S::Normal, 2},
        {E | F | H, S::Hl, 4}, {E | P, S::Clicked, 5}, {E | P | H, S::Clicked, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.State));
        uint8_t alpha = 0;
        // Compared by address, since Choose returns an entry of Painters and not a copy.
        EXPECT_EQ(&p.Choose(c.State, alpha), &p.Painters[c.Painter]);
        EXPECT_EQ(alpha, c.Alpha);
    }
}

TEST_F(Textured, ImageChoiceGradientAndCopyOperation)
{
    auto style = Made(1.0);
    StateControl control(desktop);
    TS::ControlPainter p;
    LoadPainter(*style, p,
                "<x color=\"FAFAFAFF\" gradient=\"20\" op=\"Copy\"><normal><image id=\"buttonimagenormal\" "
                "minw=\"40\"/>"
                "<image id=\"buttonimageclicked\" minw=\"10\"/></normal></x>");
    TS::Painter& n = p.NormalPainter();
    // The first picture asks for a width of at least 40 and the second for 10. A width of 20
    // therefore gets the second, and 5 gets none.
    EXPECT_EQ(n.ChooseImage(20, 30), n.Images[1].get());
    EXPECT_EQ(n.ChooseImage(5, 30), nullptr);
    MRectangleDrawParams r = n.RectangleParams(control, {0, 0, 9, 9}, 255);
    // The gradient moves the second colour by 20 towards the middle of the range: 0xFA is 250 and
    // falls to 230, while the darker 0x64 further down is 100 and rises to 120.
    EXPECT_EQ(r.FillColor2.Red, 230);
    EXPECT_EQ(r.FillOp, MColorOp::Copy);
    r = n.RectangleParams(control, {0, 0, 9, 9}, 127); // a half-transparent state blends
    EXPECT_EQ(r.FillOp, MColorOp::AlphaBlend);
    TS::ControlPainter dark;
    LoadPainter(*style, dark, "<x color=\"646464FF\" gradient=\"20\"/>");
    EXPECT_EQ(dark.NormalPainter().RectangleParams(control, {0, 0, 9, 9}, 255).FillColor2.Red, 120);
    // The control's paint alpha multiplies the state's (caption buttons paint at 180).
    control.PaintAlpha = 128;
    RecordingDrawer faded;
    dark.Paint(control, faded, {0, 0, 9, 9}, MControlState::Enabled, 1);
    // The state itself paints at full alpha, so the 128 that is found comes from the control's
    // PaintAlpha alone.
    ASSERT_FALSE(faded.Fills.empty());
    EXPECT_EQ(faded.Fills.back().second.Alpha, 128);
    control.PaintAlpha = 255;
    // Painted into a 5-pixel rectangle: no image, but still the rectangle.
    RecordingDrawer drawer;
    n.Paint(control, drawer, {0, 0, 4, 20}, 255, 1);
    EXPECT_TRUE(drawer.Blits.empty());
    EXPECT_FALSE(drawer.Fills.empty());
}

TEST_F(Textured, ColorizedCopiesKeepTheLast33)
{
    auto style = Made(1.0);
    StateControl control(desktop);
    TS::ControlPainter p;
    // "changecolorbycolorize" is not inherited: it is the image's own.
    LoadPainter(*style, p,
                "<x><normal><image id=\"buttonimagenormal\" changecolorbycolorize=\"255\"/></normal></x>");
    TS::Painter::Image& image = *p.NormalPainter().Images[0];
    RecordingDrawer drawer;
    control.ControlType = MControlType::Button;
    // The switch is global, so its value is saved here and restored at the end for the other
    // tests.
    const bool enabled = MWindows::EnableColorize;
    MWindows::EnableColorize = true;
    control.Colorize = MColor(10, 20, 30, 0); // alpha 0: no copy
    p.Paint(control, drawer, {0, 0, 31, 23}, MControlState::Enabled, 1);
    EXPECT_TRUE(image.Colorized.empty());
    // Uses 34 colours, one more than the cache keeps. The newest copy goes to the front, so colour
    // 33 stands there at the end and colour 0 has dropped out.
    for (int i = 0; i < 34; ++i) {
        control.Colorize = MColor(static_cast<uint8_t>(i), 0, 200, 255);
        p.Paint(control, drawer, {0, 0, 31, 23}, MControlState::Enabled, 1);
    }
    EXPECT_EQ(image.Colorized.size(), 33u);
    EXPECT_EQ(image.Colorized.front().Key, MColor(33, 0, 200, 255).GetValue());
    // The cache's peak for the built-in button picture (48 x 40): 33 copies, 253,440 bytes.
    size_t bytes = 0;
    for (const auto& copy : image.Colorized)
        bytes +=
            static_cast<size_t>(copy.Bitmap.GetWidth()) * static_cast<size_t>(copy.Bitmap.GetHeight()) * 4;
    EXPECT_EQ(bytes, 33u * 48 * 40 * 4);
    // Colour 0 was the least recently used and is gone; colour 1 comes back to the front.
    for (const auto& copy : image.Colorized)
        EXPECT_NE(copy.Key, MColor(0, 0, 200, 255).GetValue());
    // Colour 1 is by now the oldest copy still held. Using it again must not create another one;
    // it moves from the last place to the front.
    control.Colorize = MColor(1, 0, 200, 255);
    p.Paint(control, drawer, {0, 0, 31, 23}, MControlState::Enabled, 1);
    EXPECT_EQ(image.Colorized.size(), 33u);
    EXPECT_EQ(image.Colorized.front().Key, MColor(1, 0, 200, 255).GetValue());
    MWindows::EnableColorize = enabled;
}

// A fill is light by its largest component (0), its luma (1) or the grey of its relative
// luminance (2), against the limit 107: full red is light by the first and the last, navy only
// by the first, a dark red by none but the first; the grey 107 is the limit of the last.
TEST_F(Textured, AutomaticInversionByBrightnessLumaOrLuminance)
{
    struct Case
    {
        const char* Fill;
        bool Inverted[3];
    };
    // 0x6B is 107, exactly the limit: rules 0 and 2 take it as light and rule 1 does not. One step
    // up, 0x6C is light by each rule, and one step down, 0x6A is light by none.
    const Case cases[] = {
        {"FF0000FF", {true, false, true}},  {"000080FF", {true, false, false}},
        {"C80A0AFF", {true, false, false}}, {"6C6C6CFF", {true, true, true}},
        {"6B6B6BFF", {true, false, true}},  {"6A6A6AFF", {false, false, false}},
    };
    for (int rule : {0, 1, 2}) {
        // Made accepts only a function without captures, so the rule reaches the lambda through a
        // static variable, set again on each round.
        static int sRule;
        sRule = rule;
        auto style = Made(1.0, [](MXmlItem& root) {
            Set(root, "AutoColorInvertPhysical", sRule);
            Set(root, "AutoColorInvertLimit", 107);
        });
        MControl window(desktop, "w");
        // The style is given to the window, and the probe inside it is then judged by this style's
        // rule and limit. The module has no default style here.
        window.Style = style.get();
        StateControl control(window);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(rule) + " " + c.Fill);
            TS::ControlPainter p;
            LoadPainter(*style, p,
                        (std::string("<x color=\"") + c.Fill + "\" inversion=\"Automatic\"/>").c_str());
            p.NormalPainter().SetupInversion(control);
            // SetupInversion leaves its verdict in the control's flag. One control serves for all
            // cases of a rule, so the call must be able to clear the flag as well as set it.
            EXPECT_EQ(control.HasFlag(MControlFlags::Inverted), c.Inverted[rule]);
        }
    }
}

TEST_F(Textured, KnobStripFrameAndRotation)
{
    auto style = Made(1.0);
    StateControl control(desktop);
    TS::Painter painter;
    painter.Images.push_back(std::make_unique<TS::Painter::Image>());
    // A strip of ten square frames, 32 pixels each. The ratio is spread over the nine steps
    // between them: 0.6 x 9 = 5.4 picks frame 5, which starts at row 160, and 0.5 x 9 = 4.5 picks
    // frame 4 at row 128.
    painter.Images[0]->Bitmap.Create({32, 320});
    double ratio = 0.6;
    // The painter keeps the address and not the value, so assigning to ratio is enough to turn the
    // knob, and ratio must outlive the painting.
    painter.ValueRatio = &ratio;
    for (const auto& [value, top] : {std::pair{0.6, 160}, {0.5, 128}}) {
        ratio = value;
        RecordingDrawer drawer;
        painter.Paint(control, drawer, {0, 0, 31, 31}, 255, 1);
        ASSERT_FALSE(drawer.Blits.empty());
        EXPECT_EQ(drawer.Blits[0].Source.top, top) << value;
    }
    painter.Rotate = 1;
    painter.BaseAngle = 0.523598776;
    ratio = 0.5;
    RecordingDrawer drawer;
    painter.Paint(control, drawer, {0, 0, 31, 31}, 255, 1);
    ASSERT_EQ(drawer.Blits.size(), 1u);
    EXPECT_EQ(drawer.Blits[0].Kind, "rotated");
    // The base angle of 30 degrees is left free on both sides of the bottom, so the whole sweep is
    // 2 x 30 - 360 = -300 degrees. Half of it at ratio 0.5 is -150 degrees, or about -2.618.
    EXPECT_NEAR(drawer.Angle, (2 * 0.523598776 - 2 * 3.14159265358979) * 0.5, 1e-5);
}

// Knob strips of square frames stored as frame differences ("knobcompression"): what the loaded
// image holds, pixel by pixel, is the strip as drawn. The encodings are made here from their
// definitions, the alpha plane compressed by zlib itself.
TEST_F(Textured, KnobStripsStoredAsFrameDifferencesLoadAsDrawn)
{
    // Three 2 x 2 frames, each pixel different, alpha included.
    constexpr int kWidth = 2;
    constexpr int kHeight = 6;
    std::vector<uint8_t> drawn; // R, G, B, A
    // Alpha falls from 255 to 2 over the twelve pixels and the colours change with each one, so a
    // wrong frame, pixel or channel shows up. The third component wraps at 256.
    for (int i = 0; i < kWidth * kHeight; ++i)
        drawn.insert(drawn.end(), {static_cast<uint8_t>(40 + 17 * i), static_cast<uint8_t>(250 - 9 * i),
                                   static_cast<uint8_t>(i * i * 7), static_cast<uint8_t>(255 - 23 * i)});
    const auto tga = [&](const std::vector<uint8_t>& rgba) {
        std::string pixels;
        for (size_t i = 0; i < rgba.size(); i += 4)
            pixels += {static_cast<char>(rgba[i + 2]), static_cast<char>(rgba[i + 1]),
                       static_cast<char>(rgba[i]), static_cast<char>(rgba[i + 3])};
        return Tga(kWidth, kHeight, pixels);
    };
    const int frame = kWidth * kWidth * 4; // bytes of one frame
    // Form 1: every byte after the first frame is the difference to the frame above, less 128.
    std::vector<uint8_t> form1 = drawn;
    // Subtracts the frame above as drawn, not as encoded, and the bytes wrap at 256. Green goes
    // from 250 to 214 between the first pixels of frames 0 and 1: 214 - 250 - 128 = -164 is stored
    // as 92, and 92 + 128 + 250 = 470 wraps back to 214.
    for (size_t k = frame; k < drawn.size(); ++k)
        form1[k] = static_cast<uint8_t>(drawn[k] - drawn[k - frame] - 128);
    // Form 2: the colours as drawn; the alpha plane apart, each frame's alpha the difference to
    // the first frame's plus 128; the strip's own alpha is ignored.
    std::vector<uint8_t> form2 = drawn;
    std::string plane;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        // The pixel at the same place in the first frame: pixel 6 refers to pixel 2. Their alphas
        // are 117 and 209, so 117 - 209 + 128 = 36 is stored.
        const int first = i % (kWidth * kWidth);
        plane += static_cast<char>(i < kWidth * kWidth ? drawn[4 * i + 3]
                                                       : drawn[4 * i + 3] - drawn[4 * first + 3] + 128);
        // A constant that the drawn strip does not contain, so the comparison fails if the loader
        // takes alpha from the strip and not from the separate plane.
        form2[4 * i + 3] = 7;
    }
    // compressBound gives the largest size zlib may need. compress then puts the real size into
    // packedSize, and the buffer is cut to it so that no stray bytes become part of the item.
    uLongf packedSize = compressBound(static_cast<uLong>(plane.size()));
    std::string packed(packedSize, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(plane.data()), static_cast<uLong>(plane.size())),
              Z_OK);
    packed.resize(packedSize);

    // The alpha plane is found by name, the picture's id with "alpha" added: "two" has "twoalpha"
    // beside it. "lonely" holds the same strip without such an item.
    auto library = MakeLibrary(MinimalDefinition(), {{"plain", tga(drawn)},
                                                     {"one", tga(form1)},
                                                     {"two", tga(form2)},
                                                     {"twoalpha", packed},
                                                     {"lonely", tga(form2)}});
    TS style;
    style.SetResourceLibrary(*library.release());
    style.Initialize(module);
    struct Case
    {
        const char* xml;
        bool asDrawn;
    };
    const Case cases[] = {
        {R"(<knob op="Copy"><normal><image id="plain"/></normal></knob>)", true},
        {R"(<knob op="Copy"><normal><image id="one" knobcompression="1"/></normal></knob>)", true},
        {R"(<knob op="Copy"><normal><image id="two" knobcompression="2"/></normal></knob>)", true},
        // The alpha plane is read again for every image that names it.
        {R"(<knob op="Copy"><normal><image id="two" knobcompression="2"/></normal></knob>)", true},
        // No alpha plane beside it: the transparent stand-in of a picture that cannot be read.
        {R"(<knob><normal><image id="lonely" knobcompression="2"/></normal></knob>)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        TS::ControlPainter painter;
        // Mode -1 keeps the stored size, so the loaded pixels can be compared one to one with the
        // drawn ones.
        LoadPainter(style, painter, c.xml, -1);
        ASSERT_EQ(painter.NormalPainter().Images.size(), 1u);
        MBitmap& bitmap = painter.NormalPainter().Images[0]->Bitmap;
        if (!c.asDrawn) {
            ASSERT_EQ(bitmap.GetWidth(), 1);
            EXPECT_EQ(bitmap.GetPixels()[0].Alpha, 0);
            continue;
        }
        ASSERT_EQ(bitmap.GetWidth(), kWidth);
        ASSERT_EQ(bitmap.GetHeight(), kHeight);
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const MColor p = bitmap.GetPixels()[i];
            EXPECT_EQ((std::vector<int>{p.Red, p.Green, p.Blue, p.Alpha}),
                      (std::vector<int>{drawn[4 * i], drawn[4 * i + 1], drawn[4 * i + 2], drawn[4 * i + 3]}))
                << "pixel " << i % kWidth << ", " << i / kWidth;
        }
        // At the top of its range the knob shows the last frame.
        double ratio = 1.0;
        painter.NormalPainter().ValueRatio = &ratio;
        StateControl control(desktop);
        MBitmap canvas({kWidth, kWidth});
        MDrawerUsingStyle<MDrawerToMBitmap> drawer{&control, MControlState::Enabled, &style, &canvas};
        // The painters that get this far are loaded with op "Copy", so the frame replaces the
        // canvas pixels and its alpha can be compared as well as its colours.
        painter.NormalPainter().Paint(control, drawer, {0, 0, kWidth - 1, kWidth - 1}, 255, 1);
        for (int i = 0; i < kWidth * kWidth; ++i) {
            const MColor p = canvas.GetPixels()[i];
            // Skips two frames of four pixels with four bytes each: the third and last frame
            // starts at byte 32.
            const size_t at = static_cast<size_t>(4 * (2 * kWidth * kWidth + i));
            EXPECT_EQ((std::vector<int>{p.Red, p.Green, p.Blue, p.Alpha}),
                      (std::vector<int>{drawn[at], drawn[at + 1], drawn[at + 2], drawn[at + 3]}))
                << "painted pixel " << i % kWidth << ", " << i / kWidth;
        }
    }
}

TEST_F(Textured, KnobLayoutPointerAndValueButton)
{
    // The built-in knob is removed and built anew, so that the layout numbers below follow from
    // these attributes and pictures and not from the library's own knob.
    auto style = Made(1.0, [](MXmlItem& root) {
        root.DeleteSubItems("knob");
        MXmlItem& knob = root.AddSubItem("knob");
        Set(knob, "baseangle", "0.523598776");
        Set(knob, "enablepointer", 1);
        Set(knob, "selectorratio", "1.0");
        Set(knob, "enablevaluebutton", 1);
        Set(knob, "valuebuttonoffsetx", -32);
        Set(knob.AddSubItem("image").AddSubItem("normal").AddSubItem("image"), "id", "buttonimagenormal");
        Set(knob.AddSubItem("selector").AddSubItem("normal").AddSubItem("image"), "id",
            "trackerpointernormal");
        MXmlItem& button = knob.AddSubItem("valuebutton").AddSubItem("normal");
        Set(button, "height", 36);
        Set(button, "color", "FF0000FF");
        Set(button, "cornertype", "Normal");
    });
    TS::RotatorDescriptor& d = style->Knob;
    // A 48 x 40 picture: frames 48 wide; the value button at least 60 wide.
    EXPECT_EQ(d.ValueButton.NormalPainter().Width(), 60);
    StateControl knob(desktop);
    knob.ControlType = MControlType::Knob;
    knob.Size = {200, 60};
    int side = 0, top = 0, left = 0, iw = 0, f = 0;
    // In the area of 200 x 60 the square for the picture is 48 wide, the width of one frame. It is
    // centred in the height, which puts its top at (60 - 48) / 2 = 6.
    d.Layout(*style, knob.Size, side, top, left, iw, f);
    EXPECT_EQ(side, 48);
    EXPECT_EQ(top, 6);
    EXPECT_EQ(left, 0);
    RecordingDrawer drawer;
    d.Paint(*style, drawer, knob, MControlState::Enabled);
    // The value button: 32 pixels left of the square's right edge, 36 high, on the centre line.
    // (The fill is a double gradient: two halves.)
    ASSERT_FALSE(drawer.Fills.empty());
    MRectT<int> button = drawer.Fills[0].first;
    for (const auto& fill : drawer.Fills)
        button = {std::min(button.left, fill.first.left), std::min(button.top, fill.first.top),
                  std::max(button.right, fill.first.right), std::max(button.bottom, fill.first.bottom)};
    // Edges are inclusive. The square ends at column 47, and 32 less is 15, from where the button
    // runs to the control's right edge at 199. The centre line is (6 + 53) / 2 = 29, so 36 rows
    // centred on it run from 11 to 46.
    EXPECT_EQ(button, (MRectT<int>{48 - 33, 29 - 18, 199, 29 - 18 + 35}));
    // At ratio 0 (no value) the pointer stands below left of the centre: a = base - pi/2.
    const double a = 0.523598776 - 3.14159265358979 / 2;
    // The angle is 30 - 90 = -60 degrees, and the radius is 24, half of the square, since
    // "selectorratio" is 1.0. That gives a shift of about 12 to the left and 20 down.
    const int dx = static_cast<int>(std::nearbyint(std::trunc(-std::cos(a) * 24)));
    const int dy = static_cast<int>(std::nearbyint(std::trunc(-std::sin(a) * 24)));
    EXPECT_LT(dx, 0);
    EXPECT_GT(dy, 0);
    const MVector2DT<int> p = d.Pointer.NormalPainter().FirstImageSize;
    const int cx = 23, cy = (6 + 53) / 2;
    bool pointer = false;
    // The pointer is recognised by its position alone: its picture, centred on the square's middle
    // and moved by dx and dy, must be among the logged ones.
    for (const auto& blit : drawer.Blits)
        pointer |= blit.Dest.left == cx - p.x / 2 + dx && blit.Dest.top == cy - p.y / 2 + dy;
    EXPECT_TRUE(pointer);
}

TEST_F(Textured, KnobTextsTheirFlagsColoursAndCapitals)
{
    // The expected flags 24 and 25 differ in the lowest bit, which "centertext" adds.
    // "uppercasename" alone decides about the capitals of the name.
    const struct
    {
        int CenterText, UpperCaseName, Flags;
        bool LabelCapitals;
    } cases[] = {{0, 0, 24, false}, {1, 1, 25, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flags);
        // Static, because the lambda passed to Made cannot capture. They are assigned on separate
        // lines, since an initialiser on a static would run only in the first round.
        static int centerText, upperCaseName;
        centerText = c.CenterText;
        upperCaseName = c.UpperCaseName;
        auto style = Made(1.0, [](MXmlItem& root) {
            MXmlItem& knob = root.GetSubItem("knob");
            Set(knob, "centertext", centerText);
            Set(knob, "uppercasename", upperCaseName);
            Set(knob, "valuealpha", 128);
        });
        module.SetDefaultStyle(style.get());
        {
            MKnob knob(desktop, "knob", "Gain", new MValueDouble(MValueDouble::Storage::Value(0.5), 0, 1), 1);
            // The control asks for capitals in both rounds, and yet the name follows the style's
            // "uppercasename" and the value stays as it is. The flag must be set again after
            // painting.
            knob.SetFlag(MControlFlags::UpperCase, true);
            knob.Size = {200, 60};
            knob.ClientRect = {50, 10, 190, 49};
            RecordingDrawer drawer;
            style->Knob.Paint(*style, drawer, knob, MControlState::Enabled);
            ASSERT_EQ(drawer.Texts.size(), 2u);
            const int bx = knob.GetLabelContentRef().GetData()->GetBorderSizeX(drawer);
            const RecordingDrawer::Text& label = drawer.Texts[0];
            EXPECT_EQ(label.Shown, "Gain");
            // The client rectangle from row 10 to 49 is divided between the two texts, the name
            // down to 29 and the value from there on. The content's own border bx is taken off at
            // both sides.
            EXPECT_EQ(label.Rect, (MRectT<int>{50 + bx, 10, 190 - bx, 29}));
            EXPECT_EQ(label.Flags, c.Flags);
            EXPECT_EQ(label.Capitals, c.LabelCapitals);
            // The value text below, never in capitals, at value alpha then 180 of the shape colour.
            const RecordingDrawer::Text& value = drawer.Texts[1];
            EXPECT_EQ(value.Rect, (MRectT<int>{50 + bx, 29, 190 - bx, 49}));
            EXPECT_FALSE(value.Capitals);
            const int a = style->GetColor(MStdColor::Shape, &knob, MControlState::Enabled).Alpha;
            // Two alphas are multiplied one after the other. For a shape alpha of 255 the first
            // step is (256 x 128) >> 8 = 128 and the second (129 x 180) >> 8 = 90.
            EXPECT_EQ(value.Colour.Alpha, (((((a + 1) * 128) >> 8) + 1) * 180) >> 8);
            EXPECT_TRUE(knob.HasFlag(MControlFlags::UpperCase)); // as before

            // Without the value-text flag the value is cut to its rectangle: here nothing shows.
            knob.ShowValueText = 0;
            drawer.Texts.clear();
            // This clip ends at row 20 and the value's rectangle starts at 29, so they have
            // nothing in common and no text is drawn. Afterwards the clip must be the same as
            // before.
            drawer.Clip = {0, 0, 199, 20};
            style->Knob.Paint(*style, drawer, knob, MControlState::Enabled);
            ASSERT_EQ(drawer.Texts.size(), 1u);
            EXPECT_EQ(drawer.Texts[0].Shown, "Gain");
            EXPECT_EQ(drawer.Clip, (MRectT<int>{0, 0, 199, 20}));
        }
        // Comes after the knob's block has ended and before the style is destroyed at the end of
        // the round, so neither the knob nor the module is left with a style that is gone.
        module.SetDefaultStyle(nullptr);
    }
}

TEST_F(Textured, KnobMinimalSizeHoldsItsTexts)
{
    auto style = Made(1.0);
    module.SetDefaultStyle(style.get());
    {
        MKnob knob(desktop, "knob", "A long knob label",
                   new MValueDouble(MValueDouble::Storage::Value(0.5), 0, 1), 1);
        MFont& label = style->GetFont(style->Knob.LabelFont, &knob, MControlState::Enabled);
        const int labelWidth = label.GetTextWidth(MStringT<60>("A long knob label"));
        int w = 7, h = 3;
        knob.ShowValueText = 0;
        style->GetKnobMinimalClientAreaSize(knob, w, h);
        EXPECT_GE(w, labelWidth);
        EXPECT_GT(h, 3);
        // The size query has a side effect: it leaves the descriptor's label font set on the knob.
        EXPECT_EQ(knob.Font, style->Knob.LabelFont);
        // The value text counts when shown; a short label leaves the width to it.
        knob.SetLabelContent(MContent("x", 25));
        knob.ShowValueText = 1;
        int vw = 0, vh = 0;
        style->GetKnobMinimalClientAreaSize(knob, vw, vh);
        EXPECT_GT(vw, 0);
        EXPECT_LT(vw, labelWidth);
        // A rotator asks the rotator descriptor, whose label font is its own.
        knob.ControlType = MControlType::Rotator;
        // The object is still the same MKnob. Changing ControlType alone sends the query to the
        // rotator's descriptor.
        style->GetKnobMinimalClientAreaSize(knob, vw, vh);
        EXPECT_EQ(knob.Font, style->Rotator.LabelFont);
        EXPECT_NE(style->Rotator.LabelFont, style->Knob.LabelFont);
    }
    module.SetDefaultStyle(nullptr);
}

// --- The style ----------------------------------------------------------------------------------------

TEST_F(Textured, BuiltInCaptionHeightsAndCheckColumn)
{
    auto style = Made(1.0);
    // The last argument decides whether 8 pixels are added to the caption's 31. A button, or a
    // caption type of None, gives 0.
    EXPECT_EQ(style->GetCaptionHeight(MControlType::Window, MCaptionType::Small, 0), 31 + 8);
    EXPECT_EQ(style->GetCaptionHeight(MControlType::Window, MCaptionType::Small, 1), 31);
    EXPECT_EQ(style->GetCaptionHeight(MControlType::Button, MCaptionType::Small, 0), 0);
    EXPECT_EQ(style->GetCaptionHeight(MControlType::Panel, MCaptionType::None, 0), 0);
    EXPECT_EQ(style->CheckBox.On.NormalPainter().Width(), 14);
    EXPECT_EQ(style->RadioButton.On.NormalPainter().Width(), 10);
    // The radio mark sits 2 pixels into the check column.
    EXPECT_EQ((14 - 10 + 2 * 0 + 1) / 2, 2);
    // Value controls without their own element take the edit's body painter.
    EXPECT_EQ(style->EffectiveValue, &style->EditPainter.Body);
    EXPECT_EQ(style->TypeTable[MControlType::Selector].Painter, &style->EditPainter.Body);
    // Knob base angle.
    EXPECT_NEAR(style->Knob.Image.NormalPainter().BaseAngle, 0.523598776, 1e-12);
}

TEST_F(Textured, CaptionDescriptorScaling)
{
    auto style = Made(2.0);
    TS::CaptionDescriptor d;
    MXmlItem item(MStringT<60>("c"));
    Set(item, "captionheight", 28);
    Set(item, "captionimageheight", 30);
    Set(item, "contenttopborder", 3);
    Set(item, "contentbottomborder", 4);
    d.Load(item, *style, 1);
    // Of the given height of 30, the content borders take 3 + 4 and are not scaled. The remaining
    // 23 doubles to 46, and with the borders added back the height is 53.
    EXPECT_EQ(d.CaptionImageHeight, 3 + 4 + 46);
    EXPECT_EQ(d.CaptionHeight, 53);
}

/// The small panel caption as a 10-pixel band over the whole width, no borders.
TS::CaptionDescriptor& PlainPanelCaption(TS& style, uint8_t centre)
{
    // Changes the style's own descriptor in place, so the setting lasts until the next call. The
    // reference is returned so that a caller can set further fields.
    TS::CaptionDescriptor& d = style.PanelPainter.Captions[0];
    d.CaptionHeight = d.CaptionImageHeight = 10;
    d.ContentLeftBorder = d.ContentRightBorder = d.ContentTopBorder = d.ContentBottomBorder = 0;
    d.TextOffset = 0;
    d.CenterText = centre;
    return d;
}

TEST_F(Textured, ACaptionGivenAsContentIsPaintedInPlaceOfTheText)
{
    auto style = Made(1.0);
    StateControl panel(desktop);
    panel.ControlType = MControlType::Panel;
    panel.SetCaption("Never shown", MCaptionType::Small);
    panel.Size = {20, 12};
    MBitmap red({4, 4});
    red.Fill(MColor(255, 0, 0, 255));
    MContent content(red, MSet<unsigned char>(1)); // at the left of its room
    // With the border removed, the picture's 4 x 4 pixels alone determine the room, which makes
    // the expected rows and columns exact.
    content.MakeWritable().SetBorderSize({0, 0});
    panel.SetCaptionContent(content);
    const std::map<char, MColor> legend{{'.', MColor(0, 0, 0, 255)}, {'R', MColor(255, 0, 0, 255)}};
    struct Case
    {
        uint8_t Centre;
        MControlState::Set State;
        // The expected canvas, one string per row. The band takes rows 0 to 9, so content 4 high
        // starts at row (10 - 4) / 2 = 3, and when centred it starts at column (20 - 4) / 2 = 8.
        std::vector<std::string> Rows;
    };
    // Centred, the room narrows to the content around the band's middle; otherwise the content
    // keeps its own placement in the whole band. The state alphas that dim the caption text do
    // not reach it: it is painted at full opacity.
    const std::vector<Case> cases{
        {1,
         MControlState::Enabled,
         {"....................", "....................", "....................", "........RRRR........",
          "........RRRR........", "........RRRR........", "........RRRR........", "....................",
          "....................", "....................", "....................", "...................."}},
        {1,
         static_cast<MControlState::Set>(MControlState::Enabled | MControlState::Hot |
                                         MControlState::Pressed),
         {"....................", "....................", "....................", "........RRRR........",
          "........RRRR........", "........RRRR........", "........RRRR........", "....................",
          "....................", "....................", "....................", "...................."}},
        {0,
         MControlState::Enabled,
         {"....................", "....................", "....................", "RRRR................",
          "RRRR................", "RRRR................", "RRRR................", "....................",
          "....................", "....................", "....................", "...................."}},
    };
    for (const Case& c : cases) {
        PlainPanelCaption(*style, c.Centre);
        panel.State = c.State;
        MBitmap canvas({20, 12});
        canvas.Fill(MColor(0, 0, 0, 255));
        MDrawerUsingStyle<MDrawerToMBitmap> drawer{&panel, c.State, style.get(), &canvas};
        style->PaintCaptionContent(panel, drawer);
        EXPECT_EQ(BitmapToGrid(canvas, legend), JoinRows(c.Rows)) << int(c.Centre) << " " << int(c.State);
    }

    // Taller content grows its room around the middle but stays inside the band's clip.
    MBitmap tall({2, 14});
    tall.Fill(MColor(255, 0, 0, 255));
    MContent high(tall, MSet<unsigned char>(0));
    high.MakeWritable().SetBorderSize({0, 0});
    panel.SetCaptionContent(high);
    PlainPanelCaption(*style, 1);
    MBitmap canvas({20, 12});
    canvas.Fill(MColor(0, 0, 0, 255));
    MDrawerUsingStyle<MDrawerToMBitmap> drawer{&panel, MControlState::Enabled, style.get(), &canvas};
    style->PaintCaptionContent(panel, drawer);
    // The content is 14 high and the band 10, so rows 0 to 9 are red and the last two stay black
    // because of the clip. The two columns start at (20 - 2) / 2 = 9.
    std::vector<std::string> rows(12, "....................");
    for (int y = 0; y < 10; ++y)
        rows[static_cast<size_t>(y)] = ".........RR.........";
    EXPECT_EQ(BitmapToGrid(canvas, legend), JoinRows(rows));
}

TEST_F(Textured, CaptionsHaveTheirOwnUpperCaseFlagAndTheTextColour)
{
    auto style = Made(1.0);
    StateControl panel(desktop);
    panel.ControlType = MControlType::Panel;
    panel.Size = {120, 12};
    PlainPanelCaption(*style, 0).TextBW = 1;
    struct Case
    {
        bool Content, StyleUpper, CaptionUpper;
    };
    // Runs the same three flag pairs for a caption given as text and for one given as content.
    // Both must behave alike: capitals appear only if the style and the caption flag both ask for
    // them.
    for (const Case c : {Case{false, true, true}, Case{false, true, false}, Case{false, false, true},
                         Case{true, true, true}, Case{true, true, false}, Case{true, false, true}}) {
        panel.SetCaption("Title", MCaptionType::Small);
        if (c.Content)
            panel.SetCaptionContent(MContent("Title", 24));
        style->UpperCase = c.StyleUpper ? 1 : 0;
        panel.SetFlag(MControlFlags::CaptionUpperCase, c.CaptionUpper);
        // The control's own flag says the opposite; the caption's wins and the control's returns.
        panel.SetFlag(MControlFlags::UpperCase, !c.CaptionUpper);
        // Set beforehand so that the check at the end of the round shows whether painting put the
        // control's font back.
        panel.Font = MStdFont::Bold;
        // The wrapper binds the recorder to a control, a state and a style for the painting code
        // to ask. The log of the recorder underneath stays readable through it.
        MDrawerUsingStyle<RecordingDrawer> drawer{&panel, MControlState::Enabled, style.get()};
        style->PaintCaptionContent(panel, drawer);
        ASSERT_EQ(drawer.Texts.size(), 1u);
        const RecordingDrawer::Text& text = drawer.Texts[0];
        EXPECT_EQ(text.Shown, "Title");
        EXPECT_EQ(text.Capitals, c.StyleUpper && c.CaptionUpper)
            << c.Content << c.StyleUpper << c.CaptionUpper;
        // White on a panel that is not inverted, at the enabled state's full alpha.
        EXPECT_EQ(text.Colour, MColor(255, 255, 255, 255));
        EXPECT_EQ(panel.HasFlag(MControlFlags::UpperCase), !c.CaptionUpper);
        EXPECT_EQ(style->UpperCase, c.StyleUpper ? 1 : 0);
        EXPECT_EQ(panel.Font, MStdFont::Bold);
    }
    // A caption type of none paints nothing, content or not.
    panel.SetCaptionType(MCaptionType::None);
    MDrawerUsingStyle<RecordingDrawer> drawer{&panel, MControlState::Enabled, style.get()};
    style->PaintCaptionContent(panel, drawer);
    EXPECT_TRUE(drawer.Texts.empty());
}

TEST_F(Textured, VerticalTrackerFromTheTrackerAndKnobVariants)
{
    // Both trackers are removed and only "tracker" is put back. The vertical tracker then has no
    // element of its own and must take the other's picture, turned so that 32 x 12 becomes 12 x
    // 32.
    auto style = Made(1.0, [](MXmlItem& root) {
        root.DeleteSubItems("vtracker");
        root.DeleteSubItems("tracker");
        MXmlItem& t = root.AddSubItem("tracker");
        Set(t.AddSubItem("image").AddSubItem("normal").AddSubItem("image"), "id", "trackerimagenormal");
    });
    // trackerimagenormal is 32 x 12; turned for the vertical tracker.
    EXPECT_EQ(style->VTracker.Image.NormalPainter().Images[0]->Bitmap.GetWidth(), 12);
    EXPECT_EQ(style->VTracker.Image.NormalPainter().Images[0]->Bitmap.GetHeight(), 32);
    EXPECT_EQ(style->VTracker.Vertical, 1);
    // The built-in library enables "knobindisplay" only.
    EXPECT_EQ(style->VariantPointers[4], &style->Variants[4]);
    EXPECT_EQ(style->VariantPointers[3], &style->Knob);
}

TEST_F(Textured, TrackerValueRanges)
{
    auto style = Made(1.0);
    MControl window(desktop, "w");
    window.Style = style.get();
    StateControl control(window);
    // A and B are the first and last position a value can take: the track less both borders at
    // each end, 0 + 3 + 2 = 5 and 99 - 5 = 94. A value button gets room only if 1.3 times its
    // width fits into the track. It then stands at the right end, and the range stops at 42, just
    // before it.
    struct Case
    {
        int Vertical, Border, ValueBorder, ButtonWidth, TrackWidth;
        int A, B;
        MRectT<int> Button;
    };
    const Case cases[] = {
        {0, 3, 2, 0, 100, 5, 94, {0, 0, -1, -1}},
        {0, 0, 0, 80, 100, 0, 99, {0, 0, -1, -1}},  // 80 x 1.3 > 100: no button
        {0, 0, 0, 80, 124, 0, 42, {43, 0, 123, 9}}, // 104 <= 124
    };
    for (const Case& c : cases) {
        TS::TrackerDescriptor d;
        d.Vertical = static_cast<uint8_t>(c.Vertical);
        d.BorderSize = c.Border;
        d.ValueBorderSize = c.ValueBorder;
        d.ValueButtonEnabled = c.ButtonWidth > 0;
        d.ValueButton.NormalPainter().Defaults.Painter.Width = c.ButtonWidth;
        MRectT<int> track{0, 0, c.TrackWidth - 1, 9}, button;
        MVector2DT<int> pointer;
        int a = 0, b = 0;
        d.GetValuePositionRange(control, track, pointer, button, a, b, 1);
        EXPECT_EQ(a, c.A);
        EXPECT_EQ(b, c.B);
        EXPECT_EQ(button, c.Button);
    }
    // Pointers on a vertical track 10 wide: 20 x 8 stays, 6 x 4 grows to 10 x 8, and one of width
    // 0 takes the track's width without a proportional height.
    for (const auto& [size, expected] : {std::pair{MVector2DT<int>{20, 8}, MVector2DT<int>{20, 8}},
                                         {MVector2DT<int>{6, 4}, MVector2DT<int>{10, 8}},
                                         {MVector2DT<int>{0, 4}, MVector2DT<int>{10, 4}}}) {
        TS::TrackerDescriptor d;
        d.Vertical = 1;
        d.PointerEnabled = 1;
        // Assigned directly, so the rule for pointer sizes is tested without loading a picture.
        d.Pointer.NormalPainter().FirstImageSize = size;
        MRectT<int> track{0, 0, 9, 99}, button;
        MVector2DT<int> pointer;
        int a = 0, b = 0;
        d.GetValuePositionRange(control, track, pointer, button, a, b, 0);
        EXPECT_EQ(pointer, expected);
    }
}

TEST_F(Textured, BorderStandardAndResizeGripInputs)
{
    auto style = Made(1.5);
    // The window's normal painter has an image of oversampling 1: the border grows with 8 units.
    const int grown = style->ConvertStandardX(8) - 8;
    EXPECT_EQ(style->GetBorderSize(MControlType::Window, 0),
              (MVector2DT<int>{style->WindowPainter.Body.BorderX + grown,
                               style->WindowPainter.Body.BorderY + grown}));
    EXPECT_EQ(style->GetBorderSize(MControlType::Static, 0), (MVector2DT<int>{0, 0}));
}

TEST_F(Textured, CheckColumnIsHeldByTheBorderAndContentOffset)
{
    auto style = Made(1.0);
    // The check column: half of the 14-wide mark and its 2 of space, on the border and offset.
    const int g = (14 + 2 + 1) / 2;
    EXPECT_EQ(style->TypeTable[MControlType::CheckBox].Border.x, style->CheckBox.Image.BorderX + g);
    EXPECT_EQ(style->TypeTable[MControlType::CheckBox].ContentOffset.x,
              style->CheckBox.Image.ContentOffsetX + g);
}

TEST_F(Textured, TheCheckMarkStartsAtTheImagesBorderLeftOfTheLabel)
{
    auto style = Made(1.0);
    MCheckBox box(desktop, "box", MContent("Check", 24), MTypeStorage<char, char>::Value(1));
    box.Size = {80, 20};
    const int w = style->CheckBox.On.NormalPainter().Width();
    for (const int border : {0, 5}) {
        SCOPED_TRACE(border);
        // Changed on the finished style, so painting has to read the border when it draws and not
        // rely on a position worked out in Initialize.
        style->CheckBox.Image.BorderX = border;
        RecordingDrawer drawer;
        style->PaintBackground(box, drawer);
        ASSERT_FALSE(drawer.Blits.empty());
        // The "on" mark is the last picture: centred in the column [border, border + w).
        const MRectT<int> mark = drawer.Blits.back().Dest;
        // Centres the mark in the column with halves rounded up. For a mark as wide as the column
        // this is the border itself: (0 + 0 + 1) / 2 = 0 and (0 + 10 + 1) / 2 = 5.
        EXPECT_EQ(mark.left, (w - (mark.right - mark.left + 1) + 2 * border + 1) / 2);
        // The column lies in the border: the box keeps none of its own before the label.
        EXPECT_EQ(style->GetCheckBoxMarkSize(box).x, 0);
    }
}

// Each painter gets its own fill colours so the drawn colour names it: normal n, clicked n + 10,
// disabled n + 20 (red channel).
void LoadNamedPainter(TS& style, TS::ControlPainter& painter, int n, const char* inversion = "Not inverted")
{
    // The painter's number becomes the red component, written in hex. A gradient of 0 and plain
    // corners keep the fill to this one colour. With the numbers used in the tests, 1 to 8 and 41
    // and 42, the three states never overlap: 16 can only be number 6 clicked.
    char xml[400];
    std::snprintf(xml, sizeof xml,
                  "<x gradient=\"0\" cornertype=\"Normal\" inversion=\"%s\"><normal color=\"%02X0000FF\"/>"
                  "<clicked color=\"%02X0000FF\"/><disabled color=\"%02X0000FF\"/></x>",
                  inversion, n, n + 10, n + 20);
    Textured::LoadPainter(style, painter, xml);
}

TEST_F(Textured, ItemsTabsMenuBarsAndSplittersChooseTheirStatePainters)
{
    auto style = Made(1.0);
    const struct
    {
        TS::ControlPainter* painter;
        int n;
    } named[] = {{&style->TabSet.Item, 1},   {&style->TabSet.SelectedItem, 2},
                 {&style->MenuBar.Item, 3},  {&style->MenuBar.SelectedItem, 4},
                 {&style->SplitterV, 5},     {&style->SplitterH, 6},
                 {&style->ListSelector, 7},  {&style->ListSelectedItem, 8},
                 {&style->MenuSelector, 41}, {&style->MenuSelectedItem, 42}};
    for (const auto& p : named)
        LoadNamedPainter(*style, *p.painter, p.n);
    StateControl control(desktop);
    constexpr MControlState::Set on = MControlState::Enabled;
    constexpr MControlState::Set pressed = MControlState::Enabled | MControlState::Pressed;
    constexpr uint8_t enabledItem = MListItemState::Enabled;
    constexpr uint8_t selectedItem = MListItemState::Enabled | MListItemState::Selected;
    using Paint = std::function<void(MDrawer&)>;
    const MRectT<int> r{0, 0, 19, 9};
    // Each expected colour is a painter's number plus its state's offset: 22 is the selected tab
    // when disabled, 16 the dragged horizontal splitter and 28 the selected list item when
    // disabled. For an item both selected and current the selector is drawn last, so 7 is found
    // and not 8.
    const struct
    {
        const char* what;
        MControlState::Set drawerState;
        int controlType;
        Paint paint;
        int colour; // red of the last fill; -1 for none
    } cases[] = {
        {"tab", on, 0, [&](MDrawer& d) { style->PaintTabSetButton(control, d, r, 0); }, 1},
        {"selected tab", on, 0, [&](MDrawer& d) { style->PaintTabSetButton(control, d, r, 1); }, 2},
        {"tab of a disabled set", 0, 0, [&](MDrawer& d) { style->PaintTabSetButton(control, d, r, 1); }, 22},
        {"menu-bar item", on, 0, [&](MDrawer& d) { style->PaintMenuBarItem(control, d, r, 0, 1); }, 3},
        {"selected menu-bar item", on, 0, [&](MDrawer& d) { style->PaintMenuBarItem(control, d, r, 1, 1); },
         4},
        {"disabled menu-bar item", on, 0, [&](MDrawer& d) { style->PaintMenuBarItem(control, d, r, 0, 0); },
         23},
        // Only the bar being dragged looks clicked, even while the control is pressed.
        {"splitter not dragged", pressed, 0, [&](MDrawer& d) { style->PaintSplitter(control, d, r, 2, 0); },
         5},
        {"splitter dragged", on, 0, [&](MDrawer& d) { style->PaintSplitter(control, d, r, 1, 1); }, 16},
        {"selected item", on, 0, [&](MDrawer& d) { style->PaintControlItem(control, d, r, selectedItem, 0); },
         8},
        {"selected current item", on, 0,
         [&](MDrawer& d) { style->PaintControlItem(control, d, r, selectedItem, 1); }, 7},
        {"current item", on, 0, [&](MDrawer& d) { style->PaintControlItem(control, d, r, enabledItem, 1); },
         7},
        {"plain item", on, 0, [&](MDrawer& d) { style->PaintControlItem(control, d, r, enabledItem, 0); },
         -1},
        // A disabled item in an enabled list: the disabled state painter.
        {"disabled selected item", on, 0,
         [&](MDrawer& d) { style->PaintControlItem(control, d, r, MListItemState::Selected, 0); }, 28},
        {"menu row", on, MControlType::Menu,
         [&](MDrawer& d) { style->PaintControlItem(control, d, r, selectedItem, 0); }, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        control.ControlType = c.controlType;
        control.State = c.drawerState;
        RecordingDrawer drawer;
        // The drawer gets the same state as the control. Rows about a disabled item keep the
        // drawer enabled and pass the item's state in the call.
        drawer.SetControlState(c.drawerState);
        c.paint(drawer);
        EXPECT_EQ(drawer.Fills.empty() ? -1 : int(drawer.Fills.back().second.Red), c.colour);
    }
}

TEST_F(Textured, AnItemLeavesItsTextInTheSelectedItemPaintersInversion)
{
    auto style = Made(1.0);
    // The two painters disagree about inversion, so the flag left on the control shows which of
    // them the text follows. Even when the selector alone is painted, the selected item's setting
    // must win.
    LoadNamedPainter(*style, style->ListSelectedItem, 8, "Inverted");
    LoadNamedPainter(*style, style->ListSelector, 7);
    StateControl control(desktop);
    const MRectT<int> r{0, 0, 19, 9};
    const struct
    {
        uint8_t item;
        char showSelector;
        bool inverted;
    } cases[] = {
        {MListItemState::Enabled | MListItemState::Selected, 0, true},
        {MListItemState::Enabled, 1, true},  // the selector alone still sets it
        {MListItemState::Enabled, 0, false}, // nothing painted: back to the saved flag
    };
    for (const auto& c : cases) {
        // The flags start out opposite to each other: Inverted is set and SavedInverted is clear.
        // When nothing is painted, a cleared Inverted therefore shows that the saved flag was put
        // back.
        control.SetFlag(MControlFlags::SavedInverted, false);
        control.SetFlag(MControlFlags::Inverted, true);
        RecordingDrawer drawer;
        drawer.SetControlState(MControlState::Enabled);
        style->PaintControlItem(control, drawer, r, c.item, c.showSelector);
        EXPECT_EQ(control.HasFlag(MControlFlags::Inverted), c.inverted) << int(c.item) << int(c.showSelector);
    }
}

TEST_F(Textured, CheckMarksFollowTheCheckStateAndTheDrawersState)
{
    auto style = Made(1.0);
    style->StateAlphas[0] = 0.5f; // disabled
    style->CheckAlpha = 255;
    StateControl control(desktop);
    // White marks (the built-in shape colour) over black: a pixel's red is the mark's strength there.
    const auto painted = [&](uint8_t item, MControlState::Set state) {
        MBitmap target;
        target.Create({10, 10});
        for (int i = 0; i < 100; ++i)
            target.GetPixels()[i] = MColor(0, 0, 0, 255);
        MDrawerUsingStyle<MDrawerToMBitmap> drawer{&control, state, style.get(), &target};
        style->PaintControlCheck(control, drawer, {0, 0, 9, 9}, item);
        return target;
    };
    const auto brightest = [](const MBitmap& b) {
        int most = 0;
        for (int i = 0; i < b.GetWidth() * b.GetHeight(); ++i)
            most = std::max<int>(most, b.GetPixels()[i].Red);
        return most;
    };
    // Uses the first bitmap's size for both, which is enough because painted() makes each of them
    // 10 x 10.
    const auto same = [](const MBitmap& a, const MBitmap& b) {
        for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i)
            if (a.GetPixels()[i] != b.GetPixels()[i])
                return false;
        return true;
    };
    const MBitmap on = painted(1, MControlState::Enabled);
    EXPECT_TRUE(same(painted(3, MControlState::Enabled), on)); // state 3 is on
    EXPECT_FALSE(same(painted(2, MControlState::Enabled), on));
    EXPECT_FALSE(same(painted(0, MControlState::Enabled), on));
    // A disabled item (the list paints it with a drawer state without enabled): the shape colour
    // comes dimmed to 127 and the mark's factor 127 applies on top: (127 + 1) x 127 >> 8 = 63.
    EXPECT_NEAR(brightest(painted(1, 0)), brightest(on) * 63 / 255.0, 1);
}

TEST_F(Textured, TreeMarksAreDiscsAndLinesAreSolid)
{
    auto style = Made(1.0, [](MXmlItem& root) {
        root.GetSubItem("treecontrol").SetAttribute(Key("invertlinecolor"), MXmlStore::ToVariant(1));
        root.GetSubItem("treecontrol").SetAttribute(Key("parentcrossoffset"), MXmlStore::ToVariant(3));
    });
    StateControl control(desktop);
    // The control answers with black here, although the style's own shape colour is white, because
    // the module was given no default style. The pictures below depend on that, so the test stops
    // if it changes.
    ASSERT_EQ(control.GetColor(MStdColor::Shape), MColor(0, 0, 0, 255));
    // A black shape with "invertlinecolor": white lines ('#'), a white disc with a black plus ('o')
    // when closed, a white ring round a black disc when open.
    const auto paint = [&](auto draw) {
        // Runs the given drawing on a mid-grey canvas of 13 x 13 pixels and returns it as text. A
        // colour outside the legend, such as a blended rim, comes out as '?'.
        MBitmap target;
        target.Create({13, 13});
        for (int i = 0; i < 169; ++i)
            target.GetPixels()[i] = MColor(128, 128, 128, 255);
        MDrawerUsingStyle<MDrawerToMBitmap> drawer{&control, MControlState::Enabled, style.get(), &target};
        draw(drawer);
        return BitmapToGrid(target, {{'.', MColor(128, 128, 128, 255)},
                                     {'#', MColor(255, 255, 255, 255)},
                                     {'o', MColor(0, 0, 0, 255)}});
    };
    // The 13 x 13 mark: centre (6, 6), radius 13 / 2 - 2 = 4, plus arms from 0 + 3 to 12 - 3; '?'
    // are the discs' blended rims.
    EXPECT_EQ(paint([&](MDrawer& d) {
                  style->PaintTreeControlParentCross(control, d, {0, 0, 12, 12}, 6, 6, 0);
              }),
              JoinRows({".............", ".............", "....??#??....", "...???o???...", "..??##o##??..",
                        "..??##o##??..", "..#ooooooo#..", "..??##o##??..", "..??##o##??..", "...???o???...",
                        "....??#??....", ".............", "............."}));
    EXPECT_EQ(paint([&](MDrawer& d) {
                  style->PaintTreeControlParentCross(control, d, {0, 0, 12, 12}, 6, 6, 1);
              }),
              JoinRows({".............", ".............", "....??#??....", "...???o???...", "..??ooooo??..",
                        "..??ooooo??..", "..#ooooooo#..", "..??ooooo??..", "..??ooooo??..", "...???o???...",
                        "....??#??....", ".............", "............."}));
    // Both end points belong to a line: from x = 1 to 7 makes seven pixels. The second line covers
    // rows 2 to 7 and continues the left end of the first, so together they form a corner without
    // a gap.
    EXPECT_EQ(paint([&](MDrawer& d) {
                  style->PaintTreeControlLine(control, d, {1, 1}, {7, 1});
                  style->PaintTreeControlLine(control, d, {1, 2}, {1, 7});
              }),
              JoinRows({".............", ".#######.....", ".#...........", ".#...........", ".#...........",
                        ".#...........", ".#...........", ".#...........", ".............", ".............",
                        ".............", ".............", "............."}));
}

// --- Outside input ------------------------------------------------------------------------------------

TEST_F(Textured, HostileLibrariesFallBackWithoutCrashing)
{
    MXmlItem root = MinimalDefinition();
    // Missing, undecodable and absurdly sized pictures; absurd factors.
    Set(root.AddSubItem("button").AddSubItem("image").AddSubItem("normal").AddSubItem("image"), "id",
        "missing");
    MXmlItem& panel = root.AddSubItem("panel").AddSubItem("image").AddSubItem("normal");
    Set(panel.AddSubItem("image"), "id", "broken");
    MXmlItem& huge = panel.AddSubItem("image");
    Set(huge, "id", "huge");
    Set(huge, "Oversampling", 1000000);
    MXmlItem& tracker = root.AddSubItem("tracker");
    Set(tracker, "enablepointer", 1);
    Set(tracker.AddSubItem("pointer").AddSubItem("normal").AddSubItem("image"), "id", "zero");
    // Close to the 32-bit maximum of 2,147,483,647, so there is little room left for scaling the
    // height or adding borders to it.
    Set(root.GetSubItem("window").AddSubItem("smallcaption"), "captionheight", 2000000000);
    // Each item is unusable in a different way: "broken" is not a picture, "huge" claims 65535 x
    // 65535 pixels over four bytes of data, and "zero" has no pixels. "missing", named by the
    // button, is not listed at all. Initialize must still complete.
    auto library = MakeLibrary(root, {{"broken", "not a picture at all"},
                                      {"huge", Tga(65535, 65535, "tiny")},
                                      {"zero", SolidTga(0, 0, MColor())}});
    TS style;
    style.SetResourceLibrary(*library.release());
    style.Initialize(module);
    const TS::Painter& button = style.Button.Image.NormalPainter();
    ASSERT_EQ(button.Images.size(), 1u);
    EXPECT_EQ(button.Images[0]->Bitmap.GetWidth(), 1);
    EXPECT_EQ(button.Images[0]->Bitmap.GetPixels()[0].Alpha, 0);
    for (const auto& image : style.PanelPainter.Body.NormalPainter().Images)
        EXPECT_EQ(image->Bitmap.GetWidth(), 1);
    // Painting a control of each kind with it draws without failing.
    StateControl control(desktop);
    control.Size = {50, 30};
    RecordingDrawer drawer;
    // Goes through control types 0 to 24 by number with one drawer. Nothing is expected of what is
    // drawn, only that each call returns with these pictures in place.
    for (int type = 0; type < 25; ++type) {
        control.ControlType = type;
        style.PaintBackground(control, drawer);
    }
    // An image element without an id is the loader's error.
    MXmlItem noId = MinimalDefinition();
    noId.AddSubItem("edit").AddSubItem("image").AddSubItem("normal").AddSubItem("image");
    TS second;
    second.SetResourceLibrary(*MakeLibrary(noId, {}).release());
    EXPECT_THROW(second.Initialize(module), MException);
}

} // namespace
