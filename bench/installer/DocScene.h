#pragma once
// The main window of a catalogue of 40 plug-ins (1280 x 800, the plug-ins page, at scale 1.0 on
// the headless window system) for the documentation benchmarks, and the areas of the window
// picture that its manual's pictures show, as ImageMagick's convert cuts them out in one run.
// Shared by the in-process benchmark and the whole-process program.
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/help/MDocumentationContext.h"
#include "installer/catalogue/Vantreel_Shell.h"
#include "io/MFileStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include "BenchController.h"
#include "BenchText.h"
#include "BenchWork.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

inline std::string DocCatalogueText()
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
        v = MakeBenchController(work, work + "/settings", DocCatalogueText(), 1920, 1080);
        MControl& window = *v->GetMainWindow();
        TexturedHeadlessGui& gui = TexturedHeadlessGui::Get();
        // The window's own size: the system frame alone leaves the control at its first size.
        window.SetSize({1280, 800});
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

/// Where the picture lies in window, pixel for pixel (the first place from the top left); an
/// empty rectangle when it lies nowhere.
inline MRectT<int> LocateInPicture(const MBitmap& window, const MBitmap& picture)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    if (w <= 0 || h <= 0 || w > window.GetWidth() || h > window.GetHeight())
        return {0, 0, -1, -1};
    const size_t row = sizeof(MColor) * static_cast<size_t>(w);
    for (int y = 0; y + h <= window.GetHeight(); ++y)
        for (int x = 0; x + w <= window.GetWidth(); ++x) {
            int matched = 0;
            while (matched < h &&
                   std::memcmp(window.GetRow(y + matched) + x, picture.GetRow(matched), row) == 0)
                ++matched;
            if (matched == h)
                return {x, y, x + w - 1, y + h - 1};
        }
    return {0, 0, -1, -1};
}

/// The window picture saved as picture and the arguments after "convert" that cut one PNG file
/// into out per picture of the manual in folder (documented before) that is a part of the window
/// picture, found there pixel for pixel; a picture found nowhere in it is left out. pictures (when
/// given) gets the file names of the manual's pictures cut, in the order of the files cut.
inline std::vector<std::string> DocConvertArguments(DocScene& scene, const std::string& folder,
                                                    const std::string& picture, const std::string& out,
                                                    std::vector<std::string>* pictures = nullptr)
{
    MBitmap shot;
    TexturedHeadlessGui::Get().system->GetScreenshot(*scene.v->GetMainWindow(), shot);
    shot.SavePNG(Text(picture));
    std::filesystem::create_directories(out);
    std::vector<std::string> arguments{picture};
    int crops = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/images")) {
        MBitmap cut;
        cut.LoadPNG(Text(entry.path().string()));
        const MRectT<int> r = LocateInPicture(shot, cut);
        if (r.IsEmpty())
            continue;
        if (pictures != nullptr)
            pictures->push_back(entry.path().filename().string());
        arguments.insert(arguments.end(),
                         {"(", "+clone", "-crop",
                          std::to_string(r.GetWidth()) + "x" + std::to_string(r.GetHeight()) + "+" +
                              std::to_string(r.left) + "+" + std::to_string(r.top),
                          "+repage", "-write", out + "/" + std::to_string(crops) + ".png", "+delete", ")"});
        ++crops;
    }
    arguments.push_back("null:");
    return arguments;
}
