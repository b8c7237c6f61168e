#include "kernel/MEscapeConvertor.h"

#include <algorithm>
#include <cstdint>

namespace {

/// Writes the character of a decimal ("&#233;") or hexadecimal ("&#xE9;") reference at text
/// to out (two units beyond U+FFFF) and returns their count; 0 when text holds none. A raw
/// carriage return is dropped by the reader, so its reference is the only way one travels.
int DecodeNumericReference(const MChar* text, int length, MChar* out)
{
    if (length < 4 || text[1] != u'#')
        return 0;
    const bool hexadecimal = text[2] == u'x' || text[2] == u'X';
    uint32_t code = 0;
    int i = hexadecimal ? 3 : 2;
    const int first = i;
    for (; i < length && code <= 0x10FFFF; ++i) {
        const char16_t c = MCharCode(text[i]);
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hexadecimal && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hexadecimal && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        code = code * (hexadecimal ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    if (i == first || i >= length || text[i] != u';')
        return 0;
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    if (code < 0x10000) {
        out[0] = MChar(static_cast<char16_t>(code));
        return 1;
    }
    out[0] = MChar(static_cast<char16_t>(((code - 0x10000) >> 10) + 0xD800));
    out[1] = MChar(static_cast<char16_t>((code & 0x3FF) | 0xDC00));
    return 2;
}

} // namespace

MEscapeConvertor::MEscapeConvertor() : mCount(kEntityCount), mTable(GetEntityTable()) {}

MEscapeConvertor::~MEscapeConvertor() = default;

const MEscapeConvertor::Entity* MEscapeConvertor::GetEntityTable()
{
    // Guarded static: filled once by whichever thread comes first, read-only afterwards.
    static const Entity table[kEntityCount] = {
        {MChar(u'&'), "amp"},   {MChar(u'<'), "lt"},   {MChar(u'>'), "gt"},
        {MChar(u'\''), "apos"}, {MChar(u'"'), "quot"}, {MChar(u'\n'), "#10"},
    };
    return table;
}

void MEscapeConvertor::InitializeEncoder()
{
    auto replacer = std::make_unique<MCharReplacer>();
    for (int i = 0; i < mCount; ++i) {
        MStringT<60> reference("&");
        reference << mTable[i].name << MStringT<60>(";");
        replacer->SetReplacement(mTable[i].character, reference);
    }
    mReplacer = std::move(replacer);
}

MStringT<60> MEscapeConvertor::ConvertSpecialChars(MStringT<60> text) const
{
    if (mReplacer)
        return mReplacer->Replace(text);
    // '&' comes first in the table, so the '&' of a reference written later is never escaped.
    for (int i = 0; i < mCount; ++i) {
        MStringT<60> reference("&");
        reference << mTable[i].name << MStringT<60>(";");
        text.ReplaceAllT(mTable[i].character, reference);
    }
    return text;
}

MStringT<60> MEscapeConvertor::ConvertEscapeSequencies(MStringT<60> text) const
{
    const int length = text.GetLength();
    const int first = text.SearchCST("&", 0);
    if (first < 0)
        return text;

    // The output never outgrows the input, so it is compacted in place, left to right; a
    // character just decoded is never read as the start of another reference.
    text.PrepareToModify();
    MChar* chars = text.GetCharacters();
    int write = first;
    int read = first;
    while (read < length) {
        const MChar c = chars[read];
        if (c != u'&') {
            chars[write++] = c;
            ++read;
            continue;
        }
        const int numeric = DecodeNumericReference(chars + read, length - read, chars + write);
        if (numeric > 0) {
            write += numeric;
            read = static_cast<int>(std::find(chars + read, chars + length, MChar(u';')) - chars) + 1;
            continue;
        }
        const Entity* match = nullptr;
        for (int i = 0; i < mCount && match == nullptr; ++i) {
            const MStringT<60>& name = mTable[i].name;
            // The terminator differs from every name character, so the comparison stops there.
            const int difference = name.VisitText([&](const auto* nameChars) {
                return MStringT<60>::CompareStringsTemplate(chars + read + 1, nameChars, name.GetLength());
            });
            if (difference == 0)
                match = &mTable[i];
        }
        if (match == nullptr) {
            chars[write++] = c;
            ++read;
            continue;
        }
        chars[write++] = match->character;
        read += std::min(match->name.GetLength() + 2, length - read);
    }
    text.SetLength(write);
    return text;
}

MStringT<60> MEscapeConvertor::ConvertToXML(MStringT<60> text)
{
    static const MEscapeConvertor shared;
    return shared.ConvertSpecialChars(std::move(text));
}
