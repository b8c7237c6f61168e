#pragma once

#include "kernels/MArray_Float.h"

/// Scaled copies that either write or add, as the mixing loops need them.
namespace MArrayOp {

/// destination = source x factor, or with add destination += source x factor.
template <class T>
void MultiplyOrAdd(T* destination, const T* source, int count, T factor, char add)
{
    if (add) {
        MArray_MultiplyAdd_FloatPtr(destination, source, count, factor);
        return;
    }
    for (int i = 0; i < count; ++i)
        destination[i] = source[i] * factor;
}

/// destination = a x b element by element, or with add destination += a x b.
template <class T>
void MultiplyArraysOrAdd(T* destination, const T* a, const T* b, int count, char add)
{
    if (add)
        for (int i = 0; i < count; ++i)
            destination[i] += a[i] * b[i];
    else
        for (int i = 0; i < count; ++i)
            destination[i] = a[i] * b[i];
}

} // namespace MArrayOp
