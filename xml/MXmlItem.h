#pragma once

#include "io/MVariant.h"
#include "kernel/MList.h"
#include "kernel/MMemoryPool.h"
#include "kernel/MString.h"
#include "kernel/MTreeChained.h"
#include "xml/MAttribute.h"
#include "xml/detail/Arena.h"
#include "xml/detail/SharedName.h"

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>

class MBuffer;
class MEscapeConvertor;
class MKeywordFilter;
class MMbxWindow;
class MStream;
class MStreamTextWriter;
class MStreamWriter;

/// The element node of every tree the program keeps: a name, one value, an ordered chain of
/// attributes and an ordered chain of children. A node owns its attributes and children;
/// nodes and attributes made by the tree come from process-wide pools (those of a large load
/// from blocks of that load), a root may live anywhere. Element names compare ignoring ASCII
/// case and diacritics. Trees take no lock: one thread uses a tree at a time; only the pools
/// are shared (and lock per allocation). The XML text and MBX forms, and loading by content,
/// are members too (one .cpp each).
class MXmlItem : public MTreeChainedT<MXmlItem, (char)0>
{
public:
    class Iterator;
    class IteratorName;
    class IteratorPrefix;
    class IteratorRecursive;

    /// Flag bit set on the root of a tree of presets.
    static constexpr uint8_t kFlagPresetTree = 1;
    /// Flag bit set on the root of a randomised preset tree while it is handed out.
    static constexpr uint8_t kFlagRandomizedTree = 2;
    /// Bytes one load may inflate from a compressed form (256 MiB unless set); more raises
    /// "The data inflates to more than {0} bytes." (code 0).
    static std::atomic<long long> MaxInflatedSize;
    /// Set from the GUI settings: every MBX save writes XML text instead.
    static std::atomic<char> DisableMBX;

    /// Unnamed, the empty text as value, no attributes, no children, no parent.
    MXmlItem() = default;
    /// The same with a name.
    explicit MXmlItem(const MStringT<60>& name) : mName(name) {}
    /// The same with a shared name (the readers look names up once per load).
    explicit MXmlItem(const MSharedNameT<MStringT<60>>& name) : mName(name) {}
    /// A deep copy (name, value, attributes, children) standing alone as a root.
    MXmlItem(const MXmlItem& other);
    /// Frees value, attributes and every child; does not unlink itself from a parent.
    ~MXmlItem();

    /// Clear, then copies name, value, attributes and deep copies of the children; the node
    /// keeps its parent and siblings.
    MXmlItem& operator=(const MXmlItem& other);
    /// Sets each of other's attributes (overwriting same-named ones in place) and appends deep
    /// copies of other's children; name and value stay.
    MXmlItem& operator+=(const MXmlItem& other);
    /// Empties value, attributes, children, caches and flags; name and links stay.
    void Clear();

    /// A slot from the blocks of the large load under way on this thread (MXmlArena), else from
    /// MXmlItemPool(). Throws std::bad_alloc. Inline: the bump of a load costs less than a call.
    static void* operator new([[maybe_unused]] std::size_t size)
    {
        assert(size == sizeof(MXmlItem) && "pooled slots hold items only");
        if (void* slot = MXmlArena::Alloc(sizeof(MXmlItem)))
            return slot;
        return AllocFromPool();
    }
    /// Gives the slot back to its block or to MXmlItemPool(), on any thread.
    static void operator delete(void* slot) noexcept;
    /// Tells the load blocks of a change in a chain of children (see MChainListT).
    static void OnChainEdit(const void* chain, const MXmlItem* item, int change)
    {
        MXmlArena::ChainEdited(chain, item, change);
    }

    // --- Name, flags, value -----------------------------------------------------------------

