#pragma once

#include "kernel/MString.h"

class MStringFormatter;

/// The one error object of the system: a title (empty except for content errors, which use
/// "Invalid file contents. "), the user-readable message every boundary shows or logs, and a
/// category code. Thrown by value, caught by reference only at the edges of an operation.
/// Codes: 0 general, 1 service not offered, 2 invalid argument, 256 input/output and file
/// contents, 257 opening and codec start-up, 258 stream not open, 513 HTTP.
class MException
{
public:
    MException(const MStringT<60>& title, const MStringT<60>& message, int code)
        : title(title), message(message), code(code)
    {}
    /// Takes the formatter's finished text as the message, shared without copying.
    MException(const MStringT<60>& title, const MStringFormatter& message, int code);
    virtual ~MException() = default;

    MStringT<60> title;
    MStringT<60> message;
    int code;
};

/// The fatal-exception hook: writes the report of an unexpected exception to standard error as one UTF-8
/// line.
void MFATALEXCEPTION(const MStringT<60>& report);

/// Shows the text in a modal message box.
void MShowFatalError(const MStringT<60>& text);

/// Builds "SYSTEM EXCEPTION! <place>" and hands it to MFATALEXCEPTION. Call from a catch (...)
/// at a thread, task, event, drawing or module boundary, which then carries on.
void MReportUnexpectedException(const char* place);
