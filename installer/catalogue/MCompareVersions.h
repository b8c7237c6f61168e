#pragma once

#include "kernel/MString.h"

/// Orders one component of a package version ("05", "05b"): its first two characters read as a
/// signed decimal number decide, then the third character (a suffix, as a signed 8-bit code;
/// none ranks lowest). -1 when first is older, 1 when newer, 0 when they rank equal. Never fails.
[[nodiscard]] int CompareVersions(MStringT<60> first, MStringT<60> second);

/// The running program's version: two components of two decimal digits. The self-update check
/// and offline folders compare it with MIsNewerVersion; the plug-in page shows it after
/// "Installer v".
inline constexpr char VANTREELVERSION[] = "02.30";
