#pragma once

#include "graphics/MBitmapOnDemand.h"
#include "kernel/MHashMap.h"
#include "kernel/MList.h"
#include "kernel/MString.h"
#include "xml/MXmlItem.h"

/// What the custom knob and button repositories share: a name, the XML definition they were
/// read from, their items and their pictures by name (ASCII case ignored), loaded on demand.
/// Members run in reverse order of release, so destruction deletes the pictures first,
/// then the items, the definition and the name. Not copyable; its owner guards it.
template <class Item>
class MCustomRepositoryT
{
public:
    /// Pictures by name; the map owns them.
    using Pictures = MHashMapStringT<MBitmapOnDemand, MItemType::Owned>;

    MCustomRepositoryT() = default;
    MCustomRepositoryT(const MCustomRepositoryT&) = delete;
    MCustomRepositoryT& operator=(const MCustomRepositoryT&) = delete;

    MStringT<60>& GetName() { return mName; }
    MXmlItem& GetDefinition() { return mDefinition; }
    /// Owned items, deleted with the repository.
    MList<Item>& GetItems() { return mItems; }
    Pictures& GetPictures() { return mPictures; }
    /// The picture named name, null when there is none.
    MBitmapOnDemand* GetPicture(const MStringT<60>& name) { return mPictures.Get(name); }

private:
    MStringT<60> mName;
    MXmlItem mDefinition;
    MList<Item> mItems;
    Pictures mPictures;
};

/// The custom knob definitions the global state keeps.
class MCustomKnobRepository : public MCustomRepositoryT<struct MCustomKnobRepositoryItem>
{
public:
    using MItem = MCustomKnobRepositoryItem;
    ~MCustomKnobRepository();
};

/// One knob of the repository; the knob controls fill in the rest of its settings.
struct MCustomKnobRepositoryItem
{
    MStringT<60> Name;
};

/// The custom button definitions the global state keeps; the items are the button names.
class MCustomButtonRepository : public MCustomRepositoryT<MStringT<60>>
{
public:
    ~MCustomButtonRepository();
};
