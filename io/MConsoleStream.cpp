/*
 * Moves bytes and text between the program and the standard channels through C stdio. WriteLine
 * sorts lines: what IsReport accepts passes through GetShownText to standard error, and other text
 * goes unescaped to the bound write handle. Reading and ordinary writing use the handles that the
 * constructor binds.
 */
#include "io/MConsoleStream.h"

#include "kernel/MException.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

MConsoleStream::MConsoleStream()
{
    SetHandles(stdin, stdout);
}

MConsoleStream::~MConsoleStream()
{
    Forget();
}

void MConsoleStream::Write(const void* data, long long count)
{
    if (count > 0)
        std::fwrite(data, 1, static_cast<size_t>(count), GetWriteHandle());
}

long long MConsoleStream::Read(void* data, long long count)
{
    auto* out = static_cast<unsigned char*>(data);
    long long total = 0;
    while (total < count) {
        const int c = std::getc(GetReadHandle());
        if (c == EOF)
            break;
        out[total++] = static_cast<unsigned char>(c);
    }
    return total;
}

int MConsoleStream::ReadLineToBuffer(char* buffer, long long size)
{
    if (size < 0)
        throw MException("", "Trying to read a string of negative size.", 0);
    if (size == 0)
        return kLineComplete;
    // fgets takes an int, so a larger size is cut to INT_MAX.
    const int room = static_cast<int>(std::min<long long>(size, INT_MAX));
    if (std::fgets(buffer, room, GetReadHandle()) == nullptr) {
        buffer[0] = 0;
        return kLineAtEnd;
    }
    // The carriage return goes first, then the line feed: "ab\r\n" becomes "ab\n", then "ab". The
    // + 1 in the length moves the terminating zero as well.
    for (const char removed : {'\r', '\n'})
        if (char* last = std::strrchr(buffer, removed))
            std::memmove(last, last + 1, std::strlen(last + 1) + 1);
    return kLineComplete;
}

void MConsoleStream::WriteText(const MStringT<60>& text)
{
    std::fputs(text.GetSTDString().c_str(), GetWriteHandle());
}

void MConsoleStream::WriteLine(const MStringT<60>& text, char /*unixLineEnd*/)
{
    if (IsReport(text)) {
        WriteReportLine(text);
        return;
    }
    WriteText(text);
    std::fputc('\n', GetWriteHandle());
}

void MConsoleStream::WriteReportLine(const MStringT<60>& text)
{
    std::fflush(GetWriteHandle());
    const std::string line = GetShownText(text).GetSTDString() + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

bool MConsoleStream::IsReport(const MStringT<60>& text)
{
    const std::string line = text.GetSTDString();
    // The match is exact: "error:" or a leading space makes an ordinary line.
    return line.starts_with("Error:") || line.starts_with("Warning:");
}

MStringT<60> MConsoleStream::GetShownText(const MStringT<60>& text)
{
    MStringT<60> shown;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const unsigned c = text[i];
        if (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F)) {
            shown.AppendCharacters(static_cast<MChar>(c), 1);
            continue;
        }
        char escape[8];
        if (c == '\n' || c == '\t' || c == '\r')
            std::snprintf(escape, sizeof escape, "\\%c", c == '\n' ? 'n' : c == '\t' ? 't' : 'r');
        else if (c < 0x80)
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
        else
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
        shown << MStringT<60>(escape);
    }
    return shown;
}
