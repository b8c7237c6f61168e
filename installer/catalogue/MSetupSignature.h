#pragma once

#include "kernel/MString.h"

#include <cstddef>
#include <string>

/// The proof that a program setup comes from the maker: a detached Ed25519 signature over the
/// archive's bytes, 64 raw bytes in "<setup>.sig" beside it (what `openssl pkeyutl -sign
/// -rawin` writes), checked against the trusted public key, a PEM file installed with the
/// program. No key is built into the program.
namespace MSetupSignature {

/// Bytes of a signature.
inline constexpr int kSize = 64;

/// The signature file of a setup: its path and ".sig".
[[nodiscard]] MStringT<60> GetSignaturePath(const MStringT<60>& setupPath);

/// Checks the setup's bytes against the signature's with the public key in keyPath; setupName
/// names the setup in messages. Raises MException (code 0) when the key cannot be read or is no
/// Ed25519 key, when the signature is not one (a missing file gives none), or when it does not
/// match.
void Verify(const unsigned char* bytes, size_t count, const unsigned char* signature, size_t signatureSize,
            const MStringT<60>& setupName, const MStringT<60>& keyPath);

/// The bytes of the setup's signature file; empty when there is none. Never more than one byte
/// beyond a signature, so a wrong file is told apart without reading it whole.
[[nodiscard]] std::string ReadSignature(const MStringT<60>& setupPath);

/// Verifies the setup's mapped bytes with its signature file beside it.
void VerifyFile(const MStringT<60>& setupPath, const MStringT<60>& keyPath);

} // namespace MSetupSignature
