/*
 * Opens font files through FreeType, turns characters into cached coverage masks with advances,
 * and measures text with them. An MFont holds one MFontProcessor, which owns the face, its size
 * and its glyphs. Processors for system fonts are shared through a locked, reference-counted list,
 * while those made from file bytes belong to one MFont. MFont::Init must come before a face is
 * opened, as the faces are made in its library. Within a processor the order is load, synthetic
 * style, size, then glyphs, because cached glyphs are not redone when style or size changes.
 */
#include "graphics/MFont.h"

#include "graphics/detail/FontSystem.h"
#include "io/MFileStream.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MLockerT.h"
#include "xml/MXmlStore.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Null until the first Init succeeds and again after the last Close; every face is opened in this
// one library.
FT_LibraryRec_* MFont::Library = nullptr;
// Number of Init calls not yet matched by Close; the library lives while it is above 0.
int32_t MFont::Initialized = 0;
std::vector<std::unique_ptr<MFontDescriptor>> MFont::SystemFonts;
bool MFont::SystemFontsScanned = false;
bool MFont::EnableSystemCache = true;
std::vector<MStringT<60>> MFont::FontFolders;

namespace {

bool SameText(const MStringT<60>& left, const MStringT<60>& right)
{
    // The length limit is the largest int, so no name is cut short before comparing.
    return MStringT<60>::CompareStrings(left, 0, right, 0, 2147483647) == 0;
}

// The font system's share of the process-wide state: the shared processors and their lock.
// It ends the font system when the globals end, should the module not have closed it.
class FontSubsystem final : public MGlobals::Subsystem
{
public:
    void Initialize() override {}
    void Destroy() override
    {
        if (MFont::Initialized <= 0)
            return;
        // Close only acts when its decrement reaches 0. With three Inits open it would merely go
        // to 2, so the count is set to 1 to make this one call final.
        MFont::Initialized = 1;
        MFont::Close();
    }

    // Guards Processors and the step in which a count falls to 0. Where both are needed it is
    // taken before MFontLibraryLock, as GetFontProcessor does when it loads a face; the reverse
    // order could deadlock.
    MLock ProcessorLock;
    // Plain pointers that own nothing by themselves: an entry leaves the list when Release drops
    // the last reference, or when Close empties it.
    std::vector<MFontProcessor*> Processors;
};

FontSubsystem& GetFontSubsystem()
{
    // Made once and never destroyed: the globals end it at exit after other statics are gone.
    static FontSubsystem& subsystem = []() -> FontSubsystem& {
        auto* made = new FontSubsystem;
        MGlobalsInstance().AddSubsystem(*made);
        return *made;
    }();
    return subsystem;
}

} // namespace

// Serialises calls that change the shared FreeType library, across all processors. Being a local
// static, the lock is constructed on first use, so it is ready whichever static initialiser asks
// first.
MLock& MFontLibraryLock()
{
    static MLock lock;
    return lock;
}

// --- MFontDescriptor --------------------------------------------------------------------------

void MFontDescriptor::SetFace(FT_FaceRec_* face)
{
    // Face is built from the family name, so a face without one is refused. A style name is
    // appended unless it counts as plain: family "Abc" with a style "Light" that is not plain
    // becomes "Abc Light".
    if (face->family_name == nullptr)
        throw MException(MStringT<60>(), MStringT<60>("Invalid font family name."), 0);
    Face = MFontTextFromFreeType(face->family_name);
    if (face->style_name != nullptr && face->style_name[0] != 0) {
        const MStringT<60> style = MFontTextFromFreeType(face->style_name);
        if (!MFontStyleNameIsPlain(style)) {
            Face << MStringT<60>(" ") << style;
        }
    }
    Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    Bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
}

