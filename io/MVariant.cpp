/*
 * Implements a value that holds one number, a text or a byte buffer, and converts, compares, saves
 * and loads it. mType tells the kind; for a text mForm tells where the characters live (values up
 * to kInlineMax are the length of a text stored inside the object), and for bytes it holds the
 * codec. Setters release the old content before they overwrite these fields, because Release reads
 * them to learn what is owned. Readers of a text go through VisitText or GetString, which hide the
 * storage form. Save writes a tag byte followed by the content, and Load picks the setter from
 * that tag and returns the position after the value.
 */
#include "io/MVariant.h"

#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "io/MZSTDStream.h"
#include "kernel/MException.h"
#include "kernel/MStreamWriter.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MUTF8.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace {

// Floating values at most this far apart compare as equal, and GetInt8 takes a Float or Double
// nearer to zero than this as 0.
constexpr double kTolerance = 1e-10;
constexpr int kStoredZstdLevel = 5;
constexpr int kZlibQuality = 100;
constexpr int kZstdQuality = 2;

// Little-endian read of a T at bytes.
template <class T>
T LoadValue(const unsigned char* bytes)
{
    using Bits =
        std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>,
                                                std::conditional_t<sizeof(T) == 4, int32_t, int64_t>, T>>;
    // The value is assembled byte by byte in an unsigned type of T's size, so the result depends
    // neither on the machine's byte order nor on the alignment of bytes: 0x34 0x12 gives 0x1234
    // for a 16-bit T.
    Bits bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<Bits>(static_cast<Bits>(bytes[i]) << (8 * i));
    return std::bit_cast<T>(bits);
}

// A text's optional "-" and decimal digits, accumulated in T's width with wrap-around.
template <class T, class CharT>
T ParseLeadingInteger(const CharT* text, int length)
{
    using U = std::make_unsigned_t<T>;
    // Parsing stops at the first character that is not a digit, and no digits give 0: "-12ab"
    // gives -12, while " 5" gives 0 because of the space. Arithmetic stays unsigned so that
    // wrap-around is defined: "300" read as int8_t gives 300 - 256 = 44.
    int i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (negative)
        ++i;
    U value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = static_cast<U>(value * 10u + static_cast<U>(text[i] - '0'));
    return static_cast<T>(negative ? static_cast<U>(0u - value) : value);
}

