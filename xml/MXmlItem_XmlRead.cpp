// The XML text reader's entry points of MXmlItem.
#include "xml/MXmlItem.h"

#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MException.h"
#include "xml/MWordParser.h"
#include "xml/MXMLParser.h"
#include "xml/detail/Arena.h"
#include "xml/detail/PoolScope.h"
#include "xml/detail/StoredForms.h"

#include <optional>

namespace {

constexpr std::size_t kXmlArenaLoadSize = 256 << 10;

} // namespace

void MXmlItem::LoadXML(MStream& stream)
{
    const MXmlPoolScope scope;
    Clear();
    MWordParser parser(stream);
    // Small documents (settings, presets) stay in the pools: a block is worth it for big ones.
    std::optional<MXmlArena::Scope> arena;
    if (parser.GetSize() >= kXmlArenaLoadSize)
        arena.emplace();
    MLibraryInternals::MXMLParser builder(*this);
    if (!builder.Process(parser))
        throw MException("", "Error parsing a XML file.", 0);
    if (GetName().IsEmpty())
        throw MException("", "The XML does not contain any elements.", 0);
}

void MXmlItem::LoadXMLCompressed(MStream& stream)
{
    StoredForms::LoadInflatedOrPlain(stream, MaxInflatedSize.load(std::memory_order_relaxed),
                                     [this](MStream& source) { LoadXML(source); });
}

void MXmlItem::LoadXML(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    LoadXML(file);
}
