#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

/// True when python3 can be started; tests that check against Python skip otherwise.
inline bool HasPython3()
{
    return std::system("command -v python3 >/dev/null 2>&1") == 0;
}

/// Runs a fixed command line through the shell and returns what it wrote to standard output.
inline std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    pclose(pipe);
    return output;
}

/// Writes script to a temporary file, runs it with python3 on input (given as standard input)
/// and returns its standard output.
inline std::string RunPython(const std::string& script, const std::string& input, const std::string& name)
{
    // Named after the process too: other test programs may run the same script at once.
    const std::string stem = testing::TempDir() + name + "-" + std::to_string(getpid());
    const std::string scriptPath = stem + ".py";
    const std::string inputPath = stem + ".txt";
    if (FILE* file = std::fopen(scriptPath.c_str(), "w")) {
        std::fputs(script.c_str(), file);
        std::fclose(file);
    }
    if (FILE* file = std::fopen(inputPath.c_str(), "w")) {
        std::fwrite(input.data(), 1, input.size(), file); // zero bytes too (UTF-16)
        std::fclose(file);
    }
    std::string output = RunCommand("python3 " + scriptPath + " < " + inputPath);
    std::remove(scriptPath.c_str());
    std::remove(inputPath.c_str());
    return output;
}
