/*
 * Checks MBaseStyle over the built-in resource library and over small libraries built in memory:
 * first the library's own contents, then metrics, fonts, icons and colours after initialisation,
 * then configuration and the answers a style gives to controls. The embedded fonts and pictures
 * are judged by outside witnesses, namely the font files on disk, FreeType and ImageMagick's
 * command line tools, so those tests need them installed. Style tests drive the object in a fixed
 * order: library, then an optional configuration, then Initialize. The font fallback test swaps
 * MFont's process-wide face list, folders and cache switch and puts them back, because later tests
 * share them.
 */
#include "gui/style/MBaseStyle.h"
#include "gui/style/MBuiltInStyle.h"

#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "gui/values/MValueNumber.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "kernel/MException.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/gui/style/StyleTestSupport.h"
#include "xml/MResourceLibrary.h"
#include "xml/MResources.h"
#include "xml/MXmlItemIterators.h"
#include "xml/MXmlStore.h"

#include "tests/io/TestSandbox.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads from the stream's current position until Read returns zero or less, so an error ends the
// loop just like the end of the data and the bytes gathered so far are returned. Short reads are
// fine because only the reported count is appended.
std::string ReadAll(MStream& stream)
{
    std::string out;
    char buffer[65536];
    for (long long got; (got = stream.Read(buffer, sizeof(buffer))) > 0;)
        out.append(buffer, static_cast<size_t>(got));
    return out;
}

// Binary mode keeps the bytes untouched for an exact comparison. A file that cannot be opened
// yields an empty string, so a font missing on the machine shows up as a mismatch in the caller.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Returns the command's standard output with its error output mixed in, so the message of a
// missing tool appears in the failed comparison. The exit status is dropped, and a pipe that
// cannot be opened gives an empty result.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[256];
    // fgets stops at a newline or after 255 characters, so a longer line arrives in pieces that
    // are joined here.
    while (pipe != nullptr && fgets(buffer, sizeof(buffer), pipe) != nullptr)
        out += buffer;
    if (pipe != nullptr)
        pclose(pipe);
    return out;
}

// Stores the value as text even where it looks like a number. Tests that need a numeric attribute
// call ToVariant on the number themselves.
void SetText(MXmlItem& item, const char* name, const char* value)
{
    item.SetAttribute(Key(name), MXmlStore::ToVariant(MStringT<60>(value)));
}

/// A module to initialise styles for, with the sandbox as its data folders.
struct StyleFixture : ::testing::Test
{
    StyleFixture() { SandboxRoot(); }

    /// A style over the built-in library with the root's "Resize" set.
    std::unique_ptr<MBaseStyle> Made(double resize, MXmlItem* configuration = nullptr)
    {
        auto style = std::make_unique<MBaseStyle>();
        // release() gives up the test's ownership: the library is passed on as a plain reference
        // and nothing here deletes it.
        style->SetResourceLibrary(*BuiltInLibrary().release());
        MXmlItem config("StyleConfiguration");
        if (configuration != nullptr)
            config = *configuration;
        // Set after the caller's element has been copied in, so the resize argument wins over a
        // "Resize" which that element may carry.
        config.SetAttribute(Key("Resize"), MXmlStore::ToVariant(resize));
        // Loaded before Initialize, so that sizes, fonts and colours are made from this
        // configuration. A test that changes the factor later has to repeat both calls in this
        // order.
        style->LoadConfiguration(config);
        style->Initialize(module);
        return style;
    }

    // Styles are initialised for this module, and it outlives them: a style held by a test's local
    // variable is destroyed before the fixture's members are.
    MWindowsModule module;
};

// --- The library itself, checked by things we did not write ------------------------------------------

TEST(BuiltInLibrary, FontsAreDebiansFilesAndOpenInFreeType)
{
    // Two independent checks for each font: the bytes must equal the installed file, and FreeType
    // must open them from memory and find the expected family name.
    auto library = BuiltInLibrary();
    const std::string dir = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/";
    const std::pair<const char*, const char*> fonts[] = {{"fontRobotoRegular", "Roboto-Regular.ttf"},
                                                         {"fontRobotoItalic", "Roboto-Italic.ttf"},
                                                         {"fontRobotoLight", "Roboto-Light.ttf"}};
    FT_Library freetype = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&freetype), 0);
    for (const auto& [id, file] : fonts) {
        SCOPED_TRACE(id);
        MResourceLibrary::Item& item = library->Get(id);
        EXPECT_FALSE(item.IsCompressed()); // read in place through GetMemoryStream
        const std::string bytes = ReadAll(item.GetMemoryStream());
        EXPECT_EQ(bytes, FileBytes(dir + file));
        FT_Face face = nullptr;
        // FreeType does not copy the buffer it is given, so bytes must stay alive until
        // FT_Done_Face below. Index 0 asks for the first face in the file.
        ASSERT_EQ(FT_New_Memory_Face(freetype, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                     static_cast<FT_Long>(bytes.size()), 0, &face),
                  0);
        EXPECT_STREQ(face->family_name, "Roboto");
        FT_Done_Face(face);
    }
    FT_Done_FreeType(freetype);
}

