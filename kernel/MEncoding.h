#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MEncodingTables.h"
#include "kernel/MString.h"

#include <array>
#include <atomic>

class MStream;
class MStreamReader;
class MStreamWriter;

namespace MEncoding {

/// A text codec: turns 16-bit text into the bytes of one encoding and back, whole buffers at a
/// time or line by line through a buffered reader or writer. Codecs live as long as the process
/// and are never deleted; they hold no locks, and every codec may be used from any thread.
class Codec
{
public:
    /// The codec's name, borrowing an 8-bit program constant.
    [[nodiscard]] virtual MStringT<60> GetName() const = 0;
    /// A new text from the bytes of buffer; a zero byte or unit ends it, size <= 0 gives "".
    [[nodiscard]] virtual MStringT<60> Decode(const MBuffer& buffer) const = 0;
    /// A new owned buffer of the encoded text, with one counted zero byte (UTF-16: unit) when
    /// terminate is set; its size is exactly the bytes written.
    [[nodiscard]] virtual MBuffer Encode(const MStringT<60>& text, char terminate) const = 0;
    /// Reads the encoding's header from the stream; the base reads nothing.
    virtual void ReadHeader(MStream& stream) const;
    /// Writes the encoding's header to the stream; the base writes nothing.
    virtual void WriteHeader(MStream& stream) const;
    /// Replaces line by the next line: LF or a zero character ends it, CR is dropped. False when
    /// the data ended with no character for it; failures of the stream end the line, never escape.
    virtual char ReadLine(MStreamReader& reader, MStringT<60>& line) const = 0;
    /// Appends the encoded text to the writer's buffer.
    virtual void WriteText(MStreamWriter& writer, const MStringT<60>& text) const = 0;
    /// Appends the encoded text and one line feed (U+000A) through WriteText.
    virtual void WriteLine(MStreamWriter& writer, const MStringT<60>& text) const;

protected:
    ~Codec() = default;
};

/// Bytes 0x00 to 0xFF as the characters of the same code. Encode folds other characters to
/// their base character first; WriteText keeps only their low 8 bits.
class ASCIICodec final : public Codec
{
public:
    /// "ascii".
    [[nodiscard]] MStringT<60> GetName() const override;
    /// Each byte as the character of the same code.
    [[nodiscard]] MStringT<60> Decode(const MBuffer& buffer) const override;
    /// The text's CreateASCII form.
    [[nodiscard]] MBuffer Encode(const MStringT<60>& text, char terminate) const override;
    /// Each byte as the character of the same code.
    char ReadLine(MStreamReader& reader, MStringT<60>& line) const override;
    /// The low 8 bits of every character.
    void WriteText(MStreamWriter& writer, const MStringT<60>& text) const override;
};

/// UTF-8 by the rules of MUTF8Decoder and MEncodeUTF8: broken sequences give U+0001, U+FEFF is
/// dropped, surrogate pairs become 4-byte sequences, lone surrogates are dropped.
class UTF8Codec final : public Codec
{
public:
    /// "utf8".
    [[nodiscard]] MStringT<60> GetName() const override;
    /// The decoded text; a sequence cut by the end of the buffer is dropped.
    [[nodiscard]] MStringT<60> Decode(const MBuffer& buffer) const override;
    /// The UTF-8 bytes.
    [[nodiscard]] MBuffer Encode(const MStringT<60>& text, char terminate) const override;
    /// A line of decoded characters; a LF that cuts a sequence still ends the line.
    char ReadLine(MStreamReader& reader, MStringT<60>& line) const override;
    /// The UTF-8 bytes.
    void WriteText(MStreamWriter& writer, const MStringT<60>& text) const override;
};

/// UTF-16 little-endian, every character one unit unchanged; header FF FE.
class UTF16Codec final : public Codec
{
public:
    /// "utf16".
    [[nodiscard]] MStringT<60> GetName() const override;
    /// size / 2 units (an odd last byte ignored) up to the first zero unit.
    [[nodiscard]] MStringT<60> Decode(const MBuffer& buffer) const override;
    /// Two bytes per character, low byte first.
    [[nodiscard]] MBuffer Encode(const MStringT<60>& text, char terminate) const override;
    /// Reads FF FE with two one-byte reads: a short read throws "Could not read the required
    /// data from stream." (code 256), other bytes "Invalid UTF8 header." (code 0).
    void ReadHeader(MStream& stream) const override;
    /// Writes FF FE with two one-byte writes.
    void WriteHeader(MStream& stream) const override;
    /// A line of 16-bit units; an odd byte left at the end is dropped.
    char ReadLine(MStreamReader& reader, MStringT<60>& line) const override;
    /// Two bytes per character, low byte first.
    void WriteText(MStreamWriter& writer, const MStringT<60>& text) const override;
};

/// An 8-bit code page over one of EncodingTables. A character the table cannot hold is
/// written as '?'. Borrows its table, a program constant.
class TableCodec final : public Codec
{
public:
    /// A codec over table.
    explicit constexpr TableCodec(const EncodingTable& table) : mTable(&table) {}

    /// The table's canonical name.
    [[nodiscard]] MStringT<60> GetName() const override;
    /// Bytes below 0x80 as themselves, the others through the table.
    [[nodiscard]] MStringT<60> Decode(const MBuffer& buffer) const override;
    /// One byte per character.
    [[nodiscard]] MBuffer Encode(const MStringT<60>& text, char terminate) const override;
    /// Each byte mapped through the table before the line-end tests.
    char ReadLine(MStreamReader& reader, MStringT<60>& line) const override;
    /// One byte per character.
    void WriteText(MStreamWriter& writer, const MStringT<60>& text) const override;

    /// The table encoded through.
    const EncodingTable& GetTable() const { return *mTable; }

private:
    const EncodingTable* mTable;
};

/// The codec of an encoding name: "" gives ASCII; "utf8", "utf-8", "utf16", "utf-16" (ASCII
/// case and diacritics ignored) the UTF codecs; any table name (ASCII case ignored) its table
/// codec. Never null; the codec lives as long as the process. Throws MException (code 0) "No
/// codec found for encoding {0}." for other names. Thread-safe.
[[nodiscard]] const Codec* GetCodec(const MStringT<60>& name);
/// Empties the registry and drops the tables' reverse maps, so the next use builds them again.
/// For the end of the process: no other thread may use a table codec meanwhile.
void Clear();
/// True once a table name was looked up and until Clear.
[[nodiscard]] bool IsRegistered();

/// The codec objects of the process, held by MGlobals: the three built-in codecs, one table
/// codec per code page (bound to its table at construction), and the first-use flag.
struct CodecSet
{
    CodecSet();

    ASCIICodec ascii;
    UTF8Codec utf8;
    UTF16Codec utf16;
    std::array<TableCodec, kTableCount> tables;
    std::atomic<bool> registered{false};
};

} // namespace MEncoding
