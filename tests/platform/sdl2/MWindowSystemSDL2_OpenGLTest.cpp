// The OpenGL path of the SDL2 window system on Mesa's llvmpipe under Xvfb: the gallery of
// controls in the textured style painted with OpenGL matches the software drawer's picture
// within a tolerance, with no OpenGL error; a GL library that cannot be loaded leaves the
// software drawer, with a log line. VANTREEL_SHEET_DIR keeps the two pictures and their
// difference for a person to look at.

#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MWindow.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/values/MValueNumber.h"
#include "platform/sdl2/MWindowSystemSDL2.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/OpenGLDriverPin.h"
#include "tests/platform/XvfbServer.h"
#include "xml/MResourceLibrary.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {
// Every window test of the program may load the OpenGL drivers: they stay loaded once it has.
class PinDriversAfterEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override { PinOpenGLDrivers(); }
};
const bool gDriversPinned = [] {
    DrawOnTheCallingThread();
    ::testing::UnitTest::GetInstance()->listeners().Append(new PinDriversAfterEachTest);
    return true;
}();

class OpenGLWindows : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<XvfbServer>();
        server->UseAsDisplay();
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override
    {
        if (!server->IsRunning())
            GTEST_SKIP() << "Xvfb is missing";
        savedGPU = MWindows::EnableGPU;
        // Under Xvfb OpenGL is Mesa's llvmpipe, which windows take only when told to.
        MWindowSystemSDL2::AcceptSoftwareOpenGL = true;
        MBuiltInStyle::Embed();
        auto* library = new MResourceLibrary;
        MBaseStyle::LoadBuiltInLibrary(*library);
        textured.SetResourceLibrary(*library);
        textured.Initialize(gui.Module);
        gui.Module.SetDefaultStyle(&textured);
    }
    void TearDown() override
    {
        if (server->IsRunning())
            MWindows::EnableGPU = savedGPU;
        MWindowSystemSDL2::AcceptSoftwareOpenGL = false;
        gui.Module.SetDefaultStyle(&gui.Style);
    }

    // The gallery painted by a new window system, with GPU drawing on or off.
    MBitmap PaintGallery(int gpu, bool& usedOpenGL, std::string& glErrors, std::string* report = nullptr)
    {
        MWindows::EnableGPU = gpu;
        auto owned = std::make_unique<MWindowSystemSDL2>("x11");
        MWindowSystemSDL2* system = owned.get();
        MWindows root(std::move(owned));
        MBitmap picture;
        {
            MWindow w(gui.Desktop(), "gallery");
            w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
            w.SetCaption("Gallery", MCaptionType::Small);
            auto* column = new MLayoutTop(w);
            auto* panel = new MPanel(w, "panel", 1);
            panel->SetCaption("Normal", MCaptionType::Normal);
            column->Add(*panel);
            auto* row = new MLayoutLeft(*panel);
            row->Add(*new MButton(*panel, "button", MContent("Button", 24)));
            row->Add(
                *new MCheckBox(*panel, "check", MContent("Check", 24), MTypeStorage<char, char>::Value(1)));
            row->Add(*new MTracker(*panel, "tracker",
                                   new MValueDouble(MValueDouble::Storage::Value(0.4), 0, 1), 1, nullptr, 0));
            auto* bar = new MProgressBar(*panel, "progress", 0, 100);
            bar->SetValue(60, 1);
            row->Add(*bar);
            row->Add(*new MStatic(*panel, "static", MContent("Static", 24), 0));
            row->Add(*new MScrollBar(*panel, "scroll", MOrientation::Horizontal, 0, 100, 30, 20));
            w.MakeWindow(nullptr, "Gallery", 0, {40, 40}, {1, 1}, 0, 1);
            w.Show();
            // Shown and through its first frame, as a user first sees it.
            const auto end = HangGuardEnd();
            while (system->GetPaintCount(w) == 0 && std::chrono::steady_clock::now() < end)
                system->Pump(10);
            EXPECT_GT(system->GetPaintCount(w), 0)
                << "the gallery was not painted within " << kWindowHangGuard.count() << " s";
            EXPECT_TRUE(system->GetScreenshot(w, picture));
            usedOpenGL = system->UsesOpenGL();
            if (report != nullptr)
                *report = system->GetDrawingReport();
            PinOpenGLDrivers();
            glErrors.clear();
            if (usedOpenGL)
                for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
                    glErrors += std::to_string(e) + " ";
        }
        return picture;
    }

    static inline std::unique_ptr<XvfbServer> server;
    int32_t savedGPU = 0;
    GuiTestModule gui;
    MTexturedStyle textured;
};

