/*
 * Judges what a download server sent or named before it is used: whether a body looks like XML or
 * a web page, whether a path may be appended to an address, and how a failed transfer is worded.
 * The two stream tests look only at the opening bytes and rewind before and after reading, so they
 * can run in either order. The server addresses are shared globals that callers may change.
 */
#include "installer/catalogue/MServerFetch.h"

#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "io/MRelativePath.h"
#include "kernel/MStringFormatter.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

MStringT<60> MainServer = "https://download.quorvane.com";
// Must stay below MainServer: globals in one file are initialised in order, and this one reads the
// other.
MStringT<60> Server = MainServer;

bool IsValidXmlStream(MMemoryStream& stream)
{
    stream.Seek(0, MStream::SeekOrigin::Start);
    if (stream.GetSize() < 5)
        return false;
    char buffer[64] = {};
    // Reading 63 of 64 zeroed bytes leaves a terminator, which keeps the scans below inside the
    // buffer.
    const long long count = stream.Read(buffer, 63);
    stream.Seek(0, MStream::SeekOrigin::Start);
    if (count <= 0)
        return false;
    const char* text = buffer;
    if (count >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        text += 3;
    while (*text == '\t' || *text == '\n' || *text == '\r' || *text == ' ')
        ++text;
    if (*text == '\0')
        return false;
    for (const char* at = text; *at != '\0'; ++at) {
        if (strncasecmp(at, "<!DOCTYPE", 9) == 0 || strncasecmp(at, "<html", 5) == 0)
            return false;
    }
    return *text == '<';
}

bool IsHtmlPage(MMemoryStream& stream)
{
    stream.Seek(0, MStream::SeekOrigin::Start);
    char buffer[64] = {};
    const long long count = stream.Read(buffer, 63);
    stream.Seek(0, MStream::SeekOrigin::Start);
    // Bounded by count, not by a zero byte, so a tag behind one is still found.
    for (long long at = 0; at < count; ++at) {
        const char* text = buffer + at;
        if (strncasecmp(text, "<html", 5) == 0)
            return true;
        if (strncasecmp(text, "<!DOCTYPE", 9) == 0) {
            const char* name = text + 9;
            // "<!doctype  HTML" matches, while a doctype with another name lets the scan go on.
            while (*name == ' ' || *name == '\t' || *name == '\r' || *name == '\n')
                ++name;
            if (strncasecmp(name, "html", 4) == 0)
                return true;
        }
    }
    return false;
}

bool IsSafeServerPath(const MStringT<60>& path)
{
    // The length test comes first, so "" and "/" fail before any character is read.
    return path.GetLength() > 1 && path[0] == '/' &&
           MRelativePath::IsSafe(path.GetSubString(1, path.GetLength() - 1));
}

bool NamesMissingDescriptors(const MStringT<60>& error)
{
    // Matches the C library's own wording, which depends on the locale; an error giving just the
    // number is not recognised.
    return error.SearchT(MStringT<60>(std::strerror(EMFILE)), 0) >= 0 ||
           error.SearchT(MStringT<60>(std::strerror(ENFILE)), 0) >= 0;
}

MStringT<60> DescribeStatusAnswer(const MStringT<60>& address, const MHTTPStream& http)
{
    MStringT<60> text = MStringT<60>::Format("The server answered {0} with HTTP status {1}")
                            .arg(address)
                            .arg(http.GetResponseCode());
    // A loop takes precedence: a wait the server also asked for is then left out.
    if (!http.GetRedirectLoop().IsEmpty())
        return text << MStringT<60>(
                   MStringT<60>::Format(", a redirect that goes round in a loop: its redirects "
                                        "never reach the file (the last led to {0}).")
                       .arg(http.GetRedirectLoop()));
    if (const int64_t wait = http.GetRetryAfterSeconds(); wait > 0)
        return text << MStringT<60>(
                   MStringT<60>::Format(" and asked to be asked again after {0} seconds.").arg(wait));
    return text << MStringT<60>(".");
}
