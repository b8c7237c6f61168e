/*
 * Creates, copies, searches and frees the nodes of an XML tree, and keeps their memory on the
 * right allocator. Loaded content is first offered back to its load blocks as a whole through
 * FreeLoadedContent; when that declines, nodes go one by one, each slot returning to its arena
 * block, the thread's active cache or the shared pool. Look-ups run linearly along the sibling and
 * attribute chains, where the first match wins. HasAttribute and HasSubItem leave their hit in a
 * cache that the argument-less GetAttribute and GetSubItem read, so they must be called in that
 * order.
 */
#include "xml/MXmlItem.h"

#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MStringFormatter.h"
#include "xml/detail/Arena.h"
#include "xml/detail/Names.h"
#include "xml/detail/PoolScope.h"

#include <cassert>
#include <cstring>
#include <limits>
#include <memory>

// Every loaded element costs this much: links, parent, children, name, value, attributes with
// the flags, two caches.
static_assert(sizeof(MXmlItem) == 96, "an element's layout");

std::atomic<char> MXmlItem::DisableMBX{0};
std::atomic<long long> MXmlItem::MaxInflatedSize{256LL << 20};

// The base is default-constructed rather than copied, so the copy has no parent or siblings. Flags
// and look-up caches keep their initial values; the caches of other point into its own tree.
MXmlItem::MXmlItem(const MXmlItem& other) : MTreeChainedT()
{
    const MXmlPoolScope scope;
    CopyOwnFields(other);
    AppendCopiesOfChildren(other);
}

// Trees read from files may nest arbitrarily deep: each child's children move up before it
// goes, so freeing a tree never recurses.
MXmlItem::~MXmlItem()
{
    // On success both chains are already forgotten, so there is no child left to walk.
    if (FreeLoadedContent())
        return;
    const MXmlPoolScope scope;
    // Bottom-up without recursion and without unlinking: each node's children are released
    // on the way down (their links stay), and a node is freed once it has none, its next
    // sibling or else its parent following. Every node is visited once.
    MXmlItem* node = GetChildren().ReleaseAll();
    while (node != nullptr) {
        // ReleaseAll empties the list it returns, so when the walk climbs back to this node it
        // gets null here and the node is freed. For children A (holding a1 and a2) and B, the
        // order is a1, a2, A, B.
        if (MXmlItem* first = node->GetChildren().ReleaseAll()) {
            node = first;
            continue;
        }
        // Both links are read before the delete, since they live in the node being freed.
        MXmlItem* const next = node->GetNext();
        MXmlItem* const parent = node->GetParent();
        assert(parent != nullptr && "children hold their parent");
        delete node;
        // After the last sibling the walk returns to the parent, now childless; reaching this item
        // ends it, as the item itself belongs to whoever is destroying it.
        node = next != nullptr ? next : parent != this ? parent : nullptr;
    }
}

MXmlItem& MXmlItem::operator=(const MXmlItem& other)
{
    // Returning early also keeps flags and caches, which the Clear below would reset.
    if (this == &other)
        return *this;
    // Built apart first: other may be a descendant of this node, which Clear would free.
    MXmlItem copy(other);
    // From here on other may already be freed, so only copy is read. The flags end up 0; those of
    // other are not taken over.
    Clear();
    mName = copy.mName;
    mValue = copy.mValue;
    mAttributes = std::move(copy.mAttributes);
    // Each child is moved with its subtree, not copied a second time, and the loop ends when copy
    // has no children left.
    while (MXmlItem* child = copy.GetChildren().GetFirst())
        AppendChild(copy.DetachChild(*child));
    return *this;
}

MXmlItem& MXmlItem::operator+=(const MXmlItem& other)
{
    // Appending to the chain being copied would feed the loop its own output, so a snapshot is
    // added instead: children a, b become a, b, a, b.
    if (this == &other) {
        const MXmlItem copy(other);
        return *this += copy;
    }
    for (const MAttribute* attribute = other.mAttributes.GetFirst(); attribute;
         attribute = attribute->GetNext())
        SetAttribute(attribute->GetName(), attribute->GetValue());
    AppendCopiesOfChildren(other);
    return *this;
}