// Walks the whole definition and demands that whatever it names exists as an item, then has
// ImageMagick decode some of the pictures. The fixed count guards the walk itself: if it reached
// fewer elements, the existence checks alone would still pass.
TEST(BuiltInLibrary, ImagesDecodeWithImageMagickAndEveryNamedIdResolves)
{
    auto library = BuiltInLibrary();
    MXmlItem& root = library->GetDefinition();
    // Every id the XML names (painter images, fonts, check marks) is an item of the library.
    int named = 0;
    MXmlItem::IteratorRecursive all;
    for (all.Reset(root); ++all;) {
        MXmlItem& item = *all.GetCurrent();
        // rfind starting at position 0 can match only at the start, so this skips "resources" and
        // its "resource" children. Their ids define items instead of referring to them and would
        // inflate the count.
        if (item.GetName().GetSTDString().rfind("resource", 0) == 0)
            continue;
        // One element may carry more than one of these attributes: the check-mark element has
        // three and adds three to the count.
        for (const char* attribute : {"id", "iconon", "iconoff", "icongrayed"})
            if (item.HasAttribute(Key(attribute))) {
                ++named;
                EXPECT_TRUE(library->Exists(item.GetAttribute(Key(attribute), MStringT<60>())))
                    << item.GetAttribute(Key(attribute), MStringT<60>()).GetSTDString();
            }
    }
    // fonts, check marks, painter images (plain controls, edits and displays name the panel's
    // caption bands; the focused chosen tab names its picture twice)
    EXPECT_EQ(named, 8 + 3 + 44 + 9 + 2);
    // These ids are put together from MStdBitmap::Names with "bitmap" in front, so they are
    // checked apart from the ids that the definition names.
    for (const char* bitmap : MStdBitmap::Names)
        EXPECT_TRUE(library->Exists(MStringT<60>(("bitmap" + std::string(bitmap)).c_str()))) << bitmap;

    const std::string folder = FreshFolder();
    const std::pair<const char*, const char*> images[] = {
        {"bitmapyes", "64x64"},
        {"bitmapexclamation", "64x64"},
        // Tiles repeated over windows and displays; a knob face at twice its size.
        {"windowimagenormal", "16x16"},
        {"displayimagenormal", "16x16"},
        {"knobimagenormal", "96x96"},
    };
    for (const auto& [id, size] : images) {
        SCOPED_TRACE(id);
        const std::string path = folder + "/" + id + ".tga";
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the shell command opens it.
        std::ofstream(path, std::ios::binary) << ReadAll(library->Get(id).GetStream());
        // The sandbox's folder name holds quotes: the shell takes the path from the environment.
        setenv("STYLE_IMAGE", path.c_str(), 1);
        // Size and channel list are printed as one string, so a single comparison covers the
        // dimensions and the presence of an alpha channel.
        EXPECT_EQ(Shell("identify -format '%wx%h %[channels]' \"$STYLE_IMAGE\""),
                  std::string(size) + " srgba");
    }
    // The picture itself: the green of the "yes" bitmap at its centre, as ImageMagick reads it.
    setenv("STYLE_IMAGE", (folder + "/bitmapyes.tga").c_str(), 1);
    EXPECT_EQ(Shell("convert \"$STYLE_IMAGE\" -format '%[pixel:p{10,32}]' info:"), "srgba(70,167,88,1)");
}

// Pins values that other tests build on: the limit 107 and the normal height 12 return in the
// metrics test, and MainColor3 is the default colour that the configuration test expects.
TEST(BuiltInLibrary, RootAttributesAndFontTableAreTheFixedOnes)
{
    auto library = BuiltInLibrary();
    MXmlItem& root = library->GetDefinition();
    EXPECT_EQ(root.GetName().GetSTDString(), "mstyle");
    EXPECT_EQ(root.GetAttribute(Key("MainColor3"), MStringT<60>()).GetSTDString(), "016989FF");
    EXPECT_EQ(root.GetExistingAttribute(Key("AutoColorInvertLimit")).GetInt32(), 107);
    EXPECT_EQ(root.GetExistingAttribute(Key("ValueButtonColorize")).GetInt32(), 255);
    MXmlItem& fonts = root.GetExistingSubItemOrException("fonts");
    const struct
    {
        const char* name;
        const char* id;
        int height;
    } rows[] = {{"normal", "fontRobotoRegular", 12}, {"bold", "fontRobotoBold", 12},
                {"italic", "fontRobotoItalic", 12},  {"small", "fontRobotoRegular", 11},
                {"large1", "fontRobotoLight", 17},   {"large2", "fontRobotoLight", 19},
                {"large3", "fontRobotoLight", 22},   {"large4", "fontRobotoLight", 58}};
    for (const auto& row : rows) {
        MXmlItem& font = fonts.GetExistingSubItemOrException(row.name);
        EXPECT_EQ(font.GetAttribute(Key("id"), MStringT<60>()).GetSTDString(), row.id) << row.name;
        EXPECT_EQ(font.GetExistingAttribute(Key("height")).GetInt32(), row.height) << row.name;
    }
    EXPECT_EQ(fonts.GetSubItem("small").GetExistingAttribute(Key("width")).GetInt32(), 10);
}

