#pragma once
// The loopback HTTPS servers of tests/tools/https_test_server.py (nginx and a fault-injecting
// TLS server with a throwaway CA), started once per program and stopped at its end, also when the
// program dies: the script stops when its standard input closes.
#include "tests/io/TestServerScript.h"

#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

    /// nginx's access log with a line for every request answered so far. nginx writes a request's
    /// line only after its answer has gone, so a client may read the log before it is there; a
    /// request of this one's own, answered after those by the server's one worker, is waited for
    /// (a minute at most, only against a hang). Empty when that request failed.
    std::string ReadSettledAccessLog() const
    {
        static std::atomic<int> count{0};
        const std::string mark = "/.settled-" + std::to_string(++count);
        CURL* curl = curl_easy_init();
        if (curl == nullptr)
            return {};
        const std::string url = Url(mark.substr(1));
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
        const CURLcode answered = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (answered != CURLE_OK)
            return {};
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            std::ifstream file(work + "/access.log");
            std::stringstream text;
            text << file.rdbuf();
            if (text.str().find(mark + " ") != std::string::npos || std::chrono::steady_clock::now() > limit)
                return text.str();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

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
