// libFuzzer target for styled-text mark-up: the input is a document's text (bytes widened).
// Whatever it loads, with registered images, is measured, copied and painted at a few widths;
// errors must be MExceptions that keep a document that still lays out.
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/content/MSTML.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MWindows.h"
#include "gui/style/MBaseStyle.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/gui/BuiltInLibrarySupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void Exercise(MSTML& document, MDrawer& drawer, int width)
{
    MSTMLState state{&document, &drawer, MStdFont::Normal, MColor(0, 0, 0, 255)};
    int used = 0;
    document.ComputeMinimalHeight(state, width, used);
    document.ComputeTotallyMinimalWidth(state);
    document.ComputeTotallyMinimalHeight(state);
    document.GetWidth(drawer, 40, static_cast<MStdFont::Enum>(-1));
    document.Paint(drawer, {0, 0, width - 1, 119}, static_cast<char>(width & 1), MStdFont::Normal, MColor());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Longer texts only repeat what shorter ones reach, slower.
    if (size > 8192)
        return 0;
    static MWindowsModule module;
    // The base style over the built-in library: real fonts, icons and bitmaps.
    static MBaseStyle style;
    static const bool initialized = [] {
        style.SetResourceLibrary(*BuiltInLibrary().release());
        style.Initialize(module);
        return true;
    }();
    (void)initialized;
    static MBitmap target({320, 120});
    static MBitmap picture({9, 5});
    static MAlphaMask mask;
    if (mask.GetWidth() == 0) {
        mask.Create({4, 6});
        mask.Fill(255);
    }
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(nullptr, 0, &style, &target);
    drawer.SetClipRect({0, 0, 319, 119});

    MStringT<60> text;
    text.AppendString(reinterpret_cast<const char*>(data), static_cast<int>(size));
    MSTML document;
    document.SingleLine = size > 0 && (data[0] & 1) != 0;
    Try([&] { document.Load(text); });
    document.InsertImage(0, &picture, nullptr);
    document.InsertImage(0x6261, nullptr, &mask); // id "ab"
    for (const int width : {1, 37, 320})
        Exercise(document, drawer, width);
    MSTML copy(document);
    Exercise(copy, drawer, 200);
    return 0;
}
