#pragma once
// The controller the page benchmarks drive: a catalogue served by nobody, boxes nobody answers,
// its main window and frame shown on the textured headless window system.
#include "installer/catalogue/Vantreel_Shell.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include "BenchText.h"

#include <fstream>
#include <memory>
#include <string>

/// A controller over settings, with the catalogue text written into work, on a screen of the
/// size; its main window is shown, frame built, not yet sized.
inline std::unique_ptr<Vantreel> MakeBenchController(const std::string& work, const std::string& settings,
                                                     const std::string& catalogue, int screenWidth,
                                                     int screenHeight)
{
    std::ofstream(work + "/catalogue.xml") << catalogue;
    auto v = std::make_unique<Vantreel>(Text(settings));
    v->LoadSettings();
    v->InstallerDefinition.LoadXML(Text(work + "/catalogue.xml"));
    v->DownloadOverridePath = Text(work + "/nothing-served");
    v->ShowInfo = [](const MStringT<60>&) {};
    v->ShowError = [](const MStringT<60>&) {};
    v->AskYesNo = [](const MStringT<60>&, bool) { return false; };
    TexturedHeadlessGui& gui = TexturedHeadlessGui::Get();
    gui.system->SetScreenSize(screenWidth, screenHeight);
    v->CreateMainWindow(gui.module.GetDesktop());
    v->CreateFrame();
    v->GetMainWindow()->Show();
    return v;
}
