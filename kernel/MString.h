#pragma once

#include "kernel/MChar.h"
#include "kernel/MRelocatable.h"
#include "kernel/MStringCompare.h"
#include "kernel/MStringHeapBlock.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

class MStringFormatter;
class MStringList;
namespace MCharFilter {
class Interface;
}

class MBuffer;
class MStreamWriter;
class MVariant;

namespace MStringStorageKind {
/// Where a string's characters are.
enum Enum : int32_t
{
    Literal = 0, ///< borrowed zero-terminated 8-bit program constant; never freed
    Inline = 1,  ///< inside the string object, followed by a zero character
    Shared = 2,  ///< in a reference-counted MStringHeapBlock, copied before a change
};
} // namespace MStringStorageKind

/// The system's text: 16-bit characters held in one of three ways. Program constants are
/// borrowed, texts of up to N-1 characters live inside the object, longer texts share a
/// reference-counted heap block that is copied before a change. Strings are values: copies
/// are cheap and independent. One string object is used by one thread at a time; copies
/// sharing a block may live on different threads.
template <int N>
class MStringT
{
    static_assert(N >= 2, "room for at least one character and the terminator");

public:
    using Kind = MStringStorageKind::Enum;
    /// Texts of up to this many characters are held inside the object.
    static constexpr int kInlineCapacity = N - 1;

    /// The empty string (a Literal of length 0).
    MStringT() noexcept { InitializeEmptyString(); }
    MStringT(const MStringT& other) { Attach(other); }
    /// Takes over the other text; the other string becomes empty.
    MStringT(MStringT&& other) noexcept { StealFrom(other); }
    /// A copy across classes by the rules of Attach.
    template <int M>
    MStringT(const MStringT<M>& other)
    {
        Attach(other);
    }
    /// Borrows a string constant (static storage); a const char array must live as long as the program.
    template <std::size_t M>
    MStringT(const char (&literal)[M]) noexcept
    {
        BorrowLiteral(literal);
    }
    /// Copies modifiable 8-bit text, each byte widened to the character with its code.
    template <std::size_t M>
    MStringT(char (&text)[M])
    {
        InitializeCopy(text, static_cast<int>(std::strlen(text)));
    }
    /// Copies zero-terminated 8-bit text reached through a pointer (it may not outlive the call).
    template <class P, std::enable_if_t<std::is_same_v<P, const char*> || std::is_same_v<P, char*>, int> = 0>
    MStringT(P text)
    {
        InitializeCopy(text, static_cast<int>(std::strlen(text)));
    }
    /// Shares the finished text of a formatter.
    MStringT(const MStringFormatter& formatter);
    /// The variant's text form (MVariant::GetString); defined with the variant in io.
    explicit MStringT(const MVariant& value) requires(N == 60);
    ~MStringT() { Release(); }

    MStringT& operator=(const MStringT& other)
    {
        if (this != &other) {
            Release();
            Attach(other);
        }
        return *this;
    }
    MStringT& operator=(MStringT&& other) noexcept
    {
        if (this != &other) {
            Release();
            StealFrom(other);
        }
        return *this;
    }
    template <std::size_t M>
    MStringT& operator=(const char (&literal)[M]) noexcept
    {
        Release();
        BorrowLiteral(literal);
        return *this;
    }
    template <std::size_t M>
    MStringT& operator=(char (&text)[M])
    {
        return AssignCopy(text);
    }
    template <class P, std::enable_if_t<std::is_same_v<P, const char*> || std::is_same_v<P, char*>, int> = 0>
    MStringT& operator=(P text)
    {
        return AssignCopy(text);
    }
    /// The decimal text of the value.
    MStringT& operator=(int value);
    /// Shares the finished text of a formatter.
    MStringT& operator=(const MStringFormatter& formatter);
    /// Takes the variant's text form (MVariant::GetString); defined with the variant in io.
    MStringT& operator=(const MVariant& value) requires(N == 60 || N == 4);

    /// A new string holding a copy of length 16-bit characters (length -1: up to the first zero).
    [[nodiscard]] static MStringT CreateUTF16(const char16_t* text, int length = -1);

    // --- Reading -------------------------------------------------------------------------

