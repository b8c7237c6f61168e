#pragma once

#include "xml/MAttribute.h"
#include "xml/MMLParser.h"

class MXmlItem;

namespace MLibraryInternals {

/// The tree builder of the XML reader: each start tag appends an item (the first names the
/// item being loaded), each end tag walks back up, texts are appended to the current item's
/// value. Borrows the item being loaded, which the caller owns. Not thread-safe.
class MXMLParser final : public MMLParser<MAttribute, MAttributeList>
{
public:
    /// Builds into root; no current item yet.
    explicit MXMLParser(MXmlItem& root) : mRoot(root) {}

    /// Opens an item (attributes moved to it) or closes the current one; true once the root
    /// closes. Raises "Unexpected closing element, no current element exists." and "Invalid
    /// closing element name." (code 256, with the content prefix).
    bool ProcessTag(const MStringT<60>& name, MAttributeList& attributes, char closing) override;
    /// Appends the trimmed text to the current item's value, one blank after an earlier
    /// piece. Raises "Text outside of any element. '{0}'" (code 0) before the first element.
    bool ProcessText(const MStringT<60>& text) override;

private:
    MXmlItem& mRoot;
    MXmlItem* mCurrent = nullptr;
};

} // namespace MLibraryInternals
