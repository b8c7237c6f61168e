#include "io/MConsoleStream.h"

#include "kernel/MException.h"

#include <climits>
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
    const int room = static_cast<int>(std::min<long long>(size, INT_MAX));
    if (std::fgets(buffer, room, GetReadHandle()) == nullptr) {
        buffer[0] = 0;
        return kLineAtEnd;
    }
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
    WriteText(text);
    std::fputc('\n', GetWriteHandle());
}