    /// Number of characters, terminator not counted.
    int GetLength() const { return mLength; }
    bool IsEmpty() const { return mLength == 0; }
    Kind GetKind() const { return mKind; }
    /// The character at index 0 to length (the terminator reads as 0).
    MChar operator[](int index) const
    {
        assert(index >= 0 && index <= mLength && "string index out of range");
        return mKind == MStringStorageKind::Literal ? MChar(mLiteral[index]) : GetText16()[index];
    }
    /// The 8-bit text of a Literal.
    const char* GetLiteralText() const
    {
        assert(mKind == MStringStorageKind::Literal && "not a literal");
        return mLiteral;
    }
    /// The 16-bit text of an Inline or Shared string, zero-terminated.
    const MChar* GetText16() const
    {
        assert(mKind != MStringStorageKind::Literal && "a literal holds 8-bit text");
        return mKind == MStringStorageKind::Inline ? mRoom : mShared;
    }
    /// Calls f with the text as `const char*` (a Literal) or as `const MChar*`, and returns its result.
    template <class F>
    decltype(auto) VisitText(F&& f) const
    {
        if (mKind == MStringStorageKind::Literal)
            return f(mLiteral);
        return f(GetText16());
    }
    /// Reference count of the shared block; 1 for text the string holds alone or borrows.
    int GetShareCount() const
    {
        return mKind == MStringStorageKind::Shared ? MStringHeapBlock::GetCount(mShared) : 1;
    }
    /// Size in bytes of the shared block, header included; 0 when not Shared.
    int GetBlockSize() const
    {
        return mKind == MStringStorageKind::Shared ? MStringHeapBlock::GetSize(mShared) : 0;
    }

    /// The UTF-8 form, for system calls and the console.
    [[nodiscard]] std::string GetSTDString() const;

    // --- Byte forms ------------------------------------------------------------------------

    /// The UTF-8 bytes, with one counted zero byte when terminate is set. A Literal's buffer is
    /// attached to its own bytes and valid while this string stays unchanged; else owned.
    [[nodiscard]] MBuffer GetUTF8(char terminate) const;
    /// Replaces the text by the decoded UTF-8 bytes of buffer (a zero byte ends them; broken
    /// sequences give U+0001).
    void SetUTF8(const MBuffer& buffer);
    /// The 16-bit characters in memory order, plus a zero character when terminate is set.
    /// Attached to this string's own characters unless it is a Literal (then owned).
    [[nodiscard]] MBuffer GetUTF16(char terminate) const;
    /// 8-bit text: characters below 256 as they are, others folded to their base character and
    /// cut to 8 bits. A Literal's buffer is attached to its own bytes; else owned.
    [[nodiscard]] MBuffer GetASCII(char terminate) const;
    /// The 8-bit text of GetASCII, always in a new owned buffer.
    [[nodiscard]] MBuffer CreateASCII(char terminate) const;
    /// Writes the UTF-8 bytes (a Literal's bytes unchanged), then a zero byte when terminate is set.
    void Save(MStreamWriter& writer, char terminate) const;
    /// Writes the 8-bit text of CreateASCII (a Literal's bytes unchanged), then a zero byte when
    /// terminate is set.
    void SaveASCII(MStreamWriter& writer, char terminate) const;
    /// Writes the byte count as a little-endian SizeT, then the UTF-8 bytes (a Literal's bytes
    /// unchanged) without a terminator.
    template <class SizeT>
    void SaveWithSize(MStreamWriter& writer) const;

    // --- Storage ---------------------------------------------------------------------------

    /// Sets the string to the empty Literal without releasing anything.
    void InitializeEmptyString() noexcept
    {
        mLength = 0;
        mKind = MStringStorageKind::Literal;
        mLiteral = kEmptyStaticString;
    }
    /// Makes this uninitialised (or released) string a copy of other: a Literal stays borrowed,
    /// text that fits is copied inside, a block is shared.
    template <int M>
    void Attach(const MStringT<M>& other);
    /// Gives the string private 16-bit storage before an in-place change.
    void PrepareToModify();
    /// Gives the string private 16-bit storage with room for n characters and a terminator,
    /// keeping at most the first n characters; the caller then writes and calls SetLength.
    void PrepareToModifyAndResize(int n);
    /// The private characters of a prepared string.
    MChar* GetCharacters()
    {
        assert(mKind != MStringStorageKind::Literal && "prepare the string first");
        return mKind == MStringStorageKind::Inline ? mRoom : mShared;
    }
    /// Sets the length of a prepared string and writes its terminator.
    void SetLength(int length)
    {
        GetCharacters()[length] = 0;
        mLength = length;
    }

