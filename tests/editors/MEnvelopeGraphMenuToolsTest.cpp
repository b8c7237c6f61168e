// The envelope menu's file, formula and audio tools as a user meets them on the headless window
// system: the file dialogs are answered with files in a sandbox, the formula is typed into the
// real window, a WAV file made by sox is loaded through the load button and the marks dragged.

#include "editors/MEnvelopeGraphMenu.h"

#include "editors/detail/EnvelopeMenuCommands.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MFileListBox.h"
#include "gui/dialogs/MFileSelector.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MContainers.h"

#include "tests/editors/GraphEditorFixture.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/io/TestSandbox.h"
#include "tests/kernel/TestCommand.h"
#include "tests/platform/headless/ScriptedPrompts.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using PointRows = std::vector<std::pair<double, double>>;

class EnvelopeToolsTest : public GraphEditorFixture
{
protected:
    EnvelopeToolsTest() : folder(SandboxRoot() + "/home/csv files")
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        editor = &ShowEditor({240, 160});
        editor->AddGraph(graph, 1);
        editor->ActualiseState();
        for (const auto& [x, y] : PointRows{{0, 0.2}, {0.5, 0.9}, {1, 0.3}})
            graph.Envelope->Points.Add(new MEnvelopeItem(x, y, 0));
        graph.Envelope->RepairFull();
    }
    MControl& Parent() { return *editor->Window; }
    PointRows Rows() const
    {
        PointRows positions;
        for (int i = 0; i < graph.Envelope->GetCount(); ++i)
            positions.emplace_back(graph.Envelope->GetPoint(i).x, graph.Envelope->GetPoint(i).y);
        return positions;
    }
    /// Records each reported change as "replaced" or "added".
    EnvelopeMenuCommands::ChangedFunction Recorder()
    {
        return [this](bool replaced) { log.push_back(replaced ? "replaced" : "added"); };
    }
    void Click(MControl& control)
    {
        system->AdvanceClock(600);
        system->MoveMouseTo(control);
        system->Click();
        Drain();
    }
    /// The next file dialog: opens folder, types name (saving) or double-clicks it (opening);
    /// adjust runs on the dialog first.
    void AnswerFile(const std::string& name, std::function<void(MFileDialog&)> adjust = {})
    {
        system->DoInModal(
            [=, this](MWindowSystemHeadless&, MControl& window) {
                auto& d = dynamic_cast<MFileDialog&>(window);
                log.push_back("dialog " + d.ID.GetSTDString() + (d.SaveMode ? " save" : " open"));
                MOnNotifyParams enter;
                d.PathEdit->SetText(Utf8(folder));
                d.OnChangeDir(enter);
                if (adjust)
                    adjust(d);
                if (d.SaveMode) {
                    d.FileNameEdit->SetText(Utf8(name));
                    // Never a file outside the sandbox.
                    if (d.GetFilePath().GetSTDString().rfind(folder, 0) != 0) {
                        ADD_FAILURE() << d.GetFilePath().GetSTDString();
                        Click(*d.CancelButton);
                        return;
                    }
                    Click(*d.OkButton);
                    return;
                }
                MFileListBox& list = *d.Selector->FileList;
                const int row = list.FindItem(Utf8(name));
                ASSERT_GE(row, 0) << name;
                const MRectT<int> rect = list.GetItemRect(row);
                system->MoveMouseTo(list, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
                system->DoubleClick();
                Drain();
            },
            "file");
    }
    /// Clicks the check box, which must then be off.
    void SwitchOff(MCheckBox& check)
    {
        Click(check);
        EXPECT_EQ(check.Check.Get(), 0);
    }
    void CancelFile()
    {
        system->DoInModal(
            [this](MWindowSystemHeadless&, MControl& window) {
                Click(*dynamic_cast<MFileDialog&>(window).CancelButton);
            },
            "cancel");
    }
    /// The next message box: its text is logged, then it is closed.
    void AnswerBox()
    {
        system->DoInModal(
            [this](MWindowSystemHeadless&, MControl& window) {
                auto& box = dynamic_cast<MMessageDialogWindow&>(window);
                log.push_back("box " + box.Info->Content.GetText().GetSTDString());
                Click(*box.Buttons[0]);
            },
            "box");
    }

    std::string folder;
    MEnvelopeGraph graph;
    MGraphEditor* editor = nullptr;
    std::vector<std::string> log;
};

