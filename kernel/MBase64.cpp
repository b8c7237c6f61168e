/*
 * Builds the decode table at compile time from the alphabet itself, so both directions agree and
 * the table is ready before any code runs.
 */
#include "kernel/MBase64.h"

namespace {

constexpr std::array<uint8_t, 256> MakeDecodeTable()
{
    std::array<uint8_t, 256> table{};
    for (auto& entry : table)
        entry = MBase64::kInvalid;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(MBase64::Characters[i])] = static_cast<uint8_t>(i);
    table['\n'] = MBase64::kSkip;
    table['='] = MBase64::kEnd;
    return table;
}

} // namespace

constinit const std::array<uint8_t, 256> MBase64::CharactersDecode = MakeDecodeTable();
