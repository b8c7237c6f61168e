/*
 * Checks MFont against independent references: glyph masks and spacing against FreeType called
 * directly, family and style names against fontconfig's fc-scan, and bitmap glyphs against the
 * bits they were written from. The first tests open a FontSystemScope and load font files by path.
 * The MFontSystem tests start and close the font system themselves, with FontFolders pointed at a
 * folder of their own, and restart it to see what the cache files carry over. Folders, font list
 * and cache switch are static members of MFont, so the fixture resets what it changes.
 */
#include "graphics/MFont.h"

#include "graphics/MRenderingDrawer.h"
#include "graphics/detail/FontSystem.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "tests/graphics/FontSupport.h"
#include "tests/io/TestSandbox.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// FreeType called directly, as the peer of the processor's glyphs.
struct DirectFace
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit DirectFace(const std::string& path)
    {
        // EXPECT, because the fatal ASSERT macros contain a return that a constructor does not
        // accept.
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    }
    ~DirectFace()
    {
        // The face goes first: FT_Done_FreeType also frees the faces still open in its library,
        // which would leave this pointer dangling.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

// Joins the rows without any padding between them. A null mask gives an empty string, the same as
// a FreeType bitmap with no rows, so a space compares equal on both sides.
std::string MaskBytes(const MAlphaMask* mask)
{
    if (mask == nullptr)
        return {};
    std::string bytes;
    for (int y = 0; y < mask->GetHeight(); ++y)
        bytes.append(reinterpret_cast<const char*>(mask->GetRow(y)), mask->GetWidth());
    return bytes;
}

TEST(MFont, GlyphMasksEqualWhatFreeTypeRendersWithTheSameFlags)
{
    FontSystemScope fonts;
    struct Size
    {
        double height;
        bool bold;
        bool italic;
    };
    // A negative height is a size in whole pixels, a positive one may have a fraction.
    // FT_Set_Char_Size takes it in 1/64 units, so 13 becomes 832, and with resolution 0 FreeType
    // assumes 72 dpi, where one point is one pixel.
    for (const Size size : {Size{13, false, false}, Size{24, false, false}, Size{-16, false, false},
                            Size{11, true, false}, Size{15, false, true}, Size{15, true, true}}) {
        MFont font;
        LoadFontFile(font, kDejaVuSans, size.height, size.bold, size.italic);
        // Opened anew for each size, because a transform set for bold or italic would stay on the
        // face.
        DirectFace direct(kDejaVuSans);
        if (size.height < 0)
            ASSERT_EQ(FT_Set_Pixel_Sizes(direct.face, 0, static_cast<FT_UInt>(-size.height)), 0);
        else
            ASSERT_EQ(FT_Set_Char_Size(direct.face, 0, static_cast<FT_F26Dot6>(64 * size.height), 0, 0), 0);
        if (size.bold || size.italic) {
            // The matrix is in 16.16 fixed point: 0x14000 is 1.25 and 0x4000 is 0.25. Bold
            // stretches x by a quarter, so 8 pixels become 10, and italic moves a point right by a
            // quarter of its height above the baseline.
            FT_Matrix matrix{size.bold ? 0x14000 : 0x10000, size.italic ? 0x4000 : 0, 0, 0x10000};
            FT_Set_Transform(direct.face, &matrix, nullptr);
        }
        // FreeType keeps the ascender in 1/64 pixel; the processor holds whole pixels.
        EXPECT_EQ(font.Processor->Ascender, direct.face->size->metrics.ascender / 64);
        // The space has no ink and tests the null mask; the euro sign, the ligature and the
        // Cyrillic letter have codes above 255.
        for (const char16_t code : std::u16string(u"Ag@ é€ﬁ\u0416")) {
            SCOPED_TRACE(testing::Message() << "size " << size.height << " code " << int(code));
            const MFontCharacter* glyph = font.Processor->GetCharacter(code);
            ASSERT_EQ(FT_Load_Char(direct.face, code,
                                   FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_LIGHT),
                      0);
            // A face has one glyph slot that each load overwrites, so the bitmap must be read
            // before the second FT_Load_Char below.
            const FT_GlyphSlot slot = direct.face->glyph;
            std::string expected;
            // The pitch can be larger than the width, so the rows are copied one by one and the
            // padding is left behind.
            for (unsigned y = 0; y < slot->bitmap.rows; ++y)
                expected.append(reinterpret_cast<const char*>(slot->bitmap.buffer + y * slot->bitmap.pitch),
                                slot->bitmap.width);
            EXPECT_EQ(MaskBytes(glyph->Mask.get()), expected);
            if (glyph->Mask != nullptr) {
                EXPECT_EQ(glyph->Mask->GetWidth(), static_cast<int>(slot->bitmap.width));
                // The clip rectangle includes its bottom row: 10 rows end at 9.
                EXPECT_EQ(glyph->Mask->GetClipRect().bottom, static_cast<int>(slot->bitmap.rows) - 1);
            }
            EXPECT_EQ(glyph->BitmapLeft, slot->bitmap_left);
            EXPECT_EQ(glyph->BitmapTop, slot->bitmap_top);
            // The advance is FreeType's unhinted one, not rounded to whole pixels.
            ASSERT_EQ(FT_Load_Char(direct.face, code, FT_LOAD_NO_HINTING), 0);
            // The slot now holds the unhinted load. Both advances are in 1/64 pixel, so the
            // tolerance is a sixty-fourth of a pixel.
            EXPECT_NEAR(glyph->AdvanceX, slot->advance.x, 1);
        }
    }
}

// The horizontal centre of a glyph's ink, in pixels from the mask's left edge.
double InkCentre(const unsigned char* rows, int pitch, int width, int height)
{
    double weighted = 0, total = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each pixel counts at its middle, weighted by its coverage: two fully covered pixels
            // side by side give (0.5 + 1.5) / 2 = 1.
            weighted += (x + 0.5) * rows[y * pitch + x];
            total += rows[y * pitch + x];
        }
    // A real centre is at least 0.5, so -1 can stand for a glyph without ink.
    return total > 0 ? weighted / total : -1;
}

