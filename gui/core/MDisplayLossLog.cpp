#include "gui/core/MDisplayLossLog.h"

#include <atomic>

namespace {
std::atomic<MDisplayLossLog> gDisplayLossLog{nullptr};
} // namespace

MDisplayLossLog MSetDisplayLossLog(MDisplayLossLog log)
{
    return gDisplayLossLog.exchange(log);
}

void MLogDisplayLoss(const char* line)
{
    if (const MDisplayLossLog log = gDisplayLossLog.load())
        log(line);
}
