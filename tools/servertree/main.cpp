// Writes a demo download-server tree: vantreel_server_tree DESCRIPTION FOLDER [SERVER [PROGRAM]]
// (SERVER: the add-on server address written into the add-on list, default
// https://127.0.0.1:8443; PROGRAM: the program the Linux setups carry, e.g. vantreel_program_stub). See
// tools/servertree/demo.xml and docs/building-and-testing.md ("The demo server tree").
#include "kernel/MException.h"
#include "tools/servertree/ServerTree.h"
#include "xml/MXmlItem.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: %s DESCRIPTION FOLDER [SERVER [PROGRAM]]\n", argv[0]);
        return 2;
    }
    try {
        MXmlItem description;
        description.LoadXML(MStringT<60>(argv[1]));
        ServerTree::Write(description, argv[2], argc >= 4 ? argv[3] : "https://127.0.0.1:8443",
                          argc == 5 ? argv[4] : "");
    } catch (const MException& e) {
        std::fprintf(stderr, "%s\n", e.message.GetSTDString().c_str());
        return 1;
    }
    return 0;
}
