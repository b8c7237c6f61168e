// Writes the built-in style library "mstyle", the embedded block that serves it, and the
// compiled-in icon and cursor tables, as one C++ source. Run by the build; the same inputs give
// the same bytes.
//
//   vantreel_make_builtin_style OUT.cpp OUT.mstyle NOTICES.txt ROBOTO_DIR DEJAVU_DIR ICON_FONT ICON_CSS
//                               [CONTACT_SHEET.png]

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MStyleEnums.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "kernel/MException.h"
#include "tools/ResourceBlockWriter.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// --- Pictures ---------------------------------------------------------------------------------------

/// An uncompressed 32-bit TGA, rows from the top.
Bytes Tga(const MBitmap& bitmap)
{
    const int w = bitmap.GetWidth();
    const int h = bitmap.GetHeight();
    Bytes out(18, '\0');
    out[2] = 2; // true colour
    out[12] = static_cast<char>(w);
    out[13] = static_cast<char>(w >> 8);
    out[14] = static_cast<char>(h);
    out[15] = static_cast<char>(h >> 8);
    out[16] = 32;
    out[17] = 0x28; // eight alpha bits, top-left origin
    const MColor* pixels = bitmap.GetPixels();
    for (int i = 0; i < w * h; ++i) {
        out.push_back(static_cast<char>(pixels[i].Blue));
        out.push_back(static_cast<char>(pixels[i].Green));
        out.push_back(static_cast<char>(pixels[i].Red));
        out.push_back(static_cast<char>(pixels[i].Alpha));
    }
    return out;
}

/// A glyph's coverage, its box and the pen offset of the box.
struct Glyph
{
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Coverage;
};

class IconFont
{
public:
    IconFont(const std::string& fontPath, const std::string& cssPath)
    {
        if (FT_Init_FreeType(&mLibrary) != 0 || FT_New_Face(mLibrary, fontPath.c_str(), 0, &mFace) != 0)
            throw std::runtime_error("cannot open the icon font " + fontPath);
        // ".material-icons.NAME:before {\n    content: "\eXXXX"; }"
        const Bytes css = ReadFile(cssPath);
        size_t at = 0;
        while ((at = css.find(".material-icons.", at)) != Bytes::npos) {
            at += 16;
            const size_t end = css.find(":before", at);
            const size_t content = css.find("content: \"\\", end);
            if (end == Bytes::npos || content == Bytes::npos)
                break;
            mCodes[css.substr(at, end - at)] =
                static_cast<uint32_t>(std::stoul(css.substr(content + 11, 5), nullptr, 16));
        }
    }
    ~IconFont()
    {
        FT_Done_Face(mFace);
        FT_Done_FreeType(mLibrary);
    }
    IconFont(const IconFont&) = delete;
    IconFont& operator=(const IconFont&) = delete;

    /// The first of the "|"-separated names the font has.
    uint32_t Code(const std::string& names) const
    {
        std::stringstream list(names);
        for (std::string name; std::getline(list, name, '|');)
            if (auto found = mCodes.find(name); found != mCodes.end())
                return found->second;
        throw std::runtime_error("the icon font has none of " + names);
    }

