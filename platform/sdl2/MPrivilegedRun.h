#pragma once

#include <string>
#include <vector>

/// Runs the permission helper (a fixed program of ours) with administrator rights: through
/// pkexec with the argument vector, and where pkexec is missing or fails, through a terminal
/// running sudo with the same vector. No shell ever sees the arguments. The helper's report
/// (its standard output) and each step go to the log file, one line each.
class MPrivilegedRun
{
public:
    /// The helper next to the program, else the installed one.
    MPrivilegedRun();

    /// Runs helper arguments...; 0 success, -128 the prompt was dismissed, -1 an empty
    /// argument vector or no helper, else the failing exit status. Never throws.
    int Run(const std::vector<std::string>& arguments, const std::string& logPath);

    /// The helper program's absolute path.
    std::string HelperPath;
    /// Wait before the one retry of a failed attempt.
    int RetryDelayMs = 1000;
};

/// Appends text and a line feed to the file at path, creating it; every error is ignored.
void AppendToLogFile(const std::string& path, const std::string& text);
