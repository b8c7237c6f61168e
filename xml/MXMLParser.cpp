#include "xml/MXMLParser.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MWordParser.h"
#include "xml/MXmlItem.h"
#include "xml/detail/ByteScan.h"

#include <cstring>
#include <memory>

namespace MLibraryInternals {

namespace {

[[noreturn]] void ThrowContentError(const char* text)
{
    MStringT<60> message("Invalid file contents. ");
    message << MStringT<60>(text);
    throw MException("", message, 256);
}

/// Bytes the tokenizer reads as word characters: above 32 and not special.
struct WordBytes
{
    bool table[256] = {};
    constexpr WordBytes()
    {
        for (int c = 33; c < 256; ++c)
            table[c] = c != '!' && c != '"' && c != '/' && c != '<' && c != '=' && c != '>';
    }
};
constexpr WordBytes kWordBytes;

inline bool IsWord(uint8_t b)
{
    return kWordBytes.table[b];
}

inline std::size_t SkipSeparators(const uint8_t* text, std::size_t size, std::size_t position)
{
    while (position < size && text[position] <= 32)
        ++position;
    return position;
}

inline std::size_t SkipWord(const uint8_t* text, std::size_t size, std::size_t position)
{
    while (position < size && IsWord(text[position]))
        ++position;
    return position;
}

inline bool Contains(const uint8_t* bytes, std::size_t size, uint8_t b)
{
    return size != 0 && std::memchr(bytes, b, size) != nullptr;
}

} // namespace

bool MXMLParser::HasName(const MXmlItem& item, const uint8_t* bytes, std::size_t size)
{
    const auto* entry = mElementNames.Find(bytes, size);
    if (entry != nullptr && &item.GetName() == &entry->text)
        return true;
    MStringT<60> name;
    ByteScan::AppendText(name, bytes, size);
    return item.HasName(name);
}

void MXMLParser::AppendPlainText(const uint8_t* bytes, std::size_t size)
{
    // As the tokenizer reads it: every run of codes 32 and below becomes one blank.
    if (!ByteScan::IsCollapsed(bytes, size)) {
        mCollapsed.clear();
        for (std::size_t i = 0; i < size;) {
            if (bytes[i] > 32) {
                mCollapsed.push_back(static_cast<char>(bytes[i++]));
                continue;
            }
            mCollapsed.push_back(' ');
            while (bytes[i] <= 32)
                ++i; // the text is trimmed: a character above 32 ends the run
        }
        bytes = reinterpret_cast<const uint8_t*>(mCollapsed.data());
        size = mCollapsed.size();
    }
    MVariant& value = mCurrent->GetValue();
    if (value.IsEmpty()) {
        StoreText(value, bytes, size, false);
        return;
    }
    value.AppendText8(" ", 1);
    StoreText(value, bytes, size, true);
}

void MXMLParser::StoreText(MVariant& value, const uint8_t* bytes, std::size_t size, bool append)
{
    // Texts stay 8-bit when every character is below 256: most are ASCII, taken as they are.
    const char* narrow = reinterpret_cast<const char*>(bytes);
    if (!ByteScan::IsASCII(bytes, size)) {
        if (!ByteScan::DecodeLatin1(bytes, size, mLatin1)) {
            MStringT<60> text;
            ByteScan::AppendText(text, bytes, size);
            if (append)
                value.AppendString(text);
            else
                value.SetString(text);
            return;
        }
        narrow = mLatin1.data();
        size = mLatin1.size();
    }
    if (append)
        value.AppendText8(narrow, static_cast<int>(size));
    else
        value.SetText8(narrow, static_cast<int>(size));
}

int MXMLParser::TakePlainRounds(MWordParser& parser, bool& stopped)
{
    stopped = false;
    if (!mPlainRounds)
        return 0;
    const uint8_t* const text = parser.GetText();
    const std::size_t size = parser.GetSize();
    std::size_t position = parser.GetPosition();
    int rounds = 0;
    for (;; ++rounds, parser.SetPosition(position)) {
        if (position >= mNextRelease) {
            parser.ReleaseBefore(position);
            mNextRelease = position + kReleaseStep;
        }
        const void* open = position < size ? std::memchr(text + position, '<', size - position) : nullptr;
        if (open == nullptr)
            return rounds;
        const std::size_t less = static_cast<std::size_t>(static_cast<const uint8_t*>(open) - text);
        std::size_t textStart = position;
        std::size_t textEnd = less;
        while (textStart < textEnd && text[textStart] <= 32)
            ++textStart;
        while (textEnd > textStart && text[textEnd - 1] <= 32)
            --textEnd;
        const bool hasText = textStart < textEnd;
        if (hasText && (mCurrent == nullptr || Contains(text + textStart, textEnd - textStart, '&')))
            return rounds;

        std::size_t at = SkipSeparators(text, size, less + 1);
        if (at >= size)
            return rounds;
        if (text[at] == '/') {
            const std::size_t name = SkipSeparators(text, size, at + 1);
            const std::size_t nameEnd = SkipWord(text, size, name);
            at = SkipSeparators(text, size, nameEnd);
            if (nameEnd == name || at >= size || text[at] != '>' || mCurrent == nullptr ||
                !HasName(*mCurrent, text + name, nameEnd - name))
                return rounds;
            if (hasText)
                AppendPlainText(text + textStart, textEnd - textStart);
            position = at + 1;
            mCurrent = mCurrent == &mRoot ? nullptr : mCurrent->GetParent();
            if (mCurrent == nullptr) {
                parser.SetPosition(position);
                stopped = true;
                return rounds + 1;
            }
            continue;
        }
        if (!IsWord(text[at]) || text[at] == '?')
            return rounds;
        const std::size_t name = at;
        const std::size_t nameEnd = SkipWord(text, size, name);
        int count = 0;
        bool empty = false;
        at = nameEnd;
        for (;;) {
            at = SkipSeparators(text, size, at);
            if (at >= size)
                return rounds;
            const uint8_t c = text[at];
            if (c == '>') {
                ++at;
                break;
            }
            if (c == '/') {
                at = SkipSeparators(text, size, at + 1);
                if (at >= size || text[at] != '>')
                    return rounds;
                ++at;
                empty = true;
                break;
            }
            if (!IsWord(c) || c == '?' || count == kMostPlainAttributes)
                return rounds;
            PlainAttribute& attribute = mPlainAttributes[count];
            attribute.name = at;
            attribute.nameEnd = SkipWord(text, size, at);
            at = SkipSeparators(text, size, attribute.nameEnd);
            if (at >= size || text[at] != '=')
                return rounds;
            at = SkipSeparators(text, size, at + 1);
            if (at >= size || text[at] != '"')
                return rounds;
            attribute.value = at + 1;
            const void* quote = std::memchr(text + attribute.value, '"', size - attribute.value);
            if (quote == nullptr)
                return rounds;
            attribute.valueEnd = static_cast<std::size_t>(static_cast<const uint8_t*>(quote) - text);
            const std::size_t length = attribute.valueEnd - attribute.value;
            if (Contains(text + attribute.value, length, '&') ||
                Contains(text + attribute.value, length, '\n'))
                return rounds;
            at = attribute.valueEnd + 1;
            ++count;
        }

        // The round is plain: build it.
        if (hasText)
            AppendPlainText(text + textStart, textEnd - textStart);
        MXmlItem* item = &mRoot;
        if (const auto* entry = mElementNames.Find(text + name, nameEnd - name)) {
            const MSharedNameT<MStringT<60>> shared(entry);
            if (mCurrent != nullptr)
                item = &mCurrent->AppendChild(std::unique_ptr<MXmlItem>(new MXmlItem(shared)));
            else
                mRoot.SetName(shared);
        } else {
            MStringT<60> spelled;
            ByteScan::AppendText(spelled, text + name, nameEnd - name);
            if (mCurrent != nullptr)
                item = &mCurrent->AddSubItem(spelled);
            else
                mRoot.SetName(spelled);
        }
        MAttributeList& attributes = item->GetAttributes();
        for (int i = 0; i < count; ++i) {
            const PlainAttribute& plain = mPlainAttributes[i];
            std::unique_ptr<MAttribute> attribute;
            if (const auto* entry = mAttributeNames.Find(text + plain.name, plain.nameEnd - plain.name)) {
                attribute.reset(new MAttribute(MSharedNameT<MStringAndHashT<24>>(entry)));
            } else {
                MStringT<60> spelled;
                ByteScan::AppendText(spelled, text + plain.name, plain.nameEnd - plain.name);
                attribute.reset(new MAttribute(MStringT<24>(spelled), MVariant()));
            }
            StoreText(attribute->GetValue(), text + plain.value, plain.valueEnd - plain.value, false);
            attributes.Append(std::move(attribute));
        }
        mCurrent = item;
        position = at;
        if (empty) {
            mCurrent = item == &mRoot ? nullptr : item->GetParent();
            if (mCurrent == nullptr) {
                parser.SetPosition(position);
                stopped = true;
                return rounds + 1;
            }
        }
    }
}

bool MXMLParser::ProcessTag(const MStringT<60>& name, MAttributeList& attributes, char closing)
{
    if (closing) {
        if (mCurrent == nullptr)
            ThrowContentError("Unexpected closing element, no current element exists.");
        if (!mCurrent->HasName(name))
            ThrowContentError("Invalid closing element name.");
        // The item being loaded may sit inside a larger tree: its closing ends the reading.
        mCurrent = mCurrent == &mRoot ? nullptr : mCurrent->GetParent();
        return mCurrent == nullptr;
    }
    MXmlItem* item = &mRoot;
    if (mCurrent != nullptr)
        item = &mCurrent->AddSubItem(name);
    else
        mRoot.SetName(name);
    while (MAttribute* attribute = attributes.GetFirst())
        item->GetAttributes().Append(attributes.Detach(*attribute));
    mCurrent = item;
    return false;
}

bool MXMLParser::ProcessText(const MStringT<60>& text)
{
    MStringT<60> trimmed(text);
    trimmed.CutOffFromBeginningT<MStringT<60>::CutOffClassificators::Whitespace>();
    trimmed.CutOffFromEndT<MStringT<60>::CutOffClassificators::Whitespace>();
    if (trimmed.IsEmpty())
        return false;
    if (mCurrent == nullptr)
        throw MException(
            "", MStringT<60>::Format("Text outside of any element. '{0}'").arg(trimmed.GetSubString(0, 32)),
            0);
    MVariant& value = mCurrent->GetValue();
    if (!value.IsEmpty())
        value.AppendString(" ");
    value.AppendString(trimmed);
    return false;
}

} // namespace MLibraryInternals
