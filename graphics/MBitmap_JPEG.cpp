#include "graphics/MBitmap.h"

#include "graphics/detail/ImageLimits.h"
#include "io/MFileStream.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"
#include "kernel/MStringFormatter.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <exception>

#include <jerror.h>
#include <jpeglib.h>

// libjpeg-turbo reports fatal errors through error_exit, which must not return: it long-jumps
// back to the decoding function. No C++ exception crosses the library: the input source stores
// what the stream threw and raises the library's read error, and the stored exception is
// rethrown after the jump. The function holding setjmp keeps no object with a destructor.

namespace {

constexpr int kInputBufferSize = 4096;
// Progressive files may hold any number of scans; more than this is refused (a crafted file
// would otherwise decode for minutes).
constexpr int kMaxScans = 1000;

struct JpegErrorManager
{
    jpeg_error_mgr library; // first: the library sees only this part
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

struct JpegSource
{
    jpeg_source_mgr library; // first
    MStream* stream = nullptr;
    std::exception_ptr error;
    bool atStart = true;
    JOCTET buffer[kInputBufferSize];
};

void OnError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnOutputMessage(j_common_ptr) {} // warnings of corrupt data stay quiet

void OnProgress(j_common_ptr info)
{
    auto* decompressor = reinterpret_cast<j_decompress_ptr>(info);
    if (decompressor->input_scan_number <= kMaxScans)
        return;
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "More than %d scans", kMaxScans);
    std::longjmp(errors->jump, 1);
}

JpegSource& SourceOf(j_decompress_ptr info)
{
    return *reinterpret_cast<JpegSource*>(info->src);
}

void InitSource(j_decompress_ptr info)
{
    SourceOf(info).atStart = true;
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    JpegSource& source = SourceOf(info);
    long long got = 0;
    bool failed = false;
    try {
        got = source.stream->Read(source.buffer, kInputBufferSize);
    } catch (...) {
        source.error = std::current_exception();
        failed = true;
    }
    if (failed)
        ERREXIT(info, JERR_FILE_READ);
    if (got <= 0) {
        if (source.atStart)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        // An end-of-image marker lets the library finish what it has.
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        got = 2;
    }
    source.library.next_input_byte = source.buffer;
    source.library.bytes_in_buffer = static_cast<size_t>(got);
    source.atStart = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    JpegSource& source = SourceOf(info);
    while (count > static_cast<long>(source.library.bytes_in_buffer)) {
        count -= static_cast<long>(source.library.bytes_in_buffer);
        FillInputBuffer(info);
    }
    source.library.next_input_byte += count;
    source.library.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Owns the decompressor.
class JpegDecompressor
{
public:
    JpegDecompressor(JpegErrorManager& errors, JpegSource& source)
    {
        mInfo.err = jpeg_std_error(&errors.library);
        errors.library.error_exit = OnError;
        errors.library.output_message = OnOutputMessage;
        jpeg_create_decompress(&mInfo);
        source.library.init_source = InitSource;
        source.library.fill_input_buffer = FillInputBuffer;
        source.library.skip_input_data = SkipInputData;
        source.library.resync_to_restart = jpeg_resync_to_restart;
        source.library.term_source = TermSource;
        source.library.next_input_byte = nullptr;
        source.library.bytes_in_buffer = 0;
        mInfo.src = &source.library;
        mProgress.progress_monitor = OnProgress;
        mInfo.progress = &mProgress;
    }
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;
    ~JpegDecompressor() { jpeg_destroy_decompress(&mInfo); }

    jpeg_decompress_struct* info() { return &mInfo; }

private:
    jpeg_decompress_struct mInfo{};
    jpeg_progress_mgr mProgress{};
};

// 0 on success, 1 after a fatal library error.
int Decode(jpeg_decompress_struct* info, JpegErrorManager& errors, MBitmap& bitmap)
{
    if (setjmp(errors.jump))
        return 1;
    jpeg_read_header(info, TRUE);
    if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK)
        ERREXIT(info, JERR_CONVERSION_NOTIMPL); // refused: no colour conversion of our own
    if (!MImageLimits::IsAcceptedSize(info->image_width, info->image_height))
        ERREXIT1(info, JERR_IMAGE_TOO_BIG, static_cast<unsigned>(MImageLimits::GetMaxPixels()));
    info->out_color_space = JCS_EXT_RGBA; // four bytes a pixel whatever the file holds
    jpeg_start_decompress(info);
    if (info->output_components != 4)
        ERREXIT(info, JERR_CONVERSION_NOTIMPL);
    bitmap.Create({static_cast<int>(info->output_width), static_cast<int>(info->output_height)});
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(bitmap.GetRow(static_cast<int>(info->output_scanline)));
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return 0;
}

} // namespace

void MBitmap::LoadJPG(MStream& stream)
{
    Clear();
    JpegErrorManager errors;
    JpegSource source;
    source.stream = &stream;
    JpegDecompressor decompressor(errors, source);
    const int failed = Decode(decompressor.info(), errors, *this);
    if (source.error)
        std::rethrow_exception(source.error);
    if (failed)
        throw MException(
            "", MStringFormatter("Error loading JPEG file - {0}").arg(MStringT<60>(errors.message)), 0);
}

void MBitmap::LoadJPG(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    LoadJPG(file);
}
