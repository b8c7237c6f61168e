#pragma once

#include "kernel/MString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class MStream;
class MStreamTextReader;
namespace MEncoding {
class Codec;
}

/// The character-level tokenizer under the mark-up tokenizer: works over the rest of a
/// stream read whole (or over one text given whole), sorts characters into word characters,
/// separators and special characters by a table its owner fills, and hands out words, single
/// special characters and runs of text up to a stop character or sequence. Over a stream the
/// text behaves as the lines of a text reader would: the end of a line acts as a character of
/// code 0 standing after its last character, carriage returns and U+FEFF vanish, and a zero
/// character ends a line. The bytes are scanned as UTF-8 in place (an ASCII run 16 bytes at a
/// time); only text that is not plain well-formed UTF-8, or that another codec decodes, is
/// first rewritten into that form. Not thread-safe.
class MWordParser
{
public:
    /// Character classes of the table.
    enum CharacterClass : uint8_t
    {
        Word = 0,
        Separator = 1,
        Special = 2,
    };

    /// A parser over the rest of reader's stream, decoded with the reader's codec. Borrows the
    /// reader, which must outlive it.
    explicit MWordParser(MStreamTextReader& reader);
    /// A parser over the rest of stream: UTF-16 (either byte order) when it starts with a
    /// byte-order mark, else UTF-8 until a declaration switches the codec.
    explicit MWordParser(MStream& stream);
    /// A parser over one text, whose line feeds are ordinary characters.
    explicit MWordParser(const MStringT<60>& text);
    ~MWordParser();

    /// The source bytes: borrowed from a memory stream, or read into owned.
    struct Source
    {
        std::unique_ptr<uint8_t[]> owned;
        const uint8_t* data = nullptr;
        std::size_t size = 0;
    };

    MWordParser(const MWordParser&) = delete;
    MWordParser& operator=(const MWordParser&) = delete;

    /// Sets the class of a character of code below 256 (codes from 256 on are always words).
    void SetClass(MChar c, CharacterClass characterClass);
    /// The mark-up classes: codes 0 to 32 separate; "!", quotation mark, "/", "<", "=" and ">"
    /// are special; every other code (also "?", "-", "[", ":" and the apostrophe) is a word.
    void SetMarkupClasses();
    /// The reader lines come from; null over one text or a stream.
    MStreamTextReader* GetSource() const { return mSource; }
    /// True when the text comes from a stream (a codec switch applies).
    bool ReadsLines() const { return mLines; }
    /// Lines after the current one are decoded with codec. Does nothing over one text, or
    /// over a stream whose byte-order mark chose UTF-16.
    void SetCodec(const MEncoding::Codec& codec);
    /// Set once the data has run out; never cleared.
    bool IsEnd() const { return mEnd != 0; }

    /// The next word, or a special character as a one-character text left unread; the empty
    /// text at the end of the data.
    [[nodiscard]] MStringT<60> Read();
    /// The next special character, consumed; 0 when a word character comes first (left
    /// unread) or the data ended.
    MChar ReadSpecChar();
    /// The text up to stop (consumed) with every run of codes 32 and below made one blank.
    /// Never raises; at the end of the data returns what it has.
    [[nodiscard]] MStringT<60> ReadToCharacterNoException(MChar stop);
    /// With collapse set as ReadToCharacterNoException; otherwise the characters up to stop
    /// unchanged, lines joined with nothing. Raises "Invalid file contents. No ending delimiter
    /// found." (code 256) when the data ends after reading began.
    [[nodiscard]] MStringT<60> ReadToCharacter(MChar stop, char collapse);
    /// The words up to sequence (found within one word, ignoring ASCII case), joined by single
    /// blanks; the sequence is consumed. Raises as ReadToCharacter.
    [[nodiscard]] MStringT<60> ReadToSequence(const MStringT<60>& sequence);
    /// Skips the rest of a "<!" declaration up to its ">": a bracketed internal subset, quoted
    /// strings and comments inside it are skipped whole. Raises as ReadToCharacter.
    void SkipDeclaration();

    /// Skips separators across lines and returns the next character unread; 0 at the end.
    MChar PeekAfterSeparators();
    /// Skips codes 32 and below across lines and consumes and returns the next character; 0
    /// at the end of the data.
    MChar TakeAfterWhitespace();
    /// Consumes the character PeekAfterSeparators returned.
    void SkipCharacter();

    /// The text being scanned (UTF-8 as described above) and the position in it, for a reader
    /// that takes plain constructs straight from the bytes. The text moves when a codec switch
    /// rewrites it.
    const uint8_t* GetText() const { return mText; }
    /// True when the text is the source itself, found clean UTF-8 (CleanUTF8Length) throughout.
    bool IsCleanUTF8() const { return mText != nullptr && mText == mSourceBytes.data && mCodec == nullptr; }
    std::size_t GetSize() const { return mSize; }
    std::size_t GetPosition() const { return mPosition; }
    /// Moves the position to a character boundary at or before the size.
    void SetPosition(std::size_t position) { mPosition = position; }
    /// Gives the memory of the text well before position back to the system when the text is
    /// the parser's own copy of a stream's bytes, scanned in place: a large file's past need not
    /// stay resident while its tree is built. Nothing before position may be scanned again.
    void ReleaseBefore(std::size_t position);

private:
    /// Skips line ends (over a stream) until a character stands at the position; false (end
    /// flag set) when the data has run out.
    bool EnsureCharacter();
    /// The class of the byte b (bytes from 0x80 on belong to characters from 128 on).
    CharacterClass GetClass(uint8_t b) const { return static_cast<CharacterClass>(mClasses[b]); }
    /// Skips codes 32 and below; false (end flag set) at the end of the data.
    bool SkipWhitespace();
    /// The collapsing read; raise set raises when the data ends after reading began.
    MStringT<60> ReadCollapsed(MChar stop, bool raise);
    /// Sets the end flag and raises the missing-delimiter error.
    [[noreturn]] void ThrowNoEndingDelimiter();
    /// Points the scan at the scratch text (copying the bytes scanned so far into it).
    void UseOwnText(std::size_t keep);
    /// Appends the rest of the source from offset, decoded with codec (null: UTF-8).
    void AppendDecoded(std::size_t offset, const MEncoding::Codec* codec);

    MStreamTextReader* mSource = nullptr;
    uint8_t mClasses[256] = {};
    // The source bytes (read whole) and the text scanned: the source itself while it is plain
    // UTF-8, else the rewritten form in mOwnText.
    Source mSourceBytes;
    std::vector<uint8_t> mOwnText;
    const uint8_t* mText = nullptr;
    std::size_t mSize = 0;
    std::size_t mPosition = 0;
    // The codec switch: where the current codec's part starts in the source and in the text.
    const MEncoding::Codec* mCodec = nullptr;
    std::size_t mPartSource = 0;
    std::size_t mPartText = 0;
    // Bytes at the start of the text given back by ReleaseBefore, and the line feeds they held.
    std::size_t mReleased = 0;
    std::size_t mReleasedLines = 0;
    bool mLines = false;
    bool mFixedCodec = false;
    bool mLowHalfLeft = false;
    char mEnd = 0;
};