// The raw block loads as a library of its own whose root is "solution", unlike the "mstyle" root
// that BuiltInLibrary() delivers.
TEST(BuiltInLibrary, TheEmbeddedBlockServesTheLibraryAndTheNotices)
{
    MMemoryStream block;
    // The cast is needed because Attach takes a non-const pointer. The stream is declared before
    // the library and is therefore destroyed after it, so the library can go on reading from it.
    block.Attach(const_cast<unsigned char*>(MBuiltInStyle::Block), MBuiltInStyle::BlockSize);
    MResourceLibrary outer;
    outer.Load(block);
    EXPECT_EQ(outer.GetDefinition().GetName().GetSTDString(), "solution");
    const std::string notices = ReadAll(outer.Get("notices").GetStream());
    EXPECT_NE(notices.find("Apache"), std::string::npos);
    EXPECT_NE(notices.find("fonts-dejavu-core"), std::string::npos);
}

// --- Initialisation -----------------------------------------------------------------------------------

TEST_F(StyleFixture, MetricsFontsIconsAndColoursAtThreeSizes)
{
    // Expected values per factor. Scaled sizes are the value at factor 1 times the factor, rounded
    // half to even: a window border of 3 gives 4.5 and so 4 at 1.5, while an icon side of 13 gives
    // 19.5 and so 20. DefLayoutSpace at 1.5 is 1 + 3 - 2 = 2.
    struct Case
    {
        double resize;
        int defGridLayoutSpace, defLayoutSpace, windowBorderY, maxIconY, splitter, iconSide, normalHeight;
        bool bigIcons;
    };
    // DefLayoutSpace: 1 + ConvertStandardX(2) - 2; icons ConvertStandardY(13) (26-pixel set from 18).
    const Case cases[] = {{1.0, 8, 1, 3, 16, 6, 13, 12, false},
                          {1.5, 12, 2, 4, 24, 9, 20, 18, true},
                          {2.0, 16, 3, 6, 32, 12, 26, 24, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resize);
        auto style = Made(c.resize);
        EXPECT_DOUBLE_EQ(style->GetResizeFactor(), c.resize);
        EXPECT_EQ(style->GetMetrics(MStyleMetrics::DefGridLayoutSpace), c.defGridLayoutSpace);
        EXPECT_EQ(style->GetMetrics(MStyleMetrics::DefLayoutSpace), c.defLayoutSpace);
        EXPECT_EQ(style->GetMetrics(MStyleMetrics::WindowBorderSizeY), c.windowBorderY);
        EXPECT_EQ(style->GetMetrics(MStyleMetrics::MaxStdIconSizeY), c.maxIconY);
        EXPECT_EQ(style->GetMetrics(MStyleMetrics::HSplitterSize), c.splitter);
        // Unscaled, and the library's own values.
        EXPECT_EQ(style->GetMetrics(MStyleMetrics::YSpaceInMContent), 2);
        EXPECT_EQ(style->GetMetrics(MStyleMetrics::AutoColorInvertLimit), 107);
        EXPECT_EQ(style->GetMetrics(MStyleMetrics::ValueButtonAlpha), 130);
        EXPECT_EQ(style->GetMetrics(MStyleMetrics::SelectorAlpha), 200);
        EXPECT_EQ(style->IconSize.x, c.iconSide);
        // The icon side decides the set: 13 stays below 18 and uses the smaller one, while 20 and
        // 26 use the larger.
        EXPECT_EQ(style->IconSet == MBuiltInStyle::Icons26, c.bigIcons);
        MAlphaMask& ok = style->GetIcon(MStdIcon::Ok, nullptr, 0);
        EXPECT_EQ(ok.GetWidth(), c.iconSide);
        EXPECT_EQ(ok.GetHeight(), c.iconSide);
        MFont& normal = style->GetFont(MStdFont::Normal, nullptr, 0);
        ASSERT_TRUE(normal.IsLoaded());
        EXPECT_DOUBLE_EQ(normal.Height, c.normalHeight);
        // Not scaled: the same 7 is expected at factors 1, 1.5 and 2, while the height above
        // grows.
        EXPECT_EQ(normal.VerticalSpace, 7);
        EXPECT_TRUE(normal.Capitals);
        // The font table gives 58, so the heights here are 58, 87 and 116.
        EXPECT_DOUBLE_EQ(style->Fonts[MStdFont::Large4].Height, style->ConvertStandardY(58));
        // Message bitmaps stay at their size up to 1.5, then follow the factor.
        EXPECT_EQ(style->GetBitmap(MStdBitmap::Yes, nullptr, 0).GetWidth(),
                  c.resize < 1.5 ? 64 : style->ConvertStandardX(64));
        // Main colour 2 is white: text and shape white, contrast black; the indicators at its brightness.
        EXPECT_EQ(style->GetColor(MStdColor::Text, nullptr, 0), MColor(255, 255, 255));
        EXPECT_EQ(style->ContrastColors[MStdColor::Shape], MColor(0, 0, 0));
        EXPECT_EQ(std::max({style->Colors[MStdColor::Green].Red, style->Colors[MStdColor::Green].Green,
                            style->Colors[MStdColor::Green].Blue}),
                  255);
        EXPECT_EQ(style->CheckMasks[1].GetWidth(), style->ConvertStandardX(8));
    }
}

