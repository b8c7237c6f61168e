#pragma once

// Small helpers of the value tests: definition elements from attribute lists, texts as
// std::string. Test-only.

#include "kernel/MString.h"
#include "xml/MXmlItem.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

/// The UTF-8 bytes of a text.
inline std::string Utf8(const MStringT<60>& text)
{
    return text.GetSTDString();
}

/// A value element with text attributes, as a definition file gives them.
inline std::unique_ptr<MXmlItem>
Element(std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    auto element = std::make_unique<MXmlItem>("value");
    for (const auto& [name, text] : attributes) {
        MVariant value;
        value.SetString(MStringT<60>(text));
        element->SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), value);
    }
    return element;
}