// At small sizes the gaps between letters stay as even as FreeType lays the text out unhinted
// (each glyph's ink centre within a pixel of its place there, relative to the glyph before),
// and measuring agrees with drawing: every glyph starts where the width of the text before it ends.
TEST(MFont, TextKeepsTheUnhintedSpacingAtSmallSizesAndMeasuresAsItDraws)
{
    FontSystemScope fonts;
    // One face serves all heights here, since no transform is set and each height replaces the
    // size before it.
    DirectFace direct(kDejaVuSans);
    for (const double height : {7.0, 8.0, 9.0, 9.6, 10.0, 11.0, 12.0, -9.0, -13.0}) {
        MFont font;
        LoadFontFile(font, kDejaVuSans, height);
        if (height < 0)
            ASSERT_EQ(FT_Set_Pixel_Sizes(direct.face, 0, static_cast<FT_UInt>(-height)), 0);
        else
            ASSERT_EQ(FT_Set_Char_Size(direct.face, 0, static_cast<FT_F26Dot6>(64 * height), 0, 0), 0);
        for (const std::u16string_view text :
             {u"Select all", u"Installer v02.30", u"Illumination millimetre"}) {
            // A string_view need not end in a zero, so it is copied to a string before c_str is
            // used.
            const MStringT<60> string = MStringT<60>::CreateUTF16(std::u16string(text).c_str());
            SCOPED_TRACE(testing::Message() << "size " << height << " " << string.GetSTDString());
            // FreeType's own: unhinted advances added up, each glyph rendered unhinted.
            std::vector<double> expected;
            // The pen runs in 1/64 pixel and is never rounded, so no error builds up along the
            // text.
            FT_Pos pen = 0;
            for (const char16_t code : text) {
                ASSERT_EQ(FT_Load_Char(direct.face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
                const FT_GlyphSlot slot = direct.face->glyph;
                const double centre =
                    InkCentre(slot->bitmap.buffer, slot->bitmap.pitch, static_cast<int>(slot->bitmap.width),
                              static_cast<int>(slot->bitmap.rows));
                // The ink's place in the line: a pen of 640, a left bearing of 1 and a centre of
                // 2.5 give 10 + 1 + 2.5 = 13.5. Characters without ink keep the -1.
                expected.push_back(centre < 0 ? -1 : pen / 64.0 + slot->bitmap_left + centre);
                pen += slot->advance.x;
            }
            // Ours, as the drawers place the masks.
            MRenderingStringSource source(string, &font);
            // Far wider than any of the texts, so the width limit cannot cut or wrap them.
            MRenderingDrawer layout({0, 0, 100000, 1000}, source, MSet<char>(MRenderingDrawer::kSingleLine));
            MRenderingNextParams params;
            std::vector<double> drawn;
            for (size_t i = 0; layout.GetNext(params); ++i) {
                // Glyph 3, for example, has to start where the first three characters end when
                // measured alone.
                EXPECT_EQ(params.ItemRect.left,
                          font.GetTextWidth(string.GetSubString(0, static_cast<int>(i))))
                    << "glyph " << i;
                const MAlphaMask* mask = params.Mask;
                drawn.push_back(mask == nullptr
                                    ? -1
                                    : params.MaskX + InkCentre(mask->GetRow(0), mask->GetWidth(),
                                                               mask->GetWidth(), mask->GetHeight()));
            }
            // params still describes the last glyph after the loop. Its right edge is the last
            // pixel inside, hence the + 1 to get a width.
            EXPECT_EQ(params.ItemRect.right + 1, font.GetTextWidth(string));
            EXPECT_EQ(font.GetTextSize(string).x, font.GetTextWidth(string));
            ASSERT_EQ(drawn.size(), expected.size());
            // Compares each inked glyph with the inked one before it, so a space is passed over
            // but its advance still counts. Index 0 can serve as the first reference because all
            // three texts begin with a letter.
            for (size_t i = 1, last = 0; i < drawn.size(); ++i) {
                if (drawn[i] < 0)
                    continue;
                // Taking differences removes any offset common to the whole line and leaves just
                // the gaps.
                EXPECT_NEAR(drawn[i] - drawn[last], expected[i] - expected[last], 1.0) << "glyph " << i;
                last = i;
            }
        }
    }
}

TEST(MFont, GlyphRecordsBelowAndAbove256AreDistinctAndStay)
{
    FontSystemScope fonts;
    MFont font;
    LoadFontFile(font, kDejaVuSans, 12);
    MFontCharacter* nul = font.Processor->GetCharacter(0);
    MFontCharacter* above = font.Processor->GetCharacter(0x100);
    EXPECT_NE(nul, above);
    // A character without a glyph still becomes a loaded record; index 0 is FreeType's answer for
    // a code the face does not map.
    EXPECT_TRUE(nul->Loaded);
    EXPECT_EQ(nul->GlyphIndex, 0u);
    EXPECT_EQ(nul->Mask, nullptr);
    EXPECT_NE(above->GlyphIndex, 0u); // Ā
    // The same pointer again: asking twice must not build a second record.
    EXPECT_EQ(font.Processor->GetCharacter(0x100), above);
    // A character the face lacks adds only the letter spacing.
    font.LetterSpacing = 128;
    // Letter spacing is in 1/64 pixel, so 128 adds 128 / 64 = 2 pixels. U+E000 is a private use
    // code, here without a glyph.
    EXPECT_EQ(font.GetTextWidth(MStringT<60>::CreateUTF16(u"\uE000")), 2);
}

TEST(MFont, MeasuresTextWithSpacingCapitalsAndFits)
{
    FontSystemScope fonts;
    MFont font;
    LoadFontFile(font, kDejaVuSans, 20);
    // Captures the font by reference, so each call measures with the spacing and capitals set at
    // that moment.
    const auto width = [&](const char* text) { return font.GetTextWidth(MStringT<60>(text)); };
    const int ab = width("ab");
    EXPECT_EQ(ab, font.GetCharacterWidth(u'a') + font.GetCharacterWidth(u'b'));
    font.LetterSpacing = 64;
    // 64 is one pixel, added after every character including the last, so two characters grow by
    // 2.
    EXPECT_EQ(width("ab"), ab + 2);
    font.LetterSpacing = 0;
    font.Capitals = true;
    EXPECT_EQ(width("ab"), width("AB"));
    // Capitals change the look-up itself: the lower case letter yields the upper case record.
    EXPECT_EQ(font.GetCharacter(u'a'), font.GetCharacter(u'A'));
    font.Capitals = false;

    struct Case
    {
        const char* text;
        const char* room;
        int expectedLength;
        const char* expectedWidthOf;
    };
    // The room is given as a text whose width is the limit. In "ab cd" with room for "ab c" the
    // break falls after the space: 3 characters are used up, but the width is that of "ab",
    // without the space. With room for "a" there is no break to go back to, so the word is cut. A
    // line feed ends the line and counts in the length, not in the width.
    const Case cases[] = {
        {"ab cd", "ab c", 3, "ab"},       {"ab cd", "a", 1, "a"},      {"ab\ncd", "abcdefgh", 3, "ab"},
        {"ab cd", "ab cdxx", 5, "ab cd"}, {"abcdef", "abc", 3, "abc"}, {"", "abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1 so that a width left unset is noticed, also for the empty text.
        int used = -1;
        EXPECT_EQ(font.GetTextLengthToFit(MStringT<60>(c.text), width(c.room), &used), c.expectedLength);
        EXPECT_EQ(used, width(c.expectedWidthOf));
    }
    // Without word breaks: a line feed stops, other control characters add nothing.
    int used = -1;
    // The same text and room gave 3 above; here the cut may fall inside a word, and the space
    // counts in the width.
    EXPECT_EQ(font.GetTextLengthToFitNWA(MStringT<60>("ab cd"), width("ab c"), &used), 4);
    EXPECT_EQ(used, width("ab c"));
    // The carriage return counts as a character with no width. The line feed is not counted,
    // unlike in GetTextLengthToFit, so a, the carriage return and b make 3.
    EXPECT_EQ(font.GetTextLengthToFitNWA(MStringT<60>("a\rb\ncd"), 100000, &used), 3);
    EXPECT_EQ(used, width("ab"));
    // The width may be declined with a null pointer.
    EXPECT_EQ(font.GetTextLengthToFit(MStringT<60>("ab"), 100000, nullptr), 2);

    // A font that was never loaded measures 0 and does not fail.
    MFont empty;
    EXPECT_EQ(empty.GetTextWidth(MStringT<60>("ab")), 0);
}

// A BDF face of 8 pixels whose glyphs are the given STARTCHAR ... ENDCHAR sections.
std::string BitmapFont(const std::vector<std::string>& glyphs)
{
    // The header's numbers have to agree with each other: six properties follow STARTPROPERTIES 6,
    // and ascent 7 plus descent 1 make the 8 pixels. The ISO10646 registry lets FreeType offer a
    // Unicode character map, through which 'A' is found at encoding 65.
    std::string bdf = "STARTFONT 2.1\nFONT -test-fixed-medium-r-normal--8-80-75-75-c-120-iso10646-1\n"
                      "SIZE 8 75 75\nFONTBOUNDINGBOX 12 8 0 -1\nSTARTPROPERTIES 6\nFAMILY_NAME \"Test\"\n"
                      "PIXEL_SIZE 8\nFONT_ASCENT 7\nFONT_DESCENT 1\nCHARSET_REGISTRY \"ISO10646\"\n"
                      "CHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
    // The count must equal the number of glyph sections appended below.
    bdf += "CHARS " + std::to_string(glyphs.size()) + "\n";
    for (const std::string& glyph : glyphs)
        bdf += glyph;
    return bdf + "ENDFONT\n";
}

// A bitmap-only face renders 1 bit a pixel, rows padded to whole bytes: the masks hold full
// coverage where the font's bits are set, read from no more than FreeType's rows.
TEST(MFont, BitmapFaceGlyphsBecomeFullCoverageMasks)
{
    FontSystemScope fonts;
    // 'A' five pixels wide, '=' twelve (two bytes a row).
    const std::vector<std::string> a = {"20", "50", "88", "F8", "88", "88", "88", "00"};
    const std::vector<std::string> wide = {"000", "FFF", "000", "000", "801", "FFF", "000", "000"};
    std::string glyphA = "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 5 8 0 -1\nBITMAP\n";
    for (const std::string& row : a)
        glyphA += row + "\n";
    std::string glyphEqual =
        "STARTCHAR equal\nENCODING 61\nSWIDTH 1000 0\nDWIDTH 12 0\nBBX 12 8 0 -1\nBITMAP\n";
    for (const std::string& row : wide)
        glyphEqual += row + "0\n"; // rows are written in whole bytes
    const std::string bdf = BitmapFont({glyphA + "ENDCHAR\n", glyphEqual + "ENDCHAR\n"});
    // The expected masks straight from the hexadecimal rows above.
    const auto expected = [](const std::vector<std::string>& rows, int width) {
        std::string bytes;
        for (const std::string& row : rows) {
            // Moves each row to the top of 16 bits, whatever its number of digits: "88" becomes
            // 0x8800 and "801" becomes 0x8010. The leftmost pixel is then always bit 15.
            const unsigned long bits = std::stoul(row, nullptr, 16)
                                       << (4 * (4 - static_cast<int>(row.size())));
            for (int x = 0; x < width; ++x)
                bytes += (bits >> (15 - x)) & 1 ? '\xff' : '\0';
        }
        return bytes;
    };
    MFontProcessor processor;
    std::vector<unsigned char> data(bdf.begin(), bdf.end());
    processor.Load(data.data(), static_cast<int>(data.size()));
    // A bitmap face has only its built-in sizes; -8 asks for exactly the 8 pixels this one has.
    processor.SetSize(-8, 0);
    const MFontCharacter* glyph = processor.GetCharacter(u'A');
    ASSERT_NE(glyph->Mask, nullptr);
    EXPECT_EQ(glyph->Mask->GetWidth(), 5);
    EXPECT_EQ(MaskBytes(glyph->Mask.get()), expected(a, 5));
    // DWIDTH 6 in the font, expressed in 1/64 pixel.
    EXPECT_EQ(glyph->AdvanceX, 6 * 64);
    glyph = processor.GetCharacter(u'=');
    ASSERT_NE(glyph->Mask, nullptr);
    // Twelve pixels fill one and a half bytes; the four padding bits of the second byte must not
    // become pixels.
    EXPECT_EQ(glyph->Mask->GetWidth(), 12);
    EXPECT_EQ(MaskBytes(glyph->Mask.get()), expected(wide, 12));
}

// A glyph FreeType hands on without readable pixels (a BDF glyph with its box but no rows gives
// no buffer at all) is an empty glyph: no mask, its advance kept, the text beside it drawn.
TEST(MFont, GlyphsWithoutReadablePixelsAreEmpty)
{
    FontSystemScope fonts;
    const std::string equal = "STARTCHAR equal\nENCODING 61\nSWIDTH 1000 0\nDWIDTH 12 0\nBBX 12 8 0 -1\n"
                              "BITMAP\n0000\nFFF0\n0000\n0000\n8010\nFFF0\n0000\n0000\nENDCHAR\n";
    const std::string bdf =
        BitmapFont({"STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 5 8 0 -1\nENDCHAR\n", equal});
    MMemoryStream file;
    file.Write(bdf.data(), static_cast<long long>(bdf.size()));
    // Writing left the position at the end, so the stream is rewound before the font is read from
    // it.
    file.Seek(0, MStream::SeekOrigin(0));
    MFont font;
    font.LoadFile(file, 0, 0, -8, 0);
    const MFontCharacter* glyph = font.Processor->GetCharacter(u'A');
    // The index separates this glyph, which exists but has no pixels, from a character the face
    // lacks.
    EXPECT_NE(glyph->GlyphIndex, 0u);
    EXPECT_EQ(glyph->Mask, nullptr);
    EXPECT_EQ(glyph->AdvanceX, 6 * 64);
    // The empty glyph counts with its full advance of 6 on both sides of the 12 wide one.
    EXPECT_EQ(font.GetTextWidth(MStringT<60>("A=A")), 6 + 12 + 6);
    // Laid out as the drawers do: the empty glyph, then '=' with its twelve pixels.
    MRenderingStringSource source(MStringT<60>("A="), &font);
    MRenderingDrawer layout({0, 0, 1000, 100}, source, MSet<char>(MRenderingDrawer::kSingleLine));
    MRenderingNextParams params;
    std::vector<int> widths;
    // The empty glyph must still come out as an item of its own, recorded here as width 0, and
    // must not end the layout early.
    while (layout.GetNext(params))
        widths.push_back(params.Mask == nullptr ? 0 : params.Mask->GetWidth());
    EXPECT_EQ(widths, (std::vector<int>{0, 12}));
}

TEST(MFont, BadFontBytesAndSizesRaiseTheirMessages)
{
    FontSystemScope fonts;
    MFont font;
    MMemoryStream junk;
    const std::string text(4096, 'x');
    junk.Write(text.data(), static_cast<long long>(text.size()));
    junk.Seek(0, MStream::SeekOrigin(0));
    EXPECT_TRUE(Throws([&] { font.LoadFile(junk, 0, 0, 12, 0); },
                       "Invalid file contents. Unknown font file format.", 256));
    // A TrueType header cut short: FreeType knows the format but cannot read it.
    const std::string bytes = ReadBytes(kDejaVuSans).substr(0, 64);
    MMemoryStream cut;
    cut.Write(bytes.data(), static_cast<long long>(bytes.size()));
    cut.Seek(0, MStream::SeekOrigin(0));
    EXPECT_TRUE(Throws([&] { font.LoadFile(cut, 0, 0, 12, 0); },
                       "Invalid file contents. Invalid font file format.", 256));
    // Neither failed load leaves the font half loaded, and the same object can load a good file
    // next.
    EXPECT_FALSE(font.IsLoaded());

    // FreeType refuses more than 0xFFFF pixels; the request shrinks in 10 % steps until taken.
    LoadFontFile(font, kDejaVuMono, 80000);
    // 80000 is refused, then 72000, then 64800 is taken. The accepted size follows a refused one
    // above 65535, so it cannot be much below nine tenths of that limit; the 1 allows for rounding
    // down.
    EXPECT_LT(font.Processor->Height, 65536);
    EXPECT_GT(font.Processor->Height, 65536 * 0.9 - 1);
    EXPECT_GT(font.Processor->LineHeight, 0);
}

TEST(MFont, ConcurrentMeasuringOnOneProcessorAgrees)
{
    FontSystemScope fonts;
    MFont font;
    LoadFontFile(font, kDejaVuSans, 14);
    std::u16string text;
    // 1504 characters, not measured before the threads start, so the threads ask for the same new
    // glyph records at the same time.
    for (char16_t c = 0x20; c < 0x600; ++c)
        text += c;
    const MStringT<60> all = MStringT<60>::CreateUTF16(text.c_str(), static_cast<int>(text.size()));
    std::array<int, 4> widths{};
    std::vector<std::thread> threads;
    // Each thread gets its own copy of i and writes only its own element, so the array needs no
    // lock.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            MFont own;
            own.Processor = font.Processor; // borrowed for the measurement only
            widths[i] = own.GetTextWidth(all);
            // Detached before own is destroyed, because no reference was taken for it and none may
            // be given up.
            own.Processor = nullptr;
        });
    for (std::thread& thread : threads)
        thread.join();
    // The reference is measured on one thread, after all the others have finished.
    for (int width : widths)
        EXPECT_EQ(width, font.GetTextWidth(all));
}

// --- The system font list and its caches ----------------------------------------------------------

// Font folders of the test's own: copies of a few DejaVu files, and fresh cache files.
class MFontSystem : public testing::Test
{
protected:
    // The cache files lie outside the test's folder and outlive a run, so they are deleted before
    // Init; otherwise entries from an earlier test could answer. The folders are set before Init
    // as well.
    void SetUp() override
    {
        mFolder = FreshFolder();
        MFont::FontFolders = {Utf8(mFolder)};
        std::filesystem::remove(AllCachePath());
        std::filesystem::remove(LookupCachePath());
        MFont::Init();
    }
    // Runs even when an assertion ended the test early, so the static settings do not leak into
    // the next test. The cache switch is reset for the one test that turns it off.
    void TearDown() override
    {
        MFont::Close();
        MFont::FontFolders.clear();
        MFont::EnableSystemCache = true;
    }
    void AddFont(const std::string& source, const std::string& name)
    {
        // The name may contain sub-folders, which are created first because copy_file does not
        // make them.
        std::filesystem::create_directories(std::filesystem::path(mFolder + "/" + name).parent_path());
        std::filesystem::copy_file(source, mFolder + "/" + name);
    }
    // Starts the font system again, as a new run of the program would.
    static void Restart()
    {
        // The font list in memory goes, while the cache files on disk stay for the new start to
        // read.
        MFont::Close();
        MFont::Init();
    }
    static std::string AllCachePath()
    {
        return MModule::GetDataPath_File_User_RootLevel("SystemFonts11all.cache", 0).GetSTDString();
    }
    static std::string LookupCachePath()
    {
        return MModule::GetDataPath_File_User_RootLevel("SystemFonts11.cache", 0).GetSTDString();
    }
    // Keyed by file name without its folder, so the tests must not list two files of one name.
    // Bold and italic show as suffixes, for example "DejaVu Sans +B".
    static std::map<std::string, std::string> ListedFaces()
    {
        std::map<std::string, std::string> faces;
        for (const auto& descriptor : MFont::SystemFonts)
            faces[std::filesystem::path(descriptor->Path.GetSTDString()).filename()] =
                descriptor->Face.GetSTDString() + (descriptor->Bold ? " +B" : "") +
                (descriptor->Italic ? " +I" : "");
        return faces;
    }

    std::string mFolder;
};

TEST_F(MFontSystem, FcScanAgreesWithOurFamilyAndStyleNames)
{
    // Every DejaVu file, scanned by us and by fontconfig.
    MFont::FontFolders = {Utf8(kDejaVuFolder)};
    MFont::ScanSystemFonts();
    std::map<std::string, const MFontDescriptor*> ours;
    // The raw pointers stay good only while SystemFonts is left unchanged, so no further scan may
    // happen in this test.
    for (const auto& descriptor : MFont::SystemFonts)
        ours[descriptor->Path.GetSTDString()] = descriptor.get();
    // Fields are separated by bars and each font ends in a line feed; the doubled backslash leaves
    // the escape for fc-scan to expand. popen succeeds even if the shell cannot find the command,
    // which shows up as a count of 0 at the end.
    FILE* pipe =
        popen(("fc-scan --format '%{file}|%{family[0]}|%{style[0]}|%{slant}|%{weight}\\n' " + kDejaVuFolder)
                  .c_str(),
              "r");
    ASSERT_NE(pipe, nullptr);
    char line[1024];
    int count = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        // Drops the line feed that fgets keeps.
        text.pop_back();
        std::vector<std::string> fields;
        // On the last field bar is npos, and substr shortens the oversized length to the rest of
        // the line.
        for (std::size_t start = 0;;) {
            const std::size_t bar = text.find('|', start);
            fields.push_back(text.substr(start, bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        // A bar inside a name would give more fields and shift the ones after it.
        ASSERT_EQ(fields.size(), 5u) << text;
        // Both sides need one spelling of the path, as the map is searched by exact text.
        const std::string path = std::filesystem::path(fields[0]).lexically_normal().string();
        ASSERT_TRUE(ours.count(path)) << path;
        const MFontDescriptor& descriptor = *ours[path];
        const std::string& style = fields[2];
        const bool plain = MFontStyleNameIsPlain(Utf8(style));
        // A plain style name is left out of the face; any other is appended to the family after a
        // space.
        EXPECT_EQ(descriptor.Face.GetSTDString(), plain ? fields[1] : fields[1] + " " + style) << path;
        // In fontconfig slant 0 is upright and italic or oblique are above it; weight 200 is bold.
        EXPECT_EQ(descriptor.Italic, std::stoi(fields[3]) > 0) << path;
        EXPECT_EQ(descriptor.Bold, std::stoi(fields[4]) >= 200) << path;
        ++count;
    }
    pclose(pipe);
    // Every line from fc-scan was found in our list, so equal counts mean that our list holds
    // nothing more. The lower bound below keeps two empty lists from passing.
    EXPECT_EQ(count, static_cast<int>(ours.size()));
    EXPECT_GE(count, 20);
}

TEST_F(MFontSystem, TheScanWritesItsCacheReusesItAndDropsRemovedFonts)
{
    AddFont(kDejaVuSans, "DejaVuSans.ttf");
    // Checks that the scan goes into sub-folders and copes with a space and a non-ASCII letter in
    // the path.
    AddFont(kDejaVuSansBold, "sub folder ü/DejaVuSans-Bold.ttf");
    AddFont(kDejaVuMono, "DejaVuSansMono.ttf");
    // A file that is no font has to be passed over without ending the scan.
    WriteBytes(mFolder + "/notes.txt", "not a font");
    MFont::ScanSystemFonts();
    const std::map<std::string, std::string> expected{{"DejaVuSans.ttf", "DejaVu Sans"},
                                                      {"DejaVuSans-Bold.ttf", "DejaVu Sans +B"},
                                                      {"DejaVuSansMono.ttf", "DejaVu Sans Mono"}};
    EXPECT_EQ(ListedFaces(), expected);
    // Sorted by face, regular before bold.
    ASSERT_EQ(MFont::SystemFonts.size(), 3u);
    // The first two entries are DejaVu Sans; the Mono face has the longer name and sorts after
    // both.
    EXPECT_FALSE(MFont::SystemFonts[0]->Bold);
    EXPECT_TRUE(MFont::SystemFonts[1]->Bold);

    MXmlItem cache;
    cache.Load(Utf8(AllCachePath()));
    EXPECT_EQ(cache.GetName().GetSTDString(), "MSystemFontCacheAll");
    EXPECT_EQ(cache.GetSubItemCountRecursive("Font"), 3);
    // The cache is stored in a binary form that begins with a zero byte, so the string's length is
    // given explicitly.
    ASSERT_EQ(ReadBytes(AllCachePath()).substr(0, 4), std::string("\0MBX", 4));

    // The next run reads the cache, not the files: a face renamed in the cache shows.
    for (MXmlItem* font = cache.GetChildren().GetFirst(); font != nullptr; font = font->GetNext())
        if (font->GetAttribute("Path", "").GetSTDString().ends_with("DejaVuSansMono.ttf")) {
            MVariant face;
            face.SetString("Cached Mono");
            font->SetAttribute("Face", face);
        }
    // Saved in the same binary form that the scan wrote, so the next run can take it for its own
    // cache.
    cache.SaveMBX(Utf8(AllCachePath()), 0);
    Restart();
    MFont::ScanSystemFonts();
    EXPECT_EQ(ListedFaces().at("DejaVuSansMono.ttf"), "Cached Mono");

    // A removed font is dropped; the cache is rewritten once a new font turns up.
    std::filesystem::remove(mFolder + "/DejaVuSans.ttf");
    Restart();
    MFont::ScanSystemFonts();
    EXPECT_EQ(ListedFaces().count("DejaVuSans.ttf"), 0u);
    // The other two entries still come from the cache.
    EXPECT_EQ(ListedFaces().size(), 2u);
    AddFont(kDejaVuSerif, "DejaVuSerif.ttf");
    Restart();
    MFont::ScanSystemFonts();
    EXPECT_EQ(ListedFaces().at("DejaVuSerif.ttf"), "DejaVu Serif");
    cache.Load(Utf8(AllCachePath()));
    // Three again, as before the removal: one font went and one came. The count alone cannot tell
    // the two states apart, so the loop checks that the removed file is really gone.
    EXPECT_EQ(cache.GetSubItemCountRecursive("Font"), 3);
    for (MXmlItem* font = cache.GetChildren().GetFirst(); font != nullptr; font = font->GetNext())
        EXPECT_FALSE(font->GetAttribute("Path", "").GetSTDString().ends_with("/DejaVuSans.ttf"));
}

TEST_F(MFontSystem, TheLookUpCacheAnswersAndForgetsRemovedFonts)
{
    EXPECT_EQ(MFont::GetSystemCacheKey("Open Sans", true, false).GetSTDString(), "OpenSansB0");
    EXPECT_EQ(MFont::GetSystemCacheKey("Open Sans", false, true).GetSTDString(), "OpenSans0I");
    EXPECT_EQ(MFont::GetSystemCacheKey("Dé-Jà\tVu 2", false, false).GetSTDString(), "DJVu200");

    AddFont(kDejaVuSans, "DejaVuSans.ttf");
    AddFont(kDejaVuMono, "DejaVuSansMono.ttf");
    MFontDescriptor found;
    // The name is matched without regard to case, and the descriptor returns the face in the
    // font's own spelling.
    MFont::GetSystemFontDescriptor("dejavu sans mono", 0, 0, 0, found);
    EXPECT_TRUE(found.Path.GetSTDString().ends_with("/DejaVuSansMono.ttf"));
    EXPECT_EQ(found.Face.GetSTDString(), "DejaVu Sans Mono");
    MXmlItem cache;
    cache.Load(Utf8(LookupCachePath()));
    EXPECT_EQ(cache.GetName().GetSTDString(), "MSystemFontCache");
    EXPECT_EQ(cache.GetAttribute("dejavusansmono00", "").GetSTDString(), found.Path.GetSTDString());

    // A second run answers from the cache without scanning.
    Restart();
    MFontDescriptor again;
    // The entry was stored under the lower case spelling, so this hit also shows that case does
    // not matter in the cache.
    MFont::GetSystemFontDescriptor("DejaVu Sans Mono", 0, 0, 0, again);
    EXPECT_EQ(again.Path.GetSTDString(), found.Path.GetSTDString());
    // An empty list and an unset flag prove that no scan took place.
    EXPECT_TRUE(MFont::SystemFonts.empty());
    EXPECT_FALSE(MFont::SystemFontsScanned);

    // Bold asked of a face found only in its regular style.
    MFontDescriptor bold;
    // The last argument allows another style when the wanted one is missing; the result then tells
    // truthfully that it is not bold.
    MFont::GetSystemFontDescriptor("DejaVu Sans", 1, 0, 1, bold);
    EXPECT_TRUE(bold.Path.GetSTDString().ends_with("/DejaVuSans.ttf"));
    EXPECT_FALSE(bold.Bold);
    // Without that allowance a face found in the wrong style is an error, with a message of its
    // own.
    EXPECT_TRUE(Throws(
        [] {
            MFontDescriptor none;
            MFont::GetSystemFontDescriptor("DejaVu Sans", 0, 1, 0, none);
        },
        "Font DejaVu Sans was not found in the system with correct styles.", 0));
    // Any style is allowed here, yet an unknown face still fails, with the message that does not
    // speak of styles.
    EXPECT_TRUE(Throws(
        [] {
            MFontDescriptor none;
            MFont::GetSystemFontDescriptor("Nowhere Sans", 0, 0, 1, none);
        },
        "Font Nowhere Sans was not found in the system.", 0));

    // The cached file has gone: the look-up scans again instead of naming it.
    std::filesystem::remove(mFolder + "/DejaVuSansMono.ttf");
    AddFont(kDejaVuMono, "moved/DejaVuSansMono.ttf");
    Restart();
    MFontDescriptor moved;
    MFont::GetSystemFontDescriptor("DejaVu Sans Mono", 0, 0, 0, moved);
    EXPECT_TRUE(moved.Path.GetSTDString().ends_with("/moved/DejaVuSansMono.ttf"));
    cache.Load(Utf8(LookupCachePath()));
    // The new scan also replaced the outdated path in the cache file.
    EXPECT_EQ(cache.GetAttribute("DejaVuSansMono00", "").GetSTDString(), moved.Path.GetSTDString());
    std::filesystem::remove(mFolder + "/moved/DejaVuSansMono.ttf");
    Restart();
    // The cache still names the deleted file, and the scan finds no other copy, so the look-up
    // must fail and not return the old path.
    EXPECT_TRUE(Throws(
        [] {
            MFontDescriptor none;
            MFont::GetSystemFontDescriptor("DejaVu Sans Mono", 0, 0, 0, none);
        },
        "Font DejaVu Sans Mono was not found in the system.", 0));
}

TEST_F(MFontSystem, FontsOfOneFaceStyleAndSizeShareOneProcessor)
{
    AddFont(kDejaVuSans, "DejaVuSans.ttf");
    MFontStyle style;
    style.Name = "DejaVu Sans";
    style.Height = 12;
    MFont first;
    first.Load(style);
    MFontProcessor* shared = first.Processor;
    ASSERT_NE(shared, nullptr);
    // Loading the same style again must neither change the processor nor add a second reference.
    first.Load(style);
    EXPECT_EQ(first.Processor, shared);
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    {
        // The inner block ends the life of second and third, so the count can be seen to fall back
        // to 1.
        MFont second;
        second.Load(style);
        EXPECT_EQ(second.Processor, shared);
        EXPECT_EQ(shared->GetReferenceCount(), 2);
        MFontStyle larger = style;
        // Half a unit of height is enough to need a separate processor.
        larger.Height = 12.5;
        MFont third;
        third.Load(larger);
        EXPECT_NE(third.Processor, shared);
        EXPECT_TRUE(third.Processor->IsShared());
    }
    EXPECT_EQ(shared->GetReferenceCount(), 1);

    // Bold from the regular file: the horizontal stretch, so wider than the plain glyphs.
    MFontStyle bold = style;
    bold.Bold = true;
    MFont stretched;
    stretched.Load(bold);
    EXPECT_TRUE(stretched.Processor->Bold);
    EXPECT_NE(stretched.Processor, shared);
    // The H of the stretched font is compared with the plain one at the same height, so the extra
    // width comes from the stretch alone.
    EXPECT_GT(stretched.GetCharacter(u'H')->Mask->GetWidth(), first.GetCharacter(u'H')->Mask->GetWidth());
    // The look-up cache answers by face and style alone; without it the strict request fails.
    bold.AnyStyle = false;
    MFont::EnableSystemCache = false;
    MFont strict;
    EXPECT_TRUE(Throws([&] { strict.Load(bold); },
                       "Font DejaVu Sans was not found in the system with correct styles.", 0));
    // The failed load leaves the font without a processor.
    EXPECT_FALSE(strict.IsLoaded());
    stretched.Clear();
    first.Clear();
}

TEST(MFontDescriptor, StoresItsFourAttributes)
{
    MFontDescriptor descriptor;
    descriptor.Path = "/fonts/a.ttf";
    descriptor.Face = "A Face";
    descriptor.Bold = true;
    MXmlItem element("Font");
    MXmlStore saving(element, MXmlStore::kStoring);
    descriptor.Store(saving);
    EXPECT_EQ(element.GetAttribute("Path", "").GetSTDString(), "/fonts/a.ttf");
    EXPECT_EQ(element.GetAttribute("B", "").GetSTDString(), "1");
    // A false flag is left out of the element and not written as 0.
    EXPECT_FALSE(element.HasAttribute("I"));
    MFontDescriptor loaded;
    // Set beforehand so that loading has to clear it: a missing attribute means false, not
    // unchanged.
    loaded.Italic = true;
    MXmlStore loading(element, 0);
    loaded.Store(loading);
    EXPECT_EQ(loaded.Face.GetSTDString(), "A Face");
    EXPECT_TRUE(loaded.Bold);
    EXPECT_FALSE(loaded.Italic);
}

} // namespace
