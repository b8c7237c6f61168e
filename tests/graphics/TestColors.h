#pragma once

#include "kernel/MColor.h"

// The opaque colours most drawing tests paint with.
inline const MColor kBlack(0, 0, 0, 255);
inline const MColor kWhite(255, 255, 255, 255);