// Rounded half to even and saturated to 64 bits; NaN gives 0.
int64_t RoundToInt64(double value)
{
    // NaN passes neither range test below, and converting it to an integer is undefined, so it is
    // settled first.
    if (std::isnan(value))
        return 0;
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // As a double this literal is 2^63, one more than the largest int64_t, so >= catches the first
    // value whose cast would be undefined.
    if (rounded >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (rounded <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(rounded);
}

int CompareWithTolerance(double difference)
{
    // A difference of exactly plus or minus kTolerance still counts as equal.
    if (difference > kTolerance)
        return 1;
    return difference >= -kTolerance ? 0 : -1;
}

int CompareTexts(const MStringT<60>& left, const MStringT<60>& right)
{
    return MStringT<60>::CompareStringsCS(left, 0, right, 0, INT_MAX);
}

// Copies up to limit bytes from source to target in pieces; returns the count.
long long CopyAtMost(MStream& source, MStream& target, long long limit)
{
    return source.CopyTo(target, limit);
}

// Writes to out what a Decompressor makes of the decoded bytes of a text, at most limit bytes,
// and returns the count; -1, with decoded rewound, when they are not its format. A text that
// would make more than limit (while the caller allows more) is refused.
template <class Decompressor>
long long InflateText(MMemoryStream& decoded, MStream& out, long long limit, long long maxBytes, int quality)
{
    // The output is collected here and reaches out only when inflating has succeeded, so input
    // that fails halfway leaves nothing in out and the caller can try another format.
    MMemoryStream inflated;
    bool moreLeft;
    try {
        Decompressor inflater;
        inflater.Reset(&decoded, 0, quality);
        const long long copied = inflater.CopyTo(inflated, limit);
        unsigned char probe;
        // When exactly limit bytes came out, one further byte is asked for to tell a text that
        // ends there from one that goes on.
        moreLeft = copied == limit && inflater.Read(&probe, 1) == 1;
    } catch (const MException&) {
        // The failed attempt has consumed part of decoded; the next format, or the plain copy in
        // GetBuffer, must start at its first byte again.
        decoded.Seek(0, MStream::SeekOrigin::Start);
        return -1;
    }
    // This stands outside the try block, so the refusal reaches the caller instead of being taken
    // for a wrong format. With limit 10 and maxBytes 100 a text inflating to 11 bytes is refused;
    // with maxBytes 10 its first 10 bytes are delivered.
    if (moreLeft && limit < maxBytes)
        throw MException("", MStringT<60>::Format("The value inflates to more than {0} bytes.").arg(limit),
                         0);
    inflated.Seek(0, MStream::SeekOrigin::Start);
    return CopyAtMost(inflated, out, limit);
}

// True when the bytes begin with a zstd frame's magic number.
bool StartsWithZstdFrame(MMemoryStream& bytes)
{
    static const unsigned char kMagic[] = {0x28, 0xB5, 0x2F, 0xFD};
    return bytes.GetSize() >= 4 && std::memcmp(bytes.GetData(), kMagic, sizeof kMagic) == 0;
}

// True when every character fits 8 bits.
bool Fits8Bits(const MChar* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (MCharCode(text[i]) > 0xFF)
            return false;
    return true;
}

// An owned text block: a header holding the capacity (terminator included) and the bytes used
// (HeapUTF8), then the characters and a zero byte; whole blocks are multiples of 8 bytes.
constexpr std::size_t kBlockHeader = 8;

// Header and capacity are rounded up to a multiple of 8: capacity 33 gives 8 + 33 = 41, so 48
// bytes. FreeBlock computes the size again from the stored capacity, so the capacity in the header
// must stay the one the block was allocated with.
std::size_t GetBlockBytes(int capacity)
{
    return (kBlockHeader + static_cast<std::size_t>(capacity) + 7) & ~std::size_t(7);
}

// Reads the first four bytes of the header, which blocks of both Heap8 and HeapUTF8 carry. The
// text pointer must be one that AllocateBlock returned.
int GetHeap8Capacity(const char* text)
{
    int capacity;
    std::memcpy(&capacity, text - kBlockHeader, sizeof capacity);
    return capacity;
}

} // namespace

// Returns the address of the characters, just past the header. The caller must record arena in
// mSpare together with the pointer, since FreeBlock chooses the way to free by it. It is not set
// here because this value may still own an older block whose flag is needed until that block is
// freed, as in AppendBytes.
char* MVariant::AllocateBlock(int capacity, bool& arena) const
{
    const std::size_t bytes = GetBlockBytes(capacity);
    void* block = nullptr;
    if (const TextSlots* slots = TextSlotSource.load(std::memory_order_relaxed))
        block = slots->alloc(this, bytes);
    arena = block != nullptr;
    // Without a slot source, or when the source gives no block, the memory comes from malloc, and
    // kInSlot must then stay clear.
    if (block == nullptr) {
        block = std::malloc(bytes);
        if (block == nullptr)
            throw std::bad_alloc();
    }
    const int32_t header[2] = {capacity, 0};
    std::memcpy(block, header, sizeof header);
    return static_cast<char*>(block) + kBlockHeader;
}

// The second header field counts the bytes of a HeapUTF8 text, where mLength counts characters
// instead. For Heap8 it stays 0 and mLength is the byte count.
void MVariant::SetBlockSize(char* text, int size)
{
    std::memcpy(text - kBlockHeader + 4, &size, sizeof size);
}

int MVariant::GetBlockSize(const char* text)
{
    int size;
    std::memcpy(&size, text - kBlockHeader + 4, sizeof size);
    return size;
}

// mSpare must still describe this block, so callers free before they overwrite it. A block from a
// slot goes back through TextSlotSource, which therefore has to stay set as long as such a block
// is in use.
void MVariant::FreeBlock(char* text) const
{
    char* block = text - kBlockHeader;
    if ((mSpare & kInSlot) != 0)
        TextSlotSource.load(std::memory_order_relaxed)->free(block, GetBlockBytes(GetHeap8Capacity(text)));
    else
        std::free(block);
}

// Copies the whole object bytewise, then replaces what must not be shared: bytes and 8-bit blocks
// are duplicated, and a 16-bit block gains a reference. Numbers, literals and inline texts are
// complete after the first copy. If an allocation throws, the destructor does not run, so the
// pointers still borrowed from other are not freed.
MVariant::MVariant(const MVariant& other)
{
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(MVariant));
    if (mType == Bytes) {
        mBuffer = other.mBuffer != nullptr ? new MBuffer(*other.mBuffer) : nullptr;
    } else if (HasBlock()) {
        // mLength of a HeapUTF8 text counts characters, so its byte count comes from the block
        // header. The new block has room just for the used bytes and the zero; spare room from
        // earlier appends is not copied.
        const int used = mForm == Heap8 ? mLength : GetBlockSize(other.mHeap8);
        bool arena;
        mHeap8 = AllocateBlock(used + 1, arena);
        // The bytewise copy brought the flag of other's block; it must now tell where the new
        // block came from.
        mSpare = arena ? kInSlot : 0;
        std::memcpy(mHeap8, other.mHeap8, static_cast<std::size_t>(used) + 1);
        if (mForm == HeapUTF8)
            SetBlockSize(mHeap8, used);
    } else if (mType == Text && mForm == Heap16) {
        MStringHeapBlock::AddReference(mHeap16);
    }
    NoteHeap();
}

MVariant& MVariant::operator=(const MVariant& other)
{
    if (this == &other)
        return *this;
    // The copy is made first, so a failure leaves this value as it was; then it is moved in
    // bytewise (every member is relocatable) and the husk left as a plain number.
    MVariant copy(other);
    Release();
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&copy), sizeof(MVariant));
    // The content now belongs to this value; as a plain number, copy has nothing to free when its
    // destructor runs.
    copy.mType = Int64;
    NoteHeap();
    return *this;
}

