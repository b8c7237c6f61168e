#pragma once

#include "xml/MAttribute.h"
#include "xml/MMLParser.h"
#include "xml/detail/ByteNames.h"

#include <cstddef>
#include <cstdint>
#include <string>

class MXmlItem;

namespace MLibraryInternals {

/// The tree builder of the XML reader: each start tag appends an item (the first names the
/// item being loaded), each end tag walks back up, texts are appended to the current item's
/// value. Borrows the item being loaded, which the caller owns. Not thread-safe.
class MXMLParser final : public MMLParser<MAttribute, MAttributeList>
{
public:
    /// Builds into root; no current item yet. Without plainRounds every round goes through the
    /// tokenizer (the two ways must build the same trees).
    explicit MXMLParser(MXmlItem& root, bool plainRounds = true) : mRoot(root), mPlainRounds(plainRounds) {}

    /// Opens an item (attributes moved to it) or closes the current one; true once the root
    /// closes. Raises "Unexpected closing element, no current element exists." and "Invalid
    /// closing element name." (code 256, with the content prefix).
    bool ProcessTag(const MStringT<60>& name, MAttributeList& attributes, char closing) override;
    /// Appends the trimmed text to the current item's value, one blank after an earlier
    /// piece. Raises "Text outside of any element. '{0}'" (code 0) before the first element.
    bool ProcessText(const MStringT<60>& text) override;

protected:
    /// Takes rounds whose text has no reference and whose tag is a plain start tag (names,
    /// "=" and values in quotation marks without references or line ends), empty-element tag
    /// or end tag, building items straight from the bytes; anything else, or any round that
    /// would raise, is left to the tokenizer.
    int TakePlainRounds(MWordParser& parser, bool& stopped) override;

private:
    /// One attribute of a plain tag: offsets of its name and value in the scanned text.
    struct PlainAttribute
    {
        std::size_t name;
        std::size_t nameEnd;
        std::size_t value;
        std::size_t valueEnd;
        const SharedNames::Entry<MStringAndHashT<24>>* entry; // null: spelled out when built
        bool ascii;
    };
    static constexpr int kMostPlainAttributes = 16;
    /// The name last met at one place, matched against the next one there in one compare.
    template <class Name>
    struct NameHint
    {
        alignas(16) uint8_t bytes[16]; // the name (an attribute's with the "=" after it), zeros
        unsigned mask = 0;             // of the bytes that must match
        unsigned size = 0;             // of the name
        const SharedNames::Entry<Name>* entry = nullptr;
    };
    /// The attribute name last met at one place of one element name: elements of one name
    /// mostly repeat their attributes in the same order.
    using AttributeHint = NameHint<MStringAndHashT<24>>;
    /// The element name last met after one pair of parent and element before.
    using ElementHint = NameHint<MStringT<60>>;
    /// An item a plain round opened and the first 16 bytes at its name (of the name's size),
    /// to tell its end tag's name without a look-up.
    struct OpenName
    {
        alignas(16) uint8_t bytes[16];
        const MXmlItem* item;
        std::size_t size;
    };
    static constexpr int kElementHintBits = 6;
    static constexpr int kMostOpenNames = 32;
    static constexpr int kHintGroupBits = 5;
    static constexpr int kHintedAttributes = 8;
    /// Bytes read between offers to give the text's past back (MWordParser::ReleaseBefore).
    static constexpr std::size_t kReleaseStep = 1 << 20;

    /// True when item's name equals the name in bytes as a tag's name is compared.
    bool HasName(const MXmlItem& item, const uint8_t* bytes, std::size_t size);
    /// Appends a trimmed text without references to the current item's value; flags are what
    /// the scan of the text met.
    void AppendPlainText(const uint8_t* bytes, std::size_t size, unsigned flags);
    /// Sets (or appends to) value the text of bytes as the tokenizer would read it; ascii when
    /// no byte is from 0x80 on.
    void StoreText(MVariant& value, const uint8_t* bytes, std::size_t size, bool append, bool ascii);

    MXmlItem& mRoot;
    MXmlItem* mCurrent = nullptr;
    const bool mPlainRounds;
    MByteNameCache<MStringT<60>> mElementNames;
    MByteNameCache<MStringAndHashT<24>> mAttributeNames;
    PlainAttribute mPlainAttributes[kMostPlainAttributes];
    AttributeHint mAttributeHints[1 << kHintGroupBits][kHintedAttributes];
    ElementHint mElementHints[1 << kElementHintBits];
    const void* mLastOpened = nullptr; // the entry of the name of the item a plain round opened last
    OpenName mOpenNames[kMostOpenNames];
    int mOpenCount = 0; // of mOpenNames, all opened in the current call of TakePlainRounds
    std::string mCollapsed;
    std::string mLatin1;
    std::size_t mNextRelease = 0;
    const uint8_t* mEnd = nullptr; // of the text the plain rounds scan
    bool mCleanText = false;       // the text is clean UTF-8 (MWordParser::IsCleanUTF8)
};

} // namespace MLibraryInternals
