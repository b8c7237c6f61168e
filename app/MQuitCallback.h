#pragma once

#include <functional>

/// The process-wide quit callback: what a request to end the program does (Ctrl+Q, closing the
/// main window through the window manager, SIGINT, SIGTERM). Empty at start; the application
/// module stores it before its loop and clears it before the controller it names dies. GUI
/// thread only.
void SetMacQuitCallback(std::function<void()> callback);
/// Runs the stored callback; nothing when none is stored.
void RunMacQuitCallback();

/// Silent runs: SIGINT and SIGTERM set a flag and write an 8-byte 1 to wakeDescriptor (when not
/// -1), so a waiting loop wakes; the main thread then runs the callback (TakeQuitRequest).
void InstallQuitSignals(int wakeDescriptor);
/// Restores the default handling of both signals.
void RemoveQuitSignals();
/// True once per signal received since the last call.
bool TakeQuitRequest();
/// True while a signal received has not been taken by TakeQuitRequest; any thread.
bool IsQuitRequested();
