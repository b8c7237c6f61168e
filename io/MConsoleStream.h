#pragma once

#include "io/MStdFileStream.h"

/// The stream of the process's standard input (reading) and standard output (writing), which
/// silent runs write their messages to; a line that begins "Error:" or "Warning:" is a report
/// and goes to standard error instead. Borrows the channels and never closes them. The module
/// owns one. Not thread-safe.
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
    /// Writes the text and "\n", whatever unixLineEnd says; a report ("Error:", "Warning:")
    /// goes through WriteReportLine.
    void WriteLine(const MStringT<60>& text, char unixLineEnd) override;
    /// Writes the text as one line to standard error, its control characters shown escaped;
    /// standard output is flushed first, so both keep their order where they are one file.
    void WriteReportLine(const MStringT<60>& text);

    /// The text with each control character shown as an escape ("\n", "\t", "\r", else
    /// "\xHH"; "\u009B" for those of 0x80 to 0x9F), so it reaches a terminal as one line of
    /// plain text.
    [[nodiscard]] static MStringT<60> GetShownText(const MStringT<60>& text);
    /// Whether the line is a report: it begins "Error:" or "Warning:".
    [[nodiscard]] static bool IsReport(const MStringT<60>& text);
};