    // --- Appending -------------------------------------------------------------------------

    /// Appends the other text (itself too) and returns this string.
    template <int M>
    MStringT& operator<<(const MStringT<M>& other);
    /// Appends n bytes of 8-bit text, widened.
    void AppendString(const char* text, int n);
    /// Appends n 16-bit characters.
    void AppendString(const MChar* text, int n);
    /// Appends n copies of c.
    void AppendCharacters(MChar c, int n);

    // --- Editing, search and splitting -------------------------------------------------------

    /// Characters from start (below 0 counts as 0), at most n; the whole text as a shared copy.
    [[nodiscard]] MStringT GetSubString(int start, int n) const;
    /// Removes n characters at index; out-of-range indexes change nothing, n is cut to the end.
    void Delete(int index, int n);
    /// Inserts c at index (cut to the length: past the end appends).
    void Insert(int index, MChar c);
    /// Inserts a text at index (cut to the length).
    void InsertT(int index, const MStringT<60>& text);
    /// First match at or after from, ignoring ASCII case; -1 when none or pattern empty.
    [[nodiscard]] int SearchT(MStringT<60> pattern, int from) const;
    /// First exact match at or after from; -1 when none or pattern empty.
    [[nodiscard]] int SearchCST(const MStringT<60>& pattern, int from) const;
    /// Last match starting at or before from, ignoring ASCII case; -1 when none.
    [[nodiscard]] int SearchFromEndT(MStringT<60> pattern, int from) const;
    /// Replaces every occurrence of one character by another (exact); returns the count.
    int ReplaceAll(MChar find, MChar replacement);
    /// Replaces every occurrence of c (either ASCII case) by text; returns the count.
    int ReplaceAllT(MChar c, const MStringT<60>& text);
    /// Replaces the first occurrence of find; returns 1, or 0 when not found.
    int ReplaceT(const MStringT<60>& find, const MStringT<60>& text, char caseSensitive);
    /// Replaces every occurrence of find, never searching inserted text again; returns the count.
    int ReplaceAllT(const MStringT<60>& find, const MStringT<60>& text, char caseSensitive);

    /// Character classes for the cut-off and split operations; Selects(c) tells whether c is taken.
    struct CutOffClassificators
    {
        /// Codes 32 and below (blank and control characters).
        struct Whitespace
        {
            bool Selects(MChar c) const { return c <= 32; }
        };
        /// Control characters 1 to 8 and 11 to 31 (tab and line feed are kept).
        struct BadCharacter
        {
            bool Selects(MChar c) const { return (c >= 1 && c <= 8) || (c >= 11 && c <= 31); }
        };
        /// Everything but ASCII letters and digits.
        struct AllExceptAlpha
        {
            bool Selects(MChar c) const
            {
                const char16_t lower = MToLowerASCII(c);
                return !((lower >= u'a' && lower <= u'z') || (c >= u'0' && c <= u'9'));
            }
        };
        /// Every character the filter refuses.
        struct Filter
        {
            const MCharFilter::Interface* filter;
            bool Selects(MChar c) const;
        };
        /// One given character.
        struct SpecificCharacter
        {
            MChar character;
            bool Selects(MChar c) const { return c == character; }
        };
    };

    /// Appends the pieces between separators to list (empty pieces as the empty string).
    void Split(MChar separator, MStringList& list) const;
    /// Appends the pieces between separator texts (found ignoring ASCII case) to list.
    void Split(const MStringT<60>& separator, MStringList& list) const;
    /// Appends the pieces between characters that C selects; empty pieces as copies of empty.
    template <class C, class L>
    void SplitT(C& classifier, L& list, const typename L::Type& empty) const;

    /// Removes the leading characters C selects.
    template <class C>
    void CutOffFromBeginningT(C classifier = C{});
    /// Removes the trailing characters C selects.
    template <class C>
    void CutOffFromEndT(C classifier = C{});
    /// Removes every character C selects, keeping the order of the rest.
    template <class C>
    void CutOffInsideT(C classifier = C{});
    /// Trims both ends and shrinks every inner run of codes 32 and below to its last character.
    void CutOffPlusDoubleSpaces();
    /// CR LF and lone CR become LF.
    void FixNewlines();
    /// A trimmed copy with its first letter capitalised; all-capital texts become sentence case.
    [[nodiscard]] MStringT GetSentence() const;
    /// Turns simple HTML into plain text (line breaks, tags, character references, &nbsp;).
    void CutOffHTMLTags();

