#pragma once

#include "xml/MResourceLibrary.h"

#include <cstdint>

/// The embedded resource library: set by the unit that embeds it into the program; null and 0
/// when none is embedded.
extern const unsigned char* MModuleResourceBuffer;
extern int32_t MModuleResourceBufferSize;

/// The process's resource library: the embedded block when there is one, else the file
/// "<program folder name>.mrf" inside the program's folder or beside it. It joins the
/// process-wide globals on first use (an application calls it in its module's constructor), which
/// then load it at start-up, look for the file once the module knows its folder, and empty it at
/// tear-down.
MResourceLibrary& MGetResources();
