// libFuzzer target for the audio readers: every input is read as WAV (with its kept chunks),
// AIFF, MAF, FLAC and MP3. Bad input must raise an MException, never crash, hang or allocate
// what the input cannot hold; what loads is saved as FLAC again when it is small, and painted
// through the audio picture graph at three zooms (a waveform, a spectrogram, the deepest zoom).
#include "audio/MAudioBuffer.h"
#include "audio/MWAVReader.h"
#include "editors/MAudioImageGraph.h"
#include "editors/MGraphEditor.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MThreadPool.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

namespace {

// Paints the buffer into a 64 x 32 plot: whole, zoomed into the middle as a spectrogram, and at
// the zoomers' smallest page.
void Paint(MAudioBuffer& buffer)
{
    if (int64_t{buffer.GetLength()} * buffer.GetChannelCount() > (1 << 20))
        return;
    static MWindowsModule module;
    static MStyle style;
    static MGraphEditor editor(module.GetDesktop(), "editor");
    static MBitmap target(MVector2DT<int>{80, 48});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer{nullptr, 0, &style, &target};
    editor.PlotArea = {8, 4, 71, 35};
    struct Zoom
    {
        double minX, maxX, minY, maxY;
        char spectrum;
    };
    constexpr Zoom kZooms[] = {
        {0, 1, 0, 1, 0}, {0.4, 0.6, 0.25, 0.75, 1}, {0.5, 0.5 + 1e-8, 0.5, 0.5 + 1e-8, 0}};
    MAudioImageGraph graph;
    graph.Audio = &buffer;
    graph.ShowLength = 1;
    editor.AddGraph(graph, 0);
    for (const Zoom& zoom : kZooms) {
        *editor.MinX.Used() = zoom.minX;
        *editor.MaxX.Used() = zoom.maxX;
        *editor.MinY.Used() = zoom.minY;
        *editor.MaxY.Used() = zoom.maxY;
        graph.Spectrum = zoom.spectrum;
        graph.Zoomed(editor);
        Try([&] { graph.Paint(editor, drawer); });
    }
}

void SaveSmall(MAudioBuffer& buffer)
{
    if (buffer.GetChannelCount() < 1 || buffer.GetChannelCount() > 8 ||
        int64_t{buffer.GetLength()} * buffer.GetChannelCount() > 65536)
        return;
    MMemoryStream out;
    Try([&] { buffer.SaveFLAC(out); });
}

} // namespace

// The spectrogram's slices go to one task on the calling thread: with the pool's workers, how
// the threads met (and the machine's processor count) would steer the coverage. The pool gets
// its one worker before anything asks for it, so no larger pool is started and ended first, and
// the worker runs a task of nothing before the first input: its start (the sanitizer maps the
// thread's memory) is over before the fuzzer's mappings begin, not beside them.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    struct Nothing final : MThreadPool::Task
    {
        void ProcessTask() override {}
    };
    MThreadPool& pool = MGlobalsInstance().ThreadPools[0];
    pool.Start(false, 1);
    Nothing nothing;
    pool.AddTask(nothing, 0, false);
    nothing.TaskWait(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    MAudioBuffer buffer;
    Try([&] { buffer.LoadWAV(input.FromStart()); });
    SaveSmall(buffer);
    Paint(buffer);
    MWAVCustomChunks chunks;
    Try([&] { chunks.Load(input.FromStart()); });
    Try([&] { buffer.LoadAIFF(input.FromStart()); });
    SaveSmall(buffer);
    Paint(buffer);
    Try([&] { buffer.LoadMAF(input.FromStart()); });
    Paint(buffer);
    // A FLAC stream of a few bytes may decode to millions of silent samples (constant
    // subframes); the limit keeps each run quick. The buffer's own limit is tested by the unit
    // tests.
    Try([&] { buffer.LoadFLAC(input.FromStart(), 1 << 20); });
    SaveSmall(buffer);
    Paint(buffer);
    Try([&] { buffer.LoadMP3(input.FromStart()); });
    Paint(buffer);
    return 0;
}