void MXmlItem::Clear()
{
    mValue.Clear();
    if (!FreeLoadedContent()) {
        const MXmlPoolScope scope;
        mAttributes.Clear(0);
        GetChildren().Clear(0);
    }
    // The caches may point at an attribute or child that was just freed.
    mAttributeCache = nullptr;
    mSubItemCache = nullptr;
    mFlags = 0;
}

void* MXmlItem::AllocFromPool()
{
    if (MXmlPoolScope::Caches* caches = MXmlPoolScope::GetActive())
        return caches->items.Alloc();
    return MXmlItemPool().Alloc();
}

void MXmlItem::operator delete(void* slot) noexcept
{
    // The slot's address decides whether it belongs to a load block, so this must be asked first.
    // Between cache and pool, the scope active at the time of freeing decides, not the one at
    // allocation; a slot may come from one and return through the other.
    if (MXmlArena::Owns(slot))
        MXmlArena::Free(slot, sizeof(MXmlItem));
    else if (MXmlPoolScope::Caches* caches = MXmlPoolScope::GetActive())
        caches->items.Free(slot);
    else
        MXmlItemPool().Free(slot);
}

bool MXmlItem::FreeLoadedContent()
{
    // One member, the first child or else the first attribute, serves as the probe for the load
    // block. An item with neither takes the ordinary path.
    const void* member = GetChildren().GetFirst();
    if (member == nullptr)
        member = mAttributes.GetFirst();
    if (member == nullptr || !MXmlArena::Owns(member))
        return false;
    const MXmlArena::TopChain chains[2] = {{&GetChildren(), GetChildren().GetCount()},
                                           {&mAttributes, mAttributes.GetCount()}};
    if (!MXmlArena::FreeWhole(member, chains, 2))
        return false;
    // The nodes' memory is gone by now, so the chains are reset without touching them; clearing
    // them the usual way would walk freed nodes.
    GetChildren().Forget();
    mAttributes.Forget();
    return true;
}

MMemoryPoolT<MXmlItem, (char)1, 2097152>& MXmlItemPool()
{
    // Reached through the globals once; the pool itself is never destroyed.
    static auto* pool = &MGlobalsInstance().XmlItemPool;
    return *pool;
}

bool MXmlItem::HasName(const MStringT<60>& name) const
{
    return Names::AreEqual(mName.Get(), name);
}

void MXmlItem::CopyOwnFields(const MXmlItem& source)
{
    mName = source.mName;
    mValue = source.mValue;
    mAttributes = source.mAttributes;
}

void MXmlItem::AppendCopiesOfChildren(const MXmlItem& source)
{
    DuplicateHierarchy(source, GetParent());
}

// --- Value ----------------------------------------------------------------------------------

void MXmlItem::SetValue(const void* data, long long size, char compress)
{
    mValue.SetBuffer(data, size, compress);
}

void MXmlItem::GetValue(MStream& stream, char inflate) const
{
    // An empty value leaves the stream untouched, its position included.
    if (mValue.IsEmpty())
        return;
    mValue.GetBuffer(stream, inflate, 1, std::numeric_limits<long long>::max());
    try {
        stream.Seek(0, MStream::SeekOrigin::Start);
    } catch (const MException&) {
        // A stream that cannot rewind still holds the bytes; its reader knows where they are.
    }
}

int MXmlItem::GetValue(void* destination, int size, char inflate, int mode) const
{
    // This comes before any look at mode, so a size of 0 or less never raises and destination is
    // not accessed.
    if (size <= 0)
        return 0;
    auto* bytes = static_cast<unsigned char*>(destination);
    if (mValue.IsEmpty()) {
        if (mode != 0)
            std::memset(bytes, 0, static_cast<size_t>(size));
        return 0;
    }
    // The value is written straight into destination, so bytes may already have changed there when
    // an error is raised.
    MMemoryStream target;
    target.Attach(bytes, size);
    int count;
    try {
        count = static_cast<int>(mValue.GetBuffer(target, inflate, 1, size));
    } catch (const MException&) {
        if (mode == 0)
            throw;
        // A failed read may have written part of the value, so the whole range is zeroed, not just
        // the rest.
        std::memset(bytes, 0, static_cast<size_t>(size));
        return 0;
    }
    // With size 8 and a value of 3 bytes, mode 0 raises, mode 1 leaves bytes 3 to 7 as they were,
    // and mode 2 zeroes those 5 bytes; modes 1 and 2 return 3.
    if (count < size) {
        if (mode == 0)
            throw MException("", "Value doesn't have correct format.", 0);
        if (mode != 1)
            std::memset(bytes + count, 0, static_cast<size_t>(size - count));
    }
    return count;
}

