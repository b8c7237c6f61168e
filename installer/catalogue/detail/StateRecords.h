#pragma once
// Where the engine's record of an installed package lies, and reading it.
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MString.h"
#include "xml/MXmlItem.h"

namespace CatalogueStateRecords {

/// The state record of the package named name in folder.
inline MStringT<60> GetStateRecordPath(const MStringT<60>& folder, const MStringT<60>& name)
{
    return MPathFormat<0>::AppendPath(folder, MStringT<60>(name) << MStringT<60>(".state"));
}

/// Reads the package's engine record into record: false when it has none, or when it cannot be
/// read, with the reason in why.
inline bool ReadStateRecord(const MStringT<60>& folder, const MStringT<60>& name, MXmlItem& record,
                            MStringT<60>& why)
{
    const MStringT<60> path = GetStateRecordPath(folder, name);
    try {
        if (!MFile::IsFile(path))
            return false;
        record.LoadXML(path);
        return true;
    } catch (const MException& error) {
        why = error.message;
        return false;
    }
}

} // namespace CatalogueStateRecords
