// Lists one folder as the folder tree does and prints the entries: folder, files (0 or 1) and
// icons (0 or 1) on the command line.

#include "gui/dialogs/MDirectoryTreeDynamic.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    MDirectoryTreeDynamic root(MStringT<60>(argv[1]), static_cast<char>(std::atoi(argv[2])),
                               static_cast<char>(std::atoi(argv[3])), 0);
    MList<MDirectoryTreeDynamic, 0>& children = root.GetChildren();
    for (int i = 0; i < children.GetCount(); ++i)
        std::puts(children[i]->path.GetSTDString().c_str());
    return 0;
}