    // --- Number texts ----------------------------------------------------------------------

    /// Sets an unset string to the text of value in base 2 to 16 with at least width digits
    /// (fill put between the sign and the digits).
    void InitializeInt(long long value, char base, char width, MChar fill);
    /// The same without a sign.
    void InitializeUInt(unsigned long long value, char base, char width, MChar fill);
    /// Sets an unset string to the text of value: precision 0 rounds to an integer, 1 to 9
    /// decimals in fixed notation, 10 to 99 significant digits; "." is the decimal point.
    void InitializeFloat(double value, char precision);
    /// Reads an optional '-' and digits of base at the start; used receives the characters read.
    [[nodiscard]] long long GetInt64(int base, int* used) const;
    /// The longest leading floating-point number ("," read as "."); 0 when there is none.
    [[nodiscard]] double GetDouble() const;

    // --- Comparison ------------------------------------------------------------------------

    /// Folds diacritics and ASCII case; sign orders left against right.
    template <class A, class B>
    static int CompareStringsTemplate(const A* left, const B* right, int n)
    {
        return MStringCompare::Folded(left, right, n);
    }
    /// Folds diacritics only (case kept).
    template <class A, class B>
    static int CompareStringsCSTemplate(const A* left, const B* right, int n)
    {
        return MStringCompare::DiacriticsFolded(left, right, n);
    }
    /// Natural order: digit runs compare by value, other characters folded.
    template <class A, class B>
    static int CompareStringsAlphaNumTemplate(const A* left, const B* right, int n)
    {
        return MStringCompare::AlphaNum(left, right, n);
    }
    /// Compares up to n characters from the given positions, folding diacritics and ASCII case.
    static int CompareStrings(const MStringT& left, int leftPosition, const MStringT& right,
                              int rightPosition, int n);
    /// The same keeping case.
    static int CompareStringsCS(const MStringT& left, int leftPosition, const MStringT& right,
                                int rightPosition, int n);

    /// A formatter over the given format with numbered placeholders ("{0}").
    [[nodiscard]] static MStringFormatter Format(const MStringT<60>& format);

private:
    template <int M>
    friend class MStringT;
    /// Appends the text to itself. Kept out of line: inlined into an append of a temporary, the
    /// optimiser's bounds check reads this branch against the temporary's literal and fails the
    /// build with a false warning.
    [[gnu::noinline]] void AppendItself();
    // The variant keeps long texts in the same shared blocks, so its texts convert without a copy.
    friend class MVariant;

    static constexpr char kEmptyStaticString[1] = "";

    void BorrowLiteral(const char* literal) noexcept
    {
        mLength = static_cast<int32_t>(std::strlen(literal));
        mKind = MStringStorageKind::Literal;
        mLiteral = literal;
    }
    void StealFrom(MStringT& other) noexcept
    {
        // Bitwise relocation: no kind holds a pointer into the object itself.
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(MStringT));
        other.InitializeEmptyString();
    }
    void Release() noexcept
    {
        if (mKind == MStringStorageKind::Shared)
            MStringHeapBlock::Release(mShared);
    }
    template <class CharT>
    void InitializeCopy(const CharT* text, int length);
    template <class P>
    MStringT& AssignCopy(P text)
    {
        MStringT copy(text);
        return *this = static_cast<MStringT&&>(copy);
    }
    /// Private room for n more characters after the text; the caller writes them, then SetLength.
    MChar* PrepareToAppend(int n)
    {
        const int length = mLength;
        PrepareToModifyAndResize(length + n);
        return GetCharacters() + length;
    }
    template <class CharT>
    void AppendText(const CharT* text, int n);
    template <class C>
    void SplitWith(C& classifier, MStringList& list, const MStringT<60>& empty) const;

    int32_t mLength;
    Kind mKind;
    union
    {
        const char* mLiteral;
        MChar* mShared;
        MChar mRoom[N];
    };
};

template <int N>
struct MIsRelocatable<MStringT<N>> : std::true_type
{};

