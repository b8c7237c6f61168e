// One whole process documenting the main window (1280 x 800, headless), for the whole-process
// pair of the documentation benchmark:
//   doc_main_window_ours FOLDER [--every-child]   the manual into FOLDER; prints the pictures
//   doc_main_window_ours --prepare FOLDER         documents once into FOLDER/manual, then writes
//       FOLDER/window.png, FOLDER/convert.args (the arguments of convert cutting the manual's
//       pictures out of window.png into FOLDER/convert, one a line) and FOLDER/pictures.txt (the
//       manual's pictures cut, in the same order)
#include "bench/installer/DocScene.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--prepare") == 0) {
        const std::string folder = argv[2];
        DocScene scene;
        scene.Document(folder + "/manual", false);
        std::vector<std::string> pictures;
        const std::vector<std::string> arguments = DocConvertArguments(
            scene, folder + "/manual", folder + "/window.png", folder + "/convert", &pictures);
        std::ofstream args(folder + "/convert.args"), names(folder + "/pictures.txt");
        for (const std::string& argument : arguments)
            args << argument << '\n';
        for (const std::string& name : pictures)
            names << name << '\n';
        return args.good() && names.good() && !pictures.empty() ? 0 : 1;
    }
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--every-child") != 0)) {
        std::fprintf(stderr, "usage: doc_main_window_ours FOLDER [--every-child] | --prepare FOLDER\n");
        return 2;
    }
    DocScene scene;
    const int captures = scene.Document(argv[1], argc == 3);
    int pictures = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::string(argv[1]) + "/images"))
        ++pictures;
    std::printf("captures %d pictures %d\n", captures, pictures);
    return pictures > 0 ? 0 : 1;
}
