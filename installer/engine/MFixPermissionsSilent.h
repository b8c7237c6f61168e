#pragma once

#include "kernel/MString.h"

class MStringList;

/// The permission repair of a silent run, which shows no password prompt. Run by root, it gives
/// the shared data folder and the maker's plug-in folders (recursively), the shared bundle folder and
/// the named plug-ins' bundles the owner root, 0755 for folders and programs and 0644 for other
/// files, in-process and never through a link; run by a user, it checks that the same places are
/// writable, as the write check does. Missing folders are created. A link where one of these
/// folders or bundles stands (the user's, to a folder elsewhere) is left as it is and fails
/// nothing. Each step goes to the program log; true when every step succeeded (else the log's
/// last line says how many failed).
[[nodiscard]] bool FixPermissionsSilent(const MStringList& names);
/// The system's text for a cause other than the permissions (no descriptors left, a full disk,
/// an I/O error) that made the last repair fail; empty when none did.
MStringT<60> GetPermissionRepairCause();
/// The first step of the last repair that failed: the folder or file and the system's cause
/// ("\"/x/vst3/Quorvane\": Operation not permitted"), or the error that names them; empty when
/// none failed.
MStringT<60> GetPermissionRepairFailure();
