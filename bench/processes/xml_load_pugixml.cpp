// The peer of xml_load_ours: one whole process loading one XML file with pugixml and exiting.
#include <pugixml.hpp>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xml_load_pugixml FILE\n");
        return 2;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(argv[1]);
    if (!result)
        return 1;
    int count = 0;
    for (pugi::xml_node node = document.document_element().first_child(); node; node = node.next_sibling())
        ++count;
    std::printf("%d\n", count);
    return 0;
}