void KeepPicture(const MBitmap& picture, const char* name)
{
    if (const char* folder = std::getenv("VANTREEL_SHEET_DIR"))
        picture.SavePNG(MStringT<60>((std::string(folder) + "/" + name).c_str()));
}
} // namespace

TEST_F(OpenGLWindows, TheGalleryWithOpenGLMatchesTheSoftwareDrawerWithinATolerance)
{
    bool openGL = false;
    std::string errors;
    const MBitmap gpu = PaintGallery(2, openGL, errors);
    ASSERT_TRUE(openGL) << "no OpenGL on this X server";
    EXPECT_EQ(errors, "");
    bool software = true;
    const MBitmap cpu = PaintGallery(0, software, errors);
    EXPECT_FALSE(software);
    ASSERT_EQ(gpu.GetSize(), cpu.GetSize());
    ASSERT_GT(gpu.GetWidth(), 40);

    // Texture filtering, smoothed lines and the scissor's extra pixel move edges by a pixel:
    // most pixels agree closely, few differ much, none of the picture is missing.
    MBitmap difference(gpu.GetSize());
    int64_t total = 0;
    int far = 0;
    int close = 0;
    for (int y = 0; y < gpu.GetHeight(); ++y)
        for (int x = 0; x < gpu.GetWidth(); ++x) {
            const MColor a = gpu.GetRow(y)[x];
            const MColor b = cpu.GetRow(y)[x];
            const int d =
                std::max({std::abs(a.Red - b.Red), std::abs(a.Green - b.Green), std::abs(a.Blue - b.Blue)});
            total += d;
            far += d > 64;
            close += d <= 8;
            difference.GetRow(y)[x] = MColor(static_cast<uint8_t>(std::min(255, d * 4)), 0, 0, 255);
        }
    KeepPicture(gpu, "gallery-opengl.png");
    KeepPicture(cpu, "gallery-software.png");
    KeepPicture(difference, "gallery-difference.png");
    const double pixels = static_cast<double>(gpu.GetWidth()) * gpu.GetHeight();
    EXPECT_GT(close / pixels, 0.95);
    EXPECT_LT(far / pixels, 0.01);
    EXPECT_LT(total / pixels, 2.0);
}

TEST_F(OpenGLWindows, WithoutUsableOpenGLTheSoftwareDrawerPaintsAndSaysWhy)
{
    bool openGL = true;
    std::string errors, report;
    setenv("SDL_OPENGL_LIBRARY", "/nonexistent/libGL.so.1", 1);
    MBitmap picture = PaintGallery(2, openGL, errors, &report);
    unsetenv("SDL_OPENGL_LIBRARY");
    EXPECT_FALSE(openGL);
    EXPECT_GT(picture.GetWidth(), 40);
    EXPECT_EQ(report.rfind("OpenGL is not available (", 0), 0u) << report;
    // OpenGL rasterised by the processor is declined unless asked for.
    MWindowSystemSDL2::AcceptSoftwareOpenGL = false;
    picture = PaintGallery(2, openGL, errors, &report);
    EXPECT_FALSE(openGL);
    EXPECT_EQ(report.rfind("OpenGL is rasterised by the processor (llvmpipe", 0), 0u) << report;
}