    /// The glyph rendered at the pixel size, its em box size x size.
    Glyph Render(const std::string& names, int size)
    {
        FT_Set_Pixel_Sizes(mFace, 0, static_cast<FT_UInt>(size));
        const FT_UInt index = FT_Get_Char_Index(mFace, Code(names));
        if (index == 0 || FT_Load_Glyph(mFace, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
            throw std::runtime_error("cannot render " + names);
        const FT_Bitmap& bitmap = mFace->glyph->bitmap;
        // Placed in the em box: the icon font draws every icon inside it.
        const int left = mFace->glyph->bitmap_left;
        const int ascender = static_cast<int>(mFace->size->metrics.ascender >> 6);
        const int top = ascender - mFace->glyph->bitmap_top;
        Glyph glyph{size, size, std::vector<uint8_t>(static_cast<size_t>(size * size), 0)};
        for (unsigned y = 0; y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x) {
                const int tx = left + static_cast<int>(x);
                const int ty = top + static_cast<int>(y);
                if (tx >= 0 && ty >= 0 && tx < size && ty < size)
                    glyph.Coverage[static_cast<size_t>(ty * size + tx)] =
                        bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x];
            }
        return glyph;
    }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    std::map<std::string, uint32_t> mCodes;
};

// The icon font's names for the standard icons, in MStdIcon order; the first that exists wins.
const char* const kIconNames[138] = {
    "chevron_left",
    "chevron_right",
    "expand_less",
    "expand_more",
    "arrow_back",
    "arrow_forward",
    "arrow_upward",
    "arrow_downward",
    "arrow_right",
    "arrow_left",
    "arrow_drop_up",
    "arrow_drop_down",
    "add",
    "delete",
    "content_copy",
    "description",
    "list",
    "visibility",
    "rotate_left",
    "rotate_right",
    "reorder",
    "sort",
    "sort_by_alpha",
    "remove",
    "clear",
    "percent|functions",
    "close",
    "crop_square",
    "filter_none",
    "minimize",
    "help_outline",
    "unfold_less",
    "unfold_more",
    "fullscreen",
    "arrow_drop_down_circle",
    "folder_open",
    "save",
    "save_as|save_alt",
    "file_download",
    "file_upload",
    "ios_share|launch",
    "input",
    "folder",
    "drive_folder_upload|folder_open",
    "storage",
    "check",
    "cancel",
    "power_settings_new",
    "edit",
    "near_me",
    "backspace",
    "pan_tool",
    "gps_fixed",
    "north_west|call_made",
    "undo",
    "redo",
    "border_horizontal",
    "border_vertical",
    "grid_on",
    "trending_down",
    "trending_up",
    "lock",
    "lock_open",
    "content_copy",
    "content_paste",
    "play_arrow",
    "volume_off",
    "pause",
    "fiber_manual_record",
    "skip_previous",
    "stop",
    "repeat",
    "fast_rewind",
    "fast_forward",
    "skip_next",
    "skip_previous",
    "input",
    "call_split",
    "output|launch",
    "swap_vert",
    "report",
    "volume_up",
    "zoom_in",
    "zoom_out",
    "center_focus_strong",
    "vertical_split",
    "linear_scale",
    "swap_horiz",
    "loop",
    "fiber_manual_record",
    "radio_button_unchecked",
    "stop",
    "check_box_outline_blank",
    "check_box",
    "indeterminate_check_box",
    "language",
    "mail",
    "message",
    "phone",
    "videocam",
    "audiotrack",
    "piano|music_note",
    "facebook|public",
    "share",
    "ondemand_video",
    "thumb_up",
    "thumb_down",
    "star",
    "star_border",
    "favorite",
    "favorite_border",
    "library_books",
    "shuffle",
    "autorenew",
    "settings",
    "menu",
    "settings_backup_restore",
    "equalizer",
    "speed",
    "analytics|insert_chart",
    "height|format_line_spacing",
    "search",
    "open_with",
    "keyboard",
    "touch_app",
    "tune",
    "show_chart",
    "access_time",
    "dashboard",
    "gradient",
    "device_hub",
    "link",
    "alt_route|call_missed_outgoing",
    "person",
    "graphic_eq",
    "push_pin|place",
    "notifications",
    "view_week",
};

void IconMask(IconFont& font, const std::string& names, int size, MAlphaMask& mask)
{
    const Glyph glyph = font.Render(names, size);
    mask.Create({size, size});
    std::copy(glyph.Coverage.begin(), glyph.Coverage.end(), mask.GetData());
}

Bytes IconMaskBytes(IconFont& font, const std::string& names, int size)
{
    MAlphaMask mask;
    IconMask(font, names, size, mask);
    return MaskBytes(mask);
}

MBitmap Solid(int width, int height, MColor colour)
{
    MBitmap bitmap;
    bitmap.Create({width, height});
    std::fill(bitmap.GetPixels(),
              bitmap.GetPixels() + static_cast<size_t>(width) * static_cast<size_t>(height), colour);
    return bitmap;
}

/// A rounded rectangle of the fill with a one-unit edge, anti-aliased; radius 0 gives square
/// corners. Drawn at the size stored (the painters reduce oversampled ones).
MBitmap Patch(int width, int height, int radius, MColor fill, MColor edge)
{
    MBitmap bitmap = Solid(width, height, MColor());
    const double r = radius;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Distance outside the rounded shape, negative inside.
            const double px = x + 0.5, py = y + 0.5;
            const double qx = std::max({r - px, px - (width - r), 0.0});
            const double qy = std::max({r - py, py - (height - r), 0.0});
            double d =
                r > 0 ? std::hypot(qx, qy) - r : std::max(-std::min({px, width - px, py, height - py}), -1e9);
            if (r > 0 && qx == 0 && qy == 0)
                d = -std::min({px, width - px, py, height - py});
            const double coverage = std::clamp(0.5 - d, 0.0, 1.0);
            const double edgeWeight = std::clamp(d + 2.5, 0.0, 1.0); // the outer two units
            const auto mix = [edgeWeight](uint8_t a, uint8_t b) {
                return static_cast<uint8_t>(std::lround(a * (1 - edgeWeight) + b * edgeWeight));
            };
            const double alpha = (fill.Alpha * (1 - edgeWeight) + edge.Alpha * edgeWeight) * coverage;
            bitmap.GetPixels()[y * width + x] =
                MColor(mix(fill.Red, edge.Red), mix(fill.Green, edge.Green), mix(fill.Blue, edge.Blue),
                       static_cast<uint8_t>(std::lround(alpha)));
        }
    return bitmap;
}

/// A small tile of the colour with a faint diagonal grain, repeated over large areas.
MBitmap Tile(int size, MColor colour)
{
    MBitmap bitmap = Solid(size, size, colour);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x + y) % 4 == 0) {
                MColor& p = bitmap.GetPixels()[y * size + x];
                p = MColor(static_cast<uint8_t>(std::min(255, p.Red + 6)),
                           static_cast<uint8_t>(std::min(255, p.Green + 6)),
                           static_cast<uint8_t>(std::min(255, p.Blue + 6)), p.Alpha);
            }
    return bitmap;
}

/// The colour to store for a part drawn in desired where the style recolours towards main: the
/// painters take main's hue and the saturation share (with saturation flag 0) and move the
/// brightness by main's less the middle grey ("Linear brightness"), so under the main colour the
/// library carries this gives desired back, and under another what desired is to it.
MColor Relative(MColor desired, MColor main)
{
    unsigned char hue = 0, saturation = 0, value = 0;
    desired.GetHSV(hue, saturation, value);
    unsigned char mainHue = 0, mainSaturation = 0, mainValue = 0;
    main.GetHSV(mainHue, mainSaturation, mainValue);
    // The saturation taken is (stored + 1) x main's / 256; a grey main keeps a full share, so a
    // coloured main later shows whole.
    const int share = mainSaturation == 0
                          ? 255
                          : std::clamp((saturation * 256 + mainSaturation - 1) / mainSaturation - 1, 0, 255);
    MColor out(0, 0, 0, desired.Alpha);
    out.SetHSV(mainHue, static_cast<unsigned char>(share),
               static_cast<unsigned char>(std::clamp(value - mainValue + 128, 0, 255)));
    return out;
}

/// A ring of the colour, thickness units wide, inside a square of the size.
MBitmap Ring(int size, int thickness, MColor colour)
{
    MBitmap bitmap = Solid(size, size, MColor());
    const double outer = size / 2.0, inner = outer - thickness, c = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            const double coverage = std::clamp(std::min(outer - d, d - inner) + 0.5, 0.0, 1.0);
            bitmap.GetPixels()[y * size + x] = MColor(colour.Red, colour.Green, colour.Blue,
                                                      static_cast<uint8_t>(std::lround(255 * coverage)));
        }
    return bitmap;
}

