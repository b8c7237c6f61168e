#include "xml/MWordParser.h"

#include "kernel/MException.h"
#include "kernel/MStreamTextReader.h"

namespace {

bool IsWhitespace(char16_t c)
{
    return c <= 32;
}

} // namespace

MWordParser::MWordParser(MStreamTextReader& reader) : mSource(&reader) {}

MWordParser::MWordParser(const MStringT<60>& text) : mLine(text)
{
    TakeLine();
}

void MWordParser::SetClass(MChar c, CharacterClass characterClass)
{
    if (c < 256)
        mClasses[c] = characterClass;
}

void MWordParser::SetMarkupClasses()
{
    for (int c = 0; c < 256; ++c)
        mClasses[c] = c <= 32 ? Separator : Word;
    for (const char c : {'!', '"', '/', '<', '=', '>'})
        mClasses[static_cast<unsigned char>(c)] = Special;
}

void MWordParser::TakeLine()
{
    if (mLine.GetKind() == MStringStorageKind::Literal)
        mLine.PrepareToModify();
    mLength = mLine.GetLength();
    mChars = mLength > 0 ? mLine.GetText16() : nullptr;
    mPosition = 0;
}

bool MWordParser::EnsureCharacter()
{
    while (mPosition >= mLength) {
        if (mSource == nullptr || !mSource->ReadLine(mLine)) {
            mEnd = 1;
            return false;
        }
        TakeLine();
    }
    return true;
}

bool MWordParser::SkipWhitespace()
{
    for (;;) {
        if (!EnsureCharacter())
            return false;
        while (mPosition < mLength && IsWhitespace(mChars[mPosition]))
            ++mPosition;
        if (mPosition < mLength)
            return true;
    }
}

void MWordParser::ThrowNoEndingDelimiter()
{
    mEnd = 1;
    MStringT<60> message("Invalid file contents. ");
    message << MStringT<60>("No ending delimiter found.");
    throw MException("", message, 256);
}

MChar MWordParser::PeekAfterSeparators()
{
    for (;;) {
        if (!EnsureCharacter())
            return 0;
        while (mPosition < mLength && GetClass(mChars[mPosition]) == Separator)
            ++mPosition;
        if (mPosition < mLength)
            return mChars[mPosition];
    }
}

MChar MWordParser::TakeAfterWhitespace()
{
    if (!SkipWhitespace())
        return 0;
    return mChars[mPosition++];
}

MStringT<60> MWordParser::Read()
{
    const char16_t first = PeekAfterSeparators();
    if (mEnd && mPosition >= mLength)
        return MStringT<60>();
    if (GetClass(first) == Special)
        return MStringT<60>(MStringT<60>::CreateUTF16(&first, 1));
    const int start = mPosition;
    while (mPosition < mLength && GetClass(mChars[mPosition]) == Word)
        ++mPosition;
    MStringT<60> word;
    word.AppendString(mChars + start, mPosition - start);
    if (mPosition < mLength && GetClass(mChars[mPosition]) == Separator)
        ++mPosition;
    return word;
}

MChar MWordParser::ReadSpecChar()
{
    const char16_t next = PeekAfterSeparators();
    if (mPosition >= mLength || GetClass(next) != Special)
        return 0;
    ++mPosition;
    return next;
}

MStringT<60> MWordParser::ReadToCharacterNoException(MChar stop)
{
    return ReadCollapsed(stop, false);
}

MStringT<60> MWordParser::ReadToCharacter(MChar stop, char collapse)
{
    if (collapse != 0)
        return ReadCollapsed(stop, true);
    MStringT<60> result;
    if (!EnsureCharacter())
        return result;
    const char16_t stopCode = stop;
    for (;;) {
        const int start = mPosition;
        while (mPosition < mLength && mChars[mPosition] != stopCode)
            ++mPosition;
        result.AppendString(mChars + start, mPosition - start);
        if (mPosition < mLength) {
            ++mPosition;
            return result;
        }
        if (!EnsureCharacter())
            ThrowNoEndingDelimiter();
    }
}

// Every run of white space (the line end included) becomes one blank; characters above 32 are
// copied unchanged.
MStringT<60> MWordParser::ReadCollapsed(MChar stop, bool raise)
{
    MStringT<60> result;
    if (!EnsureCharacter())
        return result;
    const char16_t stopCode = stop;
    for (;;) {
        // Step 1: the character at the position (the line end past the last one), consumed.
        const char16_t c = GetCurrent();
        if (mPosition < mLength)
            ++mPosition;
        if (c == stopCode && c != 0)
            return result;
        if (IsWhitespace(c)) {
            if (!SkipWhitespace()) {
                if (raise)
                    ThrowNoEndingDelimiter();
                return result;
            }
            result.AppendCharacters(u' ', 1);
            if (mChars[mPosition] == stopCode) {
                ++mPosition;
                return result;
            }
        } else {
            --mPosition; // the word starts at the character just taken
        }
        // Step 4: a word of characters above 32 other than the stop character.
        const int start = mPosition;
        while (mPosition < mLength && !IsWhitespace(mChars[mPosition]) && mChars[mPosition] != stopCode)
            ++mPosition;
        result.AppendString(mChars + start, mPosition - start);
        if (mPosition < mLength && mChars[mPosition] == stopCode) {
            ++mPosition;
            return result;
        }
    }
}

MStringT<60> MWordParser::ReadToSequence(const MStringT<60>& sequence)
{
    MStringT<60> result;
    if (!EnsureCharacter())
        return result;
    for (;;) {
        if (!SkipWhitespace())
            ThrowNoEndingDelimiter();
        const int start = mPosition;
        while (mPosition < mLength && !IsWhitespace(mChars[mPosition]))
            ++mPosition;
        MStringT<60> word;
        word.AppendString(mChars + start, mPosition - start);
        const int found = word.SearchT(sequence, 0);
        const int take = found >= 0 ? found : word.GetLength();
        if (take > 0) {
            if (!result.IsEmpty())
                result.AppendCharacters(u' ', 1);
            result.AppendString(mChars + start, take);
        }
        if (found >= 0) {
            mPosition = start + found + sequence.GetLength();
            return result;
        }
    }
}
