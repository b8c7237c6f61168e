#pragma once

// The built-in style library ("mstyle" of the embedded block) as a resource library, for styles
// made outside a GUI start. Test, fuzz and benchmark support.

#include "gui/core/MWindows.h"
#include "gui/style/MBaseStyle.h"
#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "io/MMemoryStream.h"
#include "xml/MResourceLibrary.h"

#include <memory>

inline std::unique_ptr<MResourceLibrary> BuiltInLibrary()
{
    MMemoryStream block;
    block.Attach(const_cast<unsigned char*>(MBuiltInStyle::Block), MBuiltInStyle::BlockSize);
    MResourceLibrary outer;
    outer.Load(block);
    auto library = std::make_unique<MResourceLibrary>();
    library->Load(outer.Get("mstyle").GetStream());
    return library;
}

/// The textured style over the built-in library (which it owns from then on), initialised for
/// module and made its default style.
inline void UseBuiltInTexturedStyle(MTexturedStyle& textured, MWindowsModule& module)
{
    MBuiltInStyle::Embed();
    auto* library = new MResourceLibrary;
    MBaseStyle::LoadBuiltInLibrary(*library);
    textured.SetResourceLibrary(*library);
    textured.Initialize(module);
    module.SetDefaultStyle(&textured);
}
