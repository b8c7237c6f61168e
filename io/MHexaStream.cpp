/*
 * Translates between bytes and pairs of hexadecimal characters on an inner stream. Write looks up
 * two characters per byte and Read joins two digit values, both through a 256-character stack
 * buffer, so long transfers run in several passes. The inner stream holds the only position, which
 * is why Seek merely doubles the offset.
 */
#include "io/MHexaStream.h"

#include "kernel/MChar.h"
#include "kernel/detail/StreamMath.h"

#include <algorithm>

namespace {

// Conversion works on stack pieces of this many bytes.
constexpr long long kPiece = 128;

} // namespace

void MHexaStream::Write(const void* data, long long count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    char text[2 * kPiece];
    while (count > 0) {
        const long long piece = std::min(count, kPiece);
        for (long long i = 0; i < piece; ++i) {
            text[2 * i] = MChar::HexaCharacters[bytes[i] >> 4];
            text[2 * i + 1] = MChar::HexaCharacters[bytes[i] & 15];
        }
        GetInner().Write(text, 2 * piece);
        bytes += piece;
        count -= piece;
    }
}

long long MHexaStream::Read(void* data, long long count)
{
    auto* bytes = static_cast<unsigned char*>(data);
    char text[2 * kPiece];
    long long total = 0;
    while (total < count) {
        const long long piece = std::min(count - total, kPiece);
        const long long characters = GetInner().ReadFully(text, 2 * piece);
        // Integer division drops an unpaired character: 5 characters give 2 bytes, though the
        // inner stream has moved past all 5.
        const long long got = characters / 2;
        for (long long i = 0; i < got; ++i) {
            // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended
            // into a different code where char is signed.
            const char16_t highCode = static_cast<unsigned char>(text[2 * i]);
            const char16_t lowCode = static_cast<unsigned char>(text[2 * i + 1]);
            const int high = MGetHexaDigitValue(highCode);
            const int low = MGetHexaDigitValue(lowCode);
            // The digits' own conversion raises the error at the bad one; the table is for speed.
            if (high < 0 || low < 0)
                (void)MChar(high < 0 ? highCode : lowCode).ConvertHexaToNumber();
            bytes[total + i] = static_cast<unsigned char>(high << 4 | low);
        }
        total += got;
        if (got < piece)
            break;
    }
    return total;
}

void MHexaStream::Seek(long long offset, SeekOrigin origin)
{
    // Saturates because doubling a huge offset would overflow, which is undefined for signed
    // integers.
    GetInner().Seek(StreamMath::SaturatingAdd(offset, offset), origin);
}
