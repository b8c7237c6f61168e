// Fetches and loads the three lists of a download server as the installer does at start-up and
// prints what they hold: vantreel_fetch_lists SERVER CA_BUNDLE
// (SERVER: "https://host:port"; CA_BUNDLE: the CA to trust, e.g. serve_server_tree.py's).
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MHTTPStream.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SERVER CA_BUNDLE\n", argv[0]);
        return 2;
    }
    MainServer = argv[1];
    Server = MainServer;
    MHTTPStream::GetSettings().extraCABundle = argv[2];
    Vantreel vantreel("");
    const char* names[] = {"VantreelDefinition.mbx", "PRODUCTSX.xml", "PACKAGEDATABASE.xml"};
    MXmlItem* trees[] = {&vantreel.InstallerDefinition, &vantreel.AddonList, &vantreel.PackageDatabase};
    for (int i = 0; i < 3; ++i) {
        const Vantreel::MListFetch fetch = vantreel.FetchList(names[i], *trees[i]);
        if (fetch.outcome != Vantreel::MListFetch::Loaded) {
            std::fprintf(stderr, "%s: %s\n", names[i], fetch.error.GetSTDString().c_str());
            return 1;
        }
    }
    std::printf("%d plug-ins, %d packages, %d add-ons, %d package entries\n",
                vantreel.InstallerDefinition.GetSubItemCountRecursive("item"),
                vantreel.InstallerDefinition.GetSubItemCountRecursive("files"),
                vantreel.AddonList.GetSubItemCountRecursive("item"),
                vantreel.PackageDatabase.GetSubItemCountRecursive("packages"));
    return 0;
}
