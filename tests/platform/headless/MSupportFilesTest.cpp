#include "tests/platform/headless/DialogFixture.h"
#include "tests/platform/headless/DocumentationFixture.h"
#include "tests/platform/headless/ShownBox.h"

#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MScroller.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/style/MTexturedStyle_CaptionBar.h"
#include "io/MFile.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/io/TestSandbox.h"
#include "tests/support/TestBackgroundFile.h"
#include "tests/support/TestChildren.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace {
namespace F = MControlFlags;
namespace fs = std::filesystem;

class SupportFiles : public DialogFixture
{
protected:
    /// Answers the next error box, keeping what it shows.
    void AnswerError()
    {
        InModal<MMessageDialogWindow>([this](MWindowSystemHeadless&, MMessageDialogWindow& box) {
            errors.push_back(ReadShownBox(box));
            box.EndModal(MModalValue::Ok);
        });
    }
    std::vector<ShownBox> errors;
};

TEST_F(SupportFiles, TheControlStructureMatchesTheGoldenFileAndIsReplacedWhole)
{
    MWindow& w = MakeDialog("mixer/one");
    auto* strip = new FixedControl(w, "strip", 60, 30);
    strip->SetFlag(F::UseParentHelp, true);
    strip->LayoutRatio = {50, 0};
    w.Layouts[0]->Add(*strip);
    auto* row = new MLayoutLeft(*strip);
    auto* fader = new FixedControl(*strip, "fader", 20, 20);
    row->Add(*fader);
    new MLayoutLeft(*strip); // holds nothing
    // Never laid out, its width still zero.
    auto* unplaced = new FixedControl(w, "unplaced", 20, 20);
    auto* hidden = new FixedControl(w, "hidden", 20, 20);
    w.Layouts[0]->Add(*hidden);
    auto* inside = new FixedControl(*hidden, "inside", 10, 10);
    auto* only = new MLayoutLeft(*hidden);
    only->Add(*inside);
    w.Show();
    hidden->SetVisible(0);
    unplaced->Size = {0, 20};

    const std::string path = MFile::GetLogPath("ControlStructure_mixer_one.xml").GetSTDString();
    fs::remove(path);
    w.GenerateControlStructure();
    const std::string golden = std::string(std::getenv("VANTREEL_SOURCE_DIR")) +
                               "/tests/platform/headless/golden/support/ControlStructure.xml";
    if (std::getenv("VANTREEL_WRITE_GOLDEN") != nullptr)
        WriteBytes(golden, ReadBytes(path));
    EXPECT_EQ(ReadBytes(path), ReadBytes(golden));
    // The sandbox's names hold quotes: the shell gets the paths from the environment.
    setenv("DUMP_PATH", path.c_str(), 1);
    EXPECT_EQ(
        std::system("python3 -c 'import os, xml.etree.ElementTree as E; E.parse(os.environ[\"DUMP_PATH\"])'"),
        0);

    // A second dump replaces the file; a failing one leaves it whole and says why.
    fader->ID = "fader2";
    w.GenerateControlStructure();
    EXPECT_NE(ReadBytes(path).find("fader2, "), std::string::npos);
    const std::string before = ReadBytes(path);
    // Files may grow to a few bytes only (which binds root too), so writing the new one fails.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto savedSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    AnswerError();
    w.GenerateControlStructure();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedSignal);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "Error");
    EXPECT_EQ(ReadBytes(path), before);
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind("ControlStructure_", 0), 0u) << entry.path();
}