// One method serves both directions. When storing, Italic and Bold are written only if set, which
// is why a missing "I" or "B" reads back as false; a missing "Path" or "Face" leaves the field as
// it was.
void MFontDescriptor::Store(MXmlStore& store)
{
    MXmlItem& element = store.GetElement();
    if (store.IsStoring()) {
        MVariant text;
        text.SetString(Path);
        element.SetAttribute("Path", text);
        text.SetString(Face);
        element.SetAttribute("Face", text);
        MVariant one;
        one.SetInt8(1);
        if (Italic)
            element.SetAttribute("I", one);
        if (Bold)
            element.SetAttribute("B", one);
        return;
    }
    // GetAttribute takes no name and reads the attribute that HasAttribute has just found, so the
    // two calls must stay paired in this order.
    if (element.HasAttribute("Path"))
        Path = element.GetAttribute().GetString();
    if (element.HasAttribute("Face"))
        Face = element.GetAttribute().GetString();
    Italic = element.HasAttribute("I") && element.GetAttribute().GetInt8() != 0;
    Bold = element.HasAttribute("B") && element.GetAttribute().GetInt8() != 0;
}

// --- MFontProcessor ---------------------------------------------------------------------------

MFontProcessor::MFontProcessor() = default;

MFontProcessor::~MFontProcessor()
{
    CloseFace();
}

void MFontProcessor::CloseFace()
{
    if (mFace == nullptr)
        return;
    // Faces join and leave the library's lists: one thread at a time.
    const MLockerT<1> locker(MFontLibraryLock());
    FT_Done_Face(mFace);
    mFace = nullptr;
}

// FreeType does not copy the data: it must stay in place until the face is closed. The line
// measures are zeroed because they belong to a size, and SetSize has to fill them again for the
// new face.
void MFontProcessor::Load(unsigned char* data, int size)
{
    CloseFace();
    FT_Face face = nullptr;
    FT_Error error;
    {
        const MLockerT<1> locker(MFontLibraryLock());
        error = FT_New_Memory_Face(MFont::Library, data, size, 0, &face);
    }
    if (error != 0) {
        MStringT<60> message("Invalid file contents. ");
        message << MStringT<60>(error == FT_Err_Unknown_File_Format ? "Unknown font file format."
                                                                    : "Invalid font file format.");
        throw MException(MStringT<60>(), message, 256);
    }
    mFace = face;
    SetFace(face);
    Ascender = 0;
    Descender = 0;
    LineHeight = 0;
}

// Gathers the whole stream in memory, as FreeType reads from a memory block here. A count of 0 or
// less ends the reading.
MFontFileBytes MFontFileBytes::Read(MStream& stream)
{
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    unsigned char chunk[65536];
    for (;;) {
        const long long count = stream.Read(chunk, sizeof chunk);
        if (count <= 0)
            break;
        // The size is later passed to FreeType as an int, so the limit is checked before the chunk
        // is added.
        if (bytes->size() + static_cast<size_t>(count) > 0x7FFFFFFF)
            throw MException(MStringT<60>(), MStringT<60>("Invalid file contents. Invalid font file format."),
                             256);
        bytes->insert(bytes->end(), chunk, chunk + count);
    }
    // Data points into the vector's heap block. Moving the shared pointer into Copy leaves that
    // block where it is, so Data stays valid for as long as a copy of this object lives.
    MFontFileBytes read;
    read.Data = bytes->data();
    read.Size = bytes->size();
    read.Copy = std::move(bytes);
    return read;
}

// Copy stays empty, so nothing here keeps the data alive: the caller must, for as long as a face
// is open over it.
MFontFileBytes MFontFileBytes::InPlace(const unsigned char* data, size_t size)
{
    MFontFileBytes bytes;
    bytes.Data = data;
    bytes.Size = size;
    return bytes;
}