MVariant::MVariant(MVector2DT<int> vector) : mNumber(0)
{
    StoreText(MStringT<60>(MStringFormatter("{0.6},{1.6}")
                               .arg(static_cast<long long>(vector.x))
                               .arg(static_cast<long long>(vector.y))));
}

MVariant::~MVariant()
{
    Release();
}

// Frees what the value owns but leaves mType, mForm and the pointer as they were. Callers must set
// a new state right after, or the next Release would free the same memory twice.
void MVariant::Release()
{
    if (mType == Text) {
        if (mForm == Heap8 || mForm == HeapUTF8)
            FreeBlock(mHeap8);
        else if (mForm == Heap16)
            MStringHeapBlock::Release(mHeap16);
    } else if (mType == Bytes) {
        delete mBuffer;
    }
}

// The cleared state is an empty inline text, not a number: mForm 0 is the inline length 0.
void MVariant::Clear()
{
    Release();
    mType = Text;
    mForm = 0;
}

// Differs from Clear in that a text block in a slot is not handed back one by one; the value
// merely forgets it. Other content is released as usual.
void MVariant::ClearHeap()
{
    if (!InSlot())
        Release();
    mType = Text;
    mForm = 0;
}

// Numbers are not empty, not even 0.
bool MVariant::IsEmpty() const
{
    if (mType == Bytes)
        return mBuffer == nullptr || mBuffer->size == 0;
    return mType == Text && GetTextLength() == 0;
}

// --- Texts -------------------------------------------------------------------------------------

template <class F>
decltype(auto) MVariant::VisitText(F&& f) const
{
    // Calls f with a const char* or a const MChar*, depending on the form, so f must accept both
    // and return the same type for each. The length is not passed; callers take it from
    // GetTextLength. f must not keep the pointer, since for some forms it points to a temporary
    // that ends with the call.
    switch (mForm) {
    case Literal8:
        return f(mLiteral);
    case Heap8:
        return f(static_cast<const char*>(mHeap8));
    case Heap16:
        return f(static_cast<const MChar*>(mHeap16));
    // The text is decoded anew at each visit, and the decoded string lives just until f returns.
    case HeapUTF8: {
        const MStringT<60> text = DecodeUTF8();
        return f(text.GetText16());
    }
    // The inline forms: mForm is the length itself. Inline texts are stored without a terminating
    // zero, so a local copy supplies the one that f may rely on.
    default: {
        char text[kInlineMax + 1];
        const std::size_t length = std::min<std::size_t>(mForm, kInlineMax);
        std::memcpy(text, GetInlineText(), length);
        text[length] = 0;
        return f(static_cast<const char*>(text));
    }
    }
}

// Overwrites the fields without freeing anything, so the old content must have been released,
// cleared or taken before the call. The form follows the string's own storage where it can, so
// literals and shared blocks cost no copy of characters.
void MVariant::StoreText(const MStringT<60>& text)
{
    mType = Text;
    const int length = text.mLength;
    // Just the pointer is kept, so the literal's characters must outlive this value.
    if (text.mKind == MStringStorageKind::Literal) {
        mForm = Literal8;
        mLength = length;
        mLiteral = text.mLiteral;
        return;
    }
    const MChar* chars = text.GetText16();
    // Both now hold the same block, each with its own reference. The characters are not checked
    // for fitting 8 bits here, so a Heap16 text can consist of narrow characters; Save checks for
    // that.
    if (text.mKind == MStringStorageKind::Shared) {
        MStringHeapBlock::AddReference(text.mShared);
        mForm = Heap16;
        mLength = length;
        mHeap16 = text.mShared;
        NoteHeap();
        return;
    }
    // Text kept inside the string object itself has to be copied. It is narrowed to one byte per
    // character when possible, and otherwise goes into a 16-bit block below.
    if (Fits8Bits(chars, length)) {
        char* target;
        if (length <= kInlineMax) {
            mForm = static_cast<uint8_t>(length);
            target = GetInlineText();
        } else {
            bool arena;
            mHeap8 = AllocateBlock(length + 1, arena);
            mSpare = arena ? kInSlot : 0;
            mForm = Heap8;
            mLength = length;
            target = mHeap8;
            target[length] = 0;
        }
        for (int i = 0; i < length; ++i)
            target[i] = static_cast<char>(MCharCode(chars[i]));
        NoteHeap();
        return;
    }
    mHeap16 = MStringHeapBlock::Allocate(length);
    std::memcpy(mHeap16, chars, (static_cast<std::size_t>(length) + 1) * sizeof(MChar));
    mForm = Heap16;
    mLength = length;
    NoteHeap();
}

// Takes over the reference that a shared string holds instead of adding one. InitializeEmptyString
// then makes text forget the block, so that its destructor does not give up the reference this
// value now owns. As with the copying overload, the old content must be gone already.
void MVariant::StoreText(MStringT<60>&& text)
{
    if (text.mKind != MStringStorageKind::Shared) {
        StoreText(static_cast<const MStringT<60>&>(text));
        return;
    }
    mType = Text;
    mForm = Heap16;
    mLength = text.mLength;
    mHeap16 = text.mShared;
    text.InitializeEmptyString();
    NoteHeap();
}