// Initialises a style once from a copied library and once from the embedded one, then compares the
// addresses of the font bytes. Equal addresses within a group show sharing, and an address inside
// the block shows that nothing was copied.
TEST_F(StyleFixture, FontsOfOneLibraryFileShareItsBytesAndTheEmbeddedLibrarysAreNotCopied)
{
    // Eight sizes over four files: each file is read once per start, and the program's embedded
    // library (which lives as long as the process) is read in place.
    const std::string dir = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/";
    const struct
    {
        std::vector<MStdFont::Enum> fonts;
        const char* file;
    } groups[] = {
        {{MStdFont::Normal, MStdFont::Small}, "Roboto-Regular.ttf"},
        {{MStdFont::Bold}, "Roboto-Bold.ttf"},
        {{MStdFont::Italic}, "Roboto-Italic.ttf"},
        {{MStdFont::Large1, MStdFont::Large2, MStdFont::Large3, MStdFont::Large4}, "Roboto-Light.ttf"}};
    MBuiltInStyle::Embed();
    // std::less orders unrelated pointers reliably, which the built-in comparison does not
    // promise. It is needed because the font bytes may lie outside the embedded block.
    const std::less<const unsigned char*> before;
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded library" : "library copied from it");
        std::unique_ptr<MBaseStyle> style;
        if (embedded) {
            // Built by hand, since Made takes its library from BuiltInLibrary(), whose font bytes
            // are expected to lie outside the block.
            style = std::make_unique<MBaseStyle>();
            auto* library = new MResourceLibrary;
            MBaseStyle::LoadBuiltInLibrary(*library);
            style->SetResourceLibrary(*library);
            style->Initialize(module);
        } else {
            style = Made(1.0);
        }
        std::vector<const unsigned char*> files;
        for (const auto& group : groups) {
            SCOPED_TRACE(group.file);
            const MFontFileBytes& first = style->Fonts[group.fonts[0]].Processor->GetFontBytes();
            ASSERT_NE(first.Data, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.Data), first.Size),
                      FileBytes(dir + group.file));
            // Both ends are tested: the data must not start before the block, and the block must
            // not end before the data does.
            const bool inBlock =
                !before(first.Data, MBuiltInStyle::Block) &&
                !before(MBuiltInStyle::Block + MBuiltInStyle::BlockSize, first.Data + first.Size);
            EXPECT_EQ(inBlock, embedded);
            // Copy is set when the bytes had to be taken out of the library, and null when they
            // are read in place.
            EXPECT_EQ(first.Copy == nullptr, embedded);
            // Keeps one address per file, in the order of groups, for the checks after the loop
            // that different files do not share bytes.
            files.push_back(first.Data);
            for (MStdFont::Enum font : group.fonts) {
                const MFontFileBytes& bytes = style->Fonts[font].Processor->GetFontBytes();
                EXPECT_EQ(bytes.Data, first.Data) << font;
                EXPECT_EQ(bytes.Copy, first.Copy) << font;
                // Each face still measures at its own size.
                EXPECT_GT(style->Fonts[font].GetTextWidth("Wg"), 0) << font;
            }
        }
        EXPECT_NE(files[0], files[1]);
        EXPECT_NE(files[1], files[2]);
        // Sharing the bytes must not merge the sizes: these two fonts use the same file at heights
        // 11 and 12, and the pair below at 17 and 58.
        EXPECT_LT(style->Fonts[MStdFont::Small].GetTextWidth("Wide"),
                  style->Fonts[MStdFont::Normal].GetTextWidth("Wide"));
        EXPECT_LT(style->Fonts[MStdFont::Large1].GetTextWidth("Wide"),
                  style->Fonts[MStdFont::Large4].GetTextWidth("Wide"));
    }
}