/// A round knob face with its mark at the lowest value: 30 degrees left of straight down (the
/// base angle); the painter turns it clockwise by the value.
MBitmap KnobFace(int size, MColor face, MColor mark)
{
    MBitmap bitmap = Patch(size, size, size / 2, face, MColor(0x17, 0x17, 0x17));
    const double c = size / 2.0, dx = -0.5, dy = std::sqrt(3.0) / 2, half = std::max(1.0, size / 32.0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5 - c, py = y + 0.5 - c;
            const double along = px * dx + py * dy, across = std::fabs(px * dy - py * dx);
            if (along >= c * 0.3 && along <= c * 0.8) {
                const double coverage = std::clamp(half + 0.5 - across, 0.0, 1.0);
                MColor& p = bitmap.GetPixels()[y * size + x];
                const auto mix = [coverage](uint8_t a, uint8_t b) {
                    return static_cast<uint8_t>(std::lround(a * (1 - coverage) + b * coverage));
                };
                p = MColor(mix(p.Red, mark.Red), mix(p.Green, mark.Green), mix(p.Blue, mark.Blue), p.Alpha);
            }
        }
    return bitmap;
}

/// The glyph in the colour over transparent pixels, placed at (x, y).
void Stamp(MBitmap& bitmap, const Glyph& glyph, int x, int y, MColor colour)
{
    for (int gy = 0; gy < glyph.Height; ++gy)
        for (int gx = 0; gx < glyph.Width; ++gx) {
            const int tx = x + gx;
            const int ty = y + gy;
            const uint8_t c = glyph.Coverage[static_cast<size_t>(gy * glyph.Width + gx)];
            if (c == 0 || tx < 0 || ty < 0 || tx >= bitmap.GetWidth() || ty >= bitmap.GetHeight())
                continue;
            MColor& p = bitmap.GetPixels()[ty * bitmap.GetWidth() + tx];
            // Source-over in straight alpha.
            const int sa = colour.Alpha * c / 255;
            const int da = p.Alpha * (255 - sa) / 255;
            const int a = sa + da;
            if (a == 0)
                continue;
            p.Red = static_cast<uint8_t>((colour.Red * sa + p.Red * da) / a);
            p.Green = static_cast<uint8_t>((colour.Green * sa + p.Green * da) / a);
            p.Blue = static_cast<uint8_t>((colour.Blue * sa + p.Blue * da) / a);
            p.Alpha = static_cast<uint8_t>(a);
        }
}

/// The coverage grown by a disc of the radius: the white halo under a cursor's black shape.
Glyph Grown(const Glyph& glyph, int radius)
{
    Glyph out = glyph;
    for (int y = 0; y < glyph.Height; ++y)
        for (int x = 0; x < glyph.Width; ++x) {
            int best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx;
                    const int sy = y + dy;
                    if (dx * dx + dy * dy > radius * radius || sx < 0 || sy < 0 || sx >= glyph.Width ||
                        sy >= glyph.Height)
                        continue;
                    best = std::max<int>(best, glyph.Coverage[static_cast<size_t>(sy * glyph.Width + sx)]);
                }
            out.Coverage[static_cast<size_t>(y * glyph.Width + x)] = static_cast<uint8_t>(best);
        }
    return out;
}

struct CursorRecipe
{
    const char* Icon;
    int HotX;
    int HotY;
    // The point of the icon's 48-pixel box that lies on the hot spot.
    int AnchorX;
    int AnchorY;
};

// The 16 standard cursors: picture, hot spot in picture pixels (64 x 64 at double density).
const CursorRecipe kCursors[16] = {
    {"north_west|call_made", 1, 1, 10, 10},
    {"hourglass_empty", 14, 22, 10, 20},
    {"add", 25, 22, 24, 24},
    {"text_fields|title", 13, 19, 14, 20},
    {"touch_app", 19, 1, 21, 4},
    {"block", 25, 18, 24, 24},
    {"edit", 8, 0, 4, 4},
    {"auto_fix_normal|backspace", 14, 5, 8, 8},
    {"highlight_alt|near_me", 10, 0, 6, 4},
    {"open_with", 35, 33, 24, 24},
    {"open_in_full|zoom_out_map", 30, 18, 24, 24},
    {"unfold_more", 30, 23, 24, 24},
    {"code", 36, 16, 24, 24},
    {"crop_free", 10, 0, 6, 6},
    {"north_west|call_made", 1, 1, 10, 10},
    {"north_west|call_made", 1, 1, 10, 10},
};

MBitmap CursorPicture(IconFont& font, const CursorRecipe& recipe)
{
    const int size = 48;
    const Glyph shape = font.Render(recipe.Icon, size);
    const Glyph halo = Grown(shape, 3);
    MBitmap bitmap = Solid(64, 64, MColor(0, 0, 0, 0));
    const int x = recipe.HotX - recipe.AnchorX;
    const int y = recipe.HotY - recipe.AnchorY;
    Stamp(bitmap, halo, x, y, MColor(255, 255, 255));
    Stamp(bitmap, shape, x, y, MColor(0, 0, 0));
    return bitmap;
}

MBitmap MessageBitmap(IconFont& font, const std::string& names, MColor colour, bool underlay)
{
    MBitmap bitmap = Solid(64, 64, MColor(0, 0, 0, 0));
    // A white disc under the glyph, so the symbol inside the circle icons reads on any background.
    Glyph disc{64, 64, std::vector<uint8_t>(64 * 64, 0)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d = std::hypot(x - 31.5, y - 31.5);
            disc.Coverage[static_cast<size_t>(y * 64 + x)] =
                static_cast<uint8_t>(std::clamp((22.0 - d) * 255.0, 0.0, 255.0));
        }
    if (underlay)
        Stamp(bitmap, disc, 0, 0, MColor(255, 255, 255));
    Stamp(bitmap, font.Render(names, 64), 0, 0, colour);
    return bitmap;
}

// --- The library ------------------------------------------------------------------------------------

void SetAttr(MXmlItem& item, const char* name, const char* value)
{
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), MXmlStore::ToVariant(MStringT<60>(value)));
}

void SetAttr(MXmlItem& item, const char* name, int value)
{
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)),
                      MXmlStore::ToVariant(static_cast<int32_t>(value)));
}

struct Inputs
{
    std::string RobotoDir;
    std::string DejaVuDir;
};

/// A Roboto file, or the DejaVu face that stands in for it.
Bytes FontFile(const Inputs& in, const char* roboto, const char* dejavu)
{
    const std::string first = in.RobotoDir + "/" + roboto;
    if (Exists(first))
        return ReadFile(first);
    return ReadFile(in.DejaVuDir + "/" + dejavu);
}