    const MStringT<60>& GetName() const { return mName.Get(); }
    void SetName(const MStringT<60>& name) { mName = MSharedNameT<MStringT<60>>(name); }
    void SetName(const MSharedNameT<MStringT<60>>& name) { mName = name; }
    /// True when the name equals name ignoring ASCII case and diacritics.
    bool HasName(const MStringT<60>& name) const;
    /// Flag bits (kFlagPresetTree, kFlagRandomizedTree).
    uint8_t GetFlags() const { return mFlags; }
    void SetFlags(uint8_t flags) { mFlags = flags; }

    /// The value, to read or change in place.
    MVariant& GetValue() { return mValue; }
    const MVariant& GetValue() const { return mValue; }
    /// A copy of size bytes as a byte value, zstd-compressed when compress is set; size <= 0
    /// empties the value.
    void SetValue(const void* data, long long size, char compress);
    /// Writes the value's bytes (bytes decompressed; a "$"/hexadecimal text decoded, and
    /// inflated when inflate is set) into stream, then rewinds it to 0; an empty value writes
    /// nothing. Errors of the value pass; a failing rewind is ignored.
    void GetValue(MStream& stream, char inflate) const;
    /// Reads at most size bytes of the value into destination and returns their count. Mode 0:
    /// an empty value gives 0, a short one raises "Value doesn't have correct format."; mode 1:
    /// empty or failing values zero-fill and give 0, a short one leaves the rest; other modes as
    /// 1 but a short value zero-fills the rest.
    int GetValue(void* destination, int size, char inflate, int mode) const;

    // --- Attributes -------------------------------------------------------------------------

    /// The chain of attributes in order.
    MAttributeList& GetAttributes() { return mAttributes; }
    const MAttributeList& GetAttributes() const { return mAttributes; }
    /// Gives the first attribute of that name a copy of value, or appends a new one.
    void SetAttribute(const MStringAndHashT<24>& name, const MVariant& value);
    /// Caches the first attribute of that name (null when none) and tells whether there is one.
    bool HasAttribute(const MStringAndHashT<24>& name) const;
    /// The cached attribute's value; raises "There is no attribute in the cache. ..." (code 0).
    MVariant& GetAttribute();
    const MVariant& GetAttribute() const;
    /// The text form of the first attribute of that name, or defaultText; the cache stays.
    [[nodiscard]] MStringT<60> GetAttribute(const MStringAndHashT<24>& name,
                                            const MStringT<60>& defaultText) const;
    /// The first attribute of that name; raises "Could not find required attribute ({0})." (code 0).
    MVariant& GetExistingAttribute(const MStringAndHashT<24>& name);
    const MVariant& GetExistingAttribute(const MStringAndHashT<24>& name) const;
    /// Unlinks and frees the first attribute of that name, if any.
    void DeleteAttribute(const MStringAndHashT<24>& name);
    /// The attribute read as an enumerator through the enum's name table: missing gives
    /// defaultValue, an empty text or an unknown name 0. The table is found by argument-
    /// dependent lookup of ParseEnumName(Enum, text), which each parsed enumeration declares
    /// beside its ParseString.
    template <class Enum>
    Enum GetAttributeEnum(const MStringAndHashT<24>& name, Enum defaultValue) const
    {
        const MAttribute* attribute = FindAttribute(name);
        if (attribute == nullptr)
            return defaultValue;
        const MStringT<60> text = attribute->GetValue().GetString();
        const int index = text.IsEmpty() ? 0 : ParseEnumName(Enum{}, text);
        return static_cast<Enum>(index < 0 ? 0 : index);
    }

    // --- Children ---------------------------------------------------------------------------

