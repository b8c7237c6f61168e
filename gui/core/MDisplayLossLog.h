#pragma once

/// Where a window system that has lost its display leaves one line before it ends the process.
/// The loss may be met on any thread and while the log's lock is held there or elsewhere, so the
/// writer never waits: the program log installs one that tries its lock once.
using MDisplayLossLog = void (*)(const char* line);

/// Installs the writer (null removes it); returns the previous one. Any thread.
MDisplayLossLog MSetDisplayLossLog(MDisplayLossLog log);
/// Hands line (ASCII) to the installed writer; does nothing without one.
void MLogDisplayLoss(const char* line);
