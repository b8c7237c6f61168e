/*
 * Loads PNG data into an MBitmap, as palette indices or as RGBA pixels, and saves either kind
 * back, from a stream or a path. The path overloads open a file and pass it to the stream ones,
 * which set up a PngContext and a PngHandle and then run DecodePng or EncodePng. libpng does its
 * input and output through callbacks that reach the stream by way of the context. A failure comes
 * back as a return value of 1, after which an exception kept in the context takes precedence over
 * the general PNG error.
 */
#include "graphics/MBitmap.h"

#include "graphics/detail/ImageLimits.h"
#include "io/MFileStream.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"

#include <png.h>

#include <csetjmp>
#include <exception>
#include <vector>

// libpng reports errors by a long jump back into the function that called setjmp. No C++
// exception may cross libpng's frames, so the stream callbacks store what they catch and raise
// libpng's own error; once libpng has returned, the stored exception is rethrown. The functions
// holding setjmp keep no object with a destructor, so the jump skips nothing.

namespace {

// Must outlive the PngHandle, because libpng keeps its address as the I/O pointer. The callers
// therefore declare it first, so that it is destroyed last.
struct PngContext
{
    // Borrowed from the caller, never closed or deleted here.
    MStream* stream = nullptr;
    // Empty when libpng itself found the fault or the stream merely ended early; RethrowStored
    // then does nothing and the general error is thrown.
    std::exception_ptr error;
    // One pointer per row, filled only for saving. It lives here because a vector local to
    // EncodePng would have its destructor skipped by the jump.
    std::vector<png_bytep> rows;
};

[[noreturn]] void ThrowPngError()
{
    throw MException("", "Error loading a PNG file.", 0);
}

// Must not return, since libpng treats its error handler as final. The jump makes setjmp in
// DecodePng or EncodePng yield 1.
void OnPngError(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep data, png_size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    long long got = 0;
    try {
        got = context->stream->ReadFully(data, static_cast<long long>(length));
    } catch (...) {
        context->error = std::current_exception();
    }
    // If the stream threw, got is still 0 and the same test catches it. The error is raised after
    // the catch block has ended, because jumping out of a handler would leave the caught exception
    // unfinished.
    if (got != static_cast<long long>(length))
        png_error(png, "read error");
}

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        context->stream->Write(data, static_cast<long long>(length));
    } catch (...) {
        context->error = std::current_exception();
        failed = true;
    }
    if (failed)
        png_error(png, "write error");
}

void FlushData(png_structp png)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        context->stream->Flush();
    } catch (...) {
        context->error = std::current_exception();
        failed = true;
    }
    if (failed)
        png_error(png, "flush error");
}

// Owns the read or write structure and its info structure.
class PngHandle
{
public:
    PngHandle(bool reading, PngContext& context) : mReading(reading)
    {
        mPng = reading ? png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnPngError, OnPngWarning)
                       : png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnPngError, OnPngWarning);
        if (!mPng)
            throw MException("", "Could not initialize libpng.", 0);
        mInfo = png_create_info_struct(mPng);
        if (!mInfo) {
            // The destructor does not run for an object whose constructor throws, so the first
            // structure is released by hand.
            Destroy();
            throw MException("", "Could not initialize libpng info structure.", 0);
        }
    }
    PngHandle(const PngHandle&) = delete;
    PngHandle& operator=(const PngHandle&) = delete;
    ~PngHandle() { Destroy(); }

    png_structp png() const { return mPng; }
    png_infop info() const { return mInfo; }

private:
    void Destroy()
    {
        if (mReading)
            png_destroy_read_struct(&mPng, mInfo ? &mInfo : nullptr, nullptr);
        else
            png_destroy_write_struct(&mPng, mInfo ? &mInfo : nullptr);
    }

    bool mReading;
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;
};

// Every transform that brings a valid PNG to one index byte (palette, grey) or four bytes of
// red, green, blue, alpha per pixel. Grey with a transparent value is read as RGBA so that the
// transparency is kept. Returns whether the rows are indices.
bool SetTransforms(png_structp png, png_infop info)
{
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (depth > 8)
        png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png); // 1, 2 and 4-bit indices to one byte each
        return true;
    }
    if (colourType == PNG_COLOR_TYPE_GRAY && !transparent) {
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        return true;
    }
    png_set_expand(png); // low grey depths to 8 bits, tRNS to an alpha channel
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Plain RGB gains an opaque fourth byte. Files with an alpha channel or tRNS already have four
    // by now, and a filler would not belong there.
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparent)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    return false;
}