Bytes BuildStyleLibrary(const Inputs& in, IconFont& icons, std::vector<MBitmap>& messages)
{
    LibraryWriter library("mstyle");
    MXmlItem& root = library.Definition();
    // Texts turn dark on a fill at least as light as the grey 107 (by relative luminance): white or
    // black text then reads on any colour a user picks, also in the light faces' thin strokes. The
    // largest channel turned them dark on navy or blue; luma keeps them white on red.
    SetAttr(root, "AutoColorInvertLimit", 107);
    SetAttr(root, "AutoColorInvertPhysical", 2);
    SetAttr(root, "BarMeterAlpha", 160);
    SetAttr(root, "BarMeterColorize", 255);
    SetAttr(root, "GraphGridAlpha", 162);
    SetAttr(root, "GraphGridSmallAlpha", 81);
    SetAttr(root, "GraphUnitsAlpha", 200);
    SetAttr(root, "invertbitmaps", 0);
    SetAttr(root, "MainColor0", "505C63FF");
    SetAttr(root, "MainColor1", "171717FF");
    SetAttr(root, "MainColor2", "FFFFFFFF");
    SetAttr(root, "MainColor3", "016989FF");
    SetAttr(root, "MainColor4", "3F3F3F00");
    SetAttr(root, "NoColor2ForTextAndShapes", 0);
    SetAttr(root, "PointGraphAlpha", 173);
    SetAttr(root, "SelectorGradient", 0);
    SetAttr(root, "ValueButtonAlpha", 130);
    SetAttr(root, "ValueButtonColorize", 255);
    SetAttr(root, "oversamplingbitmap", 1);
    SetAttr(root, "oversamplingcontrolcheckbox", 1);

    MXmlItem& fonts = root.AddSubItem("fonts");
    struct FontRow
    {
        const char* Name;
        const char* Id;
        int Height;
        int Width;
        int VerticalShift;
        int VerticalSpace;
        int Italic;
    };
    // Bold is the bold face at the normal size and on its baseline: a bold word in a line of text is
    // neither larger nor raised.
    const FontRow rows[] = {
        {"normal", "fontRobotoRegular", 12, 0, 0, 7, 0}, {"bold", "fontRobotoBold", 12, 0, 0, 7, 0},
        {"italic", "fontRobotoItalic", 12, 0, 0, 0, 1},  {"small", "fontRobotoRegular", 11, 10, 0, 0, 0},
        {"large1", "fontRobotoLight", 17, 0, 0, 0, 0},   {"large2", "fontRobotoLight", 19, 0, 0, 0, 0},
        {"large3", "fontRobotoLight", 22, 0, 0, 0, 0},   {"large4", "fontRobotoLight", 58, 0, 3, 0, 0},
    };
    for (const FontRow& row : rows) {
        MXmlItem& font = fonts.AddSubItem(row.Name);
        SetAttr(font, "id", row.Id);
        SetAttr(font, "height", row.Height);
        if (row.Width != 0)
            SetAttr(font, "width", row.Width);
        if (row.VerticalShift != 0)
            SetAttr(font, "verticalshift", row.VerticalShift);
        if (row.VerticalSpace != 0)
            SetAttr(font, "verticalspace", row.VerticalSpace);
        if (row.Italic != 0)
            SetAttr(font, "italic", row.Italic);
    }
    MXmlItem& colors = root.AddSubItem("colors");
    SetAttr(colors, "red", "E5484DFF");
    SetAttr(colors, "green", "46A758FF");
    SetAttr(colors, "blue", "0090FFFF");
    SetAttr(colors, "disabledalpha", "0.4");
    root.AddSubItem("contentrendering");

    // Painters. The pictures are small and drawn here: rounded nine-patches at twice their size
    // (oversampling 2), tiles the window and displays repeat, knob faces the value turns.
    const MColor panel(0x50, 0x5C, 0x63), dark(0x17, 0x17, 0x17), accent(0x01, 0x69, 0x89),
        light(0xD0, 0xD4, 0xD6), raised(0x62, 0x70, 0x78), hovered(0x74, 0x84, 0x8D);
    // The main colours the painters recolour towards: a part drawn in one of them, or in a tone
    // of it, is stored relative to it and its state recoloured towards it (recolour, below), so
    // each colour of the style window changes what it is for. Main colour 2 is the text's, which
    // the style reads itself.
    const MColor kMain[4] = {panel, dark, MColor(0xFF, 0xFF, 0xFF), accent};
    constexpr int kAsDrawn = -1, kBackground = 0, kTitle = 1, kHighlight = 3;
    const auto stored = [&kMain](MColor colour, int main) {
        return main == kAsDrawn ? colour : Relative(colour, kMain[main]);
    };
    struct PatchRow
    {
        const char* Id;
        int Width, Height, Radius;
        MColor Fill, Edge;
        int Main;
    };
    // Buttons keep their pictures as drawn: they take the control's own colour (an answer's, a
    // switch's) through the same settings.
    const PatchRow patches[] = {
        {"buttonimagenormal", 48, 40, 8, raised, light, kAsDrawn},
        {"buttonimageclicked", 48, 40, 8, accent, light, kAsDrawn},
        {"buttonimagehl", 48, 40, 8, hovered, light, kAsDrawn},
        {"captionbuttonimagehl", 48, 40, 8, MColor(0x8A, 0x9A, 0xA3), light, kAsDrawn},
        {"tabimageselected", 48, 40, 8, accent, light, kHighlight},
        {"menuimagenormal", 32, 32, 6, dark, panel, kAsDrawn},
        {"checkboxoffnormal", 28, 28, 6, dark, light, kAsDrawn},
        {"radiobuttononnormal", 20, 20, 10, accent, light, kHighlight},
        {"radiobuttonoffnormal", 20, 20, 10, dark, light, kAsDrawn},
        {"trackerimagenormal", 32, 12, 6, dark, dark, kTitle},
        {"trackerselectornormal", 32, 12, 6, accent, accent, kHighlight},
        {"trackervaluebuttonnormal", 16, 32, 4, light, light, kAsDrawn},
        {"trackerpointernormal", 8, 24, 3, light, light, kAsDrawn},
        {"vtrackerimagenormal", 12, 32, 6, dark, dark, kTitle},
        {"vtrackerselectornormal", 12, 32, 6, accent, accent, kHighlight},
        {"vtrackerpointernormal", 24, 8, 3, light, light, kAsDrawn},
        {"vscrollbarlocatornormal", 24, 64, 12, light, light, kAsDrawn},
        {"hscrollbarlocatornormal", 64, 24, 12, light, light, kAsDrawn},
        {"splittervimagenormal", 12, 32, 4, dark, dark, kTitle},
        {"splitterhimagenormal", 32, 12, 4, dark, dark, kTitle},
        {"panelsmallcaptionnormal", 32, 32, 0, dark, dark, kTitle},
        {"panelnormalcaptionnormal", 32, 32, 0, dark, dark, kTitle},
        {"panellargecaptionnormal", 32, 32, 0, dark, dark, kTitle},
    };
    for (const PatchRow& row : patches)
        library.Add(row.Id,
                    Tga(Patch(row.Width, row.Height, row.Radius, stored(row.Fill, row.Main),
                              stored(row.Edge, row.Main))),
                    true);
    // The ticked box carries the tick the list marks use, so on and off differ by more than their
    // colour; a dark rim keeps the tick apart from the box whatever the highlight colour, and
    // inverted, where the tick turns dark, a light one.
    MBitmap ticked = Patch(28, 28, 6, stored(accent, kHighlight), stored(light, kHighlight));
    const Glyph tick = icons.Render("check", 24);
    Stamp(ticked, Grown(tick, 2), 2, 2, stored(dark, kHighlight));
    Stamp(ticked, tick, 2, 2, stored(light, kHighlight));
    library.Add("checkboxonnormal", Tga(ticked), true);
    library.Add("windowimagenormal", Tga(Tile(16, stored(panel, kBackground))), true);
    library.Add("displayimagenormal", Tga(Tile(16, stored(dark, kTitle))), true);
    for (const char* knob : {"knob", "knobindisplay", "rotator", "rotatorindisplay"}) {
        const int size = std::string(knob).starts_with("knob") ? 96 : 64;
        library.Add(std::string(knob) + "imagenormal", Tga(KnobFace(size, raised, light)), true);
        library.Add(std::string(knob) + "imagearcnormal",
                    Tga(Ring(size, size / 10, stored(accent, kHighlight))), true);
        library.Add(std::string(knob) + "imagebackgroundnormal",
                    Tga(Patch(size, size, size / 2, stored(dark, kTitle), stored(dark, kTitle))), true);
    }

    // An element's state painter with one picture; oversampled pictures keep their corners.
    const auto image = [](MXmlItem& element, const char* state, const std::string& id, int corner,
                          int oversampling) -> MXmlItem& {
        MXmlItem& picture = element.GetSubItem(state).AddSubItem("image");
        SetAttr(picture, "id", id.c_str());
        if (oversampling > 1)
            SetAttr(picture, "Oversampling", oversampling);
        if (corner > 0) {
            SetAttr(picture, "hcorner", corner);
            SetAttr(picture, "vcorner", corner);
        }
        return picture;
    };
    // A state whose pictures and fill (or outline) are stored relative to a main colour; the
    // control's own colour stays out of them.
    const auto recolour = [](MXmlItem& state, int main, bool outline) {
        SetAttr(
            state,
            (std::string(outline ? "changerectcolortomain" : "changecolortomain") + char('0' + main)).c_str(),
            255);
        SetAttr(state, "changecolorbycolorize", 0);
        SetAttr(state, "changerectcolorbycolorize", 0);
        SetAttr(state, "colorizewithsaturation", 0);
        SetAttr(state, "colorizewithbrightness", 1);
        SetAttr(state, "colorizationalgorithm", "Linear brightness");
    };
    // A transparent fill in the main colour a picture stands for: it is not painted, but decides
    // that the text over a light picture (a light colour, or inverted) turns dark.
    const auto standIn = [&stored, &kMain](MXmlItem& state, int main) {
        MColor fill = stored(kMain[main], main);
        fill.Alpha = 0;
        SetAttr(state, "color", fill.GetString().GetSTDString().c_str());
    };
    // A state painter with one picture stored relative to a main colour.
    const auto recoloured = [&image, &recolour, &standIn](MXmlItem& element, const char* state,
                                                          const std::string& id, int corner, int main) {
        image(element, state, id, corner, 2);
        recolour(element.GetSubItem(state), main, false);
        standIn(element.GetSubItem(state), main);
    };
    // Window and display backgrounds are repeated tiles, their texts turned by the stand-in.
    const std::pair<const char*, int> backgrounds[] = {{"window", kBackground}, {"display", kTitle}};
    for (const auto& [element, main] : backgrounds) {
        MXmlItem& painter = root.AddSubItem(element).AddSubItem("image");
        SetAttr(image(painter, "normal", std::string(element) + "imagenormal", 0, 1), "fill", "Pattern");
        recolour(painter.GetSubItem("normal"), main, false);
        standIn(painter, main);
    }
    MXmlItem& panelElement = root.AddSubItem("panel");
    SetAttr(panelElement.AddSubItem("image"), "borderx", 4);
    SetAttr(panelElement.GetSubItem("image"), "bordery", 4);
    // Panels and plain controls are see-through: their texts turn dark where what is under them does.
    SetAttr(panelElement.GetSubItem("image"), "inversion", "By the parent");
    SetAttr(root.AddSubItem("control").AddSubItem("image"), "inversion", "By the parent");
    // The keyboard focus is a ring in a light tone of the accent, drawn as the state's outline so
    // that a button's own tint leaves it alone.
    const std::string focusRing = stored(MColor(0x3A, 0xB8, 0xDF), kHighlight).GetString().GetSTDString();
    // Cut corners: the drawer rounds only one-pixel outlines.
    const auto ring = [&focusRing, &recolour](MXmlItem& state, int width, int corner) {
        SetAttr(state, "rectanglecolor", focusRing.c_str());
        recolour(state, kHighlight, true);
        SetAttr(state, "linewidth", width);
        SetAttr(state, "cornersize", corner);
        SetAttr(state, "cornertype", width > 1 ? "Triangle" : "Round");
        SetAttr(state, "gradient", 0);
    };
    MXmlItem& edit = root.AddSubItem("edit").AddSubItem("image");
    SetAttr(edit, "color", "171717FF");
    SetAttr(edit, "rectanglecolor", "505C63FF");
    SetAttr(edit, "cornersize", 3);
    // The frame lightens under the pointer and takes the focus ring's colour with the focus.
    SetAttr(edit.AddSubItem("hl"), "rectanglecolor", "8A979EFF");
    for (const char* state : {"focused", "focusedhl"}) {
        SetAttr(edit.AddSubItem(state), "rectanglecolor", focusRing.c_str());
        recolour(edit.GetSubItem(state), kHighlight, true);
    }
    image(root.AddSubItem("menu").AddSubItem("image"), "normal", "menuimagenormal", 12, 2);
    // The body's dark colour, unpainted, turns its rows and Close button dark when inverted (on
    // the state itself: an inherited colour is inverted once more).
    SetAttr(root.GetSubItem("menu").GetSubItem("image").GetSubItem("normal"), "color",
            MColor(dark.Red, dark.Green, dark.Blue, 0).GetString().GetSTDString().c_str());
    // Caption bands: heights and the window's top border are the ones layouts are tuned for.
    const char* const captionNames[3] = {"smallcaption", "normalcaption", "largecaption"};
    const int captionHeights[3] = {31, 36, 44};
    const char* const captionFonts[3] = {"normal", "large1", "large2"};
    // Plain controls (lists, trees), displays (graph editors) and edits carry the panel's bands:
    // their caption buttons need a bar to live in, and a collapsed one keeps its caption.
    for (const char* element : {"window", "panel", "control", "edit", "display"})
        for (int i = 0; i < 3; ++i) {
            MXmlItem& caption = root.GetSubItem(element).AddSubItem(captionNames[i]);
            SetAttr(caption, "captionheight", captionHeights[i]);
            SetAttr(caption, "captionfont", captionFonts[i]);
            SetAttr(caption, "contentleftborder", 6);
            SetAttr(caption, "contentrightborder", 4);
            SetAttr(caption, "contenttopborder", 3);
            SetAttr(caption, "contentbottomborder", 3);
            if (std::string(element) == "window") {
                // A window's caption lies on its background, and its text turns as the texts
                // over that do.
                SetAttr(caption, "topborder", 8);
                recolour(caption, kBackground, false);
                standIn(caption, kBackground);
            } else {
                // The band's colour also decides, inverted, that its text turns black.
                image(caption, "normal", std::string("panel") + captionNames[i] + "normal", 0, 1);
                // On the state itself: an inherited colour is inverted once more.
                MXmlItem& normal = caption.GetSubItem("normal");
                SetAttr(normal, "color", stored(dark, kTitle).GetString().GetSTDString().c_str());
                recolour(normal, kTitle, false);
                SetAttr(normal, "gradient", 0);
                SetAttr(normal, "cornertype", "Normal");
            }
        }
    MXmlItem& button = root.AddSubItem("button");
    SetAttr(button, "contentmovex", 1);
    SetAttr(button, "contentmovey", 1);
    MXmlItem& buttonImage = button.AddSubItem("image");
    SetAttr(buttonImage, "borderx", 6);
    SetAttr(buttonImage, "bordery", 3);
    // Buttons take their colour (a question's answers, a switch's state) as a tint of the picture.
    const std::pair<const char*, const char*> buttonStates[] = {{"normal", "buttonimagenormal"},
                                                                {"hl", "buttonimagehl"},
                                                                {"focused", "buttonimagenormal"},
                                                                {"focusedhl", "buttonimagehl"},
                                                                {"clicked", "buttonimageclicked"}};
    for (const auto& [state, id] : buttonStates) {
        MXmlItem& picture = image(buttonImage, state, id, 12, 2);
        SetAttr(picture, "changecolorbycolorize", 100);
        SetAttr(picture, "colorizewithsaturation", 1);
        SetAttr(picture, "colorizewithbrightness", 0);
    }
    for (const char* state : {"focused", "focusedhl"})
        ring(buttonImage.GetSubItem(state), 2, 3);
    // A caption switch that is on, and a caption button held down, show as a pressed button does;
    // caption buttons take no focus, and their lighter look under the pointer is brighter, as they
    // are painted see-through.
    MXmlItem& captionImage = root.AddSubItem("captionbutton").AddSubItem("image");
    image(captionImage, "normal", "buttonimagenormal", 12, 2);
    image(captionImage, "hl", "captionbuttonimagehl", 12, 2);
    image(captionImage, "clicked", "buttonimageclicked", 12, 2);
    // Seen through, their text lies on the band more than on the picture: an unpainted fill of
    // the dark band turns it dark when inverted; a switch that is on stays on the accent.
    for (const auto& [state, fill] : {std::pair{"normal", dark}, {"hl", dark}, {"clicked", accent}})
        SetAttr(captionImage.GetSubItem(state), "color",
                MColor(fill.Red, fill.Green, fill.Blue, 0).GetString().GetSTDString().c_str());
    // Check marks: the check box's "on" column is 14 wide, the radio button's mark 10.
    for (const auto& [element, width] : {std::pair{"checkbox", 14}, {"radiobutton", 10}}) {
        MXmlItem& box = root.AddSubItem(element);
        MXmlItem& area = box.AddSubItem("image");
        SetAttr(area, "borderx", 0);
        // See-through, the label turns dark where what is under it does.
        SetAttr(area, "inversion", "By the parent");
        // The whole box, label included, brightens under the pointer and is ringed with the focus.
        SetAttr(area.AddSubItem("hl"), "color", "FFFFFF14");
        ring(area.AddSubItem("focused"), 1, 3);
        ring(area.AddSubItem("focusedhl"), 1, 3);
        SetAttr(area.GetSubItem("focusedhl"), "color", "FFFFFF14");
        for (const char* state : {"on", "off"}) {
            MXmlItem& painter = box.AddSubItem(state);
            if (std::string(state) == "on")
                recoloured(painter, "normal", std::string(element) + state + "normal", 0, kHighlight);
            else
                image(painter, "normal", std::string(element) + state + "normal", 0, 2);
            SetAttr(painter.GetSubItem("normal"), "width", width);
            SetAttr(painter.GetSubItem("normal"), "height", width);
        }
    }
    // Trackers and the progress bar: a rounded track and the selected part over it.
    for (const auto& [element, prefix] :
         {std::pair{"tracker", "tracker"}, {"vtracker", "vtracker"}, {"progressbar", "tracker"}}) {
        MXmlItem& tracker = root.AddSubItem(element);
        recoloured(tracker.AddSubItem("image"), "normal", std::string(prefix) + "imagenormal", 10, kTitle);
        recoloured(tracker.AddSubItem("selector"), "normal", std::string(prefix) + "selectornormal", 10,
                   kHighlight);
    }
    // Scroll bars: a dark trough drawn as a rectangle and a rounded locator.
    for (const char* element : {"hscrollbar", "vscrollbar"}) {
        MXmlItem& bar = root.AddSubItem(element);
        MXmlItem& trough = bar.AddSubItem("image").AddSubItem("normal");
        SetAttr(trough, "color", stored(dark, kTitle).GetString().GetSTDString().c_str());
        recolour(trough, kTitle, false);
        SetAttr(trough, "cornersize", 0);
        SetAttr(trough, "cornertype", "Normal");
        image(bar.AddSubItem("locator"), "normal", std::string(element) + "locatornormal", 10, 2);
        SetAttr(bar, "arrowsize", 0);
    }
    for (const char* element : {"tabset", "menubar"}) {
        MXmlItem& tabs = root.AddSubItem(element);
        image(tabs.AddSubItem("item"), "normal", "buttonimagenormal", 12, 2);
        recoloured(tabs.AddSubItem("selecteditem"), "normal", "tabimageselected", 12, kHighlight);
    }
    // The tab strip is a Tab stop: with the focus its chosen tab is ringed as a button is.
    for (const char* state : {"focused", "focusedhl"}) {
        MXmlItem& selected = root.GetSubItem("tabset").GetSubItem("selecteditem");
        recoloured(selected, state, "tabimageselected", 12, kHighlight);
        ring(selected.GetSubItem(state), 2, 3);
    }
    // The chosen row of lists, trees and menus in the accent; a focused list also rings its
    // current row.
    for (const char* element : {"listcontrol", "menu"}) {
        MXmlItem& selected = root.GetSubItem(element).AddSubItem("selecteditem");
        SetAttr(selected, "color", stored(accent, kHighlight).GetString().GetSTDString().c_str());
        recolour(selected, kHighlight, false);
        SetAttr(selected, "gradient", 0);
        SetAttr(selected, "cornersize", 2);
    }
    ring(root.GetSubItem("listcontrol").AddSubItem("selector").AddSubItem("focused"), 1, 2);
    MXmlItem& splitter = root.AddSubItem("splitter");
    recoloured(splitter.AddSubItem("vimage"), "normal", "splittervimagenormal", 0, kTitle);
    recoloured(splitter.AddSubItem("himage"), "normal", "splitterhimagenormal", 0, kTitle);
    // Knob faces turn with the value, from 30 degrees past the bottom on either side.
    for (const char* element : {"knob", "rotator", "knobindisplay", "rotatorindisplay"}) {
        MXmlItem& knob = root.AddSubItem(element);
        SetAttr(knob, "enablerotation", 1);
        SetAttr(knob, "baseangle", "0.523598776");
        if (std::string(element).ends_with("display"))
            SetAttr(knob, "enabled", 1);
        image(knob.AddSubItem("image"), "normal", std::string(element) + "imagenormal", 0, 2);
        // The value's arc on a ring around the face, over a dark disc.
        SetAttr(knob, "hasarc", 1);
        recoloured(knob.AddSubItem("imagearc"), "normal", std::string(element) + "imagearcnormal", 0,
                   kHighlight);
        SetAttr(knob, "hasbackground", 1);
        recoloured(knob.AddSubItem("imagebackground"), "normal",
                   std::string(element) + "imagebackgroundnormal", 0, kTitle);
        // Knobs show their label and value beside the face, on a dark plate; rotators below it.
        if (std::string(element).starts_with("knob")) {
            SetAttr(knob, "enablevaluebutton", 1);
            SetAttr(knob, "valuebuttonoffsetx", 4);
            MXmlItem& plate = knob.AddSubItem("valuebutton").AddSubItem("normal");
            SetAttr(plate, "height", 40);
            SetAttr(plate, "color", "0000004C");
            SetAttr(plate, "gradient", 0);
        }
    }
    for (const char* element : {"knobincontrol", "knobineditor", "rotatorincontrol", "rotatorineditor"})
        root.AddSubItem(element);

    // Message bitmaps, in MStdBitmap order.
    const char* const messageIcons[5] = {"check_circle", "cancel", "info", "help", "warning|error"};
    const MColor messageColours[5] = {MColor(0x46, 0xA7, 0x58), MColor(0xE5, 0x48, 0x4D),
                                      MColor(0x00, 0x90, 0xFF), MColor(0x01, 0x69, 0x89),
                                      MColor(0xF5, 0xA6, 0x23)};
    for (int i = 0; i < 5; ++i) {
        messages.push_back(MessageBitmap(icons, messageIcons[i], messageColours[i], i < 4));
        library.Add(std::string("bitmap") + MStdBitmap::Names[i], Tga(messages.back()), true);
    }

    // The check marks of list and tree items.
    MXmlItem& check = root.AddSubItem("controlcheckbox");
    SetAttr(check, "iconon", "controlcheckboxon");
    SetAttr(check, "iconoff", "controlcheckboxoff");
    SetAttr(check, "icongrayed", "controlcheckboxgrayed");
    library.Add("controlcheckboxon", IconMaskBytes(icons, "check", 8), false);
    MAlphaMask off;
    off.Create({8, 8});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            off.GetData()[y * 8 + x] = (x == 0 || y == 0 || x == 7 || y == 7) ? 255 : 0;
    library.Add("controlcheckboxoff", MaskBytes(off), false);
    library.Add("controlcheckboxgrayed", IconMaskBytes(icons, "remove", 8), false);

    // Fonts stay uncompressed: the style opens them from memory in place.
    library.Add("fontRobotoRegular", FontFile(in, "Roboto-Regular.ttf", "DejaVuSans.ttf"), false);
    library.Add("fontRobotoBold", FontFile(in, "Roboto-Bold.ttf", "DejaVuSans-Bold.ttf"), false);
    library.Add("fontRobotoItalic", FontFile(in, "Roboto-Italic.ttf", "DejaVuSans-Oblique.ttf"), false);
    library.Add("fontRobotoLight", FontFile(in, "Roboto-Light.ttf", "DejaVuSans-ExtraLight.ttf"), false);
    return library.LibraryBytes();
}

