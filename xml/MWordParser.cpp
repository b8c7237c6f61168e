#include "xml/MWordParser.h"

#include "io/MMemoryStream.h"
#include "kernel/MEncoding.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"
#include "kernel/MStreamReader.h"
#include "kernel/MStreamTextReader.h"
#include "kernel/MUTF8.h"
#include "xml/detail/ByteScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uint8_t kLineFeed = '\n';

bool IsWhitespace(uint8_t b)
{
    return b <= 32;
}

/// The rest of the stream; an MException of the stream ends the data, as it ends a line. The
/// bytes of a memory stream are used where they lie (the stream then stands at its end, as
/// after reading); others are read into a block that is not cleared first.
MWordParser::Source ReadRest(MStream& stream)
{
    MWordParser::Source source;
    // Only the plain class: a derived stream may read otherwise.
    if (typeid(stream) == typeid(MMemoryStream)) {
        auto* memory = static_cast<MMemoryStream*>(&stream);
        const long long position = memory->GetPosition();
        const long long size = memory->GetSize();
        if (position < size) {
            source.data = memory->GetData() + position;
            source.size = static_cast<std::size_t>(size - position);
            memory->Seek(0, MStream::SeekOrigin::End);
        }
        return source;
    }
    long long expected = 0;
    try {
        expected = std::clamp(stream.GetSize() - stream.GetPosition(), 0LL, 1LL << 31);
    } catch (const MException&) {
        expected = 0; // a compressing or network stream: read piece by piece
    }
    constexpr std::size_t kPiece = 1 << 16;
    std::size_t capacity = static_cast<std::size_t>(expected) + kPiece;
    std::size_t used = 0;
    source.owned.reset(new uint8_t[capacity]);
    try {
        for (;;) {
            if (capacity - used < kPiece) {
                std::unique_ptr<uint8_t[]> larger(new uint8_t[capacity * 2]);
                std::memcpy(larger.get(), source.owned.get(), used);
                source.owned = std::move(larger);
                capacity *= 2;
            }
            const long long read =
                stream.Read(source.owned.get() + used, static_cast<long long>(capacity - used));
            if (read <= 0)
                break;
            used += static_cast<std::size_t>(read);
        }
    } catch (const MException&) {
    }
    source.data = source.owned.get();
    source.size = used;
    return source;
}

/// Offset in bytes of the start of line `lines` (0: the first) of text read with codec: lines end
/// at a line feed or a zero character; UTF-16 counts 16-bit units. size when there are fewer.
std::size_t SkipLines(const uint8_t* bytes, std::size_t size, const MEncoding::Codec* codec,
                      std::size_t lines)
{
    const bool units = codec != nullptr && codec == MEncoding::GetCodec("utf-16");
    const std::size_t step = units ? 2 : 1;
    std::size_t offset = 0;
    for (; lines > 0 && offset + step <= size; offset += step) {
        const unsigned code = units ? bytes[offset] | bytes[offset + 1] << 8 : bytes[offset];
        if (code == '\n' || code == 0)
            --lines;
    }
    return lines > 0 ? size : offset;
}

} // namespace

MWordParser::MWordParser(MStreamTextReader& reader) : mSource(&reader), mLines(true)
{
    mSourceBytes = ReadRest(reader.GetStream());
    const MEncoding::Codec& codec = reader.GetCodec();
    mCodec = &codec == MEncoding::GetCodec("utf-8") ? nullptr : &codec;
    AppendDecoded(0, mCodec);
}

