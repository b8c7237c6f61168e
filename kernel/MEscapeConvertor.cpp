#include "kernel/MEscapeConvertor.h"

#include <algorithm>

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
