// libFuzzer target for the envelope's CSV import: the input is a file of any bytes, read into an
// envelope with two end points replacing them and then merged with them, each followed by a
// paint of the envelope graph in a small graph editor on the headless window system. The
// envelope must keep finite positions in its range, in x order, within the graph's maximum
// point count; errors must be MExceptions.
#include "editors/MEnvelopeGraph.h"
#include "editors/MGraphEditor.h"
#include "editors/detail/EnvelopePointSources.h"
#include "gui/core/MWindows.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "platform/headless/MWindowSystemHeadless.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kMaxPoints = 3000;

/// One file reused for every input, removed at exit.
const std::string& InputPath()
{
    static const std::string path = [] {
        const char* temp = std::getenv("TMPDIR");
        std::string name =
            std::string(temp != nullptr && *temp != 0 ? temp : "/tmp") + "/envelope-csv-XXXXXX";
        const int descriptor = mkstemp(name.data());
        if (descriptor >= 0)
            close(descriptor);
        static std::string sRemove = name;
        std::atexit([] { std::remove(sRemove.c_str()); });
        return name;
    }();
    return path;
}

void CheckEnvelope(const MEnvelope& envelope)
{
    if (envelope.GetCount() > kMaxPoints)
        std::abort();
    for (int i = 0; i < envelope.GetCount(); ++i) {
        const MEnvelopeItem& point = envelope.GetPoint(i);
        if (!(point.x >= envelope.MinX && point.x <= envelope.MaxX && point.y >= envelope.MinY &&
              point.y <= envelope.MaxY))
            std::abort();
        if (i > 0 && point.x < envelope.GetPoint(i - 1).x)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MWindowsModule module;
    static MWindows root(std::make_unique<MWindowSystemHeadless>());
    static MControl* window = [] {
        auto* made = new MControl(module.GetDesktop(), "fuzz");
        made->SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        made->Size = {96, 64};
        return made;
    }();
    static MGraphEditor* editor = [] {
        auto* made = new MGraphEditor(*window, "editor");
        window->SetClientLayout(made);
        window->MakeWindow();
        window->Show();
        return made;
    }();

    if (std::FILE* file = std::fopen(InputPath().c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    MEnvelopeGraph graph;
    graph.MaxPointCount = kMaxPoints;
    MEnvelope& envelope = *graph.Envelope;
    envelope.MinX = -2;
    envelope.MaxX = 3;
    envelope.AddEnvelopePoints(0.25, 0.75);
    editor->AddGraph(graph, 1);
    editor->ActualiseState();
    for (const bool replace : {true, false}) {
        try {
            MFileStream stream(MStringT<60>(InputPath().c_str()), MSet<unsigned char>(MFileMode::Read));
            const int kept = replace ? 0 : envelope.GetCount();
            EnvelopePointSources::PointList points = EnvelopePointSources::ReadCSV(
                stream, EnvelopePointSources::Range(envelope), kMaxPoints - kept);
            EnvelopePointSources::CommitPoints(envelope, points, replace, kMaxPoints);
        } catch (const MException&) {
        }
        CheckEnvelope(envelope);
        graph.ExecuteOnChangeEvents();
        editor->Invalidate();
        window->Update();
    }
    editor->RemoveGraph(graph);
    MEventProcessor::Global().ExecuteEvents();
    return 0;
}
