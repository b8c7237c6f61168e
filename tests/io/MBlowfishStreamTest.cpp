/*
 * Holds the Blowfish stream against Python's implementation and against its own reading side.
 * Encipher drives the writing side in the order the stream needs: the key, the data in pieces,
 * then Finalize, after which the memory holds the result. KeyBytes exports the key a text turns
 * into, so that Python can be given the same raw bytes. The other tests cover reading back in
 * small steps, the static text helpers, key padding, handing a key from one stream to another, and
 * the calls that are refused.
 */
#include "io/MBlowfishStream.h"

#include "kernel/MBase64.h"
#include "tests/io/TestCompression.h"

#include <gtest/gtest.h>

namespace {

// Our form from Python's Blowfish: halves are little-endian words (swap the bytes of each word
// around the standard cipher), blocks chained from a zero vector, a partial last block XORed
// with the start of the last full plain block.
constexpr char kPythonBlowfish[] = R"(
import sys
try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:
    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives.ciphers import Cipher, modes

def swap(b):
    return b"".join(b[i:i + 4][::-1] for i in range(0, len(b), 4))

for line in sys.stdin:
    key, plain = (bytes.fromhex(part) for part in line.strip().split(","))
    full = len(plain) // 8 * 8
    out = b""
    if full:
        e = Cipher(Blowfish(key), modes.CBC(bytes(8))).encryptor()
        out = swap(e.update(swap(plain[:full])) + e.finalize())
    last = plain[full - 8:full] if full else bytes(8)
    out += bytes(a ^ b for a, b in zip(plain[full:], last))
    print(out.hex())
)";

// The piece size only decides how the data is cut into writes: with 3, a plain text of 20 bytes
// goes in as six writes of 3 and one of 2. Empty data makes no write, but Finalize still runs. A
// piece of 0 would never end the loop.
std::string Encipher(const MStringT<60>& key, const std::string& plain, size_t piece = 1 << 20)
{
    MMemoryStream memory;
    MBlowfishStream cipher(&memory, 1);
    cipher.SetKeyString(key);
    for (size_t done = 0; done < plain.size(); done += piece)
        cipher.Write(plain.data() + done, static_cast<long long>(std::min(piece, plain.size() - done)));
    cipher.Finalize();
    return Contents(memory);
}

// The 56 key bytes SetKeyString makes of a text.
std::string KeyBytes(const MStringT<60>& key)
{
    MMemoryStream memory;
    MBlowfishStream cipher(&memory, 1);
    cipher.SetKeyString(key);
    MMemoryStream keyBytes;
    cipher.GetKey(keyBytes, 0);
    return Contents(keyBytes);
}

// One start of Python serves all 24 cases, four keys by six lengths: the input is collected first
// and the answers are compared as one text.
TEST(MBlowfishStream, AgreesWithPythonsBlowfishAfterTheWordByteSwap)
{
    const MStringT<60> keys[] = {"key", "",
                                 "0123456789012345678901234567890123456789012345678901234567890123",
                                 MStringT<60>::CreateUTF16(u"schl\u00FCssel\u20AC")};
    // The lengths lie around the 8-byte block: 5 is a tail with no full block before it, 8 and 64
    // have no tail, and 20 and 1001 leave tails of 4 and 1 bytes.
    const size_t lengths[] = {0, 5, 8, 20, 64, 1001};
    std::string input;
    std::vector<std::string> ours;
    for (const auto& key : keys) {
        for (size_t length : lengths) {
            const std::string plain = RandomBytes(length, static_cast<unsigned>(length));
            input += Hex(KeyBytes(key)) + "," + Hex(plain) + "\n";
            // With writes of 3 bytes, each 8-byte block has to be put together from several calls.
            ours.push_back(Hex(Encipher(key, plain, 3)) + "\n");
        }
    }
    // The script prints one line for each line it reads, in the same order, so the joined results
    // must match its whole output.
    std::string expected;
    for (const auto& line : ours)
        expected += line;
    EXPECT_EQ(RunPython(kPythonBlowfish, input, "blowfish"), expected);
}

TEST(MBlowfishStream, ChainedBlocksAndTailReadBackByteByByte)
{
    // Twenty bytes are two full blocks and a tail of 4; the coded size of 20 shows that no padding
    // is added.
    const std::string plain = "twenty bytes of text";
    const std::string coded = Encipher("key", plain);
    ASSERT_EQ(coded.size(), 20u);
    EXPECT_NE(coded.substr(0, 16), plain.substr(0, 16));

    ChunkedStream source(coded, 3);
    MBlowfishStream cipher(&source, 0);
    cipher.SetKeyString("key");
    std::string read;
    char byte;
    while (cipher.Read(&byte, 1) == 1)
        read += byte;
    EXPECT_EQ(read, plain);
    // The loop has already run into the end once; asking again must still give 0.
    EXPECT_EQ(cipher.Read(&byte, 1), 0);
}