    /// Caches the first child of that name (null when none) and tells whether there is one.
    bool HasSubItem(const MStringT<60>& name);
    /// The cached child; raises "There is no subitem in the cache. ..." (code 0).
    MXmlItem& GetSubItem();
    /// Depth-first search below this node (each child before its descendants); every node
    /// searched caches its own result.
    bool HasSubItemRecursive(const MStringT<60>& name);
    /// The first child of that name; a new empty one is appended when there is none.
    MXmlItem& GetSubItem(const MStringT<60>& name);
    /// The first child of that name; null when none. Borrowed.
    [[nodiscard]] MXmlItem* GetExistingSubItem(const MStringT<60>& name) const;
    /// The first child of that name; raises "Could not find required subitem ({0})." (code 0).
    MXmlItem& GetExistingSubItemOrException(const MStringT<60>& name) const;
    /// The first child of that name whose attribute compares equal to value (MVariant::Compare);
    /// when none, a new child with that attribute is appended.
    MXmlItem& GetSubItem(const MStringT<60>& name, const MStringT<60>& attributeName, const MVariant& value);
    /// The same search; null when no child matches.
    [[nodiscard]] MXmlItem* GetExistingSubItem(const MStringT<60>& name, const MStringT<60>& attributeName,
                                               const MVariant& value) const;
    /// The first child of that name whose value compares equal to the text; null when none.
    [[nodiscard]] MXmlItem* GetExistingSubItemWithValue(const MStringT<60>& name,
                                                        const MStringT<60>& valueText) const;
    /// Appends a new empty child of that name and returns it.
    MXmlItem& AddSubItem(const MStringT<60>& name);
    /// Deletes every child of that name with its subtree.
    void DeleteSubItems(const MStringT<60>& name);
    /// Deletes all children; attributes, value and name stay.
    void DeleteAllSubItems();
    /// Name, value and attributes of source (for copies of one node; children untouched).
    void CopyOwnFields(const MXmlItem& source);

    // --- Queries, sorting, merging ------------------------------------------------------------

    /// Descendants named name (this node not counted).
    [[nodiscard]] int GetSubItemCountRecursive(const MStringT<60>& name) const;
    /// Appends every descendant named name, depth-first pre-order; the list borrows them.
    void GetListOfSubItemsAnyLevel(const MStringT<60>& name, MPointerList<MXmlItem, 0>& list) const;
    /// Descendants named name whose "first second" attribute texts pass the filter.
    [[nodiscard]] unsigned int GetSubItemCountRecursiveSearch(const MStringT<60>& name,
                                                              const MStringT<60>& first,
                                                              const MStringT<60>& second,
                                                              const MKeywordFilter& filter) const;
    /// Sorts the children stably by the text of the attribute (missing first), ignoring case.
    void SortByAttribute(const MStringT<60>& attributeName);
    /// Mixes other into this tree at random (the process-wide generator); consumes the
    /// matched children of other.
    void RandomMerge(MXmlItem& other, char recurse);

    // --- XML text -----------------------------------------------------------------------------

    /// Replaces the content by the tree read from the stream's position. Raises the syntax
    /// errors (code 256), "Error parsing a XML file." and "The XML does not contain any
    /// elements." (code 0); items read before an error stay.
    void LoadXML(MStream& stream);
    /// LoadXML of a zlib-compressed text (inflating at most MaxInflatedSize), falling back to
    /// plain text.
    void LoadXMLCompressed(MStream& stream);
    /// LoadXML from a file; opening errors pass.
    void LoadXML(const MStringT<60>& path);
    /// Writes this tree as XML text at the stream's position: indented, minimal, or (compressed)
    /// a zlib stream around the minimal form.
    void SaveXML(MStream& stream, char compressed, char minimal) const;
    /// Writes the file through a temporary file beside it, renamed over the old one when
    /// complete; indented unless compressed.
    void SaveXML(const MStringT<60>& path, char compressed) const;
    /// SaveXML(path, compressed) unless the file already holds exactly these bytes, so settings
    /// written back at every start keep their time; true when written.
    bool SaveXMLIfChanged(const MStringT<60>& path, char compressed) const;
    /// One element and its subtree, indented.
    void SaveXML_(MStreamTextWriter& writer, MEscapeConvertor& convertor, int depth) const;
    /// One element and its subtree, minimal; raises "XML entity cannot have empty name.".
    void SaveXMLMinimalistic_(MStreamTextWriter& writer, MEscapeConvertor& convertor, int depth) const;

