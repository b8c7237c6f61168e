#pragma once

#include "kernel/MString.h"

class MHTTPStream;
class MMemoryStream;

/// The maker's main server: scheme and host, no trailing "/". The program's constant; tests
/// and the demo point it at their own server before any request.
extern MStringT<60> MainServer;
/// The add-on server: MainServer until the add-on list names its own ("server").
extern MStringT<60> Server;

/// True when the stream begins like an XML document (byte-order mark and blanks skipped, then
/// "<"), and its first 63 bytes hold neither "<!DOCTYPE" nor "<html" in any case: a proxy's or
/// firewall's HTML page is not a list. An MBX stream (first byte 0) is not XML. The stream is
/// left at its start, unchanged.
[[nodiscard]] bool IsValidXmlStream(MMemoryStream& stream);
/// True when the stream's first 63 bytes hold "<!DOCTYPE html" or "<html" in any case: a web
/// page in place of a list. The stream is left at its start, unchanged.
[[nodiscard]] bool IsHtmlPage(MMemoryStream& stream);

/// True when a server path taken from server data may be put behind a server address or the
/// download override folder: "/" followed by a path that keeps to the relative-path rule, so
/// it can name neither another host nor a file outside the folder.
[[nodiscard]] bool IsSafeServerPath(const MStringT<60>& path);

/// True when a transfer's error text says the process ran out of descriptors: a local fault,
/// neither a lost connection nor one that asking again mends.
[[nodiscard]] bool NamesMissingDescriptors(const MStringT<60>& error);

/// The words for an answer outside 2xx to the request for address: "The server answered {0} with
/// HTTP status {1}.", naming a redirect loop (and where it led) or the server's "Retry-After".
[[nodiscard]] MStringT<60> DescribeStatusAnswer(const MStringT<60>& address, const MHTTPStream& http);