void ReadPalette(png_structp png, png_infop info, MPalette& palette)
{
    // Entries beyond the file's PLTE stay opaque white, so an index of 200 in a 16-colour file
    // still finds a defined colour.
    for (MColor& entry : palette.entries)
        entry = MColor(255, 255, 255, 255);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY) {
        // A grey sample serves as its own index: 128 maps to (128, 128, 128).
        for (int i = 0; i < 256; ++i)
            palette[i] =
                MColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255);
        return;
    }
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    if (count > 256)
        throw MException("", "Error loading PNG palette.", 0);
    for (int i = 0; i < count; ++i)
        palette[i] = MColor(entries[i].red, entries[i].green, entries[i].blue, 255);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    // tRNS may be shorter than the palette: with 3 alphas for 16 colours, entries 3 to 15 keep
    // 255.
    if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) && alphas)
        for (int i = 0; i < alphaCount && i < 256; ++i)
            palette[i].Alpha = alphas[i];
}

// Returns 0 on success, 1 after a libpng error (the long jump lands here).
int DecodePng(png_structp png, png_infop info, PngContext& context, MBitmap& bitmap)
{
    if (setjmp(png_jmpbuf(png)))
        return 1;
    png_set_read_fn(png, &context, ReadData);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The limits of 0x7fffffff keep the casts to int below from turning negative.
    if (!MImageLimits::IsAcceptedSize(width, height) || width == 0 || height == 0 || width > 0x7fffffff ||
        height > 0x7fffffff)
        png_error(png, "image too big");
    const bool indexed = SetTransforms(png, info);
    // Yields 7 for an interlaced file and 1 otherwise. libpng then expects full-width rows in each
    // pass, with the pixels of earlier passes left in place.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const MVector2DT<int> size{static_cast<int>(width), static_cast<int>(height)};
    // For a width of 5 this is 5 bytes when indexed and 20 for RGBA.
    const size_t rowBytes = indexed ? size.x : size_t{4} * size.x;
    if (png_get_rowbytes(png, info) != rowBytes)
        png_error(png, "unexpected row size"); // never write past a row
    if (indexed) {
        MPalette palette;
        ReadPalette(png, info, palette);
        bitmap.CreatePalletized(size, palette);
    } else {
        bitmap.Create(size);
    }
    // Straight into the bitmap's rows; each pass of an interlaced file adds its pixels to them.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < size.y; ++y)
            png_read_row(png,
                         indexed ? bitmap.GetIndices() + int64_t{y} * size.x
                                 : reinterpret_cast<png_bytep>(bitmap.GetRow(y)),
                         nullptr);
    // Reads on to the end chunk, so a file cut off after its last row still counts as failed.
    png_read_end(png, nullptr);
    return 0;
}

int EncodePng(png_structp png, png_infop info, PngContext& context, const MBitmap& bitmap)
{
    if (setjmp(png_jmpbuf(png)))
        return 1;
    png_set_write_fn(png, &context, WriteData, FlushData);
    png_set_compression_level(png, 9);
    const bool indexed = bitmap.IsPalletized();
    png_set_IHDR(png, info, bitmap.GetWidth(), bitmap.GetHeight(), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_color entries[256];
        png_byte alphas[256];
        bool opaque = true;
        for (int i = 0; i < 256; ++i) {
            const MColor c = (*bitmap.GetPalette())[i];
            entries[i] = {c.Red, c.Green, c.Blue};
            alphas[i] = c.Alpha;
            opaque = opaque && c.Alpha == 255;
        }
        png_set_PLTE(png, info, entries, 256);
        // Without tRNS every entry reads as opaque, so the chunk is written only when some alpha
        // differs from 255.
        if (!opaque)
            png_set_tRNS(png, info, alphas, 256, nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, context.rows.data());
    png_write_end(png, nullptr);
    return 0;
}

void RethrowStored(PngContext& context)
{
    if (context.error)
        std::rethrow_exception(context.error);
}

} // namespace

void MBitmap::LoadPNG(MStream& stream)
{
    // The previous picture is given up before decoding starts, so a failed load does not bring it
    // back.
    Clear();
    PngContext context;
    context.stream = &stream;
    PngHandle handle(/*reading=*/true, context);
    const int failed = DecodePng(handle.png(), handle.info(), context, *this);
    // Comes before the test of failed, so that the caller sees the stream's own exception instead
    // of the general one.
    RethrowStored(context);
    if (failed)
        ThrowPngError();
}

void MBitmap::LoadPNG(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    LoadPNG(file);
}

void MBitmap::SavePNG(MStream& stream) const
{
    if (IsEmpty())
        throw MException("", "Empty image cannot be saved to PNG.", 0);
    PngContext context;
    context.stream = &stream;
    context.rows.resize(mHeight);
    // Rows are passed in place, without a copy. The cast only satisfies libpng's parameter type,
    // as writing does not alter them.
    for (int y = 0; y < mHeight; ++y)
        context.rows[y] = const_cast<png_bytep>(mPalletized ? GetIndices() + int64_t{y} * mWidth
                                                            : reinterpret_cast<const uint8_t*>(GetRow(y)));
    PngHandle handle(/*reading=*/false, context);
    const int failed = EncodePng(handle.png(), handle.info(), context, *this);
    RethrowStored(context);
    if (failed)
        ThrowPngError();
}

void MBitmap::SavePNG(const MStringT<60>& path) const
{
    MFileStream file(path, MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
    SavePNG(file);
}