/// The contact sheet: icons at both sizes, cursors and message bitmaps, black on light grey.
void WriteContactSheet(const std::string& path, const std::vector<MAlphaMask>& icons26,
                       const std::vector<MAlphaMask>& icons13, const std::vector<MBitmap>& cursors,
                       const std::vector<MBitmap>& messages)
{
    const int columns = 23;
    MBitmap sheet = Solid(columns * 34, 6 * 34 + 6 * 20 + 8 + 3 * 68, MColor(0xE0, 0xE0, 0xE0));
    const auto mask = [&sheet](const MAlphaMask& m, int x, int y) {
        Glyph g{m.GetWidth(), m.GetHeight(),
                std::vector<uint8_t>(m.GetData(), m.GetData() + m.GetWidth() * m.GetHeight())};
        Stamp(sheet, g, x, y, MColor(0, 0, 0));
    };
    const auto picture = [&sheet](const MBitmap& b, int x, int y) {
        for (int by = 0; by < b.GetHeight(); ++by)
            for (int bx = 0; bx < b.GetWidth(); ++bx) {
                const MColor c = b.GetPixels()[by * b.GetWidth() + bx];
                Glyph g{1, 1, {c.Alpha}};
                Stamp(sheet, g, x + bx, y + by, MColor(c.Red, c.Green, c.Blue));
            }
    };
    for (int i = 0; i < 138; ++i) {
        mask(icons26[static_cast<size_t>(i)], (i % columns) * 34 + 4, (i / columns) * 34 + 4);
        mask(icons13[static_cast<size_t>(i)], (i % columns) * 34 + 10, 6 * 34 + (i / columns) * 20 + 4);
    }
    const int y = 6 * 34 + 6 * 20 + 8;
    // Cursors in two rows of eight, then the message bitmaps.
    for (size_t i = 0; i < cursors.size(); ++i)
        picture(cursors[i], static_cast<int>(i % 8) * 68, y + static_cast<int>(i / 8) * 68);
    for (size_t i = 0; i < messages.size(); ++i)
        picture(messages[i], static_cast<int>(i) * 68, y + 2 * 68);
    sheet.SavePNG(MStringT<60>(path.c_str()));
}

