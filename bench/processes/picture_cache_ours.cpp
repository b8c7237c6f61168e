// One whole process filling the plug-ins page's picture cache, for the whole-process pair of the
// picture-cache benchmark: picture_cache_ours SERVER CA SETTINGS NAME... fetches each plug-in's
// picture over the page's one connection into SETTINGS/PluginPictures and decodes it.
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_PluginsPage.h"
#include "io/MHTTPStream.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: picture_cache_ours SERVER CA SETTINGS NAME...\n");
        return 2;
    }
    Server = MStringT<60>(argv[1]);
    MHTTPStream::GetSettings().extraCABundle = MStringT<60>(argv[2]);
    Vantreel owner{MStringT<60>(argv[3])};
    Vantreel::MPluginsPage page(owner);
    std::vector<MBitmap> pictures(static_cast<size_t>(argc - 4));
    int missing = 0;
    for (int i = 4; i < argc; ++i) {
        MBitmap& picture = pictures[static_cast<size_t>(i - 4)];
        page.LoadPicture(MStringT<60>(argv[i]), picture);
        missing += picture.GetWidth() > 0 ? 0 : 1;
    }
    return missing == 0 ? 0 : 1;
}