// Moves the text out and leaves this value as an empty text. Callers check first that mType is
// Text, because mForm means something else for bytes.
MStringT<60> MVariant::TakeText()
{
    MStringT<60> text;
    // A long 16-bit text hands its block and reference over without copying. Setting mForm to 0
    // ends the ownership here; calling Clear instead would release a reference the returned string
    // holds.
    if (mForm == Heap16 && mLength > MStringT<60>::kInlineCapacity) {
        text.mKind = MStringStorageKind::Shared;
        text.mLength = mLength;
        text.mShared = mHeap16;
        mForm = 0;
        return text;
    }
    text = GetString();
    Clear();
    return text;
}

// Works on the inline, Literal8 and Heap8 forms; callers turn Heap16 and HeapUTF8 texts into a
// string first. The appended bytes must not lie in this value's own block, which may be freed
// before they are copied.
void MVariant::AppendBytes(const char* text, int length)
{
    const int old = GetTextLength();
    const int total = old + length;
    // mForm up to kInlineMax means the text is inline now, and the new length still fits there.
    if (total <= kInlineMax && mForm <= kInlineMax) {
        std::memcpy(GetInlineText() + old, text, static_cast<std::size_t>(length));
        mForm = static_cast<uint8_t>(total);
        return;
    }
    // A capacity equal to total is too small, since the terminating zero needs a byte as well. A
    // block of capacity 33 holding 32 characters that gains one has total 33, so it is replaced by
    // one of max(34, 66) = 66.
    if (mForm != Heap8 || GetHeap8Capacity(mHeap8) <= total) {
        // Room doubles, so texts appended piece by piece cost linear time.
        const int capacity = std::max(total + 1, mForm == Heap8 ? 2 * GetHeap8Capacity(mHeap8) : 32);
        bool arena;
        char* block = AllocateBlock(capacity, arena);
        // The old characters must be copied before Release frees them. The 16-bit branch exists
        // just so that the lambda compiles for both pointer types.
        VisitText([&](const auto* chars) {
            if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<decltype(chars)>>, char>)
                std::memcpy(block, chars, static_cast<std::size_t>(old));
        });
        // Release reads the old mForm, mSpare and mHeap8, so the new ones are set after it.
        Release();
        mForm = Heap8;
        mSpare = arena ? kInSlot : 0;
        mHeap8 = block;
    }
    std::memcpy(mHeap8 + old, text, static_cast<std::size_t>(length));
    mHeap8[total] = 0;
    mLength = total;
    NoteHeap();
}

// The old content goes first, so text must not point into this value, and a failed allocation
// leaves an empty text. A length of zero or less gives an empty text too.
void MVariant::SetText8Apart(const char* text, int length)
{
    Clear();
    if (length > kInlineMax) {
        bool arena;
        mHeap8 = AllocateBlock(length + 1, arena);
        mSpare = arena ? kInSlot : 0;
        mForm = Heap8;
        mLength = length;
        mHeap8[length] = 0;
        std::memcpy(mHeap8, text, static_cast<std::size_t>(length));
        NoteHeap();
        return;
    }
    if (length > 0)
        std::memcpy(GetInlineText(), text, static_cast<std::size_t>(length));
    mForm = static_cast<uint8_t>(std::max(length, 0));
}

void MVariant::AppendText8(const char* text, int length)
{
    // A number or a buffer is replaced, not converted: appending "ab" to the number 12 gives "ab".
    // This comes before the length test, so appending nothing to a number still turns it into an
    // empty text.
    if (mType != Text) {
        SetText8(text, length);
        return;
    }
    if (length <= 0)
        return;
    if (mForm == Heap16 || mForm == HeapUTF8) {
        MStringT<60> whole = TakeText();
        whole.AppendString(text, length);
        StoreText(std::move(whole));
        return;
    }
    AppendBytes(text, length);
}

// Keeps the bytes undecoded until someone reads the characters. size counts bytes and units counts
// decoded characters: "€5" has size 4 and units 2, so the header holds 4 and mLength 2. The bytes
// must not belong to this value, which is cleared first.
void MVariant::SetTextUTF8(const char* bytes, int size, int units)
{
    Clear();
    bool arena;
    char* block = AllocateBlock(size + 1, arena);
    std::memcpy(block, bytes, static_cast<std::size_t>(size));
    block[size] = 0;
    SetBlockSize(block, size);
    mHeap8 = block;
    mSpare = arena ? kInSlot : 0;
    mForm = HeapUTF8;
    mLength = units;
    NoteHeap();
}

MStringT<60> MVariant::DecodeUTF8() const
{
    // Clean UTF-8 (checked before it was stored) decodes to its mLength characters; the room
    // of one character per byte bounds the decoder whatever the count says.
    const int size = GetBlockSize(mHeap8);
    MStringT<60> text;
    // Room is made for the largest possible result, then SetLength cuts the string to what the
    // decoder really produced.
    text.PrepareToModifyAndResize(size);
    MUTF8Decoder decoder;
    const std::size_t length =
        decoder.PutBytes(reinterpret_cast<const uint8_t*>(mHeap8), static_cast<std::size_t>(size),
                         reinterpret_cast<char16_t*>(text.GetCharacters()));
    text.SetLength(static_cast<int>(length));
    return text;
}

