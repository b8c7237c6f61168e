#pragma once

#include "kernel/MString.h"

/// True when the dotted version newer is newer than older: texts equal apart from ASCII case
/// and diacritics are not; otherwise the first differing component among those both texts have
/// decides, each read as an optional "-" and decimal digits (none reads as 0). Components only
/// the longer text has are never compared, so "1.2.1" is not newer than "1.2". Never fails.
[[nodiscard]] bool MIsNewerVersion(const MStringT<60>& newer, const MStringT<60>& older);
