#pragma once
// A server script of tests/tools started as a child: it prints one JSON line once it serves, and
// stops (removing what it made) when its standard input closes, also when this program dies.
#include "tests/support/TestChildren.h"

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class TestServerScript
{
public:
    /// Starts python3 on tests/tools/<script>; Line() stays empty when it did not start.
    explicit TestServerScript(const std::string& script)
    {
        int toServer[2], fromServer[2];
        // Not inherited by other children: the input must close when this program ends.
        if (pipe2(toServer, O_CLOEXEC) != 0 || pipe2(fromServer, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
        posix_spawn_file_actions_addclose(&actions, toServer[1]);
        posix_spawn_file_actions_addclose(&actions, fromServer[0]);
        const std::string path = std::string(getenv("VANTREEL_SOURCE_DIR")) + "/tests/tools/" + script;
        char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(path.c_str()), nullptr};
        const int spawned = posix_spawnp(&mPid, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toServer[0]);
        close(fromServer[1]);
        mStdin = toServer[1];
        if (spawned != 0) {
            close(fromServer[0]);
            return;
        }
        // The first line tells the ports once every server listens; a minute is a hang guard.
        char c;
        pollfd ready{fromServer[0], POLLIN, 0};
        while (poll(&ready, 1, 60000) > 0 && read(fromServer[0], &c, 1) == 1 && c != '\n')
            mLine += c;
        close(fromServer[0]);
    }
    TestServerScript(const TestServerScript&) = delete;
    TestServerScript& operator=(const TestServerScript&) = delete;
    ~TestServerScript()
    {
        close(mStdin);
        if (mPid > 0)
            WaitTestChild(mPid, 30000);
    }

    /// The text of "key" in the script's line; empty when missing.
    std::string ReadText(const std::string& key) const { return ReadText(mLine, key); }
    /// The number of "key" in the script's line; 0 when missing.
    int ReadNumber(const std::string& key) const { return ReadNumber(mLine, key); }

    /// The text of "key": "..." in one line of JSON; empty when missing.
    static std::string ReadText(const std::string& json, const std::string& key)
    {
        const size_t at = json.find("\"" + key + "\": \"");
        if (at == std::string::npos)
            return {};
        const size_t start = at + key.size() + 5;
        return json.substr(start, json.find('"', start) - start);
    }
    /// The number of "key": n in one line of JSON; 0 when missing.
    static int ReadNumber(const std::string& json, const std::string& key)
    {
        const size_t at = json.find("\"" + key + "\": ");
        return at == std::string::npos ? 0 : std::atoi(json.c_str() + at + key.size() + 4);
    }

private:
    std::string mLine;
    pid_t mPid = -1;
    int mStdin = -1;
};
