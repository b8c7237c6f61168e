// One whole process loading one file with our tree and exiting, for the whole-process pair
// beside xml_load_pugixml: xml_load_ours FILE (by content: MBX, compressed MBX or XML text).
// With --generate FOLDER it writes the benchmark's generated tree there as tree.xml, tree.mbx
// and tree.cmbx instead.
#include "bench/xml/GeneratedTree.h"
#include "xml/MXmlItem.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Generate(const std::string& folder)
{
    MXmlItem root("catalogue");
    FillGeneratedTree(root);
    root.SaveXML(MStringT<60>((folder + "/tree.xml").c_str()), 0);
    root.SaveMBX(MStringT<60>((folder + "/tree.mbx").c_str()), 0);
    root.SaveMBX(MStringT<60>((folder + "/tree.cmbx").c_str()), 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) {
        Generate(argv[2]);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: xml_load_ours FILE | --generate FOLDER\n");
        return 2;
    }
    MXmlItem root;
    root.Load(MStringT<60>(argv[1]));
    std::printf("%d\n", root.GetChildren().GetCount());
    return root.GetName().IsEmpty() ? 1 : 0;
}
