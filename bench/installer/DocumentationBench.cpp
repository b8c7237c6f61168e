// The manual of the main window (1280 x 800, the plug-ins page of a catalogue of 40 plug-ins,
// at scale 1.0 on the headless window system): the whole documentation walk (window pictures,
// one PNG per documented control, the page), with the window pictured again after every child
// as first written and only after a child changed the window, against ImageMagick's convert
// cutting the same areas out of the window picture into PNG files in one run.
#include "bench/tools/ProcessTiming.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/help/MDocumentationContext.h"
#include "installer/catalogue/Vantreel_Shell.h"
#include "io/MFileStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include "BenchText.h"
#include "BenchWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string DocCatalogueText()
{
    std::string text = "<VantreelDefinition>";
    for (int c = 0; c < 4; ++c) {
        text += "<category name=\"Category " + std::to_string(c) + "\" columns=\"4\">";
        for (int p = 0; p < 10; ++p)
            text += "<item name=\"Plugin" + std::to_string(c * 10 + p) + "\" bundles=\"1\">Plugin" +
                    std::to_string(c * 10 + p) + "</item>";
        text += "</category>";
    }
    return text + "<bundle name=\"Complete\" id=\"1\"/></VantreelDefinition>";
}

/// The main window of the catalogue at 1280 x 800.
struct DocScene
{
    DocScene()
    {
        work = MakeBenchWork("documentation");
        setenv("VANTREEL_ROOT", (work + "/root").c_str(), 1);
        std::ofstream(work + "/catalogue.xml") << DocCatalogueText();
        v = std::make_unique<Vantreel>(Text(work + "/settings"));
        v->LoadSettings();
        v->InstallerDefinition.LoadXML(Text(work + "/catalogue.xml"));
        v->DownloadOverridePath = Text(work + "/nothing-served");
        v->ShowInfo = [](const MStringT<60>&) {};
        v->ShowError = [](const MStringT<60>&) {};
        v->AskYesNo = [](const MStringT<60>&, bool) { return false; };
        TexturedHeadlessGui& gui = TexturedHeadlessGui::Get();
        gui.system->SetScreenSize(1920, 1080);
        v->CreateMainWindow(gui.module.GetDesktop());
        v->CreateFrame();
        MControl& window = *v->GetMainWindow();
        window.Show();
        gui.system->SetPositionAndSize(window, {0, 0, 1279, 799});
        window.Initialize();
        gui.system->AdvanceClock(100);
        MEventProcessor::Global().ExecuteEvents();
    }
    ~DocScene()
    {
        v.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
    /// One manual into a fresh folder; the window pictures it took.
    int Document(const std::string& folder, bool everyChild)
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::create_directories(folder + "/images");
        MFileStream out(Text(folder + "/index.htm"),
                        MSet<unsigned char>(MFileMode::Write | MFileMode::Create));
        MDocumentationContext context;
        context.Output = &out;
        context.ImagesPath = Text(folder + "/images");
        context.RecaptureAfterEveryChild = everyChild;
        v->GetMainWindow()->GenerateDoc(context, MStringT<60>(), -1, 0);
        return context.Captures;
    }

    std::string work;
    std::unique_ptr<Vantreel> v;
};

std::string DocQuote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void CollectAreas(MControl& control, std::map<std::string, MRectT<int>>& areas)
{
    MStringT<60> id = control.GetCompoundID(56);
    id.ReplaceAllT(MStringT<60>("/"), MStringT<60>(), 1);
    const MVector2DT<int> size = control.GetEffectiveSize();
    MRectT<int> area{control.AbsolutePosition.x, control.AbsolutePosition.y,
                     control.AbsolutePosition.x + size.x - 1, control.AbsolutePosition.y + size.y - 1};
    if (control.Companion != nullptr) {
        const MControl& label = *control.Companion;
        const MVector2DT<int> labelSize = label.GetEffectiveSize();
        if (labelSize.x > 0 && labelSize.y > 0)
            area = area.Unite({label.AbsolutePosition.x, label.AbsolutePosition.y,
                               label.AbsolutePosition.x + labelSize.x - 1,
                               label.AbsolutePosition.y + labelSize.y - 1});
    }
    areas.emplace(id.GetSTDString(), area);
    for (MControl* child : control.Children)
        CollectAreas(*child, areas);
}

void DocumentMainWindow(benchmark::State& state, bool everyChild)
{
    DocScene scene;
    const std::string folder = scene.work + "/manual";
    int captures = 0;
    for (auto _ : state)
        captures = scene.Document(folder, everyChild);
    int pictures = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder + "/images"))
        ++pictures;
    state.counters["captures"] = captures;
    state.counters["pictures"] = pictures;
}

void DocumentMainWindow_Ours_CaptureAfterEveryChild(benchmark::State& state)
{
    DocumentMainWindow(state, true);
}
BENCHMARK(DocumentMainWindow_Ours_CaptureAfterEveryChild)->Unit(benchmark::kMillisecond);

void DocumentMainWindow_Ours_CaptureAfterChanges(benchmark::State& state)
{
    DocumentMainWindow(state, false);
}
BENCHMARK(DocumentMainWindow_Ours_CaptureAfterChanges)->Unit(benchmark::kMillisecond);

// The same pictures cut by convert in one run from the window picture: one crop per picture our
// manual holds, found by its control's compound identifier.
void DocumentMainWindow_ImageMagickCrops(benchmark::State& state)
{
    DocScene scene;
    const std::string folder = scene.work + "/manual";
    scene.Document(folder, false);
    MBitmap shot;
    MControl& window = *scene.v->GetMainWindow();
    TexturedHeadlessGui::Get().system->GetScreenshot(window, shot);
    const std::string picture = scene.work + "/window.png";
    shot.SavePNG(Text(picture));
    std::map<std::string, MRectT<int>> areas;
    CollectAreas(window, areas);
    const std::string out = scene.work + "/convert";
    std::filesystem::create_directories(out);
    std::string command = "convert " + DocQuote(picture);
    int crops = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/images")) {
        std::string stem = entry.path().stem().string();
        if (stem.rfind("CONTROLS_", 0) == 0)
            stem = stem.substr(9);
        auto found = areas.find(stem);
        while (found == areas.end() && !stem.empty() &&
               std::isdigit(static_cast<unsigned char>(stem.back()))) {
            stem.pop_back();
            found = areas.find(stem);
        }
        if (found == areas.end())
            continue;
        const MRectT<int> r = found->second;
        command += " \\( +clone -crop " + std::to_string(r.GetWidth()) + "x" + std::to_string(r.GetHeight()) +
                   "+" + std::to_string(r.left) + "+" + std::to_string(r.top) + " +repage -write " +
                   DocQuote(out + "/" + std::to_string(crops) + ".png") + " +delete \\)";
        ++crops;
    }
    command += " null:";
    TimeProcess(state, command);
    state.counters["pictures"] = crops;
}
BENCHMARK(DocumentMainWindow_ImageMagickCrops)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
