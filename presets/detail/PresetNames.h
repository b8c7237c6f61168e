#pragma once

#include "kernel/MString.h"
#include "xml/MXmlItem.h"

/// Element and attribute names of the preset file, shared by the preset manager's sources.
namespace PresetNames {

inline const MStringT<60> kPreset("preset");
inline const MStringT<60> kDirectory("Directory");
inline const MStringAndHashT<24> kName("name");
inline const MStringAndHashT<24> kInfo("info");
inline const MStringAndHashT<24> kCompressed("compressed");
inline const MStringAndHashT<24> kFavourite("Favourite");
inline const MStringAndHashT<24> kExchangeIndex("ExchangeIndex");
/// The top-level folder that receives the online exchange's presets (letter case counts).
inline const MStringT<60> kExchangeFolder("ONLINE EXCHANGE");

/// True for an element named "preset".
inline bool IsPreset(const MXmlItem& item)
{
    return item.HasName(kPreset);
}
/// True for an element named "Directory".
inline bool IsFolder(const MXmlItem& item)
{
    return item.HasName(kDirectory);
}
/// The folder's "Name" text; raises the missing-attribute error when it has none.
inline MStringT<60> GetFolderName(const MXmlItem& folder)
{
    return folder.GetExistingAttribute(kName).GetString();
}
/// The text of a name attribute, or empty when missing.
inline MStringT<60> GetNameOrEmpty(const MXmlItem& item)
{
    return item.GetAttribute(kName, MStringT<60>());
}
/// A text value.
inline MVariant Text(const MStringT<60>& text)
{
    MVariant value;
    value.SetString(text);
    return value;
}
/// True when the two texts are the same characters (case kept, no folding).
inline bool IsSameText(const MStringT<60>& a, const MStringT<60>& b)
{
    if (a.GetLength() != b.GetLength())
        return false;
    for (int i = 0; i < a.GetLength(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

/// The first folder directly under root named exactly kExchangeFolder; null when none.
inline MXmlItem* FindExchangeFolder(MXmlItem& root)
{
    for (MXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext())
        if (IsFolder(*child) && IsSameText(GetNameOrEmpty(*child), kExchangeFolder))
            return child;
    return nullptr;
}

} // namespace PresetNames
