#pragma once

#include "kernel/MString.h"

class MStream;

/// The program log "log.txt" in the settings folder: one line per WriteToLog, stamped with the
/// local date and time, ended by CR LF and flushed at once. One lock guards the file, so lines
/// written from the GUI thread and the download thread never mix. The process owns one log.
class MProgramLog
{
public:
    /// Opens (creating anew, so a run starts with an empty log) the file at path; any earlier
    /// log is closed first. Gives the reason when it cannot be opened (empty when it is): the
    /// log then stays closed and the run goes on. An open log also takes the text of every
    /// MShowFatalError, so a start that fails early leaves its reason.
    static MStringT<60> Open(const MStringT<60>& path);
    /// Closes the log; later lines are dropped, and fatal errors are no longer logged.
    static void Close();
    /// True while lines are written.
    [[nodiscard]] static bool IsOpen();
    /// Appends the stamped line as WriteToLog does, but only when the log's lock is free at once
    /// (for a last line written where the lock may be held); false when it was not written.
    static bool TryWriteLine(const MStringT<60>& text);
    /// A stream whose lines (already stamped by their writer, as the HTTP client's are) join
    /// the log under its lock; open while the log is. The process owns it.
    [[nodiscard]] static MStream* GetStream();
};

/// Appends "YYYY-MM-DD hh:mm:ss text" and CR LF to the open log (UTF-8) and flushes it; does
/// nothing while the log is closed. A failed write is followed by one line "Exception in
/// WriteToLog! " and the message; a failure of that line is dropped, so a log that cannot be
/// written never fails its caller.
void WriteToLog(MStringT<60> text);
