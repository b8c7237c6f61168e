#pragma once
// Small trees written as XML text, and their one-line dumps.
#include "presets/MPresetManager.h"

#include "tests/io/TestSandbox.h"
#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

/// The tree of an XML text; ' stands for " (the reader takes double quotes only).
inline void LoadTree(MXmlItem& item, std::string xml)
{
    for (char& c : xml)
        if (c == '\'')
            c = '"';
    BytesStream stream(xml);
    item.LoadXML(stream);
}

/// The dump of a tree without value kinds, children only at the top ("name[attrs](){...}").
inline std::string Names(const MXmlItem& folder)
{
    std::string text;
    for (const MXmlItem* child = folder.GetChildren().GetFirst(); child; child = child->GetNext()) {
        if (!text.empty())
            text += ",";
        text += ToUTF8(child->GetAttribute(MStringAndHashT<24>("name"), MStringT<60>("?")));
    }
    return text;
}

/// Runs the independent MBX reader over a file and returns its "presets" dump.
inline std::string PeerDump(const std::string& path)
{
    const char* source = std::getenv("VANTREEL_SOURCE_DIR");
    const std::string command = std::string("python3 ") +
                                ShellQuote(std::string(source ? source : ".") + "/tests/tools/mbx.py") +
                                " presets < " + ShellQuote(path);
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        if (pclose(pipe) != 0)
            output = "peer failed: " + output;
    }
    return output;
}

/// The MBX bytes of an XML text.
inline std::string MBX(const std::string& xml)
{
    MXmlItem tree;
    LoadTree(tree, xml);
    return Saved([&](MStream& stream) { tree.SaveMBX(stream, 0); });
}
