#pragma once

#include "kernel/MString.h"

#include <cstdint>

class MStreamTextReader;

/// The character-level tokenizer under the mark-up tokenizer: pulls text line by line from a
/// text reader (or works over one text given whole), sorts characters into word characters,
/// separators and special characters by a table its owner fills, and hands out words, single
/// special characters and runs of text up to a stop character or sequence. The end of a line
/// acts as a character of code 0 standing after its last character. Borrows the reader, which
/// must outlive it. Not thread-safe.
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

    /// A parser over the lines of reader; starts with an empty line.
    explicit MWordParser(MStreamTextReader& reader);
    /// A parser over one text, whose line feeds are ordinary characters.
    explicit MWordParser(const MStringT<60>& text);

    /// Sets the class of a character of code below 256 (codes from 256 on are always words).
    void SetClass(MChar c, CharacterClass characterClass);
    /// The mark-up classes: codes 0 to 32 separate; "!", quotation mark, "/", "<", "=" and ">"
    /// are special; every other code (also "?", "-", "[", ":" and the apostrophe) is a word.
    void SetMarkupClasses();
    /// The reader lines come from; null over one text.
    MStreamTextReader* GetSource() const { return mSource; }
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

    /// Skips separators across lines and returns the next character unread; 0 at the end.
    MChar PeekAfterSeparators();
    /// Skips codes 32 and below across lines and consumes and returns the next character; 0
    /// at the end of the data.
    MChar TakeAfterWhitespace();
    /// Consumes the character PeekAfterSeparators returned.
    void SkipCharacter() { ++mPosition; }

private:
    /// Fetches lines until one has a character at the position; false (end flag set) when the
    /// data has run out.
    bool EnsureCharacter();
    /// The class of c.
    CharacterClass GetClass(char16_t c) const
    {
        return c < 256 ? static_cast<CharacterClass>(mClasses[c]) : Word;
    }
    /// The character at the position; 0 (the line end) past the last one.
    char16_t GetCurrent() const { return mPosition < mLength ? char16_t(mChars[mPosition]) : u'\0'; }
    /// Makes the line's characters reachable through mChars.
    void TakeLine();
    /// Skips codes 32 and below across lines; false at the end of the data.
    bool SkipWhitespace();
    /// The collapsing read; raise set raises when the data ends after reading began.
    MStringT<60> ReadCollapsed(MChar stop, bool raise);
    /// Sets the end flag and raises the missing-delimiter error.
    [[noreturn]] void ThrowNoEndingDelimiter();

    MStreamTextReader* mSource = nullptr;
    uint8_t mClasses[256] = {};
    MStringT<60> mLine;
    int32_t mPosition = 0;
    char mEnd = 0;
    // The line's characters and length, cached for the hot loops.
    const MChar* mChars = nullptr;
    int32_t mLength = 0;
};
