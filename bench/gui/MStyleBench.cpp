// The base style's Initialize over the built-in library at resize 1.0 and 2.0, beside the floor
// of that work: FreeType opening and sizing the same eight faces from memory and libpng decoding
// the same pictures (the five message bitmaps and three check marks, encoded as PNG once before
// timing). And an idle tick of the GUI root with 10 shown windows (headless window system).

#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "gui/style/MBaseStyle.h"
#include "gui/style/MBuiltInStyle.h"
#include "io/MMemoryStream.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "xml/MResourceLibrary.h"
#include "xml/MXmlStore.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads from the stream's current position in blocks of up to 64 KiB until Read returns zero or
// less, so a negative result ends the loop like the end of the data and what was read so far is
// returned.
std::string ReadAll(MStream& stream)
{
    std::string out;
    char buffer[65536];
    for (long long got; (got = stream.Read(buffer, sizeof(buffer))) > 0;)
        out.append(buffer, static_cast<size_t>(got));
    return out;
}

/// The built-in library's bytes ("mstyle" of the embedded block).
const std::string& StyleBytes()
{
    // Runs once, on the first call. The block stream and the outer library die with the lambda, so
    // the bytes are read out into a string that lasts until the process exits; callers can attach
    // streams to its data.
    static const std::string bytes = [] {
        MMemoryStream block;
        block.Attach(const_cast<unsigned char*>(MBuiltInStyle::Block), MBuiltInStyle::BlockSize);
        MResourceLibrary outer;
        outer.Load(block);
        return ReadAll(outer.Get("mstyle").GetStream());
    }();
    return bytes;
}

void StyleInitialize(benchmark::State& state)
{
    // The argument is in tenths, because benchmark arguments are integers: 10 gives 1.0 and 20
    // gives 2.0.
    const double resize = static_cast<double>(state.range(0)) / 10.0;
    MWindowsModule module;
    for (auto _ : state) {
        // The library as the GUI start loads it: in place from the embedded block.
        MBaseStyle style;
        auto library = std::make_unique<MResourceLibrary>();
        MMemoryStream stream;
        stream.Attach(const_cast<char*>(StyleBytes().data()), static_cast<long long>(StyleBytes().size()));
        library->Load(stream);
        // The unique_ptr gives the library up here and no longer deletes it.
        style.SetResourceLibrary(*library.release());
        MXmlItem configuration("StyleConfiguration");
        configuration.SetAttribute(MStringAndHashT<24>(MStringT<60>("Resize")), MXmlStore::ToVariant(resize));
        // The resize factor travels in the configuration, so this comes before Initialize. Loading
        // the library, the configuration and the destruction of the style are timed too, as the
        // whole loop body is.
        style.LoadConfiguration(configuration);
        style.Initialize(module);
        benchmark::DoNotOptimize(style.Fonts[0].Processor);
    }
}
BENCHMARK(StyleInitialize)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

// Fonts and Heights run in parallel: entry i is a face's file and its pixel height. Pngs is
// independent of both.
struct Floor
{
    std::vector<std::string> Fonts;
    std::vector<int> Heights;
    std::vector<std::string> Pngs;
};

