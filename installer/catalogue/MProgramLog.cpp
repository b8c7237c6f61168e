#include "installer/catalogue/MProgramLog.h"

#include "gui/core/MDisplayLossLog.h"
#include "gui/dialogs/MQuestionRules.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MDateTime.h"
#include "kernel/MException.h"
#include "kernel/MLock.h"
#include "kernel/MLockerT.h"
#include "kernel/MShowMessageBox.h"

namespace {

struct ProgramLog
{
    MLock lock;
    MFileStream file;
};

ProgramLog& TheLog()
{
    static ProgramLog log;
    return log;
}

// A fatal error's text goes into the log before its box is shown.
void LogFatalError(const MStringT<60>& text)
{
    WriteToLog(text);
}

// What a question answered without asking, or a report nobody saw, leaves in the log.
void LogDialogLine(const MStringT<60>& text)
{
    WriteToLog(text);
}

// The display went while the program ran: its last line, if the log can take it at once.
void LogDisplayLoss(const char* line)
{
    MProgramLog::TryWriteLine(MStringT<60>(line));
}

/// Lines written by others (stamped already) into the log, each under the log's lock.
class LogLines final : public MStream
{
public:
    void WriteLine(const MStringT<60>& text, char /*unixLineEnd*/) override
    {
        ProgramLog& log = TheLog();
        MLockerT<1> locker(log.lock);
        if (!log.file.IsOpen())
            return;
        try {
            log.file.WriteLine(text, 0);
            log.file.Flush();
        } catch (const MException&) {
            // A log that cannot be written loses the line, not the transfer that wrote it.
        }
    }
    bool IsOpen() override { return MProgramLog::IsOpen(); }
    void Flush() override {}
};

} // namespace

MStream* MProgramLog::GetStream()
{
    static LogLines stream;
    return &stream;
}

MStringT<60> MProgramLog::Open(const MStringT<60>& path)
{
    ProgramLog& log = TheLog();
    MLockerT<1> locker(log.lock);
    log.file.Close();
    MSet<unsigned char> mode = MFileMode::Write;
    try {
        log.file.Open(path, mode.With(MFileMode::Create));
    } catch (const MException& e) {
        log.file.Close();
        return e.message;
    }
    if (!log.file.IsOpen())
        return MStringT<60>("The log ") << path << MStringT<60>(" could not be opened.");
    MSetFatalErrorLog(&LogFatalError);
    MQuestionRules::SetLog(&LogDialogLine);
    MSetDisplayLossLog(&LogDisplayLoss);
    return MStringT<60>();
}

void MProgramLog::Close()
{
    ProgramLog& log = TheLog();
    MLockerT<1> locker(log.lock);
    log.file.Close();
    // Only ours is removed: a test or a later layer may have put its own in place.
    if (MFatalErrorLog previous = MSetFatalErrorLog(nullptr); previous != &LogFatalError)
        MSetFatalErrorLog(previous);
    if (MQuestionRules::LogSink previous = MQuestionRules::SetLog(nullptr); previous != &LogDialogLine)
        MQuestionRules::SetLog(previous);
    if (MDisplayLossLog previous = MSetDisplayLossLog(nullptr); previous != &LogDisplayLoss)
        MSetDisplayLossLog(previous);
}

bool MProgramLog::IsOpen()
{
    ProgramLog& log = TheLog();
    MLockerT<1> locker(log.lock);
    return log.file.IsOpen();
}

bool MProgramLog::TryWriteLine(const MStringT<60>& text)
{
    ProgramLog& log = TheLog();
    MStringT<60> line = MDateTime::GetCurrent().GetString();
    line << MStringT<60>(" ") << text;
    // The lock is recursive: held by this very thread, a line may be half written.
    if (log.lock.IsOwnedByCurrentThread() || !log.lock.Enter(/*wait=*/false, /*mode=*/1, /*spin=*/false))
        return false;
    bool written = false;
    if (log.file.IsOpen()) {
        try {
            log.file.WriteLine(line, 0);
            log.file.Flush();
            written = true;
        } catch (const MException&) {
            // A full disk: the line is lost, as the process is about to be.
        }
    }
    log.lock.Exit(/*mode=*/1);
    return written;
}

void WriteToLog(MStringT<60> text)
{
    ProgramLog& log = TheLog();
    // The stamp is taken before the lock so a slow clock never holds the other thread up; the
    // whole line, write and flush happen under it, so each call is one unbroken line.
    MStringT<60> line = MDateTime::GetCurrent().GetString();
    line << MStringT<60>(" ") << text;
    MLockerT<1> locker(log.lock);
    if (!log.file.IsOpen())
        return;
    try {
        log.file.WriteLine(line, 0);
        log.file.Flush();
    } catch (const MException& e) {
        try {
            log.file.Flush();
            log.file.WriteLine(MStringT<60>("Exception in WriteToLog! ") << e.message, 0);
            log.file.Flush();
        } catch (const MException&) {
            // The log cannot take even that (a full disk): the line is lost, the work goes on.
        }
    }
}
