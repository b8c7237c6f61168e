#pragma once

#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "kernel/MList.h"
#include "kernel/MString.h"
#include "xml/MAttribute.h"
#include "xml/MXmlItem.h"

/// The container of built-in resources and style files: three 32-bit words (0, the definition's
/// size D, the data block's size N), a definition tree naming each resource by id, then the data
/// block with every resource's bytes, raw or one zlib stream each. Resources are read as
/// streams by id. Every item's range is checked against the data block. One thread at a time.
class MResourceLibrary
{
public:
    /// One resource: a window into the library's data block.
    class Item
    {
    public:
        /// The resource's content from its start: the window itself, or a zlib decompressor
        /// over it for a compressed resource.
        MStream& GetStream();
        /// The stored bytes, rewound. Raises "Attempt to attach compressed resource using
        /// memory-stream." (code 0) for a compressed resource.
        MMemoryStream& GetMemoryStream();
        /// The resource's id.
        const MStringT<60>& GetID() const { return mID; }
        /// True when the stored bytes are one zlib stream.
        bool IsCompressed() const { return mCompressed != 0; }

    private:
        friend class MResourceLibrary;
        MStringT<60> mID;
        MMemoryStream mMemory;
        MZLibStream mZLib;
        char mCompressed = 0;
    };

    static const MStringT<60> RootName;                   ///< "resources"
    static const MStringT<60> ItemName;                   ///< "resource", the prefix of item names
    static const MStringT<60> StyleFileExt;               ///< "mstyle"
    static const MStringAndHashT<24> AttributeID;         ///< "id"
    static const MStringAndHashT<24> AttributeCompressed; ///< "compressed"
    static const MStringAndHashT<24> AttributeOffset;     ///< "offset"
    static const MStringAndHashT<24> AttributeSize;       ///< "size"

    /// Empty.
    MResourceLibrary() = default;
    MResourceLibrary(const MResourceLibrary&) = delete;
    MResourceLibrary& operator=(const MResourceLibrary&) = delete;
    /// Clears; borrowed memory is left alone.
    ~MResourceLibrary();

    /// Loads in place from the stream's position: definition and data stay in the stream's
    /// block, which must outlive the library. Raises "Could not read the required data from
    /// stream." (code 256) and "Invalid resource library format (sizes {0} and {1})." when the
    /// sizes do not fit the block, and the errors of DetectResources.
    void Load(MMemoryStream& stream);
    /// Loads from any stream, copying the data block. Raises as Load(MMemoryStream&).
    void Load(MStream& stream);
    /// Loads the file. Opening errors pass.
    void Load(const MStringT<60>& path);
    /// Writes the library with the definition as compressed MBX and the data block unchanged.
    void Save(MStream& stream) const;
    /// Builds the items from the definition's "resources" element (made when missing). Raises
    /// the missing-attribute error and "Resource {0} lies outside the library's data." (code 0);
    /// items made before an error stay.
    void DetectResources();
    /// The item of the id (compared ignoring case and diacritics). Raises "Cannot find
    /// requested resource ({0})." (code 0).
    Item& Get(const MStringT<60>& id);
    /// True when an item has the id.
    [[nodiscard]] bool Exists(const MStringT<60>& id) const;
    /// Deletes the items, clears the definition and lets go of the data block.
    void Clear();
    /// The definition tree.
    MXmlItem& GetDefinition() { return mDefinition; }
    /// The items in definition order.
    int GetCount() const { return mItems.GetCount(); }

private:
    /// The item of the id; null when none.
    Item* Find(const MStringT<60>& id) const;
    /// Reads the three header words; returns D and N.
    static void ReadHeader(MStream& stream, int32_t& definitionSize, int32_t& dataSize);

    MXmlItem mDefinition;
    MList<Item> mItems;
    mutable MMemoryStream mData; // owned, or attached to the caller's block (sizes are read in const members)
};
