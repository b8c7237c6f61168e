// One whole process decoding and merging an exchange reply into an empty exchange folder, for
// the whole-process pair of the exchange benchmark: exchange_reply_ours REPLY prints the count
// of presets merged; exchange_reply_ours --write REPLY COUNT writes a reply of COUNT presets.
#include "bench/presets/ExchangeReplyText.h"
#include "presets/MPresetManager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--write") {
        std::ofstream out(argv[2], std::ios::binary);
        out << MakeExchangeReply(std::atoi(argv[3]));
        return out.good() ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: exchange_reply_ours REPLY | --write REPLY COUNT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string reply = body.str();
    MXmlItem root(MStringT<60>("kindpresets"));
    const MPresetManager::ExchangeMergeResult merged = MPresetManager::MergeExchangeReply(
        root, reply.data(), static_cast<long long>(reply.size()), MDateTime::GetCurrentUTC(), nullptr);
    if (!merged.errors.IsEmpty())
        std::fprintf(stderr, "%s\n", merged.errors.GetSTDString().c_str());
    std::printf("presets %d\n", merged.added);
    return 0;
}