// Stores the bit pattern widened with zeros to 64 bits: an Int8 of -1 becomes 0xFF, not 64 one
// bits. GetStoredInteger and GetStoredNumber narrow it to the type's own width before interpreting
// it.
template <class T>
void MVariant::SetNumber(Type type, T value)
{
    if constexpr (std::is_floating_point_v<T>)
        SetNumberBits(type, std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(value));
    else
        SetNumberBits(type, static_cast<std::make_unsigned_t<T>>(value));
}

void MVariant::SetNumberBitsApart(Type type, uint64_t bits)
{
    Release();
    mType = static_cast<uint8_t>(type);
    mForm = Raw;
    mNumber = bits;
}

void MVariant::SetInt64(int64_t value)
{
    SetNumber(Int64, value);
}

void MVariant::SetInt32(int32_t value)
{
    SetNumber(Int32, value);
}

void MVariant::SetInt16(int16_t value)
{
    SetNumber(Int16, value);
}

void MVariant::SetInt8(int8_t value)
{
    SetNumber(Int8, value);
}

void MVariant::SetFloat(float value)
{
    SetNumber(Float, value);
}

void MVariant::SetDouble(double value)
{
    SetNumber(Double, value);
}

void MVariant::SetString(const MStringT<60>& text)
{
    // Kept aside first: text may be this value's own string.
    const MStringT<60> copy(text);
    Clear();
    StoreText(copy);
}

// Takes ownership of the buffer and stores the codec in mForm. The codec must describe the bytes
// as they already are; nothing is compressed here.
void MVariant::AttachBuffer(std::unique_ptr<MBuffer> buffer, BufferCodec codec)
{
    Release();
    mType = Bytes;
    mForm = codec;
    mBuffer = buffer.release();
    NoteHeap();
}

// --- Conversions -------------------------------------------------------------------------------

int64_t MVariant::GetStoredInteger() const
{
    // Narrowing to the unsigned type of the stored width and then making it signed restores the
    // sign: 0xFF of an Int8 becomes -1. Types that are not integers give 0.
    switch (mType) {
    case Int64:
        return static_cast<int64_t>(mNumber);
    case Int32:
        return static_cast<int32_t>(static_cast<uint32_t>(mNumber));
    case Int16:
        return static_cast<int16_t>(static_cast<uint16_t>(mNumber));
    case Int8:
        return static_cast<int8_t>(static_cast<uint8_t>(mNumber));
    default:
        return 0;
    }
}

double MVariant::GetStoredNumber() const
{
    if (mType == Float)
        return std::bit_cast<float>(static_cast<uint32_t>(mNumber));
    if (mType == Double)
        return std::bit_cast<double>(mNumber);
    return static_cast<double>(GetStoredInteger());
}

template <class T>
T MVariant::GetIntegerLowBits() const
{
    // Integers keep their low bits: 70000 read as int16_t gives 70000 - 65536 = 4464. Floating
    // values are rounded, but a text is cut at the first non-digit, so the Double 12.7 gives 13
    // and the text "12.7" gives 12.
    switch (mType) {
    case Float:
    case Double:
        return static_cast<T>(RoundToInt64(GetStoredNumber()));
    case Text:
        return VisitText([&](const auto* chars) { return ParseLeadingInteger<T>(chars, GetTextLength()); });
    case Bytes:
        return 0;
    default:
        return static_cast<T>(GetStoredInteger());
    }
}

// For the wider numbers this is a truth value, not a narrowing: an Int32 of 256 gives 1, although
// its low byte is 0. An Int8 comes back unchanged, and a text is parsed, so "5" gives 5.
int8_t MVariant::GetInt8() const
{
    switch (mType) {
    case Int64:
    case Int32:
    case Int16:
        return GetStoredInteger() != 0 ? 1 : 0;
    case Float:
    case Double:
        return std::fabs(GetStoredNumber()) >= kTolerance ? 1 : 0;
    default:
        return GetIntegerLowBits<int8_t>();
    }
}

int16_t MVariant::GetInt16() const
{
    return GetIntegerLowBits<int16_t>();
}

int32_t MVariant::GetInt32() const
{
    return GetIntegerLowBits<int32_t>();
}

int64_t MVariant::GetInt64() const
{
    return GetIntegerLowBits<int64_t>();
}

float MVariant::GetFloat() const
{
    return static_cast<float>(GetDouble());
}

double MVariant::GetDouble() const
{
    if (mType == Text)
        return GetString().GetDouble();
    if (mType == Bytes)
        return 0;
    return GetStoredNumber();
}

