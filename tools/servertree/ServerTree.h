#pragma once

#include "kernel/MString.h"

#include <cstdint>
#include <string>
#include <vector>

class MXmlItem;

/// Writes a complete download-server tree from a small description (see demo.xml beside this
/// file): under <folder>/download the catalogue "VantreelDefinition.mbx" (compressed MBX) and
/// "VantreelDefinition.install" (XML text), "PRODUCTSX.xml", "PACKAGEDATABASE.xml",
/// "VANTREELDATABASE.xml", "ConnectionTest.pkgm", every package version compiled by the package
/// compiler under "PKG/", the add-ons (drum packs and sampler products) under "addons/" and the
/// program setups under "vantreel/", each package and add-on with its "md5" side file and each
/// setup with its signature "<setup>.sig", made with the test key the tree keeps in "keys/".
namespace ServerTree {

/// Bytes of one side-file chunk.
inline constexpr long long kChunkSize = 1048576;

/// The tree's test signing key (made anew when missing) and its public half, below the folder.
inline constexpr char kTestKey[] = "keys/setup-signing-test.pem";
inline constexpr char kTestPublicKey[] = "keys/setup-signing-test.pub.pem";

/// Writes the tree the description asks for into folder; server is the address the add-on
/// list names ("server"); program, when given, is the program file the Linux setups carry.
/// Throws MException on any failure to write.
void Write(MXmlItem& description, const MStringT<60>& folder, const MStringT<60>& server,
           const MStringT<60>& program = MStringT<60>());

/// One member of a zip archive written by MakeZip: stored, with its Unix mode.
struct ZipMember
{
    std::string name;
    std::vector<uint8_t> data;
    uint32_t mode = 0100644;
};
/// A zip archive of the members, stored uncompressed, dated 2026-11-02 10:00.
[[nodiscard]] std::vector<uint8_t> MakeZip(const std::vector<ZipMember>& members);

/// Makes an Ed25519 key pair with OpenSSL: the private key (PEM, mode 0600) and the public one.
void MakeSigningKey(const MStringT<60>& privatePath, const MStringT<60>& publicPath);
/// The raw 64-byte Ed25519 signature of the bytes with the private key (PEM), as
/// `openssl pkeyutl -sign -rawin` makes it.
[[nodiscard]] std::vector<uint8_t> Sign(const std::vector<uint8_t>& bytes, const MStringT<60>& privateKey);
/// Writes the Linux program setup of version at path: a zip holding "Vantreel-<version>/" with
/// the program as "vantreel" (a note when program is empty), "version.txt" and the extra
/// members (named within the folder), and its signature "<path>.sig".
void WriteProgramSetup(const MStringT<60>& path, const std::string& version, const MStringT<60>& program,
                       const MStringT<60>& privateKey, const std::vector<ZipMember>& extra = {});

/// Writes path + ".md5": the whole file's MD5, its size, the chunk size, then one MD5 per
/// chunk, lower-case hexadecimal, one per line ended by a line feed.
void WriteSideFile(const MStringT<60>& path);

} // namespace ServerTree
