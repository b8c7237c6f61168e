// The envelope menu's file, formula and audio tools as a user meets them on the headless window
// system: the file dialogs are answered with files in a sandbox, the formula is typed into the
// real window, a WAV file made by sox is loaded through the load button and the marks dragged.

#include "editors/MEnvelopeGraphMenu.h"

#include "editors/MAxisRenderer.h"
#include "editors/MGraphEditor.h"
#include "editors/detail/EnvelopeMenuCommands.h"
#include "gui/controls/MButton.h"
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

#include "gui/style/MTexturedStyle.h"
#include "tests/editors/GraphEditorFixture.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/io/TestSandbox.h"
#include "tests/kernel/TestCommand.h"
#include "tests/platform/headless/ScriptedPrompts.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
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
        // The windows as they look: the built-in textured style draws knobs and captions.
        UseBuiltInTexturedStyle(textured, module);
        editor = &ShowEditor({240, 160});
        editor->AddGraph(graph, 1);
        editor->ActualiseState();
        for (const auto& [x, y] : PointRows{{0, 0.2}, {0.5, 0.9}, {1, 0.3}})
            graph.Envelope->Points.Add(new MEnvelopeItem(x, y, 0));
        graph.Envelope->RepairFull();
    }
    ~EnvelopeToolsTest() override
    {
        windows.clear();
        Drain();
        module.SetDefaultStyle(&style);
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
    /// Types into the focused edit; its change reaches the window queued twice (edit, then window).
    void Type(const char* text)
    {
        system->TypeText(text);
        Drain();
        Drain();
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

    MTexturedStyle textured;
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

// --- Formula ------------------------------------------------------------------------------------------

TEST_F(EnvelopeToolsTest, AFormulaTypedLiveRebuildsThePointsAndOkKeepsThem)
{
    std::vector<PointRows> seen;
    system->DoInModal(
        [&, this](MWindowSystemHeadless&, MControl& window) {
            auto& w = dynamic_cast<MEnvelopeGraphMenu::MExpressionEvaluator&>(window);
            EXPECT_EQ(w.ID.GetSTDString(), "GraphExpression");
            EXPECT_EQ(w.Count.Get(), 16);
            // Each character that leaves a formula rebuilds the envelope; "0.5*" does not parse.
            for (const char* typed : {"0", ".", "5", "*", "x"}) {
                Type(typed);
                seen.push_back(Rows());
            }
            // The knob turned all the way down: two points, at both ends.
            system->MoveMouseTo(*w.GetAddOnPanel().Children[0]);
            system->TurnWheel(-30);
            Drain();
            EXPECT_EQ(w.Count.Get(), 2);
            seen.push_back(Rows());
            Type("+2*x");
            Click(*w.OkButton);
        },
        "formula");
    EnvelopeMenuCommands::RunExpression(Parent(), graph, Recorder());
    ASSERT_EQ(seen.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(seen[i].size(), 16u) << i;
        EXPECT_EQ(seen[i][15], std::make_pair(1.0, i < 2 ? 0.0 : 0.5)) << i;
    }
    EXPECT_EQ(seen[3], seen[2]);
    EXPECT_EQ(seen[4][5], std::make_pair(1 / 3.0, 0.5 / 3));
    EXPECT_EQ(seen[5], (PointRows{{0, 0}, {1, 0.5}}));
    // 0.5x + 2x clamped, kept after OK; the menu is told once.
    EXPECT_EQ(Rows(), (PointRows{{0, 0}, {1, 1}}));
    EXPECT_EQ(log, std::vector<std::string>{"replaced"});
}

TEST_F(EnvelopeToolsTest, CancelWritesBackThePointsTheFormulaFoundAndBadTextChangesNothing)
{
    MEnvelopeItem& middle = graph.Envelope->GetPoint(1);
    middle.Type = MEnvelopeItemType::Stairs;
    middle.c = 0.4;
    middle.Flags |= MEnvelopeItem::Selected;
    const PointRows before = Rows();
    system->DoInModal(
        [this](MWindowSystemHeadless&, MControl& window) {
            auto& w = dynamic_cast<MEnvelopeGraphMenu::MExpressionEvaluator&>(window);
            Type("1-x");
            EXPECT_EQ(graph.Envelope->GetCount(), 16);
            Click(*w.CancelButton);
        },
        "formula");
    EnvelopeMenuCommands::RunExpression(Parent(), graph, Recorder());
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(graph.Envelope->GetPoint(1).Type, MEnvelopeItemType::Stairs);
    EXPECT_EQ(graph.Envelope->GetPoint(1).c, 0.4);
    EXPECT_TRUE(graph.Envelope->GetPoint(1).Has(MEnvelopeItem::Selected));
    EXPECT_EQ(log, std::vector<std::string>{"replaced"});

    // Text that never parses, confirmed with OK: nothing changes and nothing is reported.
    log.clear();
    const int32_t version = graph.Envelope->Version;
    system->DoInModal(
        [this](MWindowSystemHeadless&, MControl& window) {
            Type("(x+1))*2");
            Click(*dynamic_cast<MEnvelopeGraphMenu::MExpressionEvaluator&>(window).OkButton);
        },
        "formula");
    EnvelopeMenuCommands::RunExpression(Parent(), graph, Recorder());
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(graph.Envelope->Version, version);
    EXPECT_TRUE(log.empty());
}

TEST_F(EnvelopeToolsTest, TheFormulaWindowOverItsCurve)
{
    system->DoInModal(
        [this](MWindowSystemHeadless&, MControl& window) {
            auto& w = dynamic_cast<MEnvelopeGraphMenu::MExpressionEvaluator&>(window);
            Type("0.5+0.4*sin(6*x)");
            w.Update();
            MBitmap shot;
            ASSERT_TRUE(system->GetScreenshot(w, shot));
            ExpectGoldenBitmap(shot, "tests/editors/golden", "formula-window");
            ExpectGoldenBitmap(Shot(*editor), "tests/editors/golden", "formula-curve");
            Click(*w.OkButton);
        },
        "formula");
    EnvelopeMenuCommands::RunExpression(Parent(), graph, Recorder());
}

// --- Audio level ---------------------------------------------------------------------------------------

/// The window's button with this text.
MButton* ToolButton(MControl& window, const std::string& text)
{
    for (MControl* child : window.Children) {
        auto* button = dynamic_cast<MButton*>(child);
        if (button != nullptr && button->GetContentRef().GetText().GetSTDString() == text)
            return button;
    }
    return nullptr;
}

TEST_F(EnvelopeToolsTest, AWavFileIsAnalysedTheEndMarkDraggedAndACancelledLoadKeepsTheAudio)
{
    // A second of a tone whose level rises linearly from silence, without dither: the same
    // samples every run.
    ASSERT_EQ(std::system(("sox -R -n -r 48000 -c 1 -b 16 -D " + ShellQuote(folder + "/ramp.wav") +
                           " synth 1 sine 200 fade t 1 >/dev/null 2>&1")
                              .c_str()),
              0);
    WriteBytes(folder + "/broken.wav", "RIFF, and no more");
    std::vector<std::string> prompts;
    const ScriptedPrompts scripted{prompts, [](std::string&) { return false; }, [] { return false; }};
    system->DoInModal(
        [this](MWindowSystemHeadless&, MControl& window) {
            auto& w = dynamic_cast<MEnvelopeGraphMenu::MSampleLevelAnalyzer&>(window);
            EXPECT_EQ(w.ID.GetSTDString(), "SampleLevelAnalyzer");
            EXPECT_FALSE(w.Editor->IsVisible());
            MButton* load = ToolButton(w, "Load file");
            ASSERT_NE(load, nullptr);
            AnswerFile("ramp.wav");
            Click(*load);
            EXPECT_EQ(log.back(), "dialog File_SampleLevelAnalyzerLoad open");
            EXPECT_TRUE(w.Editor->IsVisible());
            EXPECT_EQ(w.Audio.GetLength(), 48000);
            // 10 ms windows over the second: the level rises to the loudest at the end.
            PointRows rows = Rows();
            ASSERT_EQ(rows.size(), 100u);
            EXPECT_LT(rows[0].second, 0.03);
            EXPECT_EQ(rows[99].second, 1);
            for (size_t i = 1; i < rows.size(); ++i)
                EXPECT_GT(rows[i].second, rows[i - 1].second - 0.02) << i;

            // The end mark dragged to the middle of the plot: half the second, half the points.
            const MRectT<int>& plot = w.Editor->PlotArea;
            const int y = (plot.top + plot.bottom) / 2;
            DragIn(*w.Editor, {static_cast<int>(std::lround(w.EndMark.GetLinePixel())), y},
                   {(plot.left + plot.right) / 2, y}, false, false, false);
            EXPECT_NEAR(w.End, 0.5, 0.02);
            rows = Rows();
            EXPECT_NEAR(static_cast<double>(rows.size()), 50, 2);
            EXPECT_EQ(rows.back().second, 1);
            // The mouse leaves the window before the picture is taken.
            system->MoveMouse({1900, 1070});
            system->AdvanceClock(1000);
            Drain();
            w.Invalidate();
            w.Update();
            MBitmap shot;
            ASSERT_TRUE(system->GetScreenshot(w, shot));
            ExpectGoldenBitmap(shot, "tests/editors/golden", "level-analyzer");

            // Cancel and a file that does not load keep the audio and the points.
            CancelFile();
            Click(*load);
            AnswerFile("broken.wav");
            Click(*load);
            EXPECT_EQ(w.Audio.GetLength(), 48000);
            EXPECT_TRUE(w.Editor->IsVisible());
            EXPECT_EQ(Rows(), rows);
            Click(*ToolButton(w, "Close"));
        },
        "analyzer");
    EnvelopeMenuCommands::RunLevelAnalyzer(Parent(), graph, Recorder());
    EXPECT_EQ(log.back(), "replaced");
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

// A sound of 2000 s that is not a whole number of milliseconds, as a user loads it: its time
// axis steps every 500 s with finer steps to 10 s below, its grid leaves most of the plot bare
// with one line per column at most, and its labels keep their case under the style's capitals.
TEST_F(EnvelopeToolsTest, ALongSoundGetsRoundLabelsInTheirOwnCaseAndASparseGrid)
{
    // 60,001 samples of silence at 30 Hz: 2000.0333 s.
    ASSERT_EQ(std::system(("sox -R -r 30 -c 1 -n -b 16 -D " + ShellQuote(folder + "/long.wav") +
                           " synth 2000.0333 sine 1 vol 0 >/dev/null 2>&1")
                              .c_str()),
              0);
    system->DoInModal(
        [this](MWindowSystemHeadless&, MControl& window) {
            auto& w = dynamic_cast<MEnvelopeGraphMenu::MSampleLevelAnalyzer&>(window);
            AnswerFile("long.wav");
            Click(*ToolButton(w, "Load file"));
            ASSERT_EQ(w.Audio.GetLength(), 60001);
            std::string majors;
            std::vector<double> lined; // positions of the levels that get a line: 0 and 1
            for (int i = 0; i < w.TimeAxis.GetCount(); ++i) {
                const MAxisRendererList::ListItem& label = w.TimeAxis.GetLabel(i);
                if (label.Level == 0)
                    majors += (majors.empty() ? "" : " ") + label.GetText().GetSTDString();
                if (label.Level <= 1)
                    lined.push_back(label.Position);
            }
            EXPECT_EQ(majors, "0 s 500 s 1000 s 1500 s 2000 s");
            EXPECT_EQ(lined.size(), 21u);

            // The window with its grid, without the time grid, and with the style's capitals off.
            system->MoveMouse({1900, 1070});
            system->AdvanceClock(1000);
            Drain();
            const auto shoot = [&] {
                w.Invalidate();
                w.Update();
                MBitmap shot;
                EXPECT_TRUE(system->GetScreenshot(w, shot));
                return shot;
            };
            const MBitmap gridded = shoot();
            ExpectGoldenBitmap(gridded, "tests/editors/golden", "level-analyzer-long");
            w.Editor->SetOption(MGraphEditor::GridX, false);
            const MBitmap bare = shoot();
            w.Editor->SetOption(MGraphEditor::GridX, true);
            textured.UpperCase = 0;
            const MBitmap lower = shoot();
            textured.UpperCase = 1;

            const MVector2DT<int> at = w.Editor->AbsolutePosition;
            const MRectT<int> plot = w.Editor->PlotArea;
            const int y = at.y + plot.top + (plot.bottom - plot.top) * 3 / 8;
            std::vector<int> columns;
            // What a line makes of each grey of the waveform's picture under it.
            std::map<int, std::set<int>> shades;
            for (int x = plot.left; x <= plot.right; ++x) {
                const MColor pixel = gridded.GetItem(at.x + x, y);
                const MColor under = bare.GetItem(at.x + x, y);
                if (pixel == under)
                    continue;
                columns.push_back(x);
                shades[under.Green].insert(pixel.Green);
            }
            // Lines at labels and ticks only, far from every column; a label's or a tick's,
            // never two blended.
            EXPECT_GE(columns.size(), 3u);
            EXPECT_LE(columns.size(), lined.size());
            EXPECT_LE(columns.size() * 4, static_cast<size_t>(plot.right - plot.left));
            for (const auto& [under, over] : shades)
                EXPECT_LE(over.size(), 2u) << under;
            for (int x : columns) {
                const double place = static_cast<double>(x - plot.left) / (plot.right - plot.left);
                const auto nearest = std::min_element(lined.begin(), lined.end(), [&](double a, double b) {
                    return std::abs(a - place) < std::abs(b - place);
                });
                EXPECT_LE(std::abs(*nearest - place) * (plot.right - plot.left), 1.0) << x;
            }
            // The labels under the plot read the same with the style's capitals on and off.
            const MRectT<int>& client = w.Editor->ClientRect;
            int differing = 0;
            for (int ly = plot.bottom + 1; ly <= client.bottom; ++ly)
                for (int lx = plot.left; lx <= plot.right; ++lx)
                    differing += gridded.GetItem(at.x + lx, at.y + ly) != lower.GetItem(at.x + lx, at.y + ly);
            EXPECT_EQ(differing, 0);
            Click(*ToolButton(w, "Close"));
        },
        "long sound");
    EnvelopeMenuCommands::RunLevelAnalyzer(Parent(), graph, Recorder());
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

// --- Through the menu -------------------------------------------------------------------------------

TEST_F(EnvelopeToolsTest, TheMenuActsOnTheNewPointsAfterAnImportOrAFormulaReplacedThem)
{
    WriteBytes(folder + "/four.csv", "0.1;0.1\n0.4;0.4\n0.6;0.6\n0.9;0.9\n");
    system->DoInModal(
        [this](MWindowSystemHeadless&, MControl& window) {
            auto& menu = dynamic_cast<MEnvelopeGraphMenu&>(window);
            ASSERT_EQ(menu.Points.GetCount(), 1);
            AnswerFile("four.csv");
            AnswerBox();
            Click(*ToolButton(menu, "Import CSV"));
            // The list the menu's commands act on holds the new points (none is selected: all).
            ASSERT_EQ(menu.Points.GetCount(), 4);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(menu.Points[i], &graph.Envelope->GetPoint(i));
            Click(*menu.LockedCheck);
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(graph.Envelope->GetPoint(i).Has(MEnvelopeItem::Locked)) << i;

            system->DoInModal(
                [this](MWindowSystemHeadless&, MControl& formula) {
                    Type("1-x");
                    Click(*dynamic_cast<MEnvelopeGraphMenu::MExpressionEvaluator&>(formula).OkButton);
                },
                "formula");
            Click(*ToolButton(menu, "Expression evaluator"));
            ASSERT_EQ(menu.Points.GetCount(), 16);
            EXPECT_EQ(menu.Points[15], &graph.Envelope->GetPoint(15));
            Click(*ToolButton(menu, "Close"));
        },
        "menu");
    system->AdvanceClock(600);
    MoveTo(*editor, {static_cast<int>(graph.XToPixel(0.5)), static_cast<int>(graph.YToPixel(0.9))});
    system->Click(MEventTranslator::RightButton);
    Drain();
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    EXPECT_EQ(graph.Envelope->GetCount(), 16);
}

} // namespace