MStringT<60> MVariant::GetString() const
{
    MStringT<60> text;
    switch (mType) {
    case Float:
        text.InitializeFloat(GetStoredNumber(), 6);
        return text;
    case Double:
        text.InitializeFloat(GetStoredNumber(), 12);
        return text;
    case Text:
        // mKind is not set here, so this relies on a newly made string being of the Literal kind.
        if (mForm == Literal8) {
            text.mLength = mLength;
            text.mLiteral = mLiteral;
        } else if (mForm == Heap16 && mLength > MStringT<60>::kInlineCapacity) {
            MStringHeapBlock::AddReference(mHeap16);
            text.mKind = MStringStorageKind::Shared;
            text.mLength = mLength;
            text.mShared = mHeap16;
        } else if (mForm == HeapUTF8) {
            return DecodeUTF8();
        } else {
            VisitText([&](const auto* chars) { text.InitializeCopy(chars, GetTextLength()); });
        }
        return text;
    case Bytes: {
        // Bytes turn into BASE64 of the buffer as stored; compressed content is not inflated
        // first. GetBuffer can undo this when it is called with tryZlib.
        MMemoryStream memory;
        if (mBuffer != nullptr && mBuffer->size > 0)
            memory.Attach(mBuffer->data, mBuffer->size);
        return memory.GetBASE64String(/*fromStart=*/1, /*dollar=*/1);
    }
    default:
        text.InitializeInt(GetStoredInteger(), 10, 0, u' ');
        return text;
    }
}

void MVariant::AppendString(const MStringT<60>& text)
{
    if (mType != Text) {
        SetString(text);
        return;
    }
    if (text.IsEmpty())
        return;
    // An 8-bit text stays in its compact form as long as the appended characters fit 8 bits too;
    // otherwise the whole text is rebuilt as a string below.
    if (mForm != Heap16 && mForm != HeapUTF8) {
        if (text.GetKind() == MStringStorageKind::Literal) {
            AppendBytes(text.GetLiteralText(), text.GetLength());
            return;
        }
        const MChar* chars = text.GetText16();
        if (Fits8Bits(chars, text.GetLength())) {
            // Narrowing runs through a small stack buffer, so no temporary allocation is needed:
            // 600 characters are appended as pieces of 256, 256 and 88.
            char narrow[256];
            for (int at = 0; at < text.GetLength(); at += 256) {
                const int n = std::min(256, text.GetLength() - at);
                for (int i = 0; i < n; ++i)
                    narrow[i] = static_cast<char>(MCharCode(chars[at + i]));
                AppendBytes(narrow, n);
            }
            return;
        }
    }
    const MStringT<60> appended(text); // text may be this value's own
    MStringT<60> whole = TakeText();
    whole << appended;
    StoreText(std::move(whole));
}

// --- Bytes -------------------------------------------------------------------------------------

void MVariant::SetBuffer(const void* data, long long size, char compress)
{
    // The old content is freed before data is read, so data must not point into this value. A size
    // of zero or less leaves an empty text, not an empty buffer.
    Clear();
    if (size <= 0)
        return;
    auto buffer = std::make_unique<MBuffer>();
    if (!compress) {
        buffer->Allocate(size);
        std::memcpy(buffer->data, data, static_cast<size_t>(size));
        AttachBuffer(std::move(buffer), Raw);
        return;
    }
    // The compressor is finalised and destroyed before the size of memory is read, so the copy
    // below takes the complete frame. The codec passed to AttachBuffer lets GetBuffer inflate it
    // again.
    MMemoryStream memory;
    {
        MZSTDStream compressor;
        compressor.Reset(&memory, 1, kStoredZstdLevel);
        compressor.Write(data, size);
        compressor.Finalize();
    }
    buffer->Allocate(memory.GetSize());
    std::memcpy(buffer->data, memory.GetData(), static_cast<size_t>(memory.GetSize()));
    AttachBuffer(std::move(buffer), Zstd);
}

long long MVariant::GetBuffer(MStream& out, char tryZlib, char detect, long long maxBytes) const
{
    // Checked before maxBytes, so a number raises the error even when no bytes are wanted.
    if (mType != Text && mType != Bytes)
        throw MException("", "Not a buffer variant.", 0);
    if (maxBytes <= 0)
        return 0;
    const BufferCodec codec = GetBufferCodec();
    // Stored bytes carry their codec, so no format has to be guessed, and tryZlib and detect play
    // no part. Output simply stops at maxBytes.
    if (mType == Bytes && codec <= Zstd) {
        MMemoryStream stored;
        if (mBuffer != nullptr && mBuffer->size > 0)
            stored.Attach(mBuffer->data, mBuffer->size);
        if (codec == Raw)
            return CopyAtMost(stored, out, maxBytes);
        if (codec == Zlib) {
            MZLibStream inflater;
            inflater.Reset(&stored, 0, kZlibQuality);
            const long long copied = CopyAtMost(inflater, out, maxBytes);
            inflater.Close();
            return copied;
        }
        MZSTDStream decompressor;
        decompressor.Reset(&stored, 0, kZstdQuality);
        return CopyAtMost(decompressor, out, maxBytes);
    }

    MMemoryStream decoded;
    decoded.WriteBinarizedBASE64String(mType == Text ? GetString() : MStringT<60>(), detect);
    decoded.Seek(0, MStream::SeekOrigin::Start);
    if (tryZlib) {
        // A short text may inflate to gigabytes: stop at a fixed limit and refuse the value.
        const long long limit = std::min(maxBytes, kMaxInflatedTextSize);
        // A result of 0 is a success that inflated to nothing; just -1, meaning another format,
        // leads on to the next attempt.
        if (const long long copied = InflateText<MZLibStream>(decoded, out, limit, maxBytes, kZlibQuality);
            copied >= 0)
            return copied;
        // A value stored zstd-compressed and written as text comes back as its zstd frame.
        if (StartsWithZstdFrame(decoded))
            if (const long long copied =
                    InflateText<MZSTDStream>(decoded, out, limit, maxBytes, kZstdQuality);
                copied >= 0)
                return copied;
    }
    // Reached when inflating was not asked for or no format matched. decoded then stands at its
    // start, because a failed InflateText rewinds it.
    return CopyAtMost(decoded, out, maxBytes);
}

