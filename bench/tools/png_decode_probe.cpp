// Decodes the PNG file named by the argument into a bitmap and exits: our side of the
// whole-process comparison with PIL's Image.open().load().
#include "graphics/MBitmap.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    MBitmap bitmap;
    bitmap.LoadPNG(MStringT<60>(argv[1]));
    std::printf("%d %d\n", bitmap.GetWidth(), bitmap.GetHeight());
    return 0;
}
