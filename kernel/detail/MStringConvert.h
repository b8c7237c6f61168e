/*
 * Turns a string into bytes, either as an MBuffer or straight into a stream writer, and builds a
 * string back from UTF-8. Each conversion branches on the storage kind: a Literal already holds
 * one byte per character, so its bytes serve unchanged as UTF-8 and 8-bit text, while other kinds
 * hold 16-bit text that must be encoded. Where the stored form already fits, the getters return a
 * borrowed buffer, which must not outlive the string's storage.
 */
#pragma once
// The byte forms of MStringT: UTF-8, UTF-16, 8-bit text and what a stream writer receives.
// Included by kernel/MString.cpp only, where every member is instantiated.
#include "kernel/MBuffer.h"
#include "kernel/MEncoding.h"
#include "kernel/MStreamWriter.h"
#include "kernel/MString.h"
#include "kernel/MUTF8.h"

#include <cstring>

namespace MStringConvertDetail {

// A buffer borrowing count bytes that belong to someone else.
inline MBuffer AttachedBuffer(const void* data, long long count)
{
    MBuffer buffer;
    buffer.Attach(const_cast<void*>(data), count);
    return buffer;
}

// The 8-bit form of a character: below 256 as it is, else its base character cut to 8 bits.
inline uint8_t ToASCIIByte(char16_t c)
{
    if (c < 256)
        return static_cast<uint8_t>(c);
    // The cut keeps only the low byte: a base character of 0x0416 would give 0x16.
    return static_cast<uint8_t>(MCharCode(MChar(c).GetWithoutDiacritics()) & 0xFF);
}

} // namespace MStringConvertDetail

template <int N>
MBuffer MStringT<N>::GetUTF8(char terminate) const
{
    // Counting one byte more for the terminator relies on a zero stored right after the literal's
    // text.
    if (mKind == MStringStorageKind::Literal)
        return MStringConvertDetail::AttachedBuffer(mLiteral, mLength + (terminate ? 1 : 0));
    return MEncoding::UTF8Codec().Encode(MStringT<60>(*this), terminate);
}

template <int N>
void MStringT<N>::SetUTF8(const MBuffer& buffer)
{
    *this = MStringT<N>(MEncoding::UTF8Codec().Decode(buffer));
}

template <int N>
MBuffer MStringT<N>::GetUTF16(char terminate) const
{
    // The size is in bytes: three characters with a terminator give 8.
    const long long count = 2LL * (mLength + (terminate ? 1 : 0));
    if (mKind != MStringStorageKind::Literal)
        return MStringConvertDetail::AttachedBuffer(GetText16(), count);
    MBuffer buffer;
    buffer.Allocate(count);
    for (int i = 0; i < mLength; ++i) {
        const char16_t c = MCharCode(mLiteral[i]);
        // Copying through memcpy avoids writing char16_t values through a byte pointer; the byte
        // order is the machine's own.
        std::memcpy(buffer.data + 2 * i, &c, 2);
    }
    if (terminate)
        std::memset(buffer.data + 2 * mLength, 0, 2);
    return buffer;
}

template <int N>
MBuffer MStringT<N>::GetASCII(char terminate) const
{
    if (mKind == MStringStorageKind::Literal)
        return MStringConvertDetail::AttachedBuffer(mLiteral, mLength + (terminate ? 1 : 0));
    return CreateASCII(terminate);
}

template <int N>
MBuffer MStringT<N>::CreateASCII(char terminate) const
{
    MBuffer buffer;
    buffer.Allocate(mLength + (terminate ? 1 : 0));
    // One byte per character, whatever the character, so the size allocated above is exact.
    VisitText([&](const auto* chars) {
        for (int i = 0; i < mLength; ++i)
            buffer.data[i] = MStringConvertDetail::ToASCIIByte(MCharCode(chars[i]));
    });
    if (terminate)
        buffer.data[mLength] = 0;
    return buffer;
}

template <int N>
void MStringT<N>::Save(MStreamWriter& writer, char terminate) const
{
    if (mKind == MStringStorageKind::Literal) {
        writer.WriteBytes(mLiteral, mLength + (terminate ? 1 : 0));
        return;
    }
    // Encoding in chunks spares a buffer for the whole text; the chunks cover mLength characters,
    // so the terminator follows separately.
    MEncodeUTF8Chunks(GetText16(), mLength, [&](const uint8_t* bytes, std::size_t count) {
        writer.WriteBytes(bytes, static_cast<long long>(count));
    });
    if (terminate)
        writer.WriteByte(0);
}

template <int N>
void MStringT<N>::SaveASCII(MStreamWriter& writer, char terminate) const
{
    if (mKind == MStringStorageKind::Literal) {
        writer.WriteBytes(mLiteral, mLength + (terminate ? 1 : 0));
        return;
    }
    const MBuffer bytes = CreateASCII(terminate);
    // The size already includes the terminator when one was asked for.
    writer.WriteBytes(bytes.data, bytes.size);
}

template <int N>
template <class SizeT>
void MStringT<N>::SaveWithSize(MStreamWriter& writer) const
{
    if (mKind == MStringStorageKind::Literal) {
        writer.WriteValue(static_cast<SizeT>(mLength));
        writer.WriteBytes(mLiteral, mLength);
        return;
    }
    // The size goes first and counts bytes, not characters, so the text is encoded before anything
    // is written: a lone U+00E9 has length 1 but size 2.
    const MBuffer bytes = GetUTF8(0);
    writer.WriteValue(static_cast<SizeT>(bytes.size));
    writer.WriteBytes(bytes.data, bytes.size);
}
