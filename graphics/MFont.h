#pragma once

#include "graphics/MAlphaMask.h"
#include "graphics/MTextPen.h"
#include "io/MMemoryStream.h"
#include "kernel/MLock.h"
#include "kernel/MString.h"
#include "kernel/MVector2DT.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class MStream;
class MXmlStore;
struct FT_FaceRec_;
struct FT_LibraryRec_;

/// Where a face lives and what it is: the font file, the face name (family, plus a style name
/// that says more than regular, italic or bold) and the style flags. A plain value.
class MFontDescriptor
{
public:
    MFontDescriptor() = default;
    MFontDescriptor(const MFontDescriptor&) = default;
    MFontDescriptor& operator=(const MFontDescriptor&) = default;
    virtual ~MFontDescriptor() = default;

    /// Face, italic and bold from an open face; throws "Invalid font family name." (code 0)
    /// for a face without a family name.
    void SetFace(FT_FaceRec_* face);
    /// Saves or loads "Path", "Face", "I" and "B" (the flags written only when set).
    void Store(MXmlStore& store);

    MStringT<60> Path;
    MStringT<60> Face;
    bool Italic = false;
    bool Bold = false;
};

/// One rendered glyph of a processor: metrics and the coverage mask (owned; null for glyphs
/// that draw nothing). Records live as long as their processor.
struct MFontCharacter
{
    bool Loaded = false;
    /// FreeType's glyph index; 0 when the face has none.
    uint32_t GlyphIndex = 0;
    /// In 1/64 pixel: the face's own advance, unhinted, so a run keeps its even spacing.
    int32_t AdvanceX = 0;
    /// In whole pixels.
    int32_t AdvanceY = 0;
    int32_t BitmapLeft = 0;
    int32_t BitmapTop = 0;
    std::unique_ptr<MAlphaMask> Mask;
};

/// A font file's bytes as faces read them: a copy shared by the faces opened over it, or memory
/// that lives as long as the process (the program's embedded library), read in place.
struct MFontFileBytes
{
    /// Keeps a copy alive; null over memory of the process's life.
    std::shared_ptr<const std::vector<unsigned char>> Copy;
    const unsigned char* Data = nullptr;
    size_t Size = 0;

    /// A copy of the stream from its position to its end. Throws "Invalid file contents. Invalid
    /// font file format." (256) above 2 GiB; the stream's errors pass.
    static MFontFileBytes Read(MStream& stream);
    /// Memory that lives as long as the process, read in place.
    static MFontFileBytes InPlace(const unsigned char* data, size_t size);
};

/// One FreeType face at one size over font-file bytes it may share with other faces, with a
/// cache of rendered glyphs. Shared processors (GetFontProcessor) are counted and
/// listed process-wide; a private one belongs to the one font that made it. Glyph look-ups take the
/// processor's own lock, so one processor may measure and render on several threads.
class MFontProcessor : public MFontDescriptor
{
public:
    MFontProcessor();
    ~MFontProcessor() override;
    MFontProcessor(const MFontProcessor&) = delete;
    MFontProcessor& operator=(const MFontProcessor&) = delete;

    /// Opens face 0 of the font bytes (borrowed: they must outlive the face). Throws "Invalid
    /// file contents. " with "Unknown font file format." or "Invalid font file format." (256).
    void Load(unsigned char* data, int size);
    /// Copies the stream whole into the processor and opens the face from that copy.
    void Load(MStream& stream);
    /// Opens the face over the bytes, which the processor keeps.
    void Load(MFontFileBytes bytes);
    /// Load from the file, then Path = path; the file errors pass.
    void Load(const MStringT<60>& path);
    /// Sets the size (points, or pixels when negative); a refused size shrinks in 10 % steps;
    /// throws "Unable to accept required font size." (code 0) when nothing above 1 is taken.
    void SetSize(double height, double width);
    /// Renders one glyph into a record: FreeType's auto-hinter forced, light (heights only),
    /// so hinting moves no glyph sideways and changes no advance.
    void GrabCharacter(MChar character, MFontCharacter& record);
    /// The cached glyph record, rendered on first use; never null, valid for the processor's life.
    MFontCharacter* GetCharacter(MChar character);
    /// Makes a face synthetically bold or italic when asked for a style the face lacks.
    void ApplySyntheticStyles(bool bold, bool italic);

    /// A shared processor of the face, style and size, counted; made (and listed) when none
    /// exists. The load and size errors pass and leave the list as it was.
    static MFontProcessor* GetFontProcessor(MFontDescriptor& descriptor, double height, double width);
    /// Gives up one reference; the last one (or the one owner of a private processor) deletes it.
    void Release();

    /// The reference count of a shared processor.
    int GetReferenceCount() const { return mReferenceCount.load(std::memory_order_relaxed); }
    bool IsShared() const { return mShared; }
    FT_FaceRec_* GetFace() const { return mFace; }
    /// The bytes the face was opened over by Load(MStream&) or Load(MFontFileBytes); empty else.
    const MFontFileBytes& GetFontBytes() const { return mFontBytes; }

    /// The size finally used (height after any reduction) and the width requested.
    double Height = 0;
    double Width = 0;
    /// Whole pixels; the descender as a positive distance below the baseline.
    int32_t Ascender = 0;
    int32_t Descender = 0;
    int32_t LineHeight = 0;

private:
    friend class MFont;
    void CloseFace();

