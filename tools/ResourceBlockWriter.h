#pragma once

// Writing resource libraries and the C++ sources that embed them, for the build-time generators
// of tools/ (the built-in style, the oscillator editor's pictures). The same inputs give the same
// bytes.

#include "graphics/MAlphaMask.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <ostream>
#include <string>

using Bytes = std::string;

inline Bytes StreamBytes(MMemoryStream& stream)
{
    return Bytes(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

/// One zlib stream of the bytes at level 9.
inline Bytes Deflate(const Bytes& bytes)
{
    MMemoryStream out;
    MZLibStream deflater;
    deflater.Reset(&out, 1, 100); // level 9
    deflater.Write(bytes.data(), static_cast<long long>(bytes.size()));
    deflater.Finalize();
    deflater.Close();
    return StreamBytes(out);
}

/// Appends a 32-bit little-endian word.
inline void Word(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

/// The mask's "MASK" stream.
inline Bytes MaskBytes(const MAlphaMask& mask)
{
    MMemoryStream out;
    mask.Save(out);
    return StreamBytes(out);
}

/// A resource library built item by item: the header words, the definition as compressed MBX
/// with one "resource" per item, then the data block.
class LibraryWriter
{
public:
    explicit LibraryWriter(const char* root) : mDefinition(MStringT<60>(root)) {}

    /// Adds the bytes under the id, stored as one zlib stream when compress is set.
    void Add(const std::string& id, const Bytes& bytes, bool compress)
    {
        const Bytes stored = compress ? Deflate(bytes) : bytes;
        MXmlItem& item = mDefinition.GetSubItem("resources").AddSubItem("resource");
        item.SetAttribute("id", MXmlStore::ToVariant(MStringT<60>(id.c_str())));
        item.SetAttribute("offset", MXmlStore::ToVariant(static_cast<int32_t>(mData.size())));
        item.SetAttribute("size", MXmlStore::ToVariant(static_cast<int32_t>(stored.size())));
        item.SetAttribute("compressed", MXmlStore::ToVariant(static_cast<int32_t>(compress ? 1 : 0)));
        mData += stored;
    }
    MXmlItem& Definition() { return mDefinition; }

    /// The whole library.
    Bytes LibraryBytes() const
    {
        MMemoryStream definition;
        mDefinition.SaveMBX(definition, 1);
        Bytes out;
        Word(out, 0);
        Word(out, static_cast<uint32_t>(definition.GetSize()));
        Word(out, static_cast<uint32_t>(mData.size()));
        return out + StreamBytes(definition) + mData;
    }

private:
    MXmlItem mDefinition;
    Bytes mData;
};

/// Writes the bytes as an aligned C++ array of the name.
inline void WriteArray(std::ostream& out, const std::string& name, const Bytes& bytes)
{
    out << "alignas(16) const unsigned char " << name << "[" << std::max<size_t>(bytes.size(), 1) << "] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 40 == 0)
            out << "\n";
        out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
    }
    out << "};\n";
}

/// A generator's main: runs it, and reports an escaping error under the generator's name with
/// exit code 1.
inline int RunGenerator(const char* name, int (*run)(int, char**), int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const MException& e) {
        std::cerr << name << ": " << e.message.GetSTDString() << "\n";
    } catch (const std::exception& e) {
        std::cerr << name << ": " << e.what() << "\n";
    }
    return 1;
}
