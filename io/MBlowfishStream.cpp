/*
 * Implements the Blowfish cipher as the block coder of a buffering stream, plus two helpers that
 * turn a short text into Base64 and back. Each way of setting the key ends in Reset, which derives
 * mP and mS from mKey; Encipher and Decipher work from those tables alone. The base stream hands
 * blocks to EncodeBuffer and DecodeBuffer, which share CodeBlock and differ only in the routine
 * they pass.
 */
#include "io/MBlowfishStream.h"

#include "io/MMemoryStream.h"
#include "kernel/MException.h"

#include <algorithm>
#include <cstring>
#include <sys/random.h>

namespace {

uint32_t LoadLittleEndian(const unsigned char* bytes)
{
    // Bytes 01 02 03 04 give 0x04030201. The casts come before the shifts because a byte would
    // otherwise promote to int, where shifting by 24 can reach the sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void StoreLittleEndian(unsigned char* bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(word >> (8 * i));
}

} // namespace

MBlowfishStream::MBlowfishStream(MStream* inner, char enciphering)
    : MCryptoStream(inner, enciphering, 8, 8, std::make_unique<CBCBlockModification>())
{}

void MBlowfishStream::Reset()
{
    // Starts from the initial tables, since mP and mS may still hold an earlier key's schedule.
    std::memcpy(mP, PA_Init, sizeof mP);
    std::memcpy(mS, SB_Init, sizeof mS);
    // The key is always all 56 bytes: a short key counts as zero-padded, not repeated.
    for (int i = 0; i < 18; ++i) {
        // The key has 14 words for 18 entries, so entries 14 to 17 use words 0 to 3 again. Key
        // words are read big-endian, unlike the data blocks; changing either order makes existing
        // texts undecipherable.
        const unsigned char* word = mKey + 4 * (i % (kKeySize / 4));
        mP[i] ^= uint32_t(word[0]) << 24 | uint32_t(word[1]) << 16 | uint32_t(word[2]) << 8 | word[3];
    }
    uint32_t left = 0;
    uint32_t right = 0;
    for (int i = 0; i < 18; i += 2) {
        // Each result feeds the next call, which already uses the entries just replaced, so the
        // order is part of the algorithm: 9 calls fill mP and 512 fill mS.
        Encipher(left, right);
        mP[i] = left;
        mP[i + 1] = right;
    }
    for (auto& box : mS) {
        for (int i = 0; i < 256; i += 2) {
            Encipher(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

void MBlowfishStream::Encipher(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    for (int i = 0; i < 16; i += 2) {
        l ^= mP[i];
        r ^= Round(l);
        r ^= mP[i + 1];
        l ^= Round(r);
    }
    // The loop does two rounds per pass without swapping halves, so they cross over here.
    left = r ^ mP[17];
    right = l ^ mP[16];
}

void MBlowfishStream::Decipher(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    // Takes the mP entries in reverse, 17 down to 2 and then 1 and 0, which undoes Encipher with
    // the same Round.
    for (int i = 17; i > 1; i -= 2) {
        l ^= mP[i];
        r ^= Round(l);
        r ^= mP[i - 1];
        l ^= Round(r);
    }
    left = r ^ mP[0];
    right = l ^ mP[1];
}

void MBlowfishStream::SetKeyString(const MStringT<60>& text)
{
    // Clears what a longer earlier key would leave behind a shorter one.
    std::memset(mKey, 0, sizeof mKey);
    const int count = std::min(text.GetLength(), kKeySize);
    for (int i = 0; i < count; ++i)
        mKey[i] = static_cast<unsigned char>(text[i] & 0xFF);
    Reset();
}

void MBlowfishStream::GenerateKeys(int /*length*/)
{
    // A clock-seeded generator would make the key guessable; the system's source costs nothing.
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for.
    while (filled < sizeof mKey) {
        const ssize_t got = getrandom(mKey + filled, sizeof mKey - filled, 0);
        if (got < 0)
            throw MException("", "Could not generate a key.", 0);
        filled += static_cast<size_t>(got);
    }
    Reset();
}

void MBlowfishStream::GetKey(MStream& target, char /*flags*/)
{
    target.Write(mKey, kKeySize);
}

void MBlowfishStream::SetKey(MStream& source, char /*flags*/)
{
    // Read into a local first, so a source that ends early leaves the present key in force.
    unsigned char key[kKeySize];
    if (source.ReadFully(key, kKeySize) < kKeySize)
        ThrowOperatorError();
    std::memcpy(mKey, key, sizeof mKey);
    Reset();
}

void MBlowfishStream::EncodeBuffer(const unsigned char* input, unsigned char* output)
{
    CodeBlock(input, output, &MBlowfishStream::Encipher);
}

void MBlowfishStream::DecodeBuffer(const unsigned char* input, unsigned char* output)
{
    CodeBlock(input, output, &MBlowfishStream::Decipher);
}

void MBlowfishStream::CodeBlock(const unsigned char* input, unsigned char* output,
                                void (MBlowfishStream::*code)(uint32_t&, uint32_t&) const) const
{
    // Both halves are loaded before either is stored, so input and output may be the same buffer.
    uint32_t left = LoadLittleEndian(input);
    uint32_t right = LoadLittleEndian(input + 4);
    (this->*code)(left, right);
    StoreLittleEndian(output, left);
    StoreLittleEndian(output + 4, right);
}

MStringT<60> MBlowfishStream::EncryptString(MStringT<60> text, MStringT<60> key)
{
    if (text.IsEmpty())
        return text;
    MMemoryStream memory;
    MBlowfishStream cipher(&memory, 1);
    cipher.SetKeyString(key);
    cipher.WriteLine(text, /*unixLineEnd=*/0);
    // Writes the partial block still buffered: ten ASCII characters and the line end make 12
    // bytes, one block of 8 and a tail of 4.
    cipher.Finalize();
    return memory.GetBASE64String(/*fromStart=*/1, /*dollar=*/0);
}

MStringT<60> MBlowfishStream::DecryptString(MStringT<60> text, MStringT<60> key)
{
    if (text.IsEmpty())
        return text;
    MMemoryStream memory;
    memory.WriteBinarizedBASE64String(text, /*detect=*/0);
    // Writing left the position at the end, and the cipher reads from where the memory stream
    // stands.
    memory.Seek(0, SeekOrigin::Start);
    MBlowfishStream cipher(&memory, 0);
    cipher.SetKeyString(key);
    return cipher.ReadLine(/*utf8=*/1);
}