void MFontProcessor::Load(MFontFileBytes bytes)
{
    // The old face still reads from mFontBytes, so it has to be closed before they are dropped.
    CloseFace();
    mFontBytes = MFontFileBytes();
    if (bytes.Size > 0x7FFFFFFF)
        throw MException(MStringT<60>(), MStringT<60>("Invalid file contents. Invalid font file format."),
                         256);
    // FreeType only reads the bytes; they stay alive with every face opened over them.
    Load(const_cast<unsigned char*>(bytes.Data), static_cast<int>(bytes.Size));
    // The move hands over ownership only; the bytes keep their address, which the open face still
    // uses.
    mFontBytes = std::move(bytes);
}

void MFontProcessor::Load(MStream& stream)
{
    // The old face goes first, also when reading the stream fails.
    CloseFace();
    mFontBytes = MFontFileBytes();
    Load(MFontFileBytes::Read(stream));
}

void MFontProcessor::Load(const MStringT<60>& path)
{
    MFileStream file(path, MSet<unsigned char>(MFileMode::Read));
    Load(file);
    // Set last, so a load that throws leaves the former Path.
    Path = path;
}

// Sizes the face and derives the line measures in whole pixels. Positive values are points at
// FreeType's default 72 dpi, so 12 is passed as 768 in 1/64 units; a negative height asks for
// pixels, -16 meaning 16.
void MFontProcessor::SetSize(double height, double width)
{
    for (;;) {
        FT_Error error;
        if (width < 0 || height < 0)
            error = FT_Set_Pixel_Sizes(mFace, static_cast<FT_UInt>(static_cast<int>(-width)),
                                       static_cast<FT_UInt>(static_cast<int>(-height)));
        else
            error =
                FT_Set_Char_Size(mFace, static_cast<int>(64 * width), static_cast<int>(64 * height), 0, 0);
        // A size that is accepted but yields no line height counts as refused. The height then
        // shrinks by a tenth, 12 to 10.8 to 9.72, until one is taken or it is no longer above 1. A
        // negative height fails that test at once, so it gets no second try.
        if (error == 0 && mFace->size->metrics.height > 0)
            break;
        height *= static_cast<double>(0.9f);
        if (!(height > 1.0))
            throw MException(MStringT<60>(), MStringT<60>("Unable to accept required font size."), 0);
    }
    const FT_Size_Metrics& metrics = mFace->size->metrics;
    // FreeType gives 1/64 pixels with a descender below zero. Metrics of 704, -192 and 832 become
    // 11, 3 and 13, and LineHeight takes 14 so that ascender and descender both fit.
    Ascender = static_cast<int32_t>(metrics.ascender / 64);
    Descender = -static_cast<int32_t>(metrics.descender / 64);
    LineHeight = std::max(Ascender + Descender, static_cast<int32_t>(metrics.height / 64));
    // Holds the height that was accepted, which may be smaller than the one passed in.
    Height = height;
    Width = width;
}