TEST(MBlowfishStream, TextsRoundTripAndKeepTheirLength)
{
    const MStringT<60> texts[] = {"a", "short", "a text longer than eight bytes",
                                  MStringT<60>::CreateUTF16(u"\u00C4\u00D6\u00FC \u20AC \u65E5\u672C")};
    for (const auto& text : texts) {
        SCOPED_TRACE(ToUTF8(text));
        const MStringT<60> enciphered = MBlowfishStream::EncryptString(text, "secret");
        // A line end of two bytes goes in behind the text, and Base64 makes four characters of
        // every three bytes begun. For "short" that is 5 + 2 = 7 bytes, so 4 * ((7 + 2) / 3) = 12
        // characters.
        const int bytes = static_cast<int>(ToUTF8(text).size()) + 2;
        EXPECT_EQ(enciphered.GetLength(), 4 * ((bytes + 2) / 3));
        EXPECT_EQ(ToU16(MBlowfishStream::DecryptString(enciphered, "secret")), ToU16(text));
    }
}

TEST(MBlowfishStream, ShortTextsAndEmptyTextsStayAsTheyAre)
{
    char expected[16] = {};
    // Text and line end are 5 bytes here, which make no full block, so the expected result is
    // their plain Base64 form.
    const int length = MBase64::Encode(reinterpret_cast<const unsigned char*>("abc\r\n"), 5, expected);
    EXPECT_EQ(ToUTF8(MBlowfishStream::EncryptString("abc", "key")), std::string(expected, length));
    // An empty text gets no line end either: it stays empty in both directions.
    EXPECT_TRUE(MBlowfishStream::EncryptString("", "key").IsEmpty());
    EXPECT_TRUE(MBlowfishStream::DecryptString("", "key").IsEmpty());
}

TEST(MBlowfishStream, KeysActAsZeroPaddedToFiftySixBytes)
{
    // The two keys below agree in their first 56 bytes and differ only after them, so equal output
    // shows that the rest takes no part.
    const std::string long56(56, 'k');
    const std::string plain = RandomBytes(40, 1);
    EXPECT_EQ(Encipher(MStringT<60>((long56 + "tail").c_str()), plain),
              Encipher(MStringT<60>((long56 + "other").c_str()), plain));
    // Zeros at the end of a key are what the padding would add, so they change nothing. The last
    // check makes sure that a differing letter within the key does.
    MStringT<60> padded("key");
    padded.AppendCharacters(0, 5);
    EXPECT_EQ(Encipher(padded, plain), Encipher("key", plain));
    EXPECT_NE(Encipher("key", plain), Encipher("kez", plain));
}

TEST(MBlowfishStream, KeysMoveBetweenStreams)
{
    MMemoryStream first;
    MBlowfishStream generated(&first, 1);
    generated.GenerateKeys(0);
    MMemoryStream key;
    generated.GetKey(key, 0);
    EXPECT_EQ(key.GetSize(), MBlowfishStream::kKeySize);
    // GetKey has written into this stream, so it must be rewound before SetKey can read the key
    // from its start.
    key.Seek(0, MStream::SeekOrigin::Start);
    MMemoryStream second;
    MBlowfishStream copied(&second, 1);
    copied.SetKey(key, 0);
    for (MBlowfishStream* cipher : {&generated, &copied}) {
        // Sixteen bytes are two full blocks without a tail, so all of the compared output has gone
        // through the cipher.
        cipher->Write("sixteen bytes!!!", 16);
        cipher->Finalize();
    }
    EXPECT_EQ(Contents(first), Contents(second));
}

TEST(MBlowfishStream, RefusesWhatItDoesNotOffer)
{
    MMemoryStream memory;
    MBlowfishStream cipher(&memory, 1);
    // The refused calls go through the base class, as they would from code that knows only
    // MCryptoStream.
    MCryptoStream& crypto = cipher;
    EXPECT_TRUE(ThrowsMException([&] { crypto.SetKeyLength(8); },
                                 u"Service \"set crypto key length\" is not implemented.", 1));
    EXPECT_TRUE(ThrowsMException([&] { crypto.SetKeyString("key", 0); },
                                 u"Service \"set crypto-stream key in text form\" is not implemented.", 1));
    // Text that does not decode shows up as a line that could not be loaded, not as an error about
    // Base64.
    EXPECT_TRUE(ThrowsMException([&] { (void)MBlowfishStream::DecryptString("!!!!", "key"); },
                                 u"Could not load a line from stream.", 256));
}

} // namespace