/// Jenkins' one-at-a-time hash over the ASCII-lowered characters of a text; "abc" and "ABC" agree.
template <class CharT>
uint32_t MHashStringIgnoringCase(const CharT* text, int length)
{
    uint32_t h = 0;
    for (int i = 0; i < length; ++i) {
        h += MToLowerASCII(MCharCode(text[i]));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

/// The hash of MHashStringIgnoringCase over a whole string.
template <int N>
uint32_t MHashStringIgnoringCase(const MStringT<N>& text)
{
    return text.VisitText(
        [&](const auto* chars) { return MHashStringIgnoringCase(chars, text.GetLength()); });
}

/// A short name with its cached case-insensitive hash; the hash is never stale.
template <int N>
class MStringAndHashT
{
public:
    MStringAndHashT() = default;
    /// Borrows a string constant.
    template <std::size_t M>
    MStringAndHashT(const char (&literal)[M]) : mString(literal)
    {
        mHash = MHashStringIgnoringCase(mString);
    }
    explicit MStringAndHashT(const MStringT<60>& text) : mString(text)
    {
        mHash = MHashStringIgnoringCase(mString);
    }

    /// Replaces the text (attached across classes) and recomputes the hash.
    template <int M>
    void SetString(const MStringT<M>& text)
    {
        mString = MStringT<N>(text);
        mHash = MHashStringIgnoringCase(mString);
    }
    /// Takes the finished text of a formatter and recomputes the hash.
    void SetString(const MStringFormatter& formatter);

    /// Orders by hash (unsigned), then by text folding ASCII case and diacritics; 0 means equal.
    int Compare(const MStringAndHashT& other) const
    {
        if (mHash != other.mHash)
            return mHash < other.mHash ? -1 : 1;
        return mString.VisitText([&](const auto* left) {
            return other.mString.VisitText([&](const auto* right) {
                return MStringT<N>::CompareStringsTemplate(left, right, 2147483647);
            });
        });
    }
    uint32_t GetHash() const { return mHash; }
    const MStringT<N>& GetString() const { return mString; }

private:
    uint32_t mHash = 0;
    MStringT<N> mString;
};

template <int N>
struct MIsRelocatable<MStringAndHashT<N>> : std::true_type
{};

// --- Inline definitions of the storage rules ---------------------------------------------------

template <int N>
template <int M>
void MStringT<N>::Attach(const MStringT<M>& other)
{
    mLength = other.mLength;
    if (other.mKind == MStringStorageKind::Literal) {
        mKind = MStringStorageKind::Literal;
        mLiteral = other.mLiteral;
        return;
    }
    const MChar* source = other.GetText16();
    if (other.mLength <= kInlineCapacity) {
        mKind = MStringStorageKind::Inline;
        std::memcpy(mRoom, source, (other.mLength + 1) * sizeof(MChar));
        return;
    }
    mKind = MStringStorageKind::Shared;
    if (other.mKind == MStringStorageKind::Shared) {
        MStringHeapBlock::AddReference(other.mShared);
        mShared = other.mShared;
        return;
    }
    mShared = MStringHeapBlock::Allocate(other.mLength);
    std::memcpy(mShared, source, (other.mLength + 1) * sizeof(MChar));
}

template <int N>
template <class CharT>
void MStringT<N>::InitializeCopy(const CharT* text, int length)
{
    mLength = length;
    MChar* target;
    if (length <= kInlineCapacity) {
        mKind = MStringStorageKind::Inline;
        target = mRoom;
    } else {
        mKind = MStringStorageKind::Shared;
        mShared = MStringHeapBlock::Allocate(length);
        target = mShared;
    }
    MStringHeapBlock::CopyWidened(target, text, length);
    target[length] = 0;
}

template <int N>
void MStringT<N>::PrepareToModify()
{
    if (mKind == MStringStorageKind::Inline)
        return;
    if (mKind == MStringStorageKind::Literal) {
        InitializeCopy(mLiteral, mLength);
        return;
    }
    if (MStringHeapBlock::GetCount(mShared) < 2)
        return;
    // Copy first, then give up the count: the block stays valid while it is read.
    MChar* const old = mShared;
    InitializeCopy(static_cast<const MChar*>(old), mLength);
    MStringHeapBlock::Release(old);
}

template <int N>
void MStringT<N>::PrepareToModifyAndResize(int n)
{
    assert(n >= 0 && "negative size");
    const int keep = n < mLength ? n : mLength;
    switch (mKind) {
    case MStringStorageKind::Inline:
        if (n > kInlineCapacity) {
            MChar* block = MStringHeapBlock::Allocate(n);
            std::memcpy(block, mRoom, keep * sizeof(MChar));
            block[keep] = 0;
            mShared = block;
            mKind = MStringStorageKind::Shared;
            mLength = keep;
        }
        return;
    case MStringStorageKind::Literal: {
        const char* const literal = mLiteral;
        MChar* target = mRoom;
        if (n > kInlineCapacity) {
            mShared = target = MStringHeapBlock::Allocate(n);
            mKind = MStringStorageKind::Shared;
        } else {
            mKind = MStringStorageKind::Inline;
        }
        MStringHeapBlock::CopyWidened(target, literal, keep);
        target[keep] = 0;
        mLength = keep;
        return;
    }
    case MStringStorageKind::Shared:
        if (MStringHeapBlock::GetCount(mShared) < 2) {
            mShared = MStringHeapBlock::Grow(mShared, n);
            return;
        }
        {
            MChar* const old = mShared;
            MChar* target = mRoom;
            if (n > kInlineCapacity) {
                mShared = target = MStringHeapBlock::Allocate(n);
            } else {
                mKind = MStringStorageKind::Inline;
            }
            std::memcpy(target, old, keep * sizeof(MChar));
            target[keep] = 0;
            mLength = keep;
            MStringHeapBlock::Release(old);
        }
        return;
    }
}

template <int N>
template <class CharT>
void MStringT<N>::AppendText(const CharT* text, int n)
{
    assert(n >= 0 && "negative count");
    if (n == 0)
        return;
    const int length = mLength;
    MStringHeapBlock::CopyWidened(PrepareToAppend(n), text, n);
    SetLength(length + n);
}

template <int N>
template <int M>
MStringT<N>& MStringT<N>::operator<<(const MStringT<M>& other)
{
    if (other.mLength == 0)
        return *this;
    if (static_cast<const void*>(&other) == static_cast<const void*>(this)) {
        AppendItself();
        return *this;
    }
    other.VisitText([&](const auto* chars) { AppendText(chars, other.mLength); });
    return *this;
}

template <int N>
void MStringT<N>::AppendItself()
{
    const int length = mLength;
    PrepareToModifyAndResize(2 * length);
    MChar* chars = GetCharacters();
    std::memcpy(chars + length, chars, length * sizeof(MChar));
    SetLength(2 * length);
}

template <int N>
void MStringT<N>::AppendString(const char* text, int n)
{
    AppendText(text, n);
}

template <int N>
void MStringT<N>::AppendString(const MChar* text, int n)
{
    AppendText(text, n);
}

template <int N>
void MStringT<N>::AppendCharacters(MChar c, int n)
{
    assert(n >= 0 && "negative count");
    if (n == 0)
        return;
    const int length = mLength;
    std::fill_n(PrepareToAppend(n), n, c);
    SetLength(length + n);
}

template <int N>
MStringT<N> MStringT<N>::CreateUTF16(const char16_t* text, int length)
{
    if (length < 0) {
        length = 0;
        while (text[length] != 0)
            ++length;
    }
    MStringT result;
    if (length > 0)
        result.InitializeCopy(reinterpret_cast<const MChar*>(text), length);
    return result;
}

template <int N>
int MStringT<N>::CompareStrings(const MStringT& left, int leftPosition, const MStringT& right,
                                int rightPosition, int n)
{
    return left.VisitText([&](const auto* l) {
        return right.VisitText(
            [&](const auto* r) { return MStringCompare::Folded(l + leftPosition, r + rightPosition, n); });
    });
}

template <int N>
int MStringT<N>::CompareStringsCS(const MStringT& left, int leftPosition, const MStringT& right,
                                  int rightPosition, int n)
{
    return left.VisitText([&](const auto* l) {
        return right.VisitText([&](const auto* r) {
            return MStringCompare::DiacriticsFolded(l + leftPosition, r + rightPosition, n);
        });
    });
}

extern template class MStringT<60>;
extern template class MStringT<24>;
extern template class MStringT<16>;
extern template class MStringT<4>;
