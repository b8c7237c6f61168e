// libFuzzer target for the preset window over any preset file: the input is loaded as a preset
// file (any form the XML layer reads) and the window is built over it on the headless window
// system: folder tree and labels, the list with and without a search (which repairs duplicate
// names), the root menu's lister, and the randomiser. Errors must be MExceptions.
#include "gui/controls/MEdit.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "io/MMemoryStream.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "presets/MPresetWindow.h"
#include "xml/MXmlItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

/// Takes whatever it is given and previews every preset by its name.
class FuzzOwner : public MPresetBase
{
public:
    bool LoadPreset(MXmlItem&, MControl*) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXmlItem::MaxInflatedSize = 1 << 20;
    static MWindowsModule module;
    static MWindows root(std::make_unique<MWindowSystemHeadless>());
    static FuzzOwner owner;

    MMemoryStream stream;
    stream.Attach(const_cast<uint8_t*>(data), static_cast<long long>(size));
    // Unbound: the manager touches no file, so the tree is the input as read.
    MPresetManager manager;
    manager.Initialize(owner, MStringT<60>(), nullptr, MStringT<60>());
    try {
        manager.FileTree.Load(stream);
    } catch (const MException&) {
        return 0;
    }
    auto opener = std::make_unique<MControl>(module.GetDesktop(), "opener");
    try {
        auto window = std::make_unique<MPresetManager::MPresetWindow>(manager, *opener);
        window->Initialize();
        window->AutoOpen = 0;
        window->Actualise();
        if (window->SearchEdit != nullptr) {
            window->SearchEdit->SetText("a b|c");
            window->Actualise();
        }
        window->SortByName = 1;
        window->ShowFavouritesOnly = 1;
        window->Actualise();
        window->BeforeDestruction();
    } catch (const MException&) {
    }
    try {
        manager.PresetLister.Manager = &manager;
        std::vector<MContent> contents;
        manager.PresetLister.GetContents(*opener, contents, 100);
        MXmlItem extracted;
        if (!contents.empty())
            manager.PresetLister.GetItemExtracted(0, extracted);
    } catch (const MException&) {
    }
    try {
        manager.Randomize();
    } catch (const MException&) {
    }
    MEventProcessor::Global().ExecuteEvents();
    return 0;
}
