#pragma once
// One headless GUI root with the textured style over the built-in library, made on first use and
// kept for the whole program: for tests and benchmarks that build the program's own windows.
#include "gui/core/MWindows.h"
#include "gui/style/MTexturedStyle.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/BuiltInLibrarySupport.h"

#include <memory>

class TexturedHeadlessGui
{
public:
    static TexturedHeadlessGui& Get()
    {
        static TexturedHeadlessGui gui;
        return gui;
    }
    MWindowsModule module;
    MTexturedStyle textured;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<MWindows> root;

private:
    TexturedHeadlessGui()
    {
        UseBuiltInTexturedStyle(textured, module);
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        root = std::make_unique<MWindows>(std::move(owned));
    }
};
