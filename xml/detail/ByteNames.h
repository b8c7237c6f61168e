#pragma once

#include "kernel/MString.h"
#include "xml/detail/ByteScan.h"
#include "xml/detail/SharedName.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

/// Shared names found by their UTF-8 bytes. A load meets the same few names again and again,
/// so each is converted and looked up in the process's table once, not once per element.
/// Direct-mapped: a collision only costs another look-up. One reader uses it at a time.
template <class Text>
class MByteNameCache
{
public:
    using Entry = SharedNames::Entry<Text>;

    /// The table entry of the name in bytes (UTF-8 as the reader scans it); null when the
    /// table will not take the name.
    const Entry* Find(const uint8_t* bytes, std::size_t size)
    {
        uint32_t hash = 2166136261u;
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 16777619u;
        Slot& slot = mSlots[hash & (kSlots - 1)];
        if (slot.entry != nullptr && slot.bytes.size() == size &&
            std::memcmp(slot.bytes.data(), bytes, size) == 0)
            return slot.entry;
        MStringT<60> text;
        ByteScan::AppendText(text, bytes, size);
        const Entry* entry;
        if constexpr (std::is_same_v<Text, MStringT<60>>) {
            entry = SharedNames::Find(text);
        } else {
            Text hashed;
            hashed.SetString(MStringT<24>(text));
            entry = SharedNames::Find(hashed);
        }
        if (entry != nullptr) {
            slot.bytes.assign(reinterpret_cast<const char*>(bytes), size);
            slot.entry = entry;
        }
        return entry;
    }

private:
    static constexpr std::size_t kSlots = 256;
    struct Slot
    {
        std::string bytes;
        const Entry* entry = nullptr;
    };
    Slot mSlots[kSlots];
};