MWordParser::MWordParser(MStream& stream) : mLines(true)
{
    mSourceBytes = ReadRest(stream);
    const std::size_t size = mSourceBytes.size;
    const uint8_t* bytes = mSourceBytes.data;
    const bool little = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool big = size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (!little && !big) {
        AppendDecoded(0, nullptr);
        return;
    }
    // The mark decides: a declaration naming another encoding cannot switch away from it.
    if (big) {
        std::unique_ptr<uint8_t[]> swapped(new uint8_t[size]);
        std::memcpy(swapped.get(), bytes, size);
        for (std::size_t i = 0; i + 1 < size; i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        mSourceBytes.owned = std::move(swapped);
        mSourceBytes.data = mSourceBytes.owned.get();
    }
    mFixedCodec = true;
    mCodec = MEncoding::GetCodec("utf-16");
    AppendDecoded(2, mCodec);
}

MWordParser::MWordParser(const MStringT<60>& text)
{
    ByteScan::TextWriter writer(mOwnText);
    text.VisitText([&](const auto* chars) {
        for (int i = 0; i < text.GetLength(); ++i)
            writer.Put(MCharCode(chars[i]));
    });
    writer.Finish();
    mText = mOwnText.data();
    mSize = mOwnText.size();
}

MWordParser::~MWordParser() = default;

void MWordParser::UseOwnText(std::size_t keep)
{
    if (mText != mOwnText.data() || mOwnText.empty()) {
        mOwnText.assign(mText, mText + keep);
    } else {
        mOwnText.resize(keep);
    }
    mText = mOwnText.data();
    mSize = mOwnText.size();
}

void MWordParser::AppendDecoded(std::size_t offset, const MEncoding::Codec* codec)
{
    const uint8_t* source = mSourceBytes.data + std::min(offset, mSourceBytes.size);
    const std::size_t size = mSourceBytes.size - std::min(offset, mSourceBytes.size);
    if (codec == nullptr && mText == nullptr) {
        // Plain UTF-8 without carriage returns or zero bytes is scanned in place.
        const std::size_t clean = ByteScan::CleanUTF8Length(source, size);
        if (clean == size) {
            mText = source;
            mSize = size;
            return;
        }
        mOwnText.reserve(size + size / 8);
        mOwnText.assign(source, source + clean);
        ByteScan::NormalizeUTF8(source + clean, size - clean, mOwnText);
    } else if (codec == nullptr) {
        ByteScan::NormalizeUTF8(source, size, mOwnText);
    } else {
        MMemoryStream stream;
        stream.Attach(const_cast<uint8_t*>(source), static_cast<long long>(size));
        MStreamReader reader(stream);
        MStringT<60> line;
        ByteScan::TextWriter writer(mOwnText);
        while (codec->ReadLine(reader, line)) {
            line.VisitText([&](const auto* chars) {
                for (int i = 0; i < line.GetLength(); ++i)
                    writer.Put(MCharCode(chars[i]));
            });
            writer.Put(u'\n');
        }
        writer.Finish();
    }
    mText = mOwnText.data();
    mSize = mOwnText.size();
}

void MWordParser::SetCodec(const MEncoding::Codec& codec)
{
    if (!mLines || mFixedCodec)
        return;
    const MEncoding::Codec* next = &codec == MEncoding::GetCodec("utf-8") ? nullptr : &codec;
    if (next == mCodec)
        return;
    if (mPosition < mPartText) {
        // Still on the line before the part an earlier switch decoded: decode it again.
        UseOwnText(mPartText);
        mCodec = next;
        AppendDecoded(mPartSource, next);
        return;
    }
    // The new codec applies from the line after the current one; that line's bytes in the
    // source are found by counting the line ends of the current codec's part.
    const std::size_t line =
        mReleasedLines + static_cast<std::size_t>(std::count(mText + std::max(mPartText, mReleased),
                                                             mText + mPosition, kLineFeed));
    const uint8_t* end =
        static_cast<const uint8_t*>(std::memchr(mText + mPosition, kLineFeed, mSize - mPosition));
    if (end == nullptr)
        return; // the data ends on this line: nothing is left for the new codec
    const std::size_t keep = static_cast<std::size_t>(end - mText) + 1;
    const std::size_t partSize = mSourceBytes.size - mPartSource;
    // Text scanned in place is the source itself: the part starts where the line ends (the
    // source's start may have been given back).
    const std::size_t offset =
        mReleased > 0 ? keep
                      : mPartSource + SkipLines(mSourceBytes.data + mPartSource, partSize, mCodec, line + 1);
    mReleased = 0;
    mReleasedLines = 0;
    UseOwnText(keep);
    mCodec = next;
    mPartSource = offset;
    mPartText = keep;
    AppendDecoded(offset, next);
}

void MWordParser::ReleaseBefore(std::size_t position)
{
    // Only the parser's own bytes, still scanned in place from the first part.
    if (mText == nullptr || mText != mSourceBytes.owned.get() || mPartText != 0 || mCodec != nullptr)
        return;
    constexpr std::size_t kMargin = 64 << 10;
    constexpr std::size_t kStep = 1 << 20;
    if (position < mReleased + kStep + kMargin || position > mSize)
        return;
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(mText);
    const std::uintptr_t from = (base + mReleased + page - 1) / page * page;
    const std::uintptr_t to = (base + position - kMargin) / page * page;
    if (to <= from)
        return;
    mReleasedLines += static_cast<std::size_t>(
        std::count(mText + mReleased, reinterpret_cast<const uint8_t*>(to), kLineFeed));
    // Private anonymous pages: dropped now, zero when touched again (never, by the rule above).
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    mReleased = to - base;
}

void MWordParser::SetClass(MChar c, CharacterClass characterClass)
{
    // Bytes from 0x80 on stand for characters from 128 on, which stay words.
    if (c < 128)
        mClasses[MCharCode(c)] = characterClass;
}

void MWordParser::SetMarkupClasses()
{
    for (int c = 0; c < 256; ++c)
        mClasses[c] = c <= 32 ? Separator : Word;
    for (const char c : {'!', '"', '/', '<', '=', '>'})
        mClasses[static_cast<unsigned char>(c)] = Special;
}

void MWordParser::SkipCharacter()
{
    if (mPosition < mSize)
        mPosition += ByteScan::SequenceLength(mText[mPosition]);
}

bool MWordParser::EnsureCharacter()
{
    if (mLines) {
        while (mPosition < mSize && mText[mPosition] == kLineFeed)
            ++mPosition;
    }
    if (mPosition < mSize)
        return true;
    mEnd = 1;
    return false;
}

bool MWordParser::SkipWhitespace()
{
    while (mPosition < mSize && IsWhitespace(mText[mPosition]))
        ++mPosition;
    if (mPosition < mSize)
        return true;
    mEnd = 1;
    return false;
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
    while (mPosition < mSize && GetClass(mText[mPosition]) == Separator)
        ++mPosition;
    if (mPosition < mSize)
        return ByteScan::CharacterAt(mText + mPosition, mSize - mPosition);
    mEnd = 1;
    return 0;
}

MChar MWordParser::TakeAfterWhitespace()
{
    mLowHalfLeft = false;
    if (!SkipWhitespace())
        return 0;
    const char16_t c = ByteScan::CharacterAt(mText + mPosition, mSize - mPosition);
    // A character beyond U+FFFF is two 16-bit characters: its second half still counts as
    // text left to read.
    mLowHalfLeft = ByteScan::SequenceLength(mText[mPosition]) == 4;
    SkipCharacter();
    return c;
}

MStringT<60> MWordParser::Read()
{
    const char16_t first = PeekAfterSeparators();
    if (mEnd && mPosition >= mSize)
        return MStringT<60>();
    if (GetClass(mText[mPosition]) == Special)
        return MStringT<60>(MStringT<60>::CreateUTF16(&first, 1));
    const std::size_t start = mPosition;
    while (mPosition < mSize && GetClass(mText[mPosition]) == Word)
        ++mPosition;
    MStringT<60> word;
    ByteScan::AppendText(word, mText + start, mPosition - start);
    if (mPosition < mSize && GetClass(mText[mPosition]) == Separator)
        ++mPosition;
    return word;
}

MChar MWordParser::ReadSpecChar()
{
    const char16_t next = PeekAfterSeparators();
    if (mPosition >= mSize || GetClass(mText[mPosition]) != Special)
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
    // Stops are ASCII characters; over a stream, line ends inside the run are dropped.
    const uint8_t stopByte = static_cast<uint8_t>(MCharCode(stop));
    for (;;) {
        const std::size_t start = mPosition;
        mPosition += mLines ? ByteScan::FindEither(mText + start, mSize - start, stopByte, kLineFeed)
                            : ByteScan::FindEither(mText + start, mSize - start, stopByte, stopByte);
        ByteScan::AppendText(result, mText + start, mPosition - start);
        if (mPosition >= mSize)
            ThrowNoEndingDelimiter();
        if (mText[mPosition++] == stopByte)
            return result;
    }
}

// Every run of white space (the line end included) becomes one blank; characters above 32 are
// copied unchanged.
MStringT<60> MWordParser::ReadCollapsed(MChar stop, bool raise)
{
    MStringT<60> result;
    if (!EnsureCharacter())
        return result;
    const uint8_t stopByte = static_cast<uint8_t>(MCharCode(stop));
    for (;;) {
        // Step 1: the character at the position (the end of the data reads as code 0), consumed.
        const uint8_t c = mPosition < mSize ? mText[mPosition] : 0;
        if (mPosition < mSize)
            ++mPosition;
        if (c == stopByte && c != 0)
            break;
        if (IsWhitespace(c)) {
            if (!SkipWhitespace()) {
                if (raise)
                    ThrowNoEndingDelimiter();
                return result;
            }
            ByteScan::AppendText(result, reinterpret_cast<const uint8_t*>(" "), 1);
            if (mText[mPosition] == stopByte) {
                ++mPosition;
                break;
            }
        } else {
            --mPosition; // the word starts at the character just taken
        }
        // Step 4: a word of characters above 32 other than the stop character.
        const std::size_t start = mPosition;
        mPosition += ByteScan::FindWhitespaceOr(mText + start, mSize - start, stopByte);
        ByteScan::AppendText(result, mText + start, mPosition - start);
        if (mPosition < mSize && mText[mPosition] == stopByte) {
            ++mPosition;
            break;
        }
    }
    return result;
}

MStringT<60> MWordParser::ReadToSequence(const MStringT<60>& sequence)
{
    MStringT<60> result;
    if (!EnsureCharacter())
        return result;
    // The sequences searched for are ASCII without letters, so bytes compare as characters.
    std::string pattern;
    sequence.VisitText([&](const auto* chars) {
        for (int i = 0; i < sequence.GetLength(); ++i)
            pattern.push_back(static_cast<char>(MCharCode(chars[i])));
    });
    bool first = true;
    for (;;) {
        if (!SkipWhitespace()) {
            ThrowNoEndingDelimiter();
        }
        const std::size_t start = mPosition;
        mPosition += ByteScan::FindWhitespaceOr(mText + start, mSize - start, 0);
        const std::size_t length = mPosition - start;
        std::size_t found = std::string::npos;
        if (!pattern.empty() && length >= pattern.size()) {
            const std::string_view word(reinterpret_cast<const char*>(mText + start), length);
            found = ByteScan::FindFolded(word, pattern);
        }
        const std::size_t take = found != std::string::npos ? found : length;
        if (take > 0) {
            if (!first)
                ByteScan::AppendText(result, reinterpret_cast<const uint8_t*>(" "), 1);
            ByteScan::AppendText(result, mText + start, take);
            first = false;
        }
        if (found != std::string::npos) {
            mPosition = start + found + pattern.size();
            return result;
        }
    }
}

void MWordParser::SkipDeclaration()
{
    const bool halfLeft = std::exchange(mLowHalfLeft, false);
    if (!halfLeft && !EnsureCharacter())
        return; // nothing left: as a plain read to ">" would, end without raising
    // Depth of "[" brackets; quoted strings and (inside brackets) comments may hold ">".
    int depth = 0;
    while (mPosition < mSize) {
        const uint8_t c = mText[mPosition++];
        if (c == '"' || c == '\'') {
            const void* end = std::memchr(mText + mPosition, c, mSize - mPosition);
            if (end == nullptr)
                break;
            mPosition = static_cast<std::size_t>(static_cast<const uint8_t*>(end) - mText) + 1;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            depth = std::max(depth - 1, 0);
        } else if (c == '<' && depth > 0 && mSize - mPosition >= 3 &&
                   std::memcmp(mText + mPosition, "!--", 3) == 0) {
            const std::string_view rest(reinterpret_cast<const char*>(mText + mPosition + 3),
                                        mSize - mPosition - 3);
            const std::size_t end = rest.find("-->");
            if (end == std::string_view::npos)
                break;
            mPosition += 3 + end + 3;
        } else if (c == '>' && depth == 0) {
            return;
        }
    }
    mPosition = mSize;
    ThrowNoEndingDelimiter();
}