namespace {

/// The bytes one row of WIDTH pixels takes in MODE, or 0 for a mode that is not read.
size_t RowBytes(unsigned char mode, unsigned int width)
{
    // Partial bytes round up: 10 pixels take 2 bytes at one bit, 3 at two bits and 5 at four. The
    // LCD modes need no factor, because FreeType's width already counts their subpixels for LCD.
    switch (mode) {
    case FT_PIXEL_MODE_MONO:
        return (size_t{width} + 7) / 8;
    case FT_PIXEL_MODE_GRAY2:
        return (size_t{width} + 3) / 4;
    case FT_PIXEL_MODE_GRAY4:
        return (size_t{width} + 1) / 2;
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
        return width;
    case FT_PIXEL_MODE_BGRA:
        return 4 * size_t{width};
    default:
        return 0;
    }
}

/// True when BITMAP has pixels that can be read: a buffer, a known mode and rows long enough
/// for its width. A font's glyph can leave any of them out (a bitmap glyph without its rows gives
/// no buffer), and FreeType hands that on as it stands.
bool IsReadable(const FT_Bitmap& bitmap)
{
    // FreeType renders no outline above 0x7FFF pixels a side; a strike's glyph is held to it too.
    constexpr unsigned int kMaxSide = 0x7FFF;
    if (bitmap.buffer == nullptr || bitmap.width == 0 || bitmap.rows == 0 || bitmap.width > kMaxSide ||
        bitmap.rows > kMaxSide)
        return false;
    const size_t rowBytes = RowBytes(bitmap.pixel_mode, bitmap.width);
    const int64_t pitch = bitmap.pitch;
    // The pitch is widened to 64 bits first, so negating even the smallest int cannot overflow.
    // Its sign gives only the row order, so the length is what counts.
    return rowBytes > 0 && static_cast<uint64_t>(pitch < 0 ? -pitch : pitch) >= rowBytes;
}

/// The glyph bitmap as 8-bit coverage, or null when FreeType gave nothing readable. Outlines
/// render as 8-bit grey already; bitmap-only faces and embedded strikes give 1, 2 or 4 bits a
/// pixel (or colour), converted first.
std::unique_ptr<MAlphaMask> CoverageMask(const FT_Bitmap& rendered)
{
    if (!IsReadable(rendered))
        return nullptr;
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    const FT_Bitmap* bitmap = &rendered;
    int levels = 256;
    if (rendered.pixel_mode != FT_PIXEL_MODE_GRAY) {
        const MLockerT<1> locker(MFontLibraryLock());
        // Conversion allocates through the shared library, hence the lock. It spreads pixels to
        // one byte each but keeps their small values, so num_grays is needed to scale them; the
        // failure path must still free the converted bitmap.
        if (FT_Bitmap_Convert(MFont::Library, &rendered, &converted, 1) != 0 ||
            converted.pixel_mode != FT_PIXEL_MODE_GRAY || !IsReadable(converted)) {
            FT_Bitmap_Done(MFont::Library, &converted);
            return nullptr;
        }
        bitmap = &converted;
        // At least 2 levels, or the division by levels - 1 below could be by zero.
        levels = std::max<int>(converted.num_grays, 2);
    }
    auto mask = std::make_unique<MAlphaMask>();
    const int width = static_cast<int>(bitmap->width);
    const int rows = static_cast<int>(bitmap->rows);
    mask->Create({width, rows});
    // A negative pitch stores the rows bottom-up.
    const ptrdiff_t pitch = bitmap->pitch;
    // Finds the topmost row for either order. With pitch -4 and 3 rows it is buffer + 8, and
    // adding the pitch then steps to buffer + 4 and buffer.
    const unsigned char* top = pitch >= 0 ? bitmap->buffer : bitmap->buffer - pitch * (rows - 1);
    for (int y = 0; y < rows; ++y) {
        const unsigned char* source = top + pitch * y;
        unsigned char* target = mask->GetRow(y);
        if (levels == 256)
            std::memcpy(target, source, static_cast<size_t>(width));
        else
            for (int x = 0; x < width; ++x)
                target[x] = static_cast<unsigned char>(
                    std::min(source[x], static_cast<unsigned char>(levels - 1)) * 255 / (levels - 1));
    }
    if (bitmap == &converted) {
        const MLockerT<1> locker(MFontLibraryLock());
        FT_Bitmap_Done(MFont::Library, &converted);
    }
    return mask;
}

} // namespace

