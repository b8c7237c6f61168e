// Writes the oscillator editor's resource library, the masks of its shape buttons drawn from the
// oscillator's own essential shapes, as one C++ source. Run by the build; the same shapes give the
// same bytes.
//
//   vantreel_make_oscillator_resources OUT.cpp

#include "editors/detail/OscillatorShapeMasks.h"
#include "kernel/MException.h"
#include "tools/ResourceBlockWriter.h"

#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {

int Run(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: vantreel_make_oscillator_resources OUT.cpp\n";
        return 2;
    }
    MOscillator::InitializeEssentialShapes();
    LibraryWriter library("oscillatoreditor");
    for (const OscillatorShapeMasks::Entry& entry : OscillatorShapeMasks::kEntries) {
        MAlphaMask mask;
        OscillatorShapeMasks::Draw(mask, static_cast<int>(*entry.Shape));
        // Stored as it is, a zlib stream the editor hands to the mask.
        library.Add(entry.Name, Deflate(MaskBytes(mask)), false);
    }
    const Bytes block = library.LibraryBytes();

    std::ofstream out(argv[1], std::ios::binary);
    out << "// Written by vantreel_make_oscillator_resources at build time; not edited by hand.\n"
           "#include \"editors/detail/OscillatorShapeMasks.h\"\n\nnamespace {\n";
    WriteArray(out, "kOscillatorBlock", block);
    out << "} // namespace\n\n";
    out << "const unsigned char* const OscillatorShapeMasks::Block = kOscillatorBlock;\n";
    out << "const int32_t OscillatorShapeMasks::BlockSize = " << block.size() << ";\n";
    out.close();
    if (!out)
        throw std::runtime_error(std::string("cannot write ") + argv[1]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return RunGenerator("vantreel_make_oscillator_resources", Run, argc, argv);
}
