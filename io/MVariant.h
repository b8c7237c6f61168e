#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MRelocatable.h"
#include "kernel/MString.h"
#include "kernel/MVector2DT.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

class MStream;
class MStreamWriter;

/// The one dynamically typed value: a signed integer of 64, 32, 16 or 8 bits (the 8-bit kind
/// is also the boolean), a float or double, a text, or bytes stored as they are, as one zlib
/// stream or as one zstd frame. Converts between its kinds, orders itself, has a text form
/// ("$" and Base64 for bytes) and a tagged byte form, which MBX files hold. Owns its buffer
/// object (from the buffer pool). Lives in io because its bytes pass through the compressing
/// streams. Not guarded: one thread uses a variant at a time.
class MVariant
{
public:
    /// The kinds of value.
    enum Type : int32_t
    {
        Int64 = 0,
        Int32 = 1,
        Int16 = 2,
        Int8 = 3,
        Float = 4,
        Double = 5,
        Text = 6,
        Bytes = 7,
    };
    /// How the bytes of a Bytes value are stored.
    enum BufferCodec : uint8_t
    {
        Raw = 0,
        Zlib = 1,
        Zstd = 2,
    };
    /// Bytes a "$" or hexadecimal text may inflate to in GetBuffer; more raises.
    static constexpr long long kMaxInflatedTextSize = 256LL << 20;

    /// Told when a value starts to hold heap memory (a text block or bytes). Set by the tree's
    /// load blocks, which free such values of a tree they free whole.
    static inline std::atomic<void (*)(MVariant&)> HeapListener{nullptr};
    /// Where texts may live apart from the heap (the tree's load blocks): alloc gives a slot of
    /// size bytes (a multiple of 8) for the text of the value at owner, or null; free gives one
    /// back. Such a text goes with its blocks, so HeapListener is not told of it.
    struct TextSlots
    {
        void* (*alloc)(const void* owner, std::size_t size);
        void (*free)(void* slot, std::size_t size);
    };
    static inline std::atomic<const TextSlots*> TextSlotSource{nullptr};

    /// The empty text.
    MVariant() : mNumber(0) {}
    /// A copy; bytes are copied into a buffer of its own.
    MVariant(const MVariant& other);
    /// Becomes a copy of other.
    MVariant& operator=(const MVariant& other);
    /// The text "x,y" of the two numbers.
    explicit MVariant(MVector2DT<int> vector);
    ~MVariant();

    /// Becomes the empty text and gives the buffer back.
    void Clear();
    /// As Clear, but a text in a slot of TextSlotSource is left to its blocks (freed whole).
    void ClearHeap();
    /// True for the empty text and for bytes of size 0; never for a number.
    bool IsEmpty() const;

    // --- Direct access -------------------------------------------------------------------------

    /// The kind of value.
    Type GetType() const { return static_cast<Type>(mType); }
    void SetInt64(int64_t value); ///< Becomes a 64-bit integer.
    void SetInt32(int32_t value); ///< Becomes a 32-bit integer.
    void SetInt16(int16_t value); ///< Becomes a 16-bit integer.
    void SetInt8(int8_t value);   ///< Becomes an 8-bit integer.
    void SetFloat(float value);   ///< Becomes a float.
    void SetDouble(double value); ///< Becomes a double.
    /// Becomes the text.
    void SetString(const MStringT<60>& text);
    /// Becomes the text of length 8-bit characters, each byte the character with its code
    /// (readers store Latin-1 bytes as they stand, without a 16-bit copy).
    void SetText8(const char* text, int length)
    {
        // A short text into a value holding no block (as a fresh one): no release, no call.
        if (mType == Text && mForm <= kInlineMax && static_cast<unsigned>(length) <= kInlineMax) {
            CopyShort(GetInlineText(), text, static_cast<unsigned>(length));
            mForm = static_cast<uint8_t>(length);
            return;
        }
        SetText8Apart(text, length);
    }
    /// Becomes the number of kind type (Int64 to Double) stored as bits: its bytes as they lie
    /// in memory, zero-extended (what the setters of that kind store). A value holding nothing
    /// to free (a number or a short text, as a fresh one) takes it without a call.
    void SetNumberBits(Type type, uint64_t bits)
    {
        if (mType < Text || (mType == Text && mForm <= kInlineMax)) {
            mType = static_cast<uint8_t>(type);
            mForm = Raw;
            mNumber = bits;
            return;
        }
        SetNumberBitsApart(type, bits);
    }
    /// Appends length 8-bit characters to a text; any other kind becomes that text.
    void AppendText8(const char* text, int length);
    /// Becomes the text of size bytes of well-formed UTF-8 (no surrogate code) decoding to units
    /// 16-bit characters, at least one of them above U+00FF. Kept as these bytes; decoded when read.
    void SetTextUTF8(const char* bytes, int size, int units);