// --- CSV ----------------------------------------------------------------------------------------------

TEST_F(EnvelopeToolsTest, ExportThenImportThroughTheFileDialogReplacingAndMerging)
{
    AnswerFile("points");
    EnvelopeMenuCommands::ExportCSV(Parent(), graph);
    EXPECT_EQ(ReadBytes(folder + "/points.csv"),
              "0.000000;0.200000\r\n0.500000;0.900000\r\n1.000000;0.300000\r\n");

    // Replacing (the check box starts on): the file's points, clamped, then the count.
    WriteBytes(folder + "/mixed.txt", "0,25;0,5\n0.75\t2\r\nletters\n\nnan;0.5\n-1,0,25\n");
    AnswerFile("mixed.txt", [this](MFileDialog& d) {
        auto& check = dynamic_cast<MCheckBox&>(*d.Custom->Children[0]);
        log.push_back(check.ID.GetSTDString() + " " + check.GetContentRef().GetText().GetSTDString() + " " +
                      std::to_string(check.Check.Get()));
    });
    AnswerBox();
    EnvelopeMenuCommands::ImportCSV(Parent(), graph, Recorder());
    EXPECT_EQ(Rows(), (PointRows{{0, 0.25}, {0.25, 0.5}, {0.75, 1}}));
    EXPECT_EQ(log, (std::vector<std::string>{"dialog File_ImportCSV save", "dialog File_ImportCSV open",
                                             "Replace Replace existing points 1", "replaced",
                                             "box 3 points have been imported."}));

    // With the box switched off by a click, the exported points are merged in x order.
    log.clear();
    AnswerFile("points.csv",
               [this](MFileDialog& d) { SwitchOff(dynamic_cast<MCheckBox&>(*d.Custom->Children[0])); });
    AnswerBox();
    EnvelopeMenuCommands::ImportCSV(Parent(), graph, Recorder());
    EXPECT_EQ(Rows(), (PointRows{{0, 0.25}, {0, 0.2}, {0.25, 0.5}, {0.5, 0.9}, {0.75, 1}, {1, 0.3}}));
    EXPECT_EQ(log.back(), "box 3 points have been imported.");
    EXPECT_EQ(log[1], "added");

    // The graph's maximum stops the import; Cancel changes nothing.
    log.clear();
    graph.MaxPointCount = 7;
    AnswerFile("points.csv",
               [this](MFileDialog& d) { SwitchOff(dynamic_cast<MCheckBox&>(*d.Custom->Children[0])); });
    AnswerBox();
    EnvelopeMenuCommands::ImportCSV(Parent(), graph, Recorder());
    EXPECT_EQ(graph.Envelope->GetCount(), 7);
    EXPECT_EQ(log.back(), "box 1 points have been imported.");
    log.clear();
    CancelFile();
    EnvelopeMenuCommands::ImportCSV(Parent(), graph, Recorder());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(graph.Envelope->GetCount(), 7);
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

TEST_F(EnvelopeToolsTest, AnExportThatFailsToWriteLeavesTheOldFileWhole)
{
    const std::string old(200, 'o');
    WriteBytes(folder + "/kept.csv", old);
    std::vector<std::string> prompts;
    // Writing over the file is confirmed.
    const ScriptedPrompts scripted{prompts, [](std::string&) { return false; }, [] { return true; }};
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    system->DoInModal(
        [&, this](MWindowSystemHeadless&, MControl& window) {
            auto& d = dynamic_cast<MFileDialog&>(window);
            MOnNotifyParams enter;
            d.PathEdit->SetText(Utf8(folder));
            d.OnChangeDir(enter);
            d.FileNameEdit->SetText("kept");
            ASSERT_EQ(d.GetFilePath().GetSTDString(), folder + "/kept.csv");
            // From here files may grow to 16 bytes only (which binds root too): the export's write
            // fails half way.
            rlimit small = saved;
            small.rlim_cur = 16;
            setrlimit(RLIMIT_FSIZE, &small);
            AnswerBox();
            Click(*d.OkButton);
        },
        "file");
    EnvelopeMenuCommands::ExportCSV(Parent(), graph);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(prompts.size(), 1u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("box Error writing to file", 0), 0u) << log[0];
    EXPECT_EQ(ReadBytes(folder + "/kept.csv"), old);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

} // namespace