// --- Order and byte form -----------------------------------------------------------------------

int MVariant::Compare(const MVariant& other) const
{
    // Integers of the same type are compared exactly, without passing through double, so large
    // Int64 values that differ by 1 stay distinct.
    if (mType == other.mType) {
        switch (mType) {
        case Int64:
        case Int32:
        case Int16:
        case Int8: {
            const int64_t left = GetStoredInteger();
            const int64_t right = other.GetStoredInteger();
            return left < right ? -1 : left > right ? 1 : 0;
        }
        case Float:
            return CompareWithTolerance(static_cast<float>(GetStoredNumber()) -
                                        static_cast<float>(other.GetStoredNumber()));
        case Double:
            return CompareWithTolerance(GetStoredNumber() - other.GetStoredNumber());
        case Text:
            // The inner visit runs inside the outer one, so the temporaries behind both pointers
            // are alive during the comparison.
            return VisitText([&](const auto* left) {
                return other.VisitText([&](const auto* right) {
                    return MStringCompare::DiacriticsFolded(left, right, INT_MAX);
                });
            });
        case Bytes: {
            // Size decides before content, so a 2-byte buffer sorts before any 3-byte one. The
            // stored bytes are compared without regard to the codec: the same data kept raw and
            // compressed is not equal.
            const long long left = mBuffer != nullptr ? mBuffer->size : 0;
            const long long right = other.mBuffer != nullptr ? other.mBuffer->size : 0;
            if (left != right)
                return left < right ? -1 : 1;
            if (left == 0)
                return 0;
            const int difference = std::memcmp(mBuffer->data, other.mBuffer->data, static_cast<size_t>(left));
            return difference < 0 ? -1 : difference > 0 ? 1 : 0;
        }
        }
    }
    // Relies on the numeric types standing before Text and Bytes in the enumeration, with Double
    // as the last of them.
    const bool numbers = mType <= Double && other.mType <= Double;
    // Numbers of different types meet as doubles, which hold integers exactly up to 2^53: the
    // Int64 9007199254740993 equals the Double 9007199254740992.
    if (numbers)
        return CompareWithTolerance(GetStoredNumber() - other.GetStoredNumber());
    // Once a text or a buffer is compared with another type, both sides are compared as texts: the
    // number 10 and the text "9" meet as "10" and "9", not as 10 and 9.
    return CompareTexts(GetString(), other.GetString());
}

void MVariant::Save(MStreamWriter& writer) const
{
    switch (mType) {
    case Int64:
    case Int32:
    case Int16:
    case Int8: {
        const int64_t value = GetStoredInteger();
        // The smallest width that holds the value is written, whatever its type: an Int64 of 5
        // gets tag '1' and loads as Int8, while 200 exceeds 127 and gets tag '2'. The value
        // survives a round trip, the type may not.
        if (value == static_cast<int8_t>(value)) {
            writer.WriteByte('1');
            writer.WriteValue(static_cast<int8_t>(value));
        } else if (value == static_cast<int16_t>(value)) {
            writer.WriteByte('2');
            writer.WriteValue(static_cast<int16_t>(value));
        } else if (value == static_cast<int32_t>(value)) {
            writer.WriteByte('4');
            writer.WriteValue(static_cast<int32_t>(value));
        } else {
            writer.WriteByte('8');
            writer.WriteValue(value);
        }
        return;
    }
    case Float:
        writer.WriteByte('f');
        writer.WriteValue(static_cast<uint32_t>(mNumber));
        return;
    case Double:
        writer.WriteByte('d');
        writer.WriteValue(mNumber);
        return;
    case Text: {
        if (mForm == HeapUTF8) {
            // Every character encodes as it was read: the bytes are those GetUTF8 would give.
            const int size = GetBlockSize(mHeap8);
            writer.WriteByte('u');
            writer.WriteValue(static_cast<int32_t>(size));
            writer.WriteBytes(mHeap8, size);
            return;
        }
        if (mForm == Heap16) {
            const MStringT<60> text = GetString();
            // A shared block may hold just narrow characters, and those are written in the shorter
            // 's' form.
            if (!Fits8Bits(mHeap16, mLength)) {
                writer.WriteByte('u');
                text.SaveWithSize<int32_t>(writer);
            } else {
                writer.WriteByte('s');
                text.SaveASCII(writer, /*terminate=*/1);
            }
            return;
        }
        writer.WriteByte('s');
        // The extra byte is the terminating zero, by which Load finds the end of the text, as no
        // length is written.
        VisitText([&](const auto* chars) { writer.WriteBytes(chars, GetTextLength() + 1); });
        return;
    }
    case Bytes: {
        // Indexed by codec, so the rows must keep the order Raw, Zlib, Zstd. The first tag of a
        // row announces a 32-bit size, the second a 64-bit one. The bytes follow as stored, so
        // nothing is compressed or inflated on saving.
        static constexpr char kTags[3][2] = {{'b', 'B'}, {'z', 'Z'}, {'x', 'X'}};
        const long long size = mBuffer != nullptr ? mBuffer->size : 0;
        const BufferCodec codec = GetBufferCodec();
        if (codec > Zstd)
            break;
        if (size <= INT32_MAX) {
            writer.WriteByte(kTags[codec][0]);
            writer.WriteValue(static_cast<int32_t>(size));
        } else {
            writer.WriteByte(kTags[codec][1]);
            writer.WriteValue(static_cast<int64_t>(size));
        }
        if (size > 0)
            writer.WriteBytes(mBuffer->data, size);
        return;
    }
    }
    // Reached for a type or codec that has no tag of its own; Load knows no '!' and raises its
    // error on it.
    writer.WriteByte('!');
}

