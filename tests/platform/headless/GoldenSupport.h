#pragma once

// Golden pictures of windows (tests/graphics/GoldenBitmap.h). Test-only.

#include "graphics/MBitmap.h"
#include "gui/core/MControl.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/graphics/GoldenBitmap.h"

#include <gtest/gtest.h>

// Compares the window's own pixels with the golden picture (ExpectGoldenBitmap).
inline void ExpectGoldenPicture(MWindowSystemHeadless& system, MControl& window, const char* name)
{
    MBitmap shot;
    ASSERT_TRUE(system.GetScreenshot(window, shot));
    shot.Crop({0, 0, window.Size.x - 1, window.Size.y - 1});
    ExpectGoldenBitmap(shot, "tests/platform/headless/golden", name);
}