    std::atomic<int32_t> mReferenceCount{0};
    bool mShared = false;
    FT_FaceRec_* mFace = nullptr;
    MLock mGlyphLock;
    MFontFileBytes mFontBytes;
    // 16.16: how much a synthetic bold widens the face, which the unhinted advance does not show.
    int32_t mAdvanceScale = 0x10000;
    MFontCharacter mDirect[256];
    // Set once a direct record is rendered, so later look-ups of it take no lock.
    std::atomic<bool> mDirectReady[256] = {};
    std::unordered_map<uint32_t, std::unique_ptr<MFontCharacter>> mGlyphMap;
};

/// The request of MFont::Load.
struct MFontStyle
{
    MStringT<60> Name;
    bool Bold = false;
    bool Italic = false;
    bool AnyStyle = true;
    double Height = 0;
    double Width = 0;
};

/// The font handle of styles and controls: a face, style and size request, letter spacing
/// and the layout's vertical adjustments, over a shared or private processor. Measures text
/// and is handed to the drawers. One thread at a time; the processor behind it is shared.
class MFont
{
public:
    MFont() = default;
    MFont(const MFont&) = delete;
    MFont& operator=(const MFont&) = delete;
    /// Clear.
    virtual ~MFont();

    /// Starts the font system (FreeType on the first call); counted, matched by Close.
    static void Init();
    /// The call that matches the first Init deletes the system font list and every shared
    /// processor and ends FreeType. Fonts must be cleared before.
    static void Close();
    /// ReScanSystemFonts once per life of the font system.
    static void ScanSystemFonts();
    /// Appends every face of the font folders to SystemFonts, through "SystemFonts11all.cache".
    static void ReScanSystemFonts();
    /// The font file of a face in a style, through "SystemFonts11.cache" and the scan. Throws
    /// "Font {0} was not found in the system." or "... with correct styles." (code 0).
    static void GetSystemFontDescriptor(const MStringT<60>& face, char bold, char italic, char anyStyle,
                                        MFontDescriptor& out);
    /// The look-up cache's key of a request: letters and digits of the face, then "B"/"0", "I"/"0".
    static MStringT<60> GetSystemCacheKey(const MStringT<60>& face, bool bold, bool italic);

    /// Loads the system font the style asks for; nothing when it is loaded already.
    void Load(const MFontStyle& style);
    /// Loads font-file bytes into a private processor; name, flags and sizes stay.
    void LoadFile(MStream& stream, char bold, char italic, double height, double width);
    /// The same over bytes read already, which the processor shares.
    void LoadFile(MFontFileBytes bytes, char bold, char italic, double height, double width);
    /// Releases the processor; never throws.
    void Clear();

    /// Width in pixels of the text on one line, control characters included, as the layout
    /// places it (the advances added up, then rounded).
    int GetTextWidth(const MStringT<60>& text);
    /// Widest line and total height of the text laid out without a width limit.
    MVector2DT<int> GetTextSize(const MStringT<60>& text);
    /// Characters to take for a line of at most maxWidth pixels, breaking after blanks.
    int GetTextLengthToFit(const MStringT<60>& text, int maxWidth, int* usedWidth);
    /// The same without word breaks.
    int GetTextLengthToFitNWA(const MStringT<60>& text, int maxWidth, int* usedWidth);
    /// The text rendered into out turned a quarter (counter-clockwise when left is set).
    void GetVerticalTextAlphaMask(MStringT<60> text, MAlphaMask& out, char left);

    /// The glyph of a character after the capitals mapping; the font must be loaded.
    MFontCharacter* GetCharacter(MChar character)
    {
        if (Capitals && character >= u'a' && character <= u'z')
            character = static_cast<MChar>(character - (u'a' - u'A'));
        return Processor->GetCharacter(character);
    }
    /// Advance plus letter spacing in 1/64 pixel; the font must be loaded.
    int32_t GetCharacterAdvance(MChar character) { return GetCharacter(character)->AdvanceX + LetterSpacing; }
    /// The character's width alone, rounded to whole pixels; within a run, MTextPen places it.
    int GetCharacterWidth(MChar character) { return MTextPen().Advance(GetCharacterAdvance(character)); }
    bool IsLoaded() const { return Processor != nullptr; }
    /// The processor's line height; 0 when nothing is loaded.
    int GetLineHeight() const { return Processor == nullptr ? 0 : Processor->LineHeight; }

    /// Shared or private; null when nothing is loaded.
    MFontProcessor* Processor = nullptr;
    /// 1/64 pixel added to every advance.
    int32_t LetterSpacing = 0;
    /// Pixels this font's glyphs move up against the line's baseline.
    int32_t VerticalShift = 0;
    /// Pixels added to this font's line height between lines.
    int32_t VerticalSpace = 0;
    /// a to z measure and draw as A to Z.
    bool Capitals = false;
    /// The request of the last Load.
    MStringT<60> FaceName;
    bool Bold = false;
    bool Italic = false;
    bool AnyStyle = true;
    double Height = 0;
    double Width = 0;

    /// FreeType; made by the first Init.
    static FT_LibraryRec_* Library;
    /// Init calls not yet matched by Close.
    static int32_t Initialized;
    /// Every face found by the scan, owned, sorted by face, then italic, then bold.
    static std::vector<std::unique_ptr<MFontDescriptor>> SystemFonts;
    static bool SystemFontsScanned;
    /// Enables "SystemFonts11.cache".
    static bool EnableSystemCache;
    /// The folders the scan reads, in order; empty means the global data folder's "Fonts" and
    /// the system's font folders.
    static std::vector<MStringT<60>> FontFolders;
};