/// A window with a help caption button, documented as a PDF through the converter on PATH.
class PdfManual : public SupportFiles
{
protected:
    PdfManual() : savedPath(std::getenv("PATH")), start(fs::current_path())
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        UseBuiltInTexturedStyle(textured, module);
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), "Quorvane Synth/Pad"));
        window = static_cast<MWindow*>(windows.back().get());
        window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        window->SetCaption("Pad", MCaptionType::Small);
        new MLayoutTop(*window);
        window->SetHelpMessage("<name>Pad</name> The pad window.");
        auto* c = new FixedControl(*window, "c", 60, 30);
        c->SetHelpMessage("<name>Level</name> How loud it is.");
        window->Layouts[0]->Add(*c);
        window->MakeWindow();
        window->Show();
        system->AdvanceClock(1);
        // The desktop's opener only records what it was given. The stubs are the test's own: a
        // converter another test stubbed to fail or hang stays out of this one's way.
        stubs = FreshFolder("-pdf-stubs");
        record = SandboxRoot() + "/pdf-opened.txt";
        fs::remove(record);
        setenv("PDF_RECORD", record.c_str(), 1);
        Stub("xdg-open",
             "printf '%s\\n' \"$@\" > \"$PDF_RECORD.part\"; mv \"$PDF_RECORD.part\" \"$PDF_RECORD\"");
        setenv("PATH", (stubs + ":" + savedPath).c_str(), 1);
    }
    ~PdfManual() override
    {
        windows.clear();
        module.SetDefaultStyle(&style);
        setenv("PATH", savedPath.c_str(), 1);
        EXPECT_EQ(fs::current_path(), start);
    }
    void Stub(const std::string& name, const std::string& body)
    {
        std::ofstream(stubs + "/" + name) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(stubs + "/" + name, fs::perms::owner_all);
    }
    std::string Pdf(const char* name) const
    {
        return window->GetDocumentationPathPDF().GetSTDString() + "/" + name;
    }
    /// What the opener was given; waits for it (generously) since it runs on its own.
    std::string Opened() const
    {
        EXPECT_TRUE(WaitForBackgroundFile(record))
            << "the opener left no record within " << kBackgroundFileGuard.count() << " s";
        return fs::exists(record) ? ReadBytes(record) : std::string();
    }
    /// Clicks the window's help caption button, with Ctrl, Alt and Shift held unless plain.
    void PressHelpButton(bool plain = false)
    {
        using CCI = MTexturedStyle::ControlCaptionInstance;
        CCI* bar = MTexturedStyle::GetCaptionInstance(*window);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->Standard[CCI::Help], nullptr);
        system->MoveMouseTo(*bar->Standard[CCI::Help]);
        system->SetModifiers(!plain, !plain, !plain);
        system->Click();
        Drain();
        system->SetModifiers(false, false, false);
    }

    MTexturedStyle textured;
    std::string savedPath;
    fs::path start;
    std::string stubs;
    std::string record;
    MWindow* window = nullptr;
};

TEST_F(PdfManual, TheConverterWritesAPdfWithItsPicturesAndTheViewerOpensIt)
{
    DocumentationSettings settings(1);
    const std::string pdf = Pdf("Synth_Pad.pdf");
    const auto started = std::chrono::steady_clock::now();
    const std::string page = window->GenerateDoc(0).GetSTDString();
    const auto written = std::chrono::steady_clock::now();
    PressHelpButton();
    const auto converted = std::chrono::steady_clock::now();
    std::cout << "page " << std::chrono::duration<double>(written - started).count() << " s, page and PDF "
              << std::chrono::duration<double>(converted - written).count() << " s\n";
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    EXPECT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(Opened(), pdf + "\n");
    EXPECT_EQ(page.substr(0, page.rfind('/', page.size() - 11)), Pdf("HTML"));
    if (std::system("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null") != 0) {
        std::cout << "pdfinfo and pdftoppm are missing: the PDF is not read back\n";
        return;
    }
    const std::string info = TestBuildFolder() + "/pdf-info.txt";
    const std::string picture = TestBuildFolder() + "/screenshots/pdf-page";
    fs::create_directories(TestBuildFolder() + "/screenshots");
    setenv("PDF_FILE", pdf.c_str(), 1);
    setenv("PDF_INFO", info.c_str(), 1);
    setenv("PDF_PICTURE", picture.c_str(), 1);
    ASSERT_EQ(std::system("pdfinfo \"$PDF_FILE\" > \"$PDF_INFO\""), 0);
    EXPECT_NE(ReadBytes(info).find("Pages:"), std::string::npos);
    // Kept for a person to look at: page 1 with the window's picture.
    EXPECT_EQ(std::system("pdftoppm -png -r 50 -f 1 -l 1 -singlefile \"$PDF_FILE\" \"$PDF_PICTURE\""), 0);
    EXPECT_GT(fs::file_size(picture + ".png"), 0u);
}

