#pragma once

#include "io/MMemoryStream.h"
#include "tests/kernel/TestPools.h"
#include "tests/kernel/TestStreams.h"
#include "tests/kernel/TestStrings.h"
#include "xml/MXmlItem.h"
#include "xml/detail/Arena.h"

#include <cstdint>
#include <string>

// Every test of the program fails when it leaves items or attributes alive in their pools.
inline const bool kXmlPoolsWatched =
    WatchPool("xml items", MXmlItemPool()) && WatchPool("xml attributes", MAttributePool()) &&
    (PoolLeakListener::Watch("xml load blocks", [] { return MXmlArena::GetLiveBlockCount(); }), true);

/// value as four little-endian bytes.
inline std::string Word(uint32_t value)
{
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
}

/// The kind letter and text of a value: i (any integer), f, d, s (text), b (bytes).
inline std::string Describe(const MVariant& value)
{
    static const char kKinds[] = "iiiifdsb";
    return std::string(1, kKinds[value.GetType()]) + ":" + ToUTF8(value.GetString());
}

/// A canonical one-line form of a tree: name[attributes](value){children}, kinds included.
inline std::string Dump(const MXmlItem& item, bool withKinds = true)
{
    std::string text = ToUTF8(item.GetName());
    text += "[";
    for (const MAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext())
        text += ToUTF8(a->GetName().GetString()) + "=" +
                (withKinds ? Describe(a->GetValue()) : ToUTF8(a->GetValue().GetString())) + ";";
    text += "](";
    if (!item.GetValue().IsEmpty())
        text += withKinds ? Describe(item.GetValue()) : ToUTF8(item.GetValue().GetString());
    text += "){";
    for (const MXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext())
        text += Dump(*child, withKinds);
    return text + "}";
}

/// The item's tree after loading the bytes with load (a member such as &MXmlItem::LoadXML).
inline std::string DumpLoaded(const std::string& bytes, void (MXmlItem::*load)(MStream&),
                              bool withKinds = false)
{
    BytesStream stream(bytes);
    MXmlItem item;
    (item.*load)(stream);
    return Dump(item, withKinds);
}

/// Loads bytes as MBX twice, read where they lie (a memory stream) and read on in pieces (any
/// other stream), and calls check with each tree.
template <class Check>
void ForEachMBXLoad(const std::string& bytes, Check&& check)
{
    MMemoryStream memory;
    memory.Write(bytes.data(), static_cast<long long>(bytes.size()));
    memory.Seek(0, MStream::SeekOrigin::Start);
    BytesStream pieces(bytes);
    for (MStream* stream : {static_cast<MStream*>(&memory), static_cast<MStream*>(&pieces)}) {
        MXmlItem loaded;
        loaded.LoadMBX(*stream);
        check(static_cast<const MXmlItem&>(loaded));
    }
}

/// The bytes a save member writes into memory.
template <class Save>
std::string Saved(Save&& save)
{
    BytesStream stream;
    save(stream);
    return stream.bytes;
}

/// A text variant.
inline MVariant Text(const MStringT<60>& text)
{
    MVariant value;
    value.SetString(text);
    return value;
}

/// An integer variant of the narrowest kind holding it, as the byte form reads it back.
inline MVariant Int(long long number)
{
    MVariant value;
    value.SetInt64(number);
    return value;
}