// --- Attributes -----------------------------------------------------------------------------

MAttribute* MXmlItem::FindAttribute(const MStringAndHashT<24>& name) const
{
    for (MAttribute* attribute = mAttributes.GetFirst(); attribute; attribute = attribute->GetNext()) {
        if (attribute->HasName(name))
            return attribute;
    }
    return nullptr;
}

void MXmlItem::SetAttribute(const MStringAndHashT<24>& name, const MVariant& value)
{
    if (MAttribute* attribute = FindAttribute(name)) {
        // Overwriting in place keeps the attribute's position in the chain and leaves a cached
        // pointer to it valid.
        attribute->GetValue() = value;
        return;
    }
    mAttributes.Append(std::make_unique<MAttribute>(name, value));
}

bool MXmlItem::HasAttribute(const MStringAndHashT<24>& name) const
{
    // The cache is written although the method is const, so even look-ups change the item. A miss
    // stores null and thereby drops an earlier hit.
    mAttributeCache = FindAttribute(name);
    return mAttributeCache != nullptr;
}

MVariant& MXmlItem::GetAttribute()
{
    if (mAttributeCache == nullptr)
        throw MException(
            "", "There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.",
            0);
    return mAttributeCache->GetValue();
}

const MVariant& MXmlItem::GetAttribute() const
{
    return const_cast<MXmlItem*>(this)->GetAttribute();
}

MStringT<60> MXmlItem::GetAttribute(const MStringAndHashT<24>& name, const MStringT<60>& defaultText) const
{
    const MAttribute* attribute = FindAttribute(name);
    return attribute != nullptr ? attribute->GetValue().GetString() : defaultText;
}

MVariant& MXmlItem::GetExistingAttribute(const MStringAndHashT<24>& name)
{
    MAttribute* attribute = FindAttribute(name);
    if (attribute == nullptr)
        throw MException(
            "", MStringT<60>::Format("Could not find required attribute ({0}).").arg(name.GetString()), 0);
    return attribute->GetValue();
}

const MVariant& MXmlItem::GetExistingAttribute(const MStringAndHashT<24>& name) const
{
    return const_cast<MXmlItem*>(this)->GetExistingAttribute(name);
}

void MXmlItem::DeleteAttribute(const MStringAndHashT<24>& name)
{
    if (MAttribute* attribute = FindAttribute(name))
        mAttributes.Delete(*attribute, 0);
}

// --- Children -------------------------------------------------------------------------------

MXmlItem* MXmlItem::FindChild(const MXmlItem* start, const MStringT<60>& name)
{
    // The search includes start itself, so callers continue after a hit from its next sibling; a
    // null start gives null.
    for (const MXmlItem* child = start; child; child = child->GetNext()) {
        if (child->HasName(name))
            return const_cast<MXmlItem*>(child);
    }
    return nullptr;
}

bool MXmlItem::HasSubItem(const MStringT<60>& name)
{
    mSubItemCache = FindChild(GetChildren().GetFirst(), name);
    return mSubItemCache != nullptr;
}

MXmlItem& MXmlItem::GetSubItem()
{
    if (mSubItemCache == nullptr)
        throw MException(
            "", "There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.", 0);
    return *mSubItemCache;
}

