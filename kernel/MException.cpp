#include "kernel/MException.h"

#include "kernel/MShowMessageBox.h"
#include "kernel/MStringFormatter.h"

#include <atomic>
#include <cstdio>
#include <string>

MException::MException(const MStringT<60>& title, const MStringFormatter& message, int code)
    : title(title), message(message.GetText()), code(code)
{}

void MFATALEXCEPTION(const MStringT<60>& report)
{
    // One line per report, so that a failure on any thread leaves a trace on the console.
    const std::string line = report.GetSTDString() + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

namespace {
std::atomic<MFatalErrorLog> sFatalErrorLog{nullptr};
} // namespace

MFatalErrorLog MSetFatalErrorLog(MFatalErrorLog log)
{
    return sFatalErrorLog.exchange(log);
}

void MShowFatalError(const MStringT<60>& text)
{
    // Logged first: a start that fails before any window exists leaves its reason in the log.
    if (MFatalErrorLog log = sFatalErrorLog.load())
        log(text);
    MShowMessageBox(text);
}

void MReportUnexpectedException(const char* place)
{
    // A failure while building the report ends the process (noexcept).
    [place]() noexcept {
        MFATALEXCEPTION(MStringFormatter("SYSTEM EXCEPTION! {0}").arg(MStringT<60>(place)).GetText());
    }();
}
