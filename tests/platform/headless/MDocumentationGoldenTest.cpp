/*
 * Builds a small synth window in the headless system, lets it write its own manual and compares
 * the page and its pictures with stored golden files. The fixture makes two windows: the shown
 * main one, and an owned one that stays hidden and is reached through a button's forward event.
 * The tests then write the whole page, compare two ways of taking the window's picture, and save a
 * screenshot by a mouse click. The fixture's style and event target must outlive the windows,
 * which sets the order of setup and teardown.
 */
#include "tests/platform/headless/DocumentationFixture.h"

#include "graphics/MBitmap.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MPanel.h"
#include "gui/core/MWindow.h"
#include "gui/help/MDocumentationContext.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/style/MTexturedStyle_CaptionBar.h"
#include "gui/values/MValueNumber.h"
#include "io/MFileStream.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/BuiltInLibrarySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Answers a button's forward event by documenting another window into the context the event
// carries, so that window's section lands in the page being written. Window is borrowed and must
// be set before the event fires.
struct ForwardToWindow : MEventTarget
{
    void OnForward(MOnItemParams<MDocumentationContext*>& params)
    {
        Window->GenerateDocWindow(*params.item, MStringT<60>(), 1);
    }
    MControl* Window = nullptr;
};

/// A small program window in the textured style: a panel with help and a caption button, a
/// knob, a button that forwards the manual to an owned window it would open.
class DocumentedSynth : public HeadlessFixture
{
protected:
    DocumentedSynth()
    {
        // Has to come before the first window is created, so that the controls are built under the
        // textured style.
        UseBuiltInTexturedStyle(textured, module);
        main = &Window("Synth");
        main->SetHelpMessage("<name>Synth</name> The main window of the test synthesizer.");
        main->SetCaption("Synth", MCaptionType::Small);
        auto* column = new MLayoutTop(*main);

        auto* voice = new MPanel(*main, "voice", 1);
        voice->SetCaption("Voice", MCaptionType::Normal);
        voice->SetHelpMessage("<name>Voice</name> Shapes the sound of <b>one</b> note.");
        auto* copy = new MCaptionButton("Copy", MContent(MStdIcon::ClipboardCopy, MSet<unsigned char>()), 0,
                                        MTypeStorage<char, char>());
        copy->HelpText = "<name>Copy</name> <img icon=\"copy\"> copies the voice to the clipboard.";
        voice->AddUserCaptionButton(copy);
        column->Add(*voice);
        auto* row = new MLayoutLeft(*voice);
        auto* cutoff = new MKnob(*voice, "cutoff", "Cutoff",
                                 new MValueDouble(MValueDouble::Storage::Value(0.7), 0, 1), 1);
        cutoff->SetHelpMessage("<name>Cutoff</name> <control>Drag</control> up or down to open the filter.");
        row->Add(*cutoff);
        auto* more = new MButton(*voice, "more", MContent("More", 24));
        more->SetHelpMessage("<name>More</name> Opens the extra settings.");
        row->Add(*more);

        extra = &Window("Extra");
        extra->SetHelpMessage("<name>Extra</name> Settings few voices need.");
        auto* extraColumn = new MLayoutTop(*extra);
        auto* depth = new MKnob(*extra, "depth", "Depth",
                                new MValueDouble(MValueDouble::Storage::Value(0.25), 0, 1), 1);
        depth->SetHelpMessage("<name>Depth</name> How deep the vibrato goes.");
        extraColumn->Add(*depth);
        // Made with main as its owner but not shown: the manual has to picture a window that is
        // not on the screen.
        extra->MakeWindow(main, "Extra", 1, {300, 200}, {1, 1}, 0, 0);
        forward.Window = extra;
        more->OnForwardGenerateDoc.Add(&forward, &ForwardToWindow::OnForward);

        main->MakeWindow();
        main->Show();
        system->AdvanceClock(1);
    }
    ~DocumentedSynth() override
    {
        // The list belongs to the base class and would outlive textured and forward, which are
        // members here. Clearing it first destroys the windows while the style they use still
        // exists.
        windows.clear();
        module.SetDefaultStyle(&style);
    }
    MControl& Window(const char* id)
    {
        // The list holds pointers, so main stays valid when adding the second window makes the
        // list grow.
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), id));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        return w;
    }

    MTexturedStyle textured;
    ForwardToWindow forward;
    MControl* main = nullptr;
    MControl* extra = nullptr;
};

