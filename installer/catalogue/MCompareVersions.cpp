/*
 * Ranks two version components by number, then by having a suffix, then by the suffix code; the
 * first difference decides.
 */
#include "installer/catalogue/MCompareVersions.h"

namespace {

struct Component
{
    long long number = 0;
    bool hasSuffix = false;
    int suffix = 0;
};

Component ReadComponent(const MStringT<60>& text)
{
    Component component;
    // Only the first two characters form the number, so "100" is 10 with the suffix "0".
    component.number =
        text.GetSubString(0, text.GetLength() < 2 ? text.GetLength() : 2).GetInt64(10, nullptr);
    if (text.GetLength() >= 3) {
        component.hasSuffix = true;
        // The byte is taken as signed, so 0xE9 becomes -23 and ranks below every ASCII suffix.
        component.suffix = static_cast<signed char>(static_cast<unsigned char>(text[2] & 0xFF));
    }
    return component;
}

} // namespace

int CompareVersions(MStringT<60> first, MStringT<60> second)
{
    const Component a = ReadComponent(first);
    const Component b = ReadComponent(second);
    if (a.number != b.number)
        return a.number < b.number ? -1 : 1;
    // Settled before the codes, so even a negative suffix outranks none: "05" against "05b" gives
    // -1.
    if (a.hasSuffix != b.hasSuffix)
        return a.hasSuffix ? 1 : -1;
    if (a.suffix != b.suffix)
        return a.suffix < b.suffix ? -1 : 1;
    return 0;
}
