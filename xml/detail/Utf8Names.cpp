#include "xml/detail/Utf8Names.h"

#include "kernel/MBuffer.h"

namespace Utf8Names {

std::size_t SequenceLength(const unsigned char* bytes, std::size_t size)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    std::size_t count;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    if (size - 1 < count || bytes[1] < low || bytes[1] > high)
        return 0;
    for (std::size_t k = 2; k <= count; ++k) {
        if ((bytes[k] & 0xC0) != 0x80)
            return 0;
    }
    return count + 1;
}

bool IsWellFormed(const unsigned char* bytes, int length)
{
    const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    for (std::size_t i = 0; i < size;) {
        const std::size_t step = SequenceLength(bytes + i, size - i);
        if (step == 0)
            return false;
        i += step;
    }
    return true;
}

MStringT<60> Decode(const unsigned char* bytes, int length)
{
    MStringT<60> name;
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = bytes[i] < 0x80;
    if (ascii || !IsWellFormed(bytes, length)) {
        name.AppendString(reinterpret_cast<const char*>(bytes), length);
        return name;
    }
    MBuffer buffer;
    buffer.Attach(const_cast<unsigned char*>(bytes), length);
    name.SetUTF8(buffer);
    return name;
}

} // namespace Utf8Names
