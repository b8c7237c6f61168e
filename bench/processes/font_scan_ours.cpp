// Scans the font files of one folder, as a program start does, and prints the number of faces.
// With --cold the scan's cache file is removed first.
#include "graphics/MFont.h"
#include "io/MModule.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: font_scan_ours FOLDER [--cold]\n");
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[2], "--cold") == 0)
        std::filesystem::remove(
            MModule::GetDataPath_File_User_RootLevel("SystemFonts11all.cache", 0).GetSTDString());
    MFont::Init();
    MFont::FontFolders = {MStringT<60>(argv[1])};
    MFont::ScanSystemFonts();
    std::printf("%zu\n", MFont::SystemFonts.size());
    MFont::Close();
    return 0;
}
