#pragma once

#include "kernel/MString.h"

class MXmlItem;

/// Writes a complete download-server tree from a small description (see demo.xml beside this
/// file): under <folder>/download the catalogue "VantreelDefinition.mbx" (compressed MBX) and
/// "VantreelDefinition.install" (XML text), "PRODUCTSX.xml", "PACKAGEDATABASE.xml",
/// "VANTREELDATABASE.xml", "ConnectionTest.pkgm", every package version compiled by the package
/// compiler under "PKG/", the add-ons (drum packs and sampler products) under "addons/" and the
/// program setups under "vantreel/", each package and add-on with its "md5" side file.
namespace ServerTree {

/// Bytes of one side-file chunk.
inline constexpr long long kChunkSize = 1048576;

/// Writes the tree the description asks for into folder; server is the address the add-on
/// list names ("server"). Throws MException on any failure to write.
void Write(MXmlItem& description, const MStringT<60>& folder, const MStringT<60>& server);

/// Writes path + ".md5": the whole file's MD5, its size, the chunk size, then one MD5 per
/// chunk, lower-case hexadecimal, one per line ended by a line feed.
void WriteSideFile(const MStringT<60>& path);

} // namespace ServerTree