// Fills the record from the face's single glyph slot, which the next load overwrites, so calls for
// one processor must not overlap; GetCharacter holds mGlyphLock around them.
void MFontProcessor::GrabCharacter(MChar character, MFontCharacter& record)
{
    // Set before anything can fail: a character the font lacks keeps its otherwise unfilled record
    // and is not looked up again.
    record.Loaded = true;
    record.GlyphIndex = FT_Get_Char_Index(mFace, character);
    // Full hinting fits stems to whole pixels and rounds every advance: at small sizes the gaps
    // between letters then differ by a pixel or more. Light hinting keeps the outline's widths.
    if (record.GlyphIndex == 0 ||
        FT_Load_Glyph(mFace, record.GlyphIndex,
                      FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_LIGHT) != 0)
        return;
    const FT_GlyphSlot slot = mFace->glyph;
    // Anything but a bitmap (a glyph format no renderer took) leaves an empty glyph.
    if (slot->format == FT_GLYPH_FORMAT_BITMAP)
        record.Mask = CoverageMask(slot->bitmap);
    else
        record.Mask.reset();
    // The hinted advance is rounded to whole pixels; the linear one is FreeType's unhinted
    // advance in 16.16, turned to 1/64 pixel. A bitmap-only face has only its strike's advance.
    record.AdvanceX =
        FT_IS_SCALABLE(mFace)
            ? static_cast<int32_t>((FT_MulFix(slot->linearHoriAdvance, mAdvanceScale) + 512) >> 10)
            : static_cast<int32_t>(slot->advance.x);
    // In whole pixels, unlike AdvanceX, which stays in 1/64 pixel. For AdvanceX, 10 pixels widened
    // by 1.25 is 819200 in 16.16, and (819200 + 512) >> 10 gives 800, or 12.5 pixels.
    record.AdvanceY = static_cast<int32_t>(slot->advance.y / 64);
    record.BitmapLeft = slot->bitmap_left;
    record.BitmapTop = slot->bitmap_top;
}

MFontCharacter* MFontProcessor::GetCharacter(MChar character)
{
    // Characters below 256 skip the lock once ready. The acquire load pairs with the release store
    // below, so a thread that sees the flag also sees the finished record.
    if (character < 256 && mDirectReady[character].load(std::memory_order_acquire))
        return &mDirect[character];
    const MLockerT<1> locker(mGlyphLock);
    if (character < 256) {
        MFontCharacter& record = mDirect[character];
        if (!record.Loaded)
            GrabCharacter(character, record);
        mDirectReady[character].store(true, std::memory_order_release);
        return &record;
    }
    // The map holds pointers, so a record handed out earlier stays at its address when the map
    // grows. The map itself is touched only under the lock.
    std::unique_ptr<MFontCharacter>& slot = mGlyphMap[character];
    if (slot == nullptr) {
        auto record = std::make_unique<MFontCharacter>();
        GrabCharacter(character, *record);
        slot = std::move(record);
    }
    return slot.get();
}

// Imitates the styles that were asked for but that the face lacks, so it needs the Italic and Bold
// that loading set. In 16.16, 0x14000 widens by 1.25 and 0x4000 slants by a quarter of the height.
// A style the face already has is not added again.
void MFontProcessor::ApplySyntheticStyles(bool bold, bool italic)
{
    FT_Matrix matrix{0x10000, 0, 0, 0x10000};
    if (italic && !Italic) {
        Italic = true;
        if (bold && !Bold) {
            Bold = true;
            matrix.xx = 0x14000;
        }
        matrix.xy = 0x4000;
    } else if (bold && !Bold) {
        Bold = true;
        matrix.xx = 0x14000;
    } else {
        return;
    }
    FT_Set_Transform(mFace, &matrix, nullptr);
    // The linear advance that GrabCharacter reads does not include the transform, so the widening
    // is kept here to be applied there.
    mAdvanceScale = static_cast<int32_t>(matrix.xx);
}

