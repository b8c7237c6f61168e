#pragma once

#include "io/MCryptoStream.h"

#include <cstdint>

/// Blowfish in 8-byte blocks with cipher-block chaining (zero initial vector; a final partial
/// block XORed, not enciphered), each half of a block read as a little-endian word. This keeps
/// short texts out of plain sight; it protects nothing and no secret is ever given to it.
/// Enciphers what is written into the inner stream, or deciphers what is read from it.
/// Borrows the inner stream. A key must be set before the first block. Not thread-safe.
class MBlowfishStream final : public MCryptoStream
{
public:
    /// Key bytes; shorter keys act as if padded with zero bytes.
    static constexpr int kKeySize = 56;

    /// A cipher over inner (borrowed); enciphering is set to encipher a written flow, clear to
    /// decipher a read one.
    MBlowfishStream(MStream* inner, char enciphering);

    using MCryptoStream::SetKeyString;
    /// The key is the low byte of each of the first 56 characters of text, zero-padded.
    virtual void SetKeyString(const MStringT<60>& text);
    /// Fills the key from the system's random source; length is not used.
    void GenerateKeys(int length) override;
    /// Writes the 56 key bytes to target.
    void GetKey(MStream& target, char flags) override;
    /// Reads 56 key bytes from source; raises "Could not read the required data from stream."
    /// (code 256) when fewer arrive.
    void SetKey(MStream& source, char flags) override;

    /// Copies the 8 bytes and enciphers them in place.
    void EncodeBuffer(const unsigned char* input, unsigned char* output) override;
    /// Copies the 8 bytes and deciphers them in place.
    void DecodeBuffer(const unsigned char* input, unsigned char* output) override;

    /// Base64 (without "$") of the enciphered UTF-8 text with a CR LF line end; the empty text
    /// stays empty.
    [[nodiscard]] static MStringT<60> EncryptString(MStringT<60> text, MStringT<60> key);
    /// The first line deciphered from Base64 text; the empty text stays empty. Raises "Could
    /// not load a line from stream." (code 256) when there is no line. A wrong key gives other
    /// text, never an error.
    [[nodiscard]] static MStringT<60> DecryptString(MStringT<60> text, MStringT<60> key);

    /// The initial P-array: the first hexadecimal digits of pi.
    static const uint32_t PA_Init[18];
    /// The initial S-boxes, following the P-array's digits.
    static const uint32_t SB_Init[4 * 256];

private:
    /// Loads the initial tables and mixes the key into them.
    void Reset();
    void Encipher(uint32_t& left, uint32_t& right) const;
    void Decipher(uint32_t& left, uint32_t& right) const;
    /// Reads the block's little-endian halves, codes them and stores them back.
    void CodeBlock(const unsigned char* input, unsigned char* output,
                   void (MBlowfishStream::*code)(uint32_t&, uint32_t&) const) const;
    uint32_t Round(uint32_t x) const
    {
        return ((mS[0][x >> 24] + mS[1][(x >> 16) & 0xFF]) ^ mS[2][(x >> 8) & 0xFF]) + mS[3][x & 0xFF];
    }

    unsigned char mKey[kKeySize] = {};
    uint32_t mP[18] = {};
    uint32_t mS[4][256] = {};
};
