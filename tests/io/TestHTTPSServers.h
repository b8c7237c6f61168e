#pragma once
// The loopback HTTPS servers of tests/tools/https_test_server.py (nginx and a fault-injecting
// TLS server with a throwaway CA), started once per program and stopped at its end, also when the
// program dies: the script stops when its standard input closes.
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

// The servers of tests/tools/https_test_server.py, started once for this test program.
class HTTPSServers
{
public:
    static HTTPSServers& Get()
    {
        static HTTPSServers servers;
        return servers;
    }
    bool IsRunning() const { return port != 0; }

    std::string Url(const std::string& path, int which = 0) const
    {
        return "https://127.0.0.1:" + std::to_string(which == 0 ? port : which) + "/" + path;
    }
    std::string FilePath(const std::string& name) const { return work + "/files/" + name; }

    int port = 0, wrongPort = 0, faultPort = 0, latePort = 0, stallPort = 0, http2Port = 0;
    std::string ca, work;

private:
    HTTPSServers()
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
        const std::string script =
            std::string(getenv("VANTREEL_SOURCE_DIR")) + "/tests/tools/https_test_server.py";
        char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()), nullptr};
        const int spawned = posix_spawnp(&mPid, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toServer[0]);
        close(fromServer[1]);
        mStdin = toServer[1];
        if (spawned != 0)
            return;
        // The first line tells the ports once every server listens; a minute is a hang guard.
        std::string line;
        char c;
        pollfd ready{fromServer[0], POLLIN, 0};
        while (poll(&ready, 1, 60000) > 0 && read(fromServer[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fromServer[0]);
        port = ReadNumber(line, "port");
        wrongPort = ReadNumber(line, "wrong_port");
        faultPort = ReadNumber(line, "fault_port");
        latePort = ReadNumber(line, "late_port");
        stallPort = ReadNumber(line, "stall_port");
        http2Port = ReadNumber(line, "h2_port");
        ca = ReadText(line, "ca");
        work = ReadText(line, "work");
    }
    ~HTTPSServers()
    {
        // Closing its input stops the server, which removes its folder.
        close(mStdin);
        if (mPid > 0)
            WaitTestChild(mPid, 30000);
    }
    static std::string ReadText(const std::string& json, const std::string& key)
    {
        const size_t at = json.find("\"" + key + "\": \"");
        if (at == std::string::npos)
            return {};
        const size_t start = at + key.size() + 5;
        return json.substr(start, json.find('"', start) - start);
    }
    static int ReadNumber(const std::string& json, const std::string& key)
    {
        const size_t at = json.find("\"" + key + "\": ");
        return at == std::string::npos ? 0 : std::atoi(json.c_str() + at + key.size() + 4);
    }

    pid_t mPid = -1;
    int mStdin = -1;
};
