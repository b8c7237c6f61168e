// Fetching and loading the three server lists of a catalogue of 100 plug-ins and 200 packages
// (and 60 add-ons) from nginx over TLS on loopback, against curl fetching the same three files:
// in the process (ours against libcurl's easy interface, a new handle per file as ours makes)
// and as whole processes (vantreel_fetch_lists against the curl program).
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MHTTPStream.h"
#include "tools/servertree/ServerTree.h"
#include "xml/MXmlItem.h"

#include "../../tests/io/TestHTTPSServers.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <string>

namespace {

// The order matters: BM_FetchAndLoadLists pairs entry i with entry i of its trees array, so a
// change here needs the same change there.
const char* const kLists[] = {"VantreelDefinition.mbx", "PRODUCTSX.xml", "PACKAGEDATABASE.xml"};

// Built once, by the first benchmark that asks for it, and shared by the rest; each must check
// ready before using the addresses.
struct ServedCatalogue
{
    bool ready = false;
    std::string server, ca;

    static ServedCatalogue& Get()
    {
        static ServedCatalogue catalogue;
        return catalogue;
    }

private:
    ServedCatalogue()
    {
        const HTTPSServers& servers = HTTPSServers::Get();
        if (!servers.IsRunning())
            return;
        server = "https://127.0.0.1:" + std::to_string(servers.port);
        ca = servers.ca;
        MXmlItem description("ServerTree");
        MXmlItem& generate = description.AddSubItem("generate");
        // The first pair is spelled out to fix the element type; the braced ones after it take
        // that type.
        for (const auto& [name, value] :
             {std::pair{"plugins", "100"}, {"packages", "200"}, {"addons", "60"}}) {
            MVariant text;
            text.SetString(value);
            generate.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), text);
        }
        ServerTree::Write(description, MStringT<60>(servers.FilePath("").c_str()),
                          MStringT<60>(server.c_str()));
        // BM_FetchAndLoadLists passes neither server nor CA to FetchList, so it relies on these
        // process-wide settings; the peers take theirs from the fields instead.
        MainServer = MStringT<60>(server.c_str());
        Server = MainServer;
        MHTTPStream::GetSettings().extraCABundle = MStringT<60>(ca.c_str());
        // Set last, so true means that the tree is written and the settings are in place.
        ready = true;
    }
};

void BM_FetchAndLoadLists(benchmark::State& state)
{
    // The first call generates the tree, which stays out of the timing because it happens before
    // the loop.
    if (!ServedCatalogue::Get().ready) {
        state.SkipWithError("the loopback servers did not start");
        return;
    }
    for (auto _ : state) {
        // A new object per iteration gives each fetch fresh trees; building and destroying it is
        // timed too.
        Vantreel vantreel("");
        MXmlItem* trees[] = {&vantreel.InstallerDefinition, &vantreel.AddonList, &vantreel.PackageDatabase};
        for (int i = 0; i < 3; ++i) {
            if (vantreel.FetchList(kLists[i], *trees[i]).outcome != Vantreel::MListFetch::Loaded)
                state.SkipWithError("a list did not load");
        }
        // Walks the loaded package tree inside the timing, work the curl peers don't have.
        benchmark::DoNotOptimize(vantreel.PackageDatabase.GetSubItemCountRecursive("packages"));
    }
}

size_t Discard(void*, size_t size, size_t count, void* total)
{
    *static_cast<size_t*>(total) += size * count;
    // libcurl takes any count other than the one it delivered as a write error and aborts the
    // transfer: for size 1 and count 16384 this must return 16384.
    return size * count;
}

// The peer in the process: libcurl fetching the same three files, verifying the same CA.
void BM_LibcurlFetchLists(benchmark::State& state)
{
    const ServedCatalogue& catalogue = ServedCatalogue::Get();
    if (!catalogue.ready) {
        state.SkipWithError("the loopback servers did not start");
        return;
    }
    for (auto _ : state) {
        for (const char* list : kLists) {
            // The handle owns its connection cache, so each of the three files pays for its own
            // connection and TLS handshake. One handle outside this loop could reuse the
            // connection and change what is compared.
            CURL* curl = curl_easy_init();
            size_t total = 0;
            const std::string url = catalogue.server + "/download/" + list;
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_CAINFO, catalogue.ca.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
            if (curl_easy_perform(curl) != CURLE_OK || total == 0)
                state.SkipWithError("curl failed");
            curl_easy_cleanup(curl);
        }
    }
}

// Whole processes: our program against curl's, each fetching the three files.
void BM_ProcessFetchLists(benchmark::State& state, bool ours)
{
    const ServedCatalogue& catalogue = ServedCatalogue::Get();
    if (!catalogue.ready) {
        state.SkipWithError("the loopback servers did not start");
        return;
    }
    std::string command;
    if (ours) {
        command = std::string(VANTREEL_FETCH_LISTS) + " '" + catalogue.server + "' '" + catalogue.ca +
                  "' >/dev/null";
    } else {
        // One curl process gets all three addresses, so it can reuse its connection between them.
        // Each address needs its own -o, or its body would go to standard output.
        command = "curl -sf --cacert '" + catalogue.ca + "'";
        for (const char* list : kLists)
            command += " -o /dev/null '" + catalogue.server + "/download/" + list + "'";
    }
    for (auto _ : state) {
        // The shell that std::system starts is part of the time on both sides.
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the program failed");
    }
}

} // namespace

// Wall time, because waiting for the server, or for a child process below, hardly shows in this
// process's CPU time.
BENCHMARK(BM_FetchAndLoadLists)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibcurlFetchLists)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProcessFetchLists, Ours, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProcessFetchLists, Curl, false)->Unit(benchmark::kMillisecond)->UseRealTime();