MFontProcessor* MFontProcessor::GetFontProcessor(MFontDescriptor& descriptor, double height, double width)
{
    FontSubsystem& fonts = GetFontSubsystem();
    // Held through the load as well, so two threads asking for the same font cannot both create
    // it.
    const MLockerT<1> locker(fonts.ProcessorLock);
    for (MFontProcessor* processor : fonts.Processors) {
        if (SameText(processor->Face, descriptor.Face) && processor->Italic == descriptor.Italic &&
            processor->Bold == descriptor.Bold && std::fabs(processor->Height - height) < 0.0001 &&
            std::fabs(processor->Width - width) < 0.0001) {
            // Done under the lock, so the processor cannot be on its way to deletion in Release.
            processor->mReferenceCount.fetch_add(1, std::memory_order_relaxed);
            return processor;
        }
    }
    auto made = std::make_unique<MFontProcessor>();
    made->Load(descriptor.Path);
    // Has to follow Load, which sets the face's real styles. Until release() at the end, the
    // unique_ptr frees the processor if a step throws.
    made->ApplySyntheticStyles(descriptor.Bold, descriptor.Italic);
    // Listed under the name it was asked for, so the same request finds it again.
    if (!descriptor.Face.IsEmpty())
        made->Face = descriptor.Face;
    made->SetSize(height, width);
    made->mReferenceCount.store(1, std::memory_order_relaxed);
    made->mShared = true;
    fonts.Processors.push_back(made.get());
    return made.release();
}

// Gives up one reference. An unshared processor has a single owner and goes at once; a shared one
// goes with its last reference.
void MFontProcessor::Release()
{
    if (!mShared) {
        delete this;
        return;
    }
    FontSubsystem& fonts = GetFontSubsystem();
    {
        const MLockerT<1> locker(fonts.ProcessorLock);
        // Count and removal share one lock, so GetFontProcessor cannot find a processor whose
        // count has just reached 0. The delete waits until the lock is released, as closing the
        // face takes another.
        if (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) > 1)
            return;
        std::erase(fonts.Processors, this);
    }
    delete this;
}

// --- MFont ------------------------------------------------------------------------------------

MFont::~MFont()
{
    Clear();
}

// Calls are counted and only the first starts FreeType. If that fails, the count is taken back so
// that a later call tries again.
void MFont::Init()
{
    GetFontSubsystem();
    if (Initialized++ == 0) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) {
            --Initialized;
            throw MException(MStringT<60>(), MStringT<60>("Could not start the font system."), 257);
        }
        Library = library;
    }
}

void MFont::Close()
{
    if (Initialized <= 0 || --Initialized > 0)
        return;
    // The scan result is dropped with its flag, so system fonts can be scanned anew after another
    // Init.
    SystemFonts.clear();
    SystemFontsScanned = false;
    FontSubsystem& fonts = GetFontSubsystem();
    std::vector<MFontProcessor*> processors;
    {
        const MLockerT<1> locker(fonts.ProcessorLock);
        processors.swap(fonts.Processors);
    }
    // Processors go whatever their count, and before the library: FT_Done_FreeType frees the faces
    // still open, and closing them afterwards would touch freed memory.
    for (MFontProcessor* processor : processors)
        delete processor;
    FT_Done_FreeType(Library);
    Library = nullptr;
}

void MFont::Load(const MFontStyle& style)
{
    // The same style again costs nothing. Sizes compare with a tiny tolerance, as they are
    // doubles.
    if (Processor != nullptr && Bold == style.Bold && Italic == style.Italic && AnyStyle == style.AnyStyle &&
        std::fabs(Height - style.Height) < 1e-10 && std::fabs(Width - style.Width) < 1e-10 &&
        SameText(FaceName, style.Name))
        return;
    FaceName = style.Name;
    Bold = style.Bold;
    Italic = style.Italic;
    AnyStyle = style.AnyStyle;
    Height = style.Height;
    Width = style.Width;
    MFontDescriptor descriptor;
    GetSystemFontDescriptor(FaceName, Bold, Italic, AnyStyle, descriptor);
    // The file found may lack the requested style, so the request replaces what the lookup
    // reported; GetFontProcessor then matches on it and imitates what is missing.
    descriptor.Bold = Bold;
    descriptor.Italic = Italic;
    // Leaves Processor null, so if the next step throws, the same style is tried again rather than
    // taken as loaded.
    Clear();
    Processor = MFontProcessor::GetFontProcessor(descriptor, Height, Width);
}

void MFont::LoadFile(MStream& stream, char bold, char italic, double height, double width)
{
    // The old processor goes first, also when reading the stream fails.
    Clear();
    LoadFile(MFontFileBytes::Read(stream), bold, italic, height, width);
}

