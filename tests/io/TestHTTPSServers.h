#pragma once
// The loopback HTTPS servers of tests/tools/https_test_server.py (nginx and a fault-injecting
// TLS server with a throwaway CA), started once per program and stopped at its end, also when the
// program dies: the script stops when its standard input closes.
#include "tests/io/TestServerScript.h"

#include <string>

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

    int port = 0, wrongPort = 0, wrongNamePort = 0, closedPort = 0, faultPort = 0, latePort = 0,
        stallPort = 0, http2Port = 0;
    std::string ca, work;

private:
    HTTPSServers()
    {
        port = mScript.ReadNumber("port");
        wrongPort = mScript.ReadNumber("wrong_port");
        wrongNamePort = mScript.ReadNumber("wrong_name_port");
        closedPort = mScript.ReadNumber("closed_port");
        faultPort = mScript.ReadNumber("fault_port");
        latePort = mScript.ReadNumber("late_port");
        stallPort = mScript.ReadNumber("stall_port");
        http2Port = mScript.ReadNumber("h2_port");
        ca = mScript.ReadText("ca");
        work = mScript.ReadText("work");
    }

    TestServerScript mScript{"https_test_server.py"};
};
