// libFuzzer target for the control-definition loader: the input is definition XML. Whatever
// it builds is laid out twice (two sizes) and torn down; the values its elements name are
// made and stepped. Errors must be MExceptions and leave a tree that can still be destroyed.
#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "gui/definition/MControlXmlLoader.h"
#include "gui/values/MValue.h"
#include "io/MMemoryStream.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

/// Makes and exercises the value of every element that has a "type", up to a count.
void MakeValues(MXmlItem& element, int& budget)
{
    for (MXmlItem* child = element.GetChildren().GetFirst(); child != nullptr && budget > 0;
         child = child->GetNext()) {
        --budget;
        if (child->HasAttribute("type")) {
            std::unique_ptr<MValue> value(MCreateControlXmlLoader().CreateValue(*child));
            if (value) {
                value->GetText();
                value->Increase(3);
                value->SetRatio(0.7);
                value->SetText_(value->GetRatioText(0.25));
                value->GetAvailableValueContent(value->GetAvailableValueCount() - 1);
            }
        }
        MakeValues(*child, budget);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXmlItem::MaxInflatedSize = 1 << 20;
    MMemoryStream stream;
    stream.Attach(const_cast<uint8_t*>(data), static_cast<long long>(size));
    MXmlItem definition;
    try {
        definition.LoadXML(stream);
    } catch (const MException&) {
        return 0;
    }
    static MWindowsModule module;
    auto window = std::make_unique<MControl>(module.GetDesktop(), "window");
    try {
        window->LoadDefinition(definition);
    } catch (const MException&) {
        // The loader's own errors: what was built so far stays and must lay out and go.
    }
    try {
        window->Size = {640, 480};
        window->FirstInitialize();
        window->SetSize({100, 3000});
    } catch (const MException&) {
    }
    try {
        int budget = 4096;
        MakeValues(definition, budget);
    } catch (const MException&) {
    }
    window.reset();
    MEventProcessor::Global().ExecuteEvents();
    return 0;
}
