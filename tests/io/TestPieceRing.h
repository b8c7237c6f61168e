#pragma once

#include "io/MPieceRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

/// Every piece joined, each checked to follow the bytes handed out before it.
inline std::string TakeAllPieces(MPieceRing& pieces)
{
    std::string joined;
    for (MPieceRing::Piece piece = pieces.Next(); piece.data != nullptr; piece = pieces.Next()) {
        const size_t before = std::min<size_t>(joined.size(), MPieceRing::kHistory);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece.data) - before, before),
                  joined.substr(joined.size() - before));
        joined.append(reinterpret_cast<const char*>(piece.data), static_cast<size_t>(piece.size));
    }
    return joined;
}
