#pragma once

// Screenshots of headless windows compared with golden pictures under
// tests/platform/headless/golden. VANTREEL_WRITE_GOLDEN=1 rewrites the goldens (look at them
// before committing); a failing comparison writes "<name>.actual.png" beside the golden.
// Test-only.

#include "graphics/MBitmap.h"
#include "gui/core/MControl.h"
#include "platform/headless/MWindowSystemHeadless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

/// Compares the window's own pixels with the golden picture: each channel within 2, since
/// anti-aliased glyph edges may move by one.
inline void ExpectGolden(MWindowSystemHeadless& system, MControl& window, const char* name)
{
    MBitmap shot;
    ASSERT_TRUE(system.GetScreenshot(window, shot));
    shot.Crop({0, 0, window.Size.x - 1, window.Size.y - 1});
    const std::string base =
        std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tests/platform/headless/golden/" + name;
    if (std::getenv("VANTREEL_WRITE_GOLDEN") != nullptr)
        shot.SavePNG(MStringT<60>((base + ".png").c_str()));
    MBitmap expected;
    expected.LoadPNG(MStringT<60>((base + ".png").c_str()));
    ASSERT_EQ(expected.GetSize(), shot.GetSize());
    int differing = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x) {
            const MColor a = expected.GetItem(x, y);
            const MColor b = shot.GetItem(x, y);
            differing += std::abs(a.Red - b.Red) > 2 || std::abs(a.Green - b.Green) > 2 ||
                         std::abs(a.Blue - b.Blue) > 2;
        }
    EXPECT_EQ(differing, 0);
    if (differing != 0)
        shot.SavePNG(MStringT<60>((base + ".actual.png").c_str()));
}
