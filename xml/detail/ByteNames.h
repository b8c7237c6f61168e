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
    /// table will not take the name. available (at least size) bytes may be read from bytes.
    const Entry* Find(const uint8_t* bytes, std::size_t size, std::size_t available)
    {
        // The slot is chosen by the length and the first eight bytes, which tell most names apart.
        uint64_t head = 0;
        if (available >= 8) {
            std::memcpy(&head, bytes, 8);
            if (size < 8)
                head &= (uint64_t(1) << (size * 8)) - 1;
        } else {
            std::memcpy(&head, bytes, size < 8 ? size : 8);
        }
        const uint64_t hash = (head ^ (size * 0x9E3779B97F4A7C15u)) * 0xFF51AFD7ED558CCDu;
        Slot& slot = mSlots[hash >> (64 - kSlotBits)];
        if (slot.entry != nullptr && slot.head == head && slot.bytes.size() == size &&
            (size <= 8 || std::memcmp(slot.bytes.data() + 8, bytes + 8, size - 8) == 0))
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
            slot.head = head;
            slot.entry = entry;
        }
        return entry;
    }

private:
    static constexpr int kSlotBits = 8;
    struct Slot
    {
        uint64_t head = 0;
        std::string bytes;
        const Entry* entry = nullptr;
    };
    Slot mSlots[std::size_t(1) << kSlotBits];
};