TEST_F(StyleFixture, ConversionsRoundHalfToEvenOutsideTheDeadBand)
{
    struct Case
    {
        double factor;
        int in, out;
    };
    const Case cases[] = {{1.005, 3, 3}, {1.5, 3, 4}, {1.5, 5, 8}, {1.5, 7, 10}, {2.0, -3, -6}, {0.5, 3, 2}};
    for (const Case& c : cases) {
        auto style = Made(c.factor);
        EXPECT_EQ(style->ConvertStandardX(c.in), c.out) << c.factor << " " << c.in;
        EXPECT_EQ(style->ConvertStandardY(c.in), c.out) << c.factor << " " << c.in;
    }
    // A resize below 0.1 counts as 1.
    EXPECT_DOUBLE_EQ(Made(0.05)->GetResizeFactor(), 1.0);
}

// Repeated requests must return the same object with the same pixel buffer. A new Initialize at
// another factor has to make the icon again, 26 wide in place of 13. The old reference and data
// pointer are not used after that point.
TEST_F(StyleFixture, IconsDecodeOnceAndAgainAfterANewInitialize)
{
    auto style = Made(1.0);
    MAlphaMask& first = style->GetIcon(MStdIcon::Play, nullptr, 0);
    const uint8_t* data = first.GetData();
    EXPECT_EQ(&style->GetIcon(MStdIcon::Play, nullptr, 0), &first);
    EXPECT_EQ(style->GetIcon(MStdIcon::Play, nullptr, 0).GetData(), data);
    // Some coverage, not an empty picture.
    int covered = 0;
    // The mask is read as one byte per pixel. More than ten pixels above half strength tell a real
    // picture from a blank one.
    for (int i = 0; i < first.GetWidth() * first.GetHeight(); ++i)
        covered += data[i] > 128 ? 1 : 0;
    EXPECT_GT(covered, 10);
    MXmlItem config("StyleConfiguration");
    config.SetAttribute(Key("Resize"), MXmlStore::ToVariant(2.0));
    style->LoadConfiguration(config);
    style->Initialize(module);
    EXPECT_EQ(style->GetIcon(MStdIcon::Play, nullptr, 0).GetWidth(), 26);
}

TEST_F(StyleFixture, CursorsDecodeAtDoubleDensityWithTheirHotSpots)
{
    auto style = Made(1.0);
    // Hot spots as x and y for cursors 0 to 15. Values such as 35 and 36 lie beyond half of the
    // 64-pixel width, so they count stored pixels and not units at scale 2.
    const int hot[16][2] = {{1, 1},  {14, 22}, {25, 22}, {13, 19}, {19, 1},  {25, 18}, {8, 0}, {14, 5},
                            {10, 0}, {35, 33}, {30, 18}, {30, 23}, {36, 16}, {10, 0},  {1, 1}, {1, 1}};
    for (int i = 0; i < 16; ++i) {
        MCursor& cursor = style->GetCursor(i);
        ASSERT_NE(cursor.Picture, nullptr) << i;
        EXPECT_EQ(cursor.Picture->GetWidth(), 64);
        EXPECT_EQ(cursor.Picture->GetScale(), 2);
        EXPECT_EQ(cursor.HotSpotX, hot[i][0]) << i;
        EXPECT_EQ(cursor.HotSpotY, hot[i][1]) << i;
    }
    MBitmap* arrow = style->GetCursor(0).Picture;
    EXPECT_EQ(style->GetCursor(0).Picture, arrow); // decoded once
}

