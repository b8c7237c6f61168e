#pragma once

// Golden pictures: VANTREEL_WRITE_GOLDEN=1 rewrites them (look at them before committing); a
// failing comparison writes "<name>.actual.png" into the build folder's "golden-actual", below
// the golden's own folder name, and never into the source tree. Test-only.

#include "graphics/MBitmap.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Compares the picture with the golden one at folder/name.png under the source tree: each
// channel within 2, since anti-aliased glyph edges may move by one.
inline void ExpectGoldenBitmap(const MBitmap& shot, const char* folder, const char* name)
{
    const std::string base = std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/" + folder + "/" + name;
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
    if (differing == 0)
        return;
    const std::string actual = TestBuildFolder() + "/golden-actual/" + folder + "/" + name + ".actual.png";
    std::error_code ignored;
    std::filesystem::create_directories(actual.substr(0, actual.rfind('/')), ignored);
    shot.SavePNG(MStringT<60>(actual.c_str()));
    ADD_FAILURE() << differing << " pixels differ from " << base << ".png; the picture: " << actual;
}
