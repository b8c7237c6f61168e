#pragma once

#include "kernel/MString.h"

#include <cstdint>

/// A one-pass table that replaces chosen characters (codes below 256) by texts. Holds its 256
/// replacement texts by value. Filled by one thread, then read-only and usable from any thread.
class MCharReplacer
{
public:
    MCharReplacer() = default;

    /// Makes every later Replace write replacement in place of c; c must be below 256.
    void SetReplacement(MChar c, const MStringT<60>& replacement);
    /// The text with every chosen character replaced; the same text (shared) when none occurs.
    [[nodiscard]] MStringT<60> Replace(const MStringT<60>& text) const;

private:
    uint8_t mFlags[256] = {};
    MStringT<60> mTexts[256];
};