// Makes a processor for this font alone. It never enters the shared list, so Release deletes it
// directly.
void MFont::LoadFile(MFontFileBytes bytes, char bold, char italic, double height, double width)
{
    Clear();
    // A processor whose face failed to open is never kept: measuring would reach a null face.
    auto processor = std::make_unique<MFontProcessor>();
    processor->Load(std::move(bytes));
    processor->ApplySyntheticStyles(bold != 0, italic != 0);
    processor->SetSize(height, width);
    Processor = processor.release();
}

void MFont::Clear()
{
    if (Processor == nullptr)
        return;
    try {
        MFontProcessor* processor = Processor;
        // Cleared before Release, so the font never holds a pointer to a processor that is being
        // deleted. Exceptions end here because the destructor calls this.
        Processor = nullptr;
        processor->Release();
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MFont::Clear");
    }
}

// Adds up the advances of all characters, line breaks included, as one line. Without a processor
// the width is 0.
int MFont::GetTextWidth(const MStringT<60>& text)
{
    if (Processor == nullptr)
        return 0;
    MTextPen pen;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i)
        pen.Advance(GetCharacterAdvance(text[i]));
    return pen.GetX();
}

// Returns how many characters belong on the first line, breaking after the last space or control
// character. With 10-pixel characters, "ab cd" in 45 gives 3 and a width of 20, the space being
// counted but not measured. "abcd" in 25 has no break and is cut at 2. The result is 0 if not even
// the first character fits.
int MFont::GetTextLengthToFit(const MStringT<60>& text, int maxWidth, int* usedWidth)
{
    MTextPen pen;
    int width = 0;
    int breakPosition = 0;
    int breakWidth = 0;
    int index = 0;
    const int length = text.GetLength();
    bool stoppedEarly = false;
    for (; index < length && Processor != nullptr; ++index) {
        const MChar character = text[index];
        if (character <= 32) {
            // Recorded before the character is measured, so a space that itself overruns the limit
            // still ends the line cleanly: "ab cd" in 25 also gives 3 and 20.
            breakPosition = index + 1;
            breakWidth = width;
            if (character == 10) {
                // The line feed is part of the returned count, so the caller's next line starts
                // after it.
                stoppedEarly = true;
                break;
            }
            // Control characters other than tab take no width but remain places to break.
            if (character != 32 && character != 9)
                continue;
        }
        // Tried on a copy, so a character that does not fit leaves pen and width unchanged.
        MTextPen next = pen;
        next.Advance(GetCharacterAdvance(character));
        if (next.GetX() > maxWidth) {
            stoppedEarly = true;
            break;
        }
        pen = next;
        width = pen.GetX();
    }
    // Everything passed so far is taken if the text ran out, or if there was no place to break.
    const bool takeAll = !stoppedEarly || breakPosition == 0;
    if (usedWidth != nullptr)
        *usedWidth = takeAll ? width : breakWidth;
    return takeAll ? index : breakPosition;
}

// Cuts at any character instead of at a break: "ab cd" in 45 with 10-pixel characters gives 4 and
// a width of 40. It stops before a line feed without counting it, unlike GetTextLengthToFit.
int MFont::GetTextLengthToFitNWA(const MStringT<60>& text, int maxWidth, int* usedWidth)
{
    MTextPen pen;
    int index = 0;
    const int length = text.GetLength();
    for (; index < length && Processor != nullptr; ++index) {
        const MChar character = text[index];
        if (character == 10)
            break;
        // Counted in the result but given no width; a tab is measured like a visible character.
        if (character < 32 && character != 9)
            continue;
        MTextPen next = pen;
        next.Advance(GetCharacterAdvance(character));
        if (next.GetX() > maxWidth)
            break;
        pen = next;
    }
    if (usedWidth != nullptr)
        *usedWidth = pen.GetX();
    return index;
}
