#pragma once

#include "kernel/MString.h"

/// A folder as installer definitions name it, on this system: the other platform's system
/// folders ("/Library/Audio/Plug-Ins/VST" and the rest of the folder table) and this system's
/// own ("/usr/...", "/opt/...") become the folders below the root (VANTREEL_ROOT, else "/"); a
/// path below the root already, and any other path, is returned as it is.
[[nodiscard]] MStringT<60> MTranslateSystemFolder(const MStringT<60>& path);