// Expects four bytes per pixel and rows without padding, since row y is taken to start y * width
// pixels after the first.
std::string EncodePng(const MBitmap& bitmap)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.GetWidth()),
                 static_cast<png_uint_32>(bitmap.GetHeight()), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(bitmap.GetPixels() + y * bitmap.GetWidth()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Fills a slot on first use and returns it afterwards; a non-empty Fonts marks it as filled. Slot
// 0 is for 10 and slot 1 for every other value, so a third size needs a slot of its own.
const Floor& FloorInput(int resize10)
{
    static Floor floors[2];
    Floor& floor = floors[resize10 == 10 ? 0 : 1];
    if (!floor.Fonts.empty())
        return floor;
    MResourceLibrary library;
    MMemoryStream stream;
    stream.Attach(const_cast<char*>(StyleBytes().data()), static_cast<long long>(StyleBytes().size()));
    library.Load(stream);
    // Paired by index with the heights below; a repeated id is the same face opened again at
    // another size, such as the regular one at 12, 13 and 11.
    const char* const ids[8] = {"fontRobotoRegular", "fontRobotoRegular", "fontRobotoItalic",
                                "fontRobotoRegular", "fontRobotoLight",   "fontRobotoLight",
                                "fontRobotoLight",   "fontRobotoLight"};
    const int heights[8] = {12, 13, 12, 11, 17, 19, 22, 58};
    for (int i = 0; i < 8; ++i) {
        floor.Fonts.push_back(ReadAll(library.Get(ids[i]).GetStream()));
        // Multiplies before dividing to stay in integers: 13 at 20 gives 260 / 10 = 26. Only the
        // heights depend on the size; the pictures are the same in both slots.
        floor.Heights.push_back(heights[i] * resize10 / 10);
    }
    for (const char* id : {"bitmapyes", "bitmapno", "bitmapnotice", "bitmapquestion", "bitmapexclamation"}) {
        MBitmap bitmap;
        bitmap.LoadTGA(library.Get(id), 0);
        floor.Pngs.push_back(EncodePng(bitmap));
    }
    MBitmap mark;
    // One 8 x 8 bitmap encoded three times brings the pictures to eight.
    mark.Create({8, 8});
    for (int i = 0; i < 3; ++i)
        floor.Pngs.push_back(EncodePng(mark));
    return floor;
}

// A read position in borrowed PNG bytes; the string must outlive the decoding.
struct PngReader
{
    const std::string* Bytes;
    size_t At = 0;
};

void FreeTypeAndLibpngFloor(benchmark::State& state)
{
    // Fetched before the loop, so reading the fonts and encoding the pictures stay untimed.
    const Floor& floor = FloorInput(static_cast<int>(state.range(0)));
    FT_Library freetype = nullptr;
    FT_Init_FreeType(&freetype);
    // Scratch space each picture overwrites. It must hold height times row bytes, here at most
    // 16384; an 8 x 8 RGBA mark takes 8 * 32 = 256.
    std::vector<unsigned char> pixels(64 * 64 * 4);
    for (auto _ : state) {
        for (size_t i = 0; i < floor.Fonts.size(); ++i) {
            FT_Face face = nullptr;
            // FreeType uses the bytes in place, so the font string must stay alive and unchanged
            // until FT_Done_Face.
            FT_New_Memory_Face(freetype, reinterpret_cast<const FT_Byte*>(floor.Fonts[i].data()),
                               static_cast<FT_Long>(floor.Fonts[i].size()), 0, &face);
            // A width of 0 means the same as the height.
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(floor.Heights[i]));
            benchmark::DoNotOptimize(face->size->metrics.ascender);
            FT_Done_Face(face);
        }
        for (const std::string& bytes : floor.Pngs) {
            png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            PngReader reader{&bytes};
            png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t size) {
                auto* r = static_cast<PngReader*>(png_get_io_ptr(p));
                std::memcpy(data, r->Bytes->data() + r->At, size);
                r->At += size;
            });
            // Height and row size are known only after this call. EncodePng writes without
            // interlacing, so a single pass over the rows yields the whole picture.
            png_read_info(png, info);
            const png_uint_32 height = png_get_image_height(png, info);
            const size_t row = png_get_rowbytes(png, info);
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, pixels.data() + y * row, nullptr);
            png_read_end(png, nullptr);
            png_destroy_read_struct(&png, &info, nullptr);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    FT_Done_FreeType(freetype);
}
BENCHMARK(FreeTypeAndLibpngFloor)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

void IdleTickTenWindows(benchmark::State& state)
{
    MWindows root(std::make_unique<MWindowSystemHeadless>());
    MWindowsModule module;
    std::vector<std::unique_ptr<MControl>> windows;
    for (int i = 0; i < 10; ++i) {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>("w")));
        windows.back()->Size = {200, 100};
        windows.back()->MakeWindow();
        windows.back()->Show();
    }
    // Handles what creating and showing the windows left pending, so that the timed calls find an
    // idle root.
    root.ProcessEvents();
    for (auto _ : state)
        root.ProcessEvents();
    // Destroys the windows while the module and the root they were made under still exist.
    windows.clear();
}
BENCHMARK(IdleTickTenWindows)->Unit(benchmark::kNanosecond);

} // namespace