// Depth-first without recursion: every node whose children were searched caches the hit below
// it (the hit's ancestors) or null, as a recursive search node by node would leave them.
bool MXmlItem::HasSubItemRecursive(const MStringT<60>& name)
{
    mSubItemCache = nullptr;
    MXmlItem* node = GetChildren().GetFirst();
    while (node != nullptr) {
        if (node->HasName(name)) {
            // The climb needs no null check, because each visited node lies below this item.
            for (MXmlItem* ancestor = node->GetParent();; ancestor = ancestor->GetParent()) {
                ancestor->mSubItemCache = node;
                if (ancestor == this)
                    return true;
            }
        }
        node->mSubItemCache = nullptr;
        if (MXmlItem* child = node->GetChildren().GetFirst()) {
            node = child;
            continue;
        }
        // Climbs until a node has a next sibling. Testing for this item first keeps the search
        // from running on into its own siblings.
        while (node != this && node->GetNext() == nullptr)
            node = node->GetParent();
        node = node == this ? nullptr : node->GetNext();
    }
    return false;
}

MXmlItem& MXmlItem::GetSubItem(const MStringT<60>& name)
{
    // Names compare ignoring ASCII case, so asking for "item" returns an existing "Item" with its
    // spelling unchanged instead of adding a second child.
    if (MXmlItem* child = FindChild(GetChildren().GetFirst(), name))
        return *child;
    return AddSubItem(name);
}

MXmlItem* MXmlItem::GetExistingSubItem(const MStringT<60>& name) const
{
    return FindChild(GetChildren().GetFirst(), name);
}

MXmlItem& MXmlItem::GetExistingSubItemOrException(const MStringT<60>& name) const
{
    MXmlItem* child = FindChild(GetChildren().GetFirst(), name);
    if (child == nullptr)
        throw MException("", MStringT<60>::Format("Could not find required subitem ({0}).").arg(name), 0);
    return *child;
}

MXmlItem* MXmlItem::FindChildWithAttribute(const MStringT<60>& name, const MStringT<60>& attributeName,
                                           const MVariant& value) const
{
    // Built once, so the name is not hashed again for each child.
    const MStringAndHashT<24> key(attributeName);
    for (MXmlItem* child = FindChild(GetChildren().GetFirst(), name); child;
         child = FindChild(child->GetNext(), name)) {
        // HasAttribute must run first: it fills the child's cache that GetAttribute reads, and
        // GetAttribute raises when the cache is empty.
        if (child->HasAttribute(key) && child->GetAttribute().Compare(value) == 0)
            return child;
    }
    return nullptr;
}

MXmlItem& MXmlItem::GetSubItem(const MStringT<60>& name, const MStringT<60>& attributeName,
                               const MVariant& value)
{
    if (MXmlItem* child = FindChildWithAttribute(name, attributeName, value))
        return *child;
    MXmlItem& added = AddSubItem(name);
    added.SetAttribute(MStringAndHashT<24>(attributeName), value);
    return added;
}

MXmlItem* MXmlItem::GetExistingSubItem(const MStringT<60>& name, const MStringT<60>& attributeName,
                                       const MVariant& value) const
{
    return FindChildWithAttribute(name, attributeName, value);
}

MXmlItem* MXmlItem::GetExistingSubItemWithValue(const MStringT<60>& name, const MStringT<60>& valueText) const
{
    MVariant text;
    text.SetString(valueText);
    for (MXmlItem* child = FindChild(GetChildren().GetFirst(), name); child;
         child = FindChild(child->GetNext(), name)) {
        if (child->mValue.Compare(text) == 0)
            return child;
    }
    return nullptr;
}

MXmlItem& MXmlItem::AddSubItem(const MStringT<60>& name)
{
    // Appends even when a child of that name exists. The tree owns the new node; the returned
    // reference is borrowed.
    return AppendChild(std::unique_ptr<MXmlItem>(new MXmlItem(name)));
}

void MXmlItem::DeleteSubItems(const MStringT<60>& name)
{
    for (MXmlItem* child = FindChild(GetChildren().GetFirst(), name); child;) {
        // The next match is looked up before the delete, which frees the child together with its
        // sibling link.
        MXmlItem* next = FindChild(child->GetNext(), name);
        GetChildren().Delete(*child, 0);
        child = next;
    }
}

void MXmlItem::DeleteAllSubItems()
{
    // FreeLoadedContent is not tried here, since it would drop the attributes as well.
    GetChildren().Clear(0);
}
