/*
 * Converts UTF-8 bytes to the program's string type and stores such strings as XML attributes; Set
 * passes its value through Text, while the attribute name is built directly from the C string.
 */
#pragma once
// Texts and attributes from UTF-8 bytes, for the installer benchmarks' fixtures.
#include "io/MVariant.h"
#include "kernel/MBuffer.h"
#include "kernel/MString.h"
#include "xml/MXmlItem.h"

#include <string>

inline MStringT<60> Text(const std::string& bytes)
{
    MStringT<60> text;
    MBuffer buffer;
    buffer.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
    text.SetUTF8(buffer);
    return text;
}

inline void Set(MXmlItem& item, const char* name, const std::string& value)
{
    MVariant text;
    text.SetString(Text(value));
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), text);
}
