#pragma once

#include "kernel/MString.h"

/// An attribute or element name as the style's XML items are keyed.
inline MStringAndHashT<24> Key(const char* name)
{
    return MStringAndHashT<24>(MStringT<60>(name));
}