    /// Appends to the text SetEmptyText started.
    class TextAppender
    {
    public:
        explicit TextAppender(MVariant& value) : mValue(value) {}
        /// Appends n bytes of 8-bit text.
        void AppendString(const char* text, int n) { mValue.AppendText8(text, n); }

    private:
        MVariant& mValue;
    };
    /// Becomes the empty text and returns an appender filling it in place.
    TextAppender SetEmptyText()
    {
        Clear();
        return TextAppender(*this);
    }
    /// The codec of a Bytes value.
    BufferCodec GetBufferCodec() const
    {
        return mType == Bytes  ? static_cast<BufferCodec>(mForm)
               : mType == Text ? Raw
                               : static_cast<BufferCodec>(mNumber & 0xFF);
    }
    /// The stored (possibly compressed) bytes of a Bytes value; null for other kinds. Borrowed.
    const MBuffer* GetStoredBuffer() const { return mType == Bytes ? mBuffer : nullptr; }

    // --- Conversions ---------------------------------------------------------------------------

    /// 1 for a non-zero number (floats: magnitude at least 1e-10), the value of an 8-bit integer,
    /// a text's leading integer in 8 bits; 0 for bytes.
    int8_t GetInt8() const;
    /// Integers' low bits, floats rounded half to even, a text's leading integer; 0 for bytes.
    int16_t GetInt16() const;
    /// As GetInt16 in 32 bits.
    int32_t GetInt32() const;
    /// Integers sign-extended, floats rounded half to even and saturated, a text's leading
    /// integer; 0 for bytes.
    int64_t GetInt64() const;
    /// Numbers converted, a text's leading number, 0 for bytes.
    float GetFloat() const;
    /// As GetFloat in double precision.
    double GetDouble() const;
    /// Integers in decimal, floats with 6 decimals, doubles with 12 significant digits, the
    /// text itself, bytes as "$" and the Base64 of the stored bytes.
    MStringT<60> GetString() const;
    /// out becomes GetString().
    template <class T>
    void Get(T& out) const
    {
        out = GetString();
    }
    /// Appends to a text; any other kind becomes the text.
    void AppendString(const MStringT<60>& text);

    // --- Bytes ---------------------------------------------------------------------------------

    /// Stores a copy of size bytes, as a zstd frame (level 5) when compress is set; size <= 0
    /// leaves the empty text.
    void SetBuffer(const void* data, long long size, char compress);
    /// Writes at most maxBytes of the value's bytes to out and returns their count: stored
    /// bytes decompressed; a text decoded ("$" Base64 or hexadecimal when detect is set, else
    /// Base64) and, with tryZlib, inflated when it is a zlib stream. Raises "Not a buffer
    /// variant." (code 0) for a number, and "The value inflates to more than {0} bytes."
    /// (code 0) beyond kMaxInflatedTextSize. Errors of stored compressed bytes pass through.
    long long GetBuffer(MStream& out, char tryZlib, char detect, long long maxBytes) const;

    // --- Order and byte form -------------------------------------------------------------------

    /// Negative, zero or positive: numbers by value (floating point within 1e-10), texts
    /// case-sensitively, bytes by size then content; mixed kinds with a text or bytes as texts.
    int Compare(const MVariant& other) const;
    /// Writes the tag byte and payload; integers in the fewest bytes that hold them.
    void Save(MStreamWriter& writer) const;
    /// Reads one value at position and returns the position after it. Raises "Unknown variant
    /// type.", "Data range not available." and the string-length errors of MBuffer (code 0);
    /// the kind may already be set then.
    long long Load(MBuffer& buffer, long long position);

private:
    template <class T>
    void SetNumber(Type type, T value);
    /// The integer value of kinds 0 to 3, sign-extended.
    int64_t GetStoredInteger() const;
    /// The value of kinds 0 to 5 as a double.
    double GetStoredNumber() const;
    template <class T>
    T GetIntegerLowBits() const;
    void AttachBuffer(std::unique_ptr<MBuffer> buffer, BufferCodec codec);

