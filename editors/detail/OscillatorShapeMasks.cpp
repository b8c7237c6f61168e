/*
 * Opens the compiled-in resource block as a library and loads masks from it by name, trying each
 * entry as zlib data first.
 */
#include "editors/detail/OscillatorShapeMasks.h"

#include "io/MMemoryStream.h"
#include "xml/MResourceLibrary.h"

OscillatorShapeMasks::Library::Library()
    : mBlock(std::make_unique<MMemoryStream>()), mLibrary(std::make_unique<MResourceLibrary>())
{
    mBlock->Attach(const_cast<unsigned char*>(Block), BlockSize);
    mLibrary->Load(*mBlock);
}

// Defined here because the header only forward-declares the two owned classes, and unique_ptr
// needs the complete types to delete them.
OscillatorShapeMasks::Library::~Library() = default;

void OscillatorShapeMasks::Library::Load(MAlphaMask& mask, const char* name)
{
    MMemoryStream& stored = mLibrary->Get(MStringT<60>(name)).GetMemoryStream();
    mask.Load(stored.GetData(), static_cast<int>(stored.GetSize()), 1);
}

bool OscillatorShapeMasks::Library::Exists(const char* name) const
{
    return mLibrary->Exists(MStringT<60>(name));
}
