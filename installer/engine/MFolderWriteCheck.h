#pragma once

#include "kernel/MString.h"

class MStringList;

// Before installing, the program makes sure the user can write everywhere an installation
// touches. These only read and test (creating missing plug-in folders and one empty test file);
// each finding is one program-log line, and a check stops at its first failure. Links are never
// followed and hidden entries (and anything whose path holds "cacert.pem") are never tested.

/// True when the folder and every tested entry below it is writable for the real user; logs
/// "Locked file: " and the path of the first entry that is not (a folder that is itself locked,
/// or cannot be listed, gives false without a line).
[[nodiscard]] bool IsDirectoryFullyWritable(const MStringT<60>& folder);

/// True when, somewhere below the folder, a bundle of one of the named plug-ins (a name followed
/// by ".vst", ".vst3", ".aaxplugin" or ".component", case and diacritics ignored) is not fully
/// writable; logs "Locked item detected inside bundle: " and its path. Other bundle-like entries
/// are neither tested nor entered; an unlistable folder holds no locked bundle.
[[nodiscard]] bool ScanDirectoryForLockedBundles(const MStringT<60>& folder, const MStringList& names);

/// The whole check: the plug-in folders (created when missing, write-tested at their top and
/// searched for locked bundles of the names) and the shared and the user's data folders (tested
/// through their whole tree, when they exist, but for the setups' key folder in the shared one).
/// True, with a confirmation line, when all pass.
[[nodiscard]] bool AreAllRequiredFoldersWritable(const MStringList& names);