    /// Frees what the current form owns (text block or buffer); the caller then sets a form.
    void Release();
    /// A text block with room for capacity bytes (from TextSlotSource when it has one for this
    /// value: arena is then set); after a header holding the capacity and the bytes used.
    char* AllocateBlock(int capacity, bool& arena) const;
    /// Sets the bytes used of a HeapUTF8 block.
    static void SetBlockSize(char* text, int size);
    static int GetBlockSize(const char* text);
    void SetText8Apart(const char* text, int length);
    void SetNumberBitsApart(Type type, uint64_t bits);
    /// Copies n <= kInlineMax bytes in a few fixed-size moves (most texts are short: a call
    /// to memcpy would cost more than the copy).
    static void CopyShort(char* to, const char* from, unsigned n)
    {
        if (n >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n > 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }
    /// Tells HeapListener when the value holds heap memory.
    void NoteHeap()
    {
        if (mType == Bytes || (mType == Text && mForm >= Heap8 && !InSlot())) {
            if (auto* listener = HeapListener.load(std::memory_order_relaxed))
                listener(*this);
        }
    }

    // How a text is held (mForm of a Text): up to kInlineMax 8-bit characters inside the value
    // (the form is their count), a borrowed program constant, an owned block of 8-bit
    // characters, a shared block of 16-bit ones (that of MStringT, so copies and GetString
    // share it), or an owned block of UTF-8 as read (mLength counts its 16-bit characters).
    // 8-bit characters are the Latin-1 codes. Owned blocks come from the heap or, when
    // mSpare holds kInSlot, from TextSlotSource.
    enum TextForm : uint8_t
    {
        kInlineMax = 14,
        Literal8 = 15,
        Heap8 = 16,
        Heap16 = 17,
        HeapUTF8 = 18,
    };
    static constexpr uint16_t kInSlot = 1;
    bool HasBlock() const { return mType == Text && (mForm == Heap8 || mForm == HeapUTF8); }
    bool InSlot() const { return HasBlock() && (mSpare & kInSlot) != 0; }
    /// Frees the owned block of text (of form Heap8 or HeapUTF8).
    void FreeBlock(char* text) const;
    /// The HeapUTF8 text in 16 bits.
    MStringT<60> DecodeUTF8() const;
    int GetTextLength() const { return mForm <= kInlineMax ? mForm : mLength; }
    char* GetInlineText() { return reinterpret_cast<char*>(this) + 2; }
    const char* GetInlineText() const { return reinterpret_cast<const char*>(this) + 2; }
    /// Calls f with the zero-terminated text as `const char*` (8-bit forms) or `const MChar*`
    /// (a HeapUTF8 text decoded first).
    template <class F>
    decltype(auto) VisitText(F&& f) const;
    /// Stores text (its block shared or taken over when it has one); narrows short texts of
    /// 8-bit characters. The value must be released.
    void StoreText(const MStringT<60>& text);
    void StoreText(MStringT<60>&& text);
    /// Moves the text out as a string and leaves the empty text.
    MStringT<60> TakeText();
    /// Appends length 8-bit characters to the 8-bit text held.
    void AppendBytes(const char* text, int length);

    // Every tree item and attribute holds one: 16 bytes. The type and the form (or codec of
    // Bytes) come first; inline text fills the 14 bytes after them.
    uint8_t mType = Text;
    uint8_t mForm = 0; // TextForm of a Text, BufferCodec of Bytes
    uint16_t mSpare = 0;
    int32_t mLength = 0; // characters of a text not inline
    union
    {
        uint64_t mNumber;     // numeric kinds in the low bytes
        MBuffer* mBuffer;     // Bytes: owned, may be null
        const char* mLiteral; // Literal8
        char* mHeap8;         // Heap8 and HeapUTF8: after a header holding the capacity
        MChar* mHeap16;       // Heap16: an MStringHeapBlock's characters
    };
};

static_assert(sizeof(MVariant) == 16);

template <>
struct MIsRelocatable<MVariant> : std::true_type
{};