TEST_F(StyleFixture, InversionTurnsTheBrightnessOfTheMainColoursOver)
{
    MXmlItem config("StyleConfiguration");
    config.SetAttribute(Key("InvertColors"), MXmlStore::ToVariant(int32_t{1}));
    SetText(config, "MainColor0", "1F1F1FFF");
    SetText(config, "MainColor1", "000000FF");
    auto style = Made(1.0, &config);
    // A grey turns into 255 minus its value: 0x1F is 31 and gives 224, or 0xE0, and black gives
    // 255. MainColors holds the turned colours, while ConfiguredMainColors keeps what the
    // configuration said.
    EXPECT_EQ(style->MainColors[0], MColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(style->MainColors[1], MColor(255, 255, 255));
    EXPECT_EQ(style->ConfiguredMainColors[0], MColor(0x1F, 0x1F, 0x1F));
    // Main colour 2 (white) becomes black: text and shape turn white, contrast black.
    EXPECT_EQ(style->Colors[MStdColor::Text], MColor(255, 255, 255));
}

// --- Fonts and libraries ------------------------------------------------------------------------------

/// A minimal library: "fonts" with the seven required elements, optionally "controlcheckbox".
std::unique_ptr<MResourceLibrary> FontsLibrary(bool withCheck, const char* normalId = nullptr)
{
    auto library = std::make_unique<MResourceLibrary>();
    MXmlItem& root = library->GetDefinition();
    root.SetName(MStringT<60>("mstyle"));
    MXmlItem& fonts = root.AddSubItem("fonts");
    // "large4" is not among the required seven. When it is absent the style derives it from
    // "large3": 22 x 3 = 66.
    for (const char* name : {"normal", "bold", "italic", "small", "large1", "large2", "large3"}) {
        MXmlItem& font = fonts.AddSubItem(name);
        font.SetAttribute(Key("height"), MXmlStore::ToVariant(int32_t{22}));
        // Without an id the style looks for a system face, and an id that matches no item leads to
        // the same fallback.
        if (normalId != nullptr)
            SetText(font, "id", normalId);
    }
    if (withCheck) {
        // These names have no items behind them. Initialize insists on the attributes being
        // present, while the pictures they name may be absent and then give empty masks.
        MXmlItem& check = root.AddSubItem("controlcheckbox");
        SetText(check, "iconon", "on");
        SetText(check, "iconoff", "off");
        SetText(check, "icongrayed", "grayed");
    }
    return library;
}

// Shows which parts of a definition are required. Missing check-mark attributes or a missing
// "fonts" element make Initialize throw MException, whereas absent colours, mask pictures and
// limits are replaced by defaults.
TEST_F(StyleFixture, AFontsOnlyLibraryIsRefusedTheMinimalOneInitialises)
{
    MBaseStyle refused;
    refused.SetResourceLibrary(*FontsLibrary(false).release());
    // A try block and not EXPECT_THROW, because the message is compared as well. FAIL reports the
    // case in which nothing was thrown.
    try {
        refused.Initialize(module);
        FAIL() << "a library without check marks initialised";
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(), "Could not find required attribute (iconon).");
    }

    MBaseStyle minimal;
    minimal.SetResourceLibrary(*FontsLibrary(true).release());
    minimal.Initialize(module);
    // "large4" is "large3" tripled; no "id" named a resource, so a system face stands in.
    EXPECT_DOUBLE_EQ(minimal.Fonts[MStdFont::Large4].Height, 66);
    EXPECT_TRUE(minimal.Fonts[MStdFont::Normal].IsLoaded());
    EXPECT_EQ(minimal.CheckMasks[1].GetWidth(), 0); // absent masks are empty
    EXPECT_EQ(minimal.GetMetrics(MStyleMetrics::AutoColorInvertLimit), 128);
    // Absent main colours: mid grey, colour 4 that grey made transparent.
    EXPECT_EQ(minimal.MainColors[3], MColor(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(minimal.MainColors[4], MColor(0x7F, 0x7F, 0x7F, 0));

    MBaseStyle noFonts;
    auto library = FontsLibrary(true);
    library->GetDefinition().DeleteSubItems("fonts");
    noFonts.SetResourceLibrary(*library.release());
    EXPECT_THROW(noFonts.Initialize(module), MException);
}

TEST_F(StyleFixture, AFontWithoutItsResourceFallsBackToAnInstalledSansFace)
{
    // With Roboto installed, Roboto stands in.
    MBaseStyle style;
    style.SetResourceLibrary(*FontsLibrary(true, "missing").release());
    style.Initialize(module);
    ASSERT_TRUE(style.Fonts[0].IsLoaded());
    EXPECT_EQ(style.Fonts[0].Processor->Face.GetSTDString(), "Roboto");

    // With DejaVu's folder alone, DejaVu Sans: not the maths face that sorts first. The scan
    // appends to the list, which holds Roboto when the style above scanned rather than found it
    // in a look-up cache an earlier test wrote: the list is set aside, then given back.
    std::vector<std::unique_ptr<MFontDescriptor>> everyFace;
    // The swap leaves SystemFonts empty, so the scan below lists just what the DejaVu folder
    // holds. everyFace keeps the former list until it is swapped back.
    everyFace.swap(MFont::SystemFonts);
    const std::vector<MStringT<60>> saved = MFont::FontFolders;
    const bool cached = MFont::EnableSystemCache;
    MFont::FontFolders = {MStringT<60>("/usr/share/fonts/truetype/dejavu")};
    // The cache is switched off too, since a remembered answer could name a face from outside the
    // new folder list.
    MFont::EnableSystemCache = false;
    MFont::ReScanSystemFonts();
    MBaseStyle dejavu;
    dejavu.SetResourceLibrary(*FontsLibrary(true, "missing").release());
    dejavu.Initialize(module);
    EXPECT_EQ(dejavu.Fonts[0].Processor->Face.GetSTDString(), "DejaVu Sans");
    // The fonts let go of their faces while the DejaVu list is still MFont's current one. After
    // the swap below, those descriptors sit in everyFace and are destroyed at the end of the test.
    for (MFont& font : dejavu.Fonts)
        font.Clear();
    MFont::FontFolders = saved;
    MFont::EnableSystemCache = cached;
    MFont::SystemFonts.swap(everyFace);
}

// --- Configuration ------------------------------------------------------------------------------------

TEST_F(StyleFixture, ConfigurationLoadsSavesAndCompares)
{
    // Made is not used here, because it would load a configuration at once and the first check
    // needs a style that has never loaded one.
    auto style = std::make_unique<MBaseStyle>();
    style->SetResourceLibrary(*BuiltInLibrary().release());
    // A fresh style writes no colour scheme.
    MXmlItem fresh("StyleConfiguration");
    style->SaveConfiguration(fresh);
    EXPECT_FALSE(fresh.HasAttribute(Key("ColorScheme")));

    // An empty element: "Resize" 1, scheme 0, not inverted, upper case, the library's colours.
    MXmlItem empty("StyleConfiguration");
    style->LoadConfiguration(empty);
    style->Initialize(module);
    EXPECT_EQ(style->ColorScheme, 0);
    EXPECT_EQ(style->Inverted, 0);
    EXPECT_EQ(style->UpperCase, 1);
    EXPECT_EQ(style->ConfiguredMainColors[3], MColor(0x01, 0x69, 0x89));

    // The scheme is read from text as a leading integer: "12abc" gives 12, "abc" gives 0 and "-3"
    // stays negative. SaveConfiguration leaves a negative scheme out but writes zero. One style
    // serves for every row, so each load must replace the scheme of the row before.
    const std::pair<const char*, int> schemes[] = {{"-3", -3}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"7", 7}};
    for (const auto& [text, value] : schemes) {
        MXmlItem config("StyleConfiguration");
        SetText(config, "ColorScheme", text);
        style->LoadConfiguration(config);
        EXPECT_EQ(style->ColorScheme, value) << text;
        MXmlItem saved("StyleConfiguration");
        style->SaveConfiguration(saved);
        EXPECT_EQ(saved.HasAttribute(Key("ColorScheme")), value >= 0) << text;
    }

    // No configuration above named a colour, so the MainColor0 written here comes from the
    // library. Comparing the style with its own output must report no difference.
    MXmlItem saved("StyleConfiguration");
    style->SaveConfiguration(saved);
    EXPECT_EQ(saved.GetAttribute(Key("MainColor0"), MStringT<60>()).GetSTDString(), "505C63FF");
    EXPECT_TRUE(style->IsSameConfiguration(saved));

    MXmlItem nearly("StyleConfiguration");
    // A factor that differs by 1e-11 still counts as the same, so small rounding differences do
    // not make a configuration look changed.
    nearly.SetAttribute(Key("Resize"), MXmlStore::ToVariant(1.0 + 1e-11));
    EXPECT_TRUE(style->IsSameConfiguration(nearly)); // absent colours are not compared
    MXmlItem other("StyleConfiguration");
    SetText(other, "MainColor2", "FF0000FF");
    EXPECT_FALSE(style->IsSameConfiguration(other));
    MXmlItem inverted("StyleConfiguration");
    inverted.SetAttribute(Key("InvertColors"), MXmlStore::ToVariant(int32_t{1}));
    EXPECT_FALSE(style->IsSameConfiguration(inverted));
}

TEST_F(StyleFixture, ASchemePastTheLastPresetDropsTheColourKeys)
{
    auto style = std::make_unique<MBaseStyle>();
    style->SetResourceLibrary(*BuiltInLibrary().release());
    MXmlItem config("StyleConfiguration");
    config.SetAttribute(Key("SetDefaultColors"), MXmlStore::ToVariant(int32_t{1}));
    config.SetAttribute(Key("ColorScheme"), MXmlStore::ToVariant(int32_t{99}));
    config.SetAttribute(Key("InvertColors"), MXmlStore::ToVariant(int32_t{1}));
    for (const char* key : {"MainColor0", "MainColor1", "MainColor2", "MainColor3", "MainColor4"})
        SetText(config, key, "FF0000FF");
    // Works on the element and not on the style. With "SetDefaultColors" set and no preset for
    // scheme 99 to supply replacements, the inversion and colour keys are removed and the scheme
    // number stays.
    style->PreProcessConfiguration(config);
    EXPECT_FALSE(config.HasAttribute(Key("InvertColors")));
    EXPECT_FALSE(config.HasAttribute(Key("MainColor0")));
    EXPECT_FALSE(config.HasAttribute(Key("MainColor4")));
    EXPECT_TRUE(config.HasAttribute(Key("ColorScheme")));
}

// Each index is looked up by itself, so MainColor3 is read although 1 and 2 are missing. A missing
// index becomes mid grey, except 4, which takes colour 3 with alpha 0.
TEST(BaseStyleColours, MainColoursAreReadPerIndex)
{
    MXmlItem item("preset");
    SetText(item, "MainColor0", "FF0000FF");
    SetText(item, "MainColor3", "102030FF");
    MArray<MColor, 5, 0> colours;
    MBaseStyle::LoadMainColors(item, colours);
    EXPECT_EQ(colours[0], MColor(255, 0, 0));
    EXPECT_EQ(colours[1], MColor(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(colours[2], MColor(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(colours[3], MColor(0x10, 0x20, 0x30));
    EXPECT_EQ(colours[4], MColor(0x10, 0x20, 0x30, 0)); // colour 3, transparent
}

TEST_F(StyleFixture, ColourAnswersFollowStateAndReadability)
{
    auto style = Made(1.0);
    // Entry 0 applies to a disabled control and entry 2 to a hot one. A state of Hot without
    // Enabled takes both factors.
    style->StateAlphas = {0.5f, 1.0f, 0.8f, 1.0f};
    MControl window(module.GetDesktop(), "w");
    // Disabled and highlighted: 255 x 0.5 x 0.8 = 102.
    EXPECT_EQ(style->GetColor(MStdColor::Text, &window, MControlState::Hot).Alpha, 102);
    // Without a control the colour is not dimmed, although the state is the same.
    EXPECT_EQ(style->GetColor(MStdColor::Text, nullptr, MControlState::Hot).Alpha, 255);
    // Light shapes on a plain control: a dark grey is lifted to full brightness, a mid one stays.
    const MColor lifted = style->AdjustColor(MColor(40, 40, 40), &window, MControlState::Enabled);
    EXPECT_EQ(lifted, MColor(255, 255, 255));
    EXPECT_EQ(style->AdjustColor(MColor(130, 130, 130), &window, MControlState::Enabled),
              MColor(130, 130, 130));
    // The inactive colour follows the alpha of main colour 4: 0 stays 0, and 255 comes out as 128.
    style->MainColors[4] = MColor(1, 2, 3, 0);
    EXPECT_EQ(style->GetInactiveColor(nullptr).Alpha, 0);
    style->MainColors[4].Alpha = 255;
    EXPECT_EQ(style->GetInactiveColor(nullptr).Alpha, 128);
    // The control's own answers go through its window's style.
    module.SetDefaultStyle(style.get());
    EXPECT_EQ(window.GetColor(MStdColor::Shape),
              style->GetColor(MStdColor::Shape, &window, window.GetControlState()));
    EXPECT_EQ(&window.GetFontObject(), &style->Fonts[MStdFont::Normal]);
    // Taken back while the style still exists, since the module lives on in the fixture and would
    // otherwise keep the address of a destroyed style.
    module.SetDefaultStyle(nullptr);
}

// Capitals need both switches, the style's and the control's. A request without a control, marked
// -1 in the table, depends on the style alone.
TEST_F(StyleFixture, CapitalsNeedTheStylesFlagAndTheControlsOwn)
{
    auto style = Made(1.0);
    MControl control(module.GetDesktop(), "c");
    const struct
    {
        uint8_t styleUpper;
        int controlUpper; // -1: no control
        bool capitals;
    } cases[] = {{1, -1, true}, {1, 1, true}, {1, 0, false}, {0, 1, false}, {0, -1, false}};
    for (const auto& c : cases) {
        style->UpperCase = c.styleUpper;
        if (c.controlUpper >= 0)
            control.SetFlag(MControlFlags::UpperCase, c.controlUpper != 0);
        MControl* asking = c.controlUpper >= 0 ? &control : nullptr;
        EXPECT_EQ(style->GetFont(MStdFont::Normal, asking, MControlState::Enabled).Capitals, c.capitals)
            << int(c.styleUpper) << " " << c.controlUpper;
    }
}

// A plain MStyle gives neutral answers: factor 1, sizes unchanged, full shadow alpha and a
// configuration reported as different. Duplicate is not neutral but throws with code 1.
TEST(StyleInterface, TheDefaultsOfTheBase)
{
    MStyle style;
    EXPECT_DOUBLE_EQ(style.GetResizeFactor(), 1.0);
    MWindowsModule module;
    MControl control(module.GetDesktop(), "c");
    EXPECT_EQ(style.GetTextShadowAlpha(control), 255);
    EXPECT_EQ(style.ConvertStandardX(17), 17);
    MKnob knob(module.GetDesktop(), "knob", "", new MValueDouble(MValueDouble::Storage::Value(0.5), 0, 1), 1);
    // Non-zero start values, so that the zeros below show that the call wrote to both.
    int width = 7, height = 3;
    style.GetKnobMinimalClientAreaSize(knob, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    MXmlItem any("x");
    EXPECT_FALSE(style.IsSameConfiguration(any));
    try {
        style.Duplicate();
        FAIL();
    } catch (const MException& e) {
        EXPECT_EQ(e.code, 1);
        EXPECT_EQ(e.message.GetSTDString(), "Service \"Clone style\" is not implemented.");
    }
}

} // namespace
