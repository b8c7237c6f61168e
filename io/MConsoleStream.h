#pragma once

#include "io/MStdFileStream.h"

/// The stream of the process's standard input (reading) and standard output (writing), which
/// silent runs write their messages to. Borrows both channels and never closes them. The
/// module owns one. Not thread-safe.
class MConsoleStream : public MStdFileStream
{
public:
    /// Bound to standard input and standard output.
    MConsoleStream();
    /// Lets go of the channels; they stay open.
    ~MConsoleStream() override;

    /// Writes the bytes to standard output.
    void Write(const void* data, long long count) override;
    /// Reads bytes until count or the end of input; returns the number read.
    long long Read(void* data, long long count) override;
    /// Reads a line of at most size - 1 bytes (a longer line comes back in parts, each complete);
    /// drops its last carriage return and last line feed; kLineAtEnd at the end of input.
    int ReadLineToBuffer(char* buffer, long long size) override;
    /// Writes the text as UTF-8, the terminal's encoding.
    void WriteText(const MStringT<60>& text) override;
    /// Writes the text and "\n", whatever unixLineEnd says.
    void WriteLine(const MStringT<60>& text, char unixLineEnd) override;
};
