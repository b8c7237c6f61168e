/*
 * Checks a setup file against a detached Ed25519 signature kept beside it, using a public key read
 * from a PEM file. VerifyFile reads the signature, maps the setup and passes both to Verify, which
 * returns normally only on a match. Refusals leave as exceptions whose text names the setup, so
 * there is no result for a caller to test.
 */
#include "installer/catalogue/MSetupSignature.h"

#include "io/MFileMapping.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// These deleters need no null test, because unique_ptr calls them only for a pointer it holds.
struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct FileClose
{
    void operator()(FILE* file) const { std::fclose(file); }
};

// Never returns, so the code after a call may rely on the condition it tested; other stays empty
// for texts that use only {0}.
[[noreturn]] void Refuse(const char* format, const MStringT<60>& setup, const MStringT<60>& other = {})
{
    throw MException("", MStringFormatter(format).arg(setup).arg(other), 0);
}

std::unique_ptr<FILE, FileClose> OpenFile(const MStringT<60>& path)
{
    return std::unique_ptr<FILE, FileClose>(std::fopen(path.GetSTDString().c_str(), "rbe"));
}

} // namespace

MStringT<60> MSetupSignature::GetSignaturePath(const MStringT<60>& setupPath)
{
    return MStringT<60>(setupPath) << MStringT<60>(".sig");
}

void MSetupSignature::Verify(const unsigned char* bytes, size_t count, const unsigned char* signature,
                             size_t signatureSize, const MStringT<60>& setupName, const MStringT<60>& keyPath)
{
    std::unique_ptr<EVP_PKEY, KeyFree> key;
    if (const auto file = OpenFile(keyPath))
        key.reset(PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
    // A readable key of another type, such as RSA, is refused here too.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        Refuse("The setup {0} cannot be checked: the trusted key {1} cannot be read.", setupName, keyPath);
    // A missing file reads as no bytes; bytes of another length are no signature either.
    if (signatureSize != kSize)
        Refuse("The setup {0} is not signed.", setupName);
    // Only a result of 1 counts as success: OpenSSL reports a mismatch as 0 and other errors
    // possibly as negative values, which a plain truth test would accept.
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 signs the message itself, in one pass: no digest is named.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestVerify(context.get(), signature, kSize, bytes, count) != 1)
        Refuse("The signature of the setup {0} does not match: it was not made by the maker, or the "
               "file was changed.",
               setupName);
}

std::string MSetupSignature::ReadSignature(const MStringT<60>& setupPath)
{
    // The extra byte exposes an overlong file: it reads as kSize + 1 bytes and fails the size test
    // in Verify, where a buffer of kSize would pass its first part off as a whole signature.
    std::string bytes(kSize + 1, '\0');
    size_t length = 0;
    if (const auto file = OpenFile(GetSignaturePath(setupPath)))
        length = std::fread(bytes.data(), 1, bytes.size(), file.get());
    bytes.resize(length);
    return bytes;
}

void MSetupSignature::VerifyFile(const MStringT<60>& setupPath, const MStringT<60>& keyPath)
{
    const std::string signature = ReadSignature(setupPath);
    // Has to outlive the Verify call, which reads the setup through the pointer taken from it.
    MFileMapping mapping;
    mapping.Open(setupPath);
    Verify(mapping.GetData(), static_cast<size_t>(mapping.GetSize()),
           reinterpret_cast<const unsigned char*>(signature.data()), signature.size(), setupPath, keyPath);
}