    // --- MBX and loading by content -----------------------------------------------------------

    /// Writes this tree as MBX (zlib-compressed when compressed is set); XML text while
    /// DisableMBX is set.
    void SaveMBX(MStream& stream, char compressed) const;
    /// Writes the file through a temporary file beside it, renamed over the old one when
    /// complete; an error leaves the old file untouched.
    void SaveMBX(const MStringT<60>& path, char compressed) const;
    /// SaveMBX(path, compressed) unless the file already holds exactly these bytes; true when
    /// the file was written.
    bool SaveMBXIfChanged(const MStringT<60>& path, char compressed) const;
    /// One element record; depth 0 ends with the root's end byte.
    void SaveMBX_(MStreamWriter& writer, int depth) const;
    /// "$" and the Base64 of the compressed MBX; no line break.
    [[nodiscard]] MStringT<60> SaveBASE64() const;
    /// Replaces the content by the MBX tree at the stream's position (reads the rest of the
    /// stream). Raises the MBX errors (code 0).
    void LoadMBX(MStream& stream);
    /// Parses element records from position into this item.
    void LoadMBX_(MBuffer& buffer, long long position);
    /// Compressed MBX, falling back to plain MBX.
    void LoadMBXCompressed(MStream& stream);
    /// LoadMBXCompressed from a file.
    void LoadMBXCompressed(const MStringT<60>& path);
    /// Loads compressed MBX, MBX, compressed XML, XML or a "$" line, whichever stands at the
    /// stream's position. Raises "Could not read the required data from stream." (code 256) on
    /// an empty stream; otherwise returns quietly when nothing fits (the item then cleared).
    void Load(MStream& stream);
    /// Load from a file; opening errors pass.
    void Load(const MStringT<60>& path);

private:
    /// A slot from the thread's pool cache or MXmlItemPool().
    static void* AllocFromPool();
    /// Reads MBX records through the window until the root's end.
    void LoadMBXRecords_(MMbxWindow& window);
    /// The first attribute of that name; null when none. Leaves the cache alone.
    MAttribute* FindAttribute(const MStringAndHashT<24>& name) const;
    /// The first child of that name at or after start; null when none.
    static MXmlItem* FindChild(const MXmlItem* start, const MStringT<60>& name);
    /// The first child of that name whose attribute compares equal to value; sets each
    /// examined child's attribute cache.
    MXmlItem* FindChildWithAttribute(const MStringT<60>& name, const MStringT<60>& attributeName,
                                     const MVariant& value) const;
    /// Appends deep copies of source's children.
    void AppendCopiesOfChildren(const MXmlItem& source);
    /// Frees attributes and children at once when they are exactly what one large load made
    /// (MXmlArena::FreeWhole); false, nothing done, otherwise.
    bool FreeLoadedContent();

    MSharedNameT<MStringT<60>> mName;
    MVariant mValue;
    // The flags live in the chain's tail padding.
    [[no_unique_address]] MAttributeList mAttributes;
    uint8_t mFlags = 0;
    // Look-up caches, reset only by Clear and by the next look-up of their kind.
    mutable MAttribute* mAttributeCache = nullptr;
    MXmlItem* mSubItemCache = nullptr;
};

/// The process-wide pool of XML items (blocks of 2 MiB). Made on first use and never freed.
MMemoryPoolT<MXmlItem, (char)1, 2097152>& MXmlItemPool();

/// Orders items by the text of one attribute (missing: the empty text), ignoring ASCII case and
/// diacritics; for SortByAttribute.
class MXmlItemComparatorByAttribute
{
public:
    explicit MXmlItemComparatorByAttribute(const MStringT<60>& attributeName);
    /// Negative, 0 or positive.
    int Compare(const MXmlItem& a, const MXmlItem& b) const;

private:
    MStringAndHashT<24> mAttributeName;
};