int Run(int argc, char** argv)
{
    if (argc < 8) {
        std::cerr
            << "usage: vantreel_make_builtin_style OUT.cpp OUT.mstyle NOTICES.txt ROBOTO_DIR DEJAVU_DIR "
               "ICON_FONT ICON_CSS [SHEET.png]\n";
        return 2;
    }
    const Inputs in{argv[4], argv[5]};
    IconFont icons(argv[6], argv[7]);

    std::vector<MBitmap> messages;
    const Bytes style = BuildStyleLibrary(in, icons, messages);

    // The notices of the fonts and icons the library carries ship inside the program.
    Bytes notices;
    for (const char* package :
         {"fonts-roboto-unhinted", "fonts-dejavu-core", "fonts-material-design-icons-iconfont"}) {
        const std::string file = std::string("/usr/share/doc/") + package + "/copyright";
        notices += std::string("==== ") + package + " ====\n\n" +
                   (Exists(file) ? ReadFile(file) : std::string()) + "\n";
    }
    LibraryWriter block("solution");
    block.Add("mstyle", style, false);
    block.Add("notices", notices, true);
    const Bytes blockBytes = block.LibraryBytes();

    std::ofstream out(argv[1], std::ios::binary);
    out << "// Written by vantreel_make_builtin_style at build time; not edited by hand.\n"
           "#include \"gui/style/MBuiltInStyle.h\"\n\nnamespace {\n";
    WriteArray(out, "kBlock", blockBytes);
    std::vector<MAlphaMask> icons26(138), icons13(138);
    std::vector<size_t> sizes26, sizes13;
    for (int size : {26, 13}) {
        for (int i = 0; i < 138; ++i) {
            MAlphaMask& mask = (size == 26 ? icons26 : icons13)[static_cast<size_t>(i)];
            IconMask(icons, kIconNames[i], size, mask);
            const Bytes stream = Deflate(MaskBytes(mask));
            WriteArray(out, "kIcon" + std::to_string(size) + "_" + std::to_string(i), stream);
            (size == 26 ? sizes26 : sizes13).push_back(stream.size());
        }
    }
    std::vector<MBitmap> cursors;
    std::vector<size_t> cursorSizes;
    for (int i = 0; i < 16; ++i) {
        cursors.push_back(CursorPicture(icons, kCursors[i]));
        const Bytes stream = Deflate(Tga(cursors.back()));
        WriteArray(out, "kCursor" + std::to_string(i), stream);
        cursorSizes.push_back(stream.size());
    }
    out << "} // namespace\n\n";
    out << "const unsigned char* const MBuiltInStyle::Block = kBlock;\n";
    out << "const int32_t MBuiltInStyle::BlockSize = " << blockBytes.size() << ";\n";
    for (int size : {26, 13}) {
        out << "const MBuiltInStyle::Picture MBuiltInStyle::Icons" << size << "[138] = {\n";
        for (int i = 0; i < 138; ++i)
            out << "    {" << (size == 26 ? sizes26 : sizes13)[static_cast<size_t>(i)] << ", kIcon" << size
                << "_" << i << "},\n";
        out << "};\n";
    }
    out << "const MBuiltInStyle::Cursor MBuiltInStyle::CursorBuffers[16] = {\n";
    for (int i = 0; i < 16; ++i)
        out << "    {" << kCursors[i].HotX << ", " << kCursors[i].HotY << ", "
            << cursorSizes[static_cast<size_t>(i)] << ", kCursor" << i << "},\n";
    out << "};\n";
    out.close();
    if (!out)
        throw std::runtime_error(std::string("cannot write ") + argv[1]);

    std::ofstream(argv[2], std::ios::binary) << style;
    std::ofstream(argv[3], std::ios::binary) << notices;
    if (argc > 8)
        WriteContactSheet(argv[8], icons26, icons13, cursors, messages);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return RunGenerator("vantreel_make_builtin_style", Run, argc, argv);
}