long long MVariant::Load(MBuffer& buffer, long long position)
{
    // The tag and each fixed-size part are checked for being inside the buffer before they are
    // read. The pointer arguments of the two lambdas below are null and serve just to deduce T.
    buffer.EnsureAvailable(position, 1);
    const unsigned char tag = buffer.data[position];
    const long long payload = position + 1;
    // Reads a fixed-size number after the tag.
    auto number = [&]<class T>(Type type, T*) {
        buffer.EnsureAvailable(payload, sizeof(T));
        SetNumber(type, LoadValue<T>(buffer.data + payload));
        return payload + static_cast<long long>(sizeof(T));
    };
    // Reads a size of T and that many stored bytes.
    auto bytes = [&]<class T>(BufferCodec codec, T*) {
        buffer.EnsureAvailable(payload, sizeof(T));
        const long long size = LoadValue<T>(buffer.data + payload);
        const long long start = payload + static_cast<long long>(sizeof(T));
        buffer.EnsureAvailable(start, size);
        // The new buffer is filled before Clear, so an allocation failure leaves the old value in
        // place.
        auto stored = std::make_unique<MBuffer>();
        stored->Allocate(size);
        if (size > 0)
            std::memcpy(stored->data, buffer.data + start, static_cast<size_t>(size));
        Clear();
        AttachBuffer(std::move(stored), codec);
        return start + size;
    };
    switch (tag) {
    case '1':
        return number(Int8, static_cast<int8_t*>(nullptr));
    case '2':
        return number(Int16, static_cast<int16_t*>(nullptr));
    case '4':
        return number(Int32, static_cast<int32_t*>(nullptr));
    case '8':
        return number(Int64, static_cast<int64_t*>(nullptr));
    case 'f':
        return number(Float, static_cast<float*>(nullptr));
    case 'd':
        return number(Double, static_cast<double*>(nullptr));
    case 's': {
        // The result skips the characters and their zero: with the tag at position 10 and "abc"
        // after it, payload is 11 and the next value starts at 11 + 3 + 1 = 15.
        const int length = buffer.GetStringLength(payload);
        SetText8(reinterpret_cast<const char*>(buffer.data + payload), length);
        return payload + length + 1;
    }
    case 'u': {
        buffer.EnsureAvailable(payload, 4);
        // count is in bytes, not characters, and no zero follows, so the next value starts right
        // after them. The text is decoded before Clear, so a failure there leaves the old value in
        // place.
        const int32_t count = LoadValue<int32_t>(buffer.data + payload);
        buffer.EnsureAvailable(payload + 4, count);
        MBuffer utf8;
        utf8.Attach(buffer.data + payload + 4, count);
        MStringT<60> text;
        text.SetUTF8(utf8);
        Clear();
        StoreText(std::move(text));
        return payload + 4 + count;
    }
    case 'b':
        return bytes(Raw, static_cast<int32_t*>(nullptr));
    case 'z':
        return bytes(Zlib, static_cast<int32_t*>(nullptr));
    case 'x':
        return bytes(Zstd, static_cast<int32_t*>(nullptr));
    case 'B':
        return bytes(Raw, static_cast<int64_t*>(nullptr));
    case 'Z':
        return bytes(Zlib, static_cast<int64_t*>(nullptr));
    case 'X':
        return bytes(Zstd, static_cast<int64_t*>(nullptr));
    default:
        throw MException("", "Unknown variant type.", 0);
    }
}

// --- Strings from variants ----------------------------------------------------------------------

template <int N>
MStringT<N>::MStringT(const MVariant& value) requires(N == 60) : MStringT(value.GetString())
{}

template <int N>
MStringT<N>& MStringT<N>::operator=(const MVariant& value) requires(N == 60 || N == 4)
{
    return *this = MStringT<N>(value.GetString());
}

// The template bodies are defined in this source file, so each width used from elsewhere must be
// instantiated here: assignment for 60 and 4, construction for 60 alone, matching the requires
// clauses.
template MStringT<60>::MStringT(const MVariant&);
template MStringT<60>& MStringT<60>::operator=(const MVariant&);
template MStringT<4>& MStringT<4>::operator=(const MVariant&);