// Directory order is unspecified, so the names are sorted to let two runs be compared place by
// place. A missing folder throws.
std::vector<std::string> PictureFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DocumentedSynth, TheManualPageAndItsPicturesMatchTheGoldenOnes)
{
    DocumentationSettings settings(1);
    const std::string page = main->GenerateDoc(0).GetSTDString();
    const std::string folder = page.substr(0, page.rfind('/'));
    const std::string golden = std::string(std::getenv("VANTREEL_SOURCE_DIR")) +
                               "/tests/platform/headless/golden/documentation/index.htm";
    // With the variable set, even to an empty value, the new page replaces the golden one first,
    // and the comparison below then holds by construction.
    if (std::getenv("VANTREEL_WRITE_GOLDEN") != nullptr)
        WriteBytes(golden, ReadBytes(page));
    EXPECT_EQ(ReadBytes(page), ReadBytes(golden));
    // Kept for a person to look at (and to render in a browser).
    const std::string kept = TestBuildFolder() + "/screenshots/documentation";
    // This copy is a convenience, so its errors are collected and dropped instead of failing the
    // test. The old copy goes first, because copying without an overwrite option stops at files
    // that exist.
    std::error_code ignored;
    fs::remove_all(kept, ignored);
    fs::create_directories(kept, ignored);
    fs::copy(folder, kept, fs::copy_options::recursive, ignored);

    const std::vector<std::string> pictures = PictureFiles(folder + "/images");
    EXPECT_EQ(pictures.size(), 8u);
    for (const std::string& name : pictures) {
        SCOPED_TRACE(name);
        MBitmap picture;
        picture.LoadPNG(Utf8(folder + "/images/" + name));
        // Cuts the four characters of .png: knob.png is looked up as knob.
        ExpectGoldenBitmap(picture, "tests/platform/headless/golden/documentation",
                           name.substr(0, name.size() - 4).c_str());
    }
    EXPECT_FALSE(system->IsVisible(*extra));
}

TEST_F(DocumentedSynth, TakingThePictureOnlyAfterChangesGivesTheSamePictures)
{
    DocumentationSettings settings(1);
    // One entry per picture, its name and its bytes, and the page last, so a renamed, missing or
    // changed picture makes the runs differ.
    std::vector<std::string> bytes[2];
    int captures[2] = {};
    for (int run = 0; run < 2; ++run) {
        // A folder per run keeps the second run from finding the first run's files, which would
        // change the numbers in its picture names.
        const std::string folder = FreshFolder(std::to_string(run));
        fs::create_directories(folder + "/images");
        MFileStream out(Utf8(folder + "/index.htm"),
                        MSet<unsigned char>(MFileMode::Write | MFileMode::Create));
        MDocumentationContext context;
        context.Output = &out;
        context.ImagesPath = Utf8(folder + "/images");
        context.RecaptureAfterEveryChild = run == 0;
        main->GenerateDoc(context, MStringT<60>(), -1, 0);
        captures[run] = context.Captures;
        for (const std::string& name : PictureFiles(folder + "/images"))
            bytes[run].push_back(name + " " + ReadBytes(folder + "/images/" + name));
        bytes[run].push_back(ReadBytes(folder + "/index.htm"));
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_LT(captures[1], captures[0]);
}
} // namespace

TEST_F(DocumentedSynth, ARightClickOnTheHelpButtonWithCtrlAndShiftSavesTheWindow)
{
    using CCI = MTexturedStyle::ControlCaptionInstance;
    const MStringT<60> savedName = module.ModuleName;
    // Folder and file are named after the program without the maker's name, here Synth. The folder
    // is emptied below, so the first number, 00, is free.
    module.ModuleName = "Quorvane Synth";
    const std::string folder =
        MModule::GetDataPath_File_User_RootLevel(MStringT<60>("SCREENSHOTS"), 0).GetSTDString() + "/Synth";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    CCI* bar = MTexturedStyle::GetCaptionInstance(*main);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->Standard[CCI::Help], nullptr);
    system->MoveMouseTo(*bar->Standard[CCI::Help]);
    system->SetModifiers(true, false, true);
    system->Click(MEventTranslator::RightButton);
    // The queue is emptied while the modifiers are still held, so a handler that runs late sees
    // them too.
    Drain();
    system->SetModifiers(false, false, false);
    MBitmap saved;
    saved.LoadPNG(Utf8(folder + "/Synth00.png"));
    EXPECT_EQ(saved.GetSize(), main->Size);
    module.ModuleName = savedName;
}
