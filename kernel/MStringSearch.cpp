#include "kernel/MStringSearch.h"

#include <cstring>
#include <utility>

void MStringSearch::Initialize(MStringT<60> pattern, char caseSensitive)
{
    const int m = pattern.GetLength();
    bool fitsInBytes = true;
    if (m > 0) {
        pattern.PrepareToModify();
        MChar* chars = pattern.GetCharacters();
        for (int i = 0; i < m; ++i) {
            char16_t c = MChar(chars[i]).GetWithoutDiacritics();
            if (!caseSensitive)
                c = MToLowerASCII(c);
            chars[i] = c;
            fitsInBytes = fitsInBytes && c < 256;
        }
    }
    MBuffer bytes = pattern.CreateASCII(/*terminate=*/0);

    // The last occurrence of a byte decides its shift; a text character is looked up by its low
    // 8 bits, which can only give a shorter shift than its own, so no occurrence is skipped.
    int32_t skip[256];
    for (int32_t& shift : skip)
        shift = m + 1;
    for (int i = 0; i < m; ++i)
        skip[pattern[i] & 0xFF] = m - i;

    mCaseSensitive = caseSensitive;
    mPattern = std::move(bytes);
    std::memcpy(mSkip, skip, sizeof(mSkip));
    mWidePattern = fitsInBytes ? MStringT<60>() : std::move(pattern);
}

namespace {

// Borrowed 8-bit literals are program text in plain ASCII: nothing to fold but the case, and
// the bytes of a UTF-8 literal must not fold into letters ("\xC3" into "A").
struct ProcessorKeep
{
    char16_t Process(char16_t c) const { return c; }
};
struct ProcessorLowerCase
{
    char16_t Process(char16_t c) const { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
};

} // namespace

int MStringSearch::Search(const MStringT<60>& text, int start) const
{
    return text.VisitText([&](const auto* chars) {
        if constexpr (sizeof(*chars) == 1) {
            if (mCaseSensitive)
                return SearchT(chars, text.GetLength(), start, ProcessorKeep{});
            return SearchT(chars, text.GetLength(), start, ProcessorLowerCase{});
        }
        if (mCaseSensitive)
            return SearchT(chars, text.GetLength(), start, MChar::ProcessorRemoveDiacritics{});
        return SearchT(chars, text.GetLength(), start, MChar::ProcessorRemoveDiacriticsLowerCase{});
    });
}