TEST_F(PdfManual, IntroductionsAndNamesThatHoldFoldersAndFailuresOfTheConverter)
{
    DocumentationSettings settings(2);
    // Stand-ins: one that writes nothing, and none at all on PATH.
    Stub("wkhtmltopdf", "exit 1");
    AnswerError();
    PressHelpButton();
    setenv("PATH", (SandboxRoot() + "/pdf-no-programs").c_str(), 1);
    AnswerError();
    PressHelpButton();
    setenv("PATH", (stubs + ":" + savedPath).c_str(), 1);
    ASSERT_EQ(errors.size(), 2u);
    const std::string pdf = Pdf("Synth_Pad_intro.pdf");
    EXPECT_NE(errors[0].text.find(pdf), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[0].text.find("status 1"), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[1].text.find("Could not execute file"), std::string::npos) << errors[1].text;
    EXPECT_FALSE(fs::exists(record));

    // A stand-in that writes the file and ends with 1 (load warnings) has done its work: it ran in
    // the page's folder with the page and the PDF's path.
    Stub("wkhtmltopdf", "pwd > \"$PDF_RECORD.args\"; printf '%s\\n' \"$@\" >> \"$PDF_RECORD.args\"; "
                        "printf '%%PDF-1.4' > \"$6\"; exit 1");
    PressHelpButton();
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(Opened(), pdf + "\n");
    const std::string folder = fs::path(window->GenerateDoc(0).GetSTDString()).parent_path().string();
    EXPECT_EQ(ReadBytes(record + ".args"),
              folder + "\n--zoom\n2\n--allow\n" + folder + "\nindex.htm\n" + pdf + "\n");
    EXPECT_FALSE(fs::exists(Pdf("Synth")));
}

/// True once the process is gone or a zombie nobody has reaped yet; waits up to a minute.
bool HasEndedWithin(pid_t pid)
{
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    for (int i = 0; i < 6000; ++i) {
        std::ifstream in(stat);
        std::string line;
        if (!std::getline(in, line))
            return true;
        if (line.substr(line.rfind(')') + 1, 3) == " Z ")
            return true;
        usleep(10000);
    }
    return false;
}

TEST_F(PdfManual, AConverterThatHangsIsEndedWithWhatItStartedAndReported)
{
    DocumentationSettings settings(1);
    const int32_t savedWait = MControl::DocumentationConverterWaitMs;
    MControl::DocumentationConverterWaitMs = 1500;
    // It begins the file, starts a helper and waits for ever, ignoring SIGTERM as its helper does.
    const std::string helper = record + ".helper";
    fs::remove(helper);
    Stub("wkhtmltopdf",
         "trap '' TERM; printf '%%PDF-1.4' > \"$6\"; sleep 600 & echo $! > \"$PDF_RECORD.helper.part\"; "
         "mv \"$PDF_RECORD.helper.part\" \"$PDF_RECORD.helper\"; wait");
    AnswerError();
    PressHelpButton();
    MControl::DocumentationConverterWaitMs = savedWait;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "Error");
    EXPECT_NE(errors[0].text.find("did not finish writing"), std::string::npos) << errors[0].text;
    EXPECT_FALSE(fs::exists(Pdf("Synth_Pad.pdf")));
    EXPECT_FALSE(fs::exists(record));
    ASSERT_TRUE(fs::exists(helper));
    const pid_t sleeper = std::stoi(ReadBytes(helper));
    const bool ended = HasEndedWithin(sleeper);
    if (!ended)
        SignalTestChild(sleeper, SIGKILL);
    EXPECT_TRUE(ended);
}

TEST_F(PdfManual, APlainClickOnTheHelpButtonOpensTheHelpWindowInstead)
{
    DocumentationSettings settings(1);
    Stub("wkhtmltopdf", "exit 1");
    std::string caption;
    InModal<MViewerWindow>([&caption](MWindowSystemHeadless& s, MViewerWindow& viewer) {
        caption = viewer.GetCaptionText().GetSTDString();
        s.PressKey(MKeyCode::Escape);
    });
    PressHelpButton(/*plain=*/true);
    EXPECT_EQ(caption, "Help");
    EXPECT_TRUE(errors.empty());
}

} // namespace
