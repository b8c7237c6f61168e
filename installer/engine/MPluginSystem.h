#pragma once

#include "kernel/MHashMap.h"
#include "kernel/MList.h"
#include "kernel/MString.h"

/// What a registry keeps of one plug-in class: two texts the plug-ins give meaning to.
struct MPluginRegistration
{
    MStringT<60> First;
    MStringT<60> Second;
};

/// A registry of plug-in classes by name (ASCII case ignored), for plug-ins of kind Plugin made by
/// factories of type Factory. Owns its records. Takes no lock: its owner guards it.
template <class Plugin, class Factory>
class MPluginSystemT
{
public:
    MPluginSystemT() = default;
    MPluginSystemT(const MPluginSystemT&) = delete;
    MPluginSystemT& operator=(const MPluginSystemT&) = delete;
    ~MPluginSystemT() { Clear(); }

    /// Registers name with its two texts; false, changing nothing, when the name is taken.
    bool Register(const MStringT<60>& name, const MStringT<60>& first, const MStringT<60>& second)
    {
        if (mRecords.Exists(name))
            return false;
        mRecords.Add(name, new MPluginRegistration{first, second});
        mNames.Add(name);
        return true;
    }
    /// The record of name; null when none is registered. Valid until Clear.
    [[nodiscard]] const MPluginRegistration* Find(const MStringT<60>& name) const
    {
        return mRecords.Get(name);
    }
    /// The registered names in the order of registration.
    const MListT<MStringT<60>, MItemType::Object, 0, 0>& GetNames() const { return mNames; }
    int GetCount() const { return mNames.GetCount(); }
    /// Deletes every record and name and frees the tables: all counts and capacities end at 0.
    void Clear()
    {
        mNames.Clear();
        mRecords.Clear();
    }

private:
    MHashMapStringT<MPluginRegistration, MItemType::Owned> mRecords;
    MListT<MStringT<60>, MItemType::Object, 0, 0> mNames;
};
