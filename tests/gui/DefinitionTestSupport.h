#pragma once

// Definition trees for tests, parsed from XML text. Test-only.

#include "io/MMemoryStream.h"
#include "xml/MXmlItem.h"

#include <memory>
#include <string>

/// The root element of the XML text.
inline std::unique_ptr<MXmlItem> Definition(const std::string& xml)
{
    std::string bytes = xml;
    MMemoryStream stream;
    stream.Attach(bytes.data(), static_cast<long long>(bytes.size()));
    auto item = std::make_unique<MXmlItem>();
    item->LoadXML(stream);
    return item;
}
