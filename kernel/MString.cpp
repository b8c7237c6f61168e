/*
 * Encodes text as UTF-8 and instantiates the string class for the sizes the header declares
 * extern.
 */
#include "kernel/MString.h"

#include "kernel/MStringFormatter.h"
#include "kernel/MUTF8.h"
#include "kernel/detail/MStringConvert.h"
#include "kernel/detail/MStringEdit.h"
#include "kernel/detail/MStringNumber.h"

template <int N>
std::string MStringT<N>::GetSTDString() const
{
    // Worst case: a 16-bit unit takes at most three UTF-8 bytes, so 5 characters reserve 15.
    std::string result(3 * static_cast<std::size_t>(mLength), '\0');
    VisitText([&](const auto* chars) {
        // The returned byte count cuts off the unused tail.
        result.resize(MEncodeUTF8To(chars, mLength, reinterpret_cast<uint8_t*>(result.data())));
    });
    return result;
}

// Every member of the string classes is compiled here, once.
template class MStringT<60>;
template class MStringT<24>;
template class MStringT<16>;
template class MStringT<4>;
// Instantiating the class does not instantiate its member templates, so each size needs its own
// line.
template void MStringT<60>::SaveWithSize<int>(MStreamWriter&) const;
template void MStringT<24>::SaveWithSize<int>(MStreamWriter&) const;
template void MStringT<16>::SaveWithSize<int>(MStreamWriter&) const;
template void MStringT<4>::SaveWithSize<int>(MStreamWriter&) const;
