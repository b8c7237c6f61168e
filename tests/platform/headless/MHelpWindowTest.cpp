/*
 * Drives context help from end to end: the module composes a help body for a control, shows it in
 * a modal viewer, and writes it as a page for the browser on request. Body tests compare the
 * composed string directly, while window tests first queue an answer with AnswerHelp and then
 * trigger the help, because the window is modal and has to be answered while it is open. The
 * browser tests put a stub opener first on PATH and read back the address it recorded. PATH, HOME
 * and the test-feature switch are process-wide, so the code that changes them also puts them back.
 */
#include "tests/platform/headless/DialogFixture.h"
#include "tests/platform/headless/ShownBox.h"

#include "graphics/MBitmap.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MScroller.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/style/MTexturedStyle_CaptionBar.h"
#include "gui/values/MValueNumber.h"
#include "io/MVariant.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/io/TestSandbox.h"
#include "tests/kernel/TestCommand.h"
#include "tests/support/TestBackgroundFile.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {
namespace F = MControlFlags;

// Expected in a body only where sub-control help was gathered; a control with just its own message
// gets no hint.
constexpr char kHelpHint[] =
    "<p/><p><i><cgreen>Move mouse cursor on a control and press F1 to get detailed info "
    "about it. If the F1 key is captured by another application, try using Ctrl+F1 or "
    "Ctrl+H.</cgreen></i>";
// This heading is expected only when a body has both a message part and a usage part. With one of
// the two alone it is left out, as the "message" and "hints" cases show.
constexpr char kMeaning[] = "<center invert=1 singleline=1><l2>Control meaning</l2></center><left>";
// Opens a table row and cell that it does not close, so an expected string built on it has to end
// with "</td></tr>".
constexpr char kUsage[] =
    "<center invert=1 singleline=1><l2>General control usage</l2></center><tr><td><left>";

/// A fixed control of a kind that describes itself with a description and usage lines.
class DescribedControl : public FixedControl
{
public:
    // A null kind means no description. Only the pointers are kept, so the texts have to outlive
    // the control; string literals do.
    DescribedControl(MControl& parent, const char* id, const char* kind, std::vector<const char*> lines)
        : FixedControl(parent, id, 40, 20), mKind(kind), mLines(std::move(lines))
    {}
    // Writes the kind as one attribute and each usage line as its own sub-item, in the order
    // given. That order is what the body shows: "Drag it." and "Wheel it." become two list items
    // in the same sequence.
    void GetHelpInfo(MXmlItem& item) override
    {
        // The base class fills the item first, so the kind and the lines are added to what it put
        // there.
        MControl::GetHelpInfo(item);
        if (mKind != nullptr) {
            MVariant text;
            text.SetString(MStringT<60>(mKind));
            item.SetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoControlAttribute)), text);
        }
        for (const char* line : mLines) {
            MVariant text;
            text.SetString(MStringT<60>(line));
            item.AddSubItem(MStringT<60>(HelpInfoControlItemElement)).GetValue() = text;
        }
    }
    // True in exactly the cases where GetHelpInfo has a kind or a line to add.
    bool HasHelpInfo() override { return mKind != nullptr || !mLines.empty(); }

private:
    const char* mKind;
    std::vector<const char*> mLines;
};

// Shared helpers for the help tests: one composes a body without any window, one builds a window
// with a knob, one answers the modal viewer.
class HelpWindow : public DialogFixture
{
protected:
    // Asks the module for the text alone, so no modal window opens and nothing has to be answered.
    std::string Body(MControl& control, MHelpReason::Enum reason = MHelpReason::Key)
    {
        return module.GetHelpBody(reason, control).GetSTDString();
    }
    /// A shown window with a knob that has a help message.
    MControl& KnobWindow(const char* id = "cutoff")
    {
        MWindow& w = MakeDialog("synth");
        w.SetCaption("Synth", MCaptionType::Small);
        // The window is the knob's parent and nothing here deletes the knob. The id matters beyond
        // lookup: the page folder written for the browser carries this name.
        auto* knob = new MKnob(w, id, "Cutoff", new MValueDouble(MValueDouble::Storage::Value(0.5), 0, 1), 1);
        knob->SetHelpMessage("<name>Cutoff</name> Opens the filter.");
        w.Layouts[0]->Add(*knob);
        w.Show();
        system->AdvanceClock(1);
        return *knob;
    }
    /// Answers the next help window: checks its caption, keeps its picture, closes it with
    /// "Display in web browser" or its close button.
    void AnswerHelp(bool generate, MBitmap* picture = nullptr)
    {
        // Only queues the answer, so call this before the action that opens the help. The handler
        // runs later, while the viewer is open, which means that picture and the fixture must
        // still exist then.
        InModal<MViewerWindow>([this, generate, picture](MWindowSystemHeadless& s, MViewerWindow& viewer) {
            ++helpWindows;
            EXPECT_EQ(viewer.ID.GetSTDString(), "help");
            EXPECT_EQ(viewer.GetCaptionText().GetSTDString(), "Help");
            // The screenshot has to come before the click or the Escape, since both close the
            // viewer.
            if (picture != nullptr) {
                EXPECT_TRUE(s.GetScreenshot(viewer, *picture));
            }
            if (generate) {
                for (MControl* child : viewer.Children) {
                    // Returning here skips the Escape below, so the viewer is closed once only. If
                    // no direct child has this id, the loop falls through and Escape closes the
                    // viewer instead.
                    if (child->ID.GetSTDString() == "Generate")
                        return ClickOn(*child);
                }
            }
            s.PressKey(MKeyCode::Escape);
        });
    }
    // Goes up only inside a queued answer, so it counts the viewers that were really shown and
    // answered.
    int helpWindows = 0;
};

TEST_F(HelpWindow, TheBodyIsComposedFromMessageSubControlHelpAndUsage)
{
    MWindow& w = MakeDialog("w");
    auto* message = new FixedControl(w, "message", 40, 20);
    message->SetHelpMessage("Turns it.");
    auto* hints = new DescribedControl(w, "hints", nullptr, {"Drag it.", "Wheel it."});
    auto* both = new DescribedControl(w, "both", "A knob.", {"Drag it."});
    both->SetHelpMessage("Turns it.");
    auto* nothing = new FixedControl(w, "nothing", 40, 20);
    // A panel whose listed child's help is gathered as sub-control help.
    auto* panel = new FixedControl(w, "panel", 80, 40);
    // Two flags work together here: the panel asks for sub-control help and the child offers its
    // own. The panel has no message, so its body is the child's text followed by the hint.
    panel->SetFlag(F::ShowSubControlHelp, true);
    auto* listed = new FixedControl(*panel, "listed", 20, 20);
    listed->SetHelpMessage("Listed.");
    listed->SetFlag(F::ListInParentHelp, true);

    const std::string sub = "<p><s/><left>Listed.";
    struct Case
    {
        MControl* control;
        std::string body;
    };
    // Each row adds one source of help. For "both" the parts come out as the meaning heading, the
    // message, a "<p/>" separator, the usage heading, the kind, and then the lines. "nothing" has
    // no source at all and gives an empty string, not empty headings.
    const Case cases[] = {
        {message, "<p><s/>Turns it."},
        {hints, std::string(kUsage) + "<li>Drag it.</li><li>Wheel it.</li></td></tr>"},
        {both,
         std::string(kMeaning) + "<p><s/>Turns it.<p/>" + kUsage + "A knob.<li>Drag it.</li></td></tr>"},
        {panel, sub + kHelpHint},
        {nothing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->ID.GetSTDString());
        EXPECT_EQ(Body(*c.control), c.body);
    }
}

TEST_F(HelpWindow, UseParentHelpClimbsToTheParentAndStopsAtTheWindow)
{
    MWindow& w = MakeDialog("w");
    w.SetHelpMessage("The window.");
    auto* parent = new DescribedControl(w, "parent", "Parent kind.", {"Parent line."});
    parent->SetHelpMessage("The parent.");
    parent->SetFlag(F::ShowSubControlHelp, true);
    auto* listed = new FixedControl(*parent, "listed", 20, 20);
    listed->SetHelpMessage("Listed.");
    listed->SetFlag(F::ListInParentHelp, true);
    auto* child = new DescribedControl(*parent, "child", "Child kind.", {"Child line."});
    child->SetHelpMessage("The child.");
    // This flag starts the climb: help asked for the child is answered by its parent.
    child->SetFlag(F::UseParentHelp, true);

    MControl* helpControl = nullptr;
    // The third argument receives the control the climb ended at, which can differ from the one
    // that was asked.
    const std::string body = module.GetHelpBody(MHelpReason::Key, *child, &helpControl).GetSTDString();
    EXPECT_EQ(helpControl, parent);
    // The parent's message and kind win, the child's line comes first, sub-control help is the parent's.
    EXPECT_EQ(body, std::string(kMeaning) + "<p><s/>The parent.<p><s/><left>Listed.<p><s/><left>The child." +
                        kHelpHint + "<p/>" + kUsage +
                        "Parent kind.<li>Child line.</li><li>Parent line.</li></td></tr>");

    // A window with the flag is still where the climb ends.
    parent->SetFlag(F::UseParentHelp, true);
    // With the flag on child, parent and window alike, the climb goes child, parent, window and
    // ends there, although the window has a parent of its own in the desktop.
    w.SetFlag(F::UseParentHelp, true);
    module.GetHelpBody(MHelpReason::Key, *child, &helpControl);
    EXPECT_EQ(helpControl, &w);
    // So is a control in no window at all.
    MControl& desktop = module.GetDesktop();
    desktop.SetFlag(F::UseParentHelp, true);
    EXPECT_EQ(Body(desktop), "");
    // Neither the desktop, whose body is empty, nor a null control may open a viewer. No answer is
    // queued for these calls.
    module.DoHelp(MHelpReason::Key, &desktop);
    desktop.SetFlag(F::UseParentHelp, false);
    module.DoHelp(MHelpReason::Key, nullptr);
    EXPECT_EQ(helpWindows, 0);
}

TEST_F(HelpWindow, F1CtrlHAndTheContextMenuOpenTheHelpOfAKnob)
{
    MControl& knob = KnobWindow();
    MBitmap picture;
    AnswerHelp(false, &picture);
    // F1 names no control; the one under the mouse is asked, so the mouse has to be on the knob
    // first.
    system->MoveMouseTo(knob);
    system->PressKey(MKeyCode::F1);
    Drain();
    EXPECT_EQ(helpWindows, 1);
    ExpectGoldenBitmap(picture, "tests/platform/headless/golden/help", "knob");

    AnswerHelp(false);
    // The first modifier is Ctrl. It is released right after the key so that the Enter sent
    // further down arrives unmodified.
    system->SetModifiers(true, false, false);
    system->PressKey('H');
    system->SetModifiers(false, false, false);
    Drain();
    EXPECT_EQ(helpWindows, 2);

    AnswerHelp(false);
    // The first Drain lets the menu open, Enter (13) then picks its entry, and the second Drain
    // lets the help run.
    module.ShowHelpMenu(knob);
    Drain();
    system->PressKey(13);
    Drain();
    EXPECT_EQ(helpWindows, 3);
}

/// The help window tests on the built-in textured style, whose caption bars carry help buttons.
class CaptionHelpWindow : public HelpWindow
{
protected:
    CaptionHelpWindow() { UseBuiltInTexturedStyle(textured, module); }
    // The textured style is a member of this class and is destroyed before the base fixture, so
    // the module has to be pointed back at the base style first.
    ~CaptionHelpWindow() override { module.SetDefaultStyle(&style); }
    MTexturedStyle textured;
};

TEST_F(CaptionHelpWindow, TheHelpCaptionButtonShowsSorryWhenThereIsNoHelp)
{
    MWindow& w = MakeDialog("plain");
    // A captioned panel that defers to its window keeps its help button, though neither has help.
    auto* panel = new FixedControl(w, "panel", 80, 40);
    panel->SetCaption("Panel", MCaptionType::Small);
    panel->SetFlag(F::UseParentHelp, true);
    w.Layouts[0]->Add(*panel);
    auto* c = new FixedControl(w, "c", 40, 20);
    w.Layouts[0]->Add(*c);
    w.Show();
    system->AdvanceClock(1);
    // The key over a control without help shows nothing.
    system->MoveMouseTo(*c);
    system->PressKey(MKeyCode::F1);
    Drain();
    EXPECT_EQ(helpWindows, 0);

    using CCI = MTexturedStyle::ControlCaptionInstance;
    CCI* bar = MTexturedStyle::GetCaptionInstance(*panel);
    // The null checks are ASSERTs because the lines after them dereference these pointers, and the
    // button has to be visible to be clicked.
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->Standard[CCI::Help], nullptr);
    ASSERT_TRUE(bar->Standard[CCI::Help]->HasFlag(F::Visible));
    // "Display in web browser" only closes it.
    MBitmap picture;
    AnswerHelp(true, &picture);
    ClickOn(*bar->Standard[CCI::Help]);
    Drain();
    EXPECT_EQ(helpWindows, 1);
    ExpectGoldenBitmap(picture, "tests/platform/headless/golden/help", "sorry");
}

/// A recording "xdg-open" first on PATH for one test.
class RecordingOpener
{
public:
    // PATH must be set. It is copied into a string because setenv may invalidate the pointer that
    // getenv returned.
    RecordingOpener() : mPath(std::getenv("PATH"))
    {
        const std::string stubs = SandboxRoot() + "/help-opener";
        std::filesystem::create_directories(stubs);
        Record = SandboxRoot() + "/help-opened.txt";
        // An earlier opener uses the same record path, so a leftover would be taken for the new
        // result.
        std::filesystem::remove(Record);
        setenv("HELP_RECORD", Record.c_str(), 1);
        // The script writes to a ".part" file and then renames it. The record therefore appears
        // complete, and a reader waiting for it to exist cannot catch it half written.
        std::ofstream(stubs + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HELP_RECORD.part\"\nmv "
                                              "\"$HELP_RECORD.part\" \"$HELP_RECORD\"\n";
        std::filesystem::permissions(stubs + "/xdg-open", std::filesystem::perms::owner_all);
        setenv("PATH", (stubs + ":" + mPath).c_str(), 1);
    }
    ~RecordingOpener() { setenv("PATH", mPath.c_str(), 1); }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;
    /// What the opener was given; waits for it (generously) since it runs on its own.
    std::string Opened() const
    {
        // A timeout is reported as a failure but does not end the test here; the result is then an
        // empty string.
        EXPECT_TRUE(WaitForBackgroundFile(Record))
            << "the opener left no record within " << kBackgroundFileGuard.count() << " s";
        return std::filesystem::exists(Record) ? ReadBytes(Record) : std::string();
    }
    // Public so that a test can check that nothing was opened without sitting through the wait in
    // Opened.
    std::string Record;

private:
    std::string mPath;
};

/// "scheme|path|query|fragment" of an address as Python's urllib reads it, the path unquoted.
std::string ParsedByUrllib(const std::string& address)
{
    return RunCommand("python3 -I -S -c \"import sys, urllib.parse as u; a = u.urlsplit(sys.argv[1]); "
                      "print(a.scheme + '|' + u.unquote(a.path) + '|' + a.query + '|' + a.fragment, "
                      "end='')\" '" +
                      address + "'");
}

TEST_F(HelpWindow, DisplayInWebBrowserWritesThePageAndOpensIt)
{
    // Page folders are named after controls, whose names may hold what ends a path in an address.
    for (const char* name : {"cutoff", "Mix #2", "50% ?"}) {
        SCOPED_TRACE(name);
        // Made anew for each name, which clears the previous record and restores PATH at the end
        // of the round.
        RecordingOpener opener;
        MControl& knob = KnobWindow(name);
        AnswerHelp(true);
        module.DoHelp(MHelpReason::Key, &knob);
        const std::string opened = opener.Opened();
        ASSERT_EQ(opened.back(), '\n');
        const std::string parsed = ParsedByUrllib(opened.substr(0, opened.size() - 1));
        // The two closing bars with nothing after them demand an empty query and an empty
        // fragment, so a "?" or "#" in the name must have been escaped.
        const std::string end = std::string("/") + name + "/index.htm||";
        // Guards the subtractions below, which would wrap around on a shorter string.
        ASSERT_GT(parsed.size(), end.size()) << opened;
        EXPECT_EQ(parsed.substr(0, 6), "file|/") << opened;
        EXPECT_EQ(parsed.substr(parsed.size() - end.size()), end) << opened;
        // Drops "file|" (5 characters) in front and "||" (2) behind, 7 in all:
        // "file|/a/index.htm||" has 19 characters and leaves the 12 of "/a/index.htm".
        const std::string page = parsed.substr(5, parsed.size() - 7);
        EXPECT_NE(ReadBytes(page).find("Opens the filter."), std::string::npos) << page;
    }
    EXPECT_EQ(helpWindows, 3);
}

TEST_F(HelpWindow, AFailingManualEndsInAnErrorBox)
{
    RecordingOpener opener;
    MControl& knob = KnobWindow();
    // The manual's folder is taken by a file, so the page cannot be written.
    const std::string home = SandboxRoot() + "/help-home";
    std::filesystem::create_directories(home);
    std::ofstream(home + "/DOCUMENTATION") << "a file";
    // Copied before setenv, which may invalidate the pointer from getenv.
    const std::string savedHome = std::getenv("HOME");
    setenv("HOME", home.c_str(), 1);
    const bool savedTest = MWindows::EnableTestFeatures;
    MWindows::EnableTestFeatures = true;
    AnswerHelp(true);
    ShownBox error;
    // The second modal answer: the help viewer is closed through its browser button first, then
    // this box appears. The box is read before EndModal, while it still exists, and error has to
    // outlive the DoHelp call.
    InModal<MMessageDialogWindow>([&error](MWindowSystemHeadless&, MMessageDialogWindow& box) {
        error = ReadShownBox(box);
        box.EndModal(MModalValue::Ok);
    });
    module.DoHelp(MHelpReason::Key, &knob);
    // Restored before the checks, so the process-wide settings are back whatever these find.
    MWindows::EnableTestFeatures = savedTest;
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(helpWindows, 1);
    EXPECT_EQ(error.title, "Error");
    EXPECT_EQ(error.picture, MStdBitmap::Exclamation);
    EXPECT_NE(error.text.find("DOCUMENTATION"), std::string::npos) << error.text;
    EXPECT_FALSE(std::filesystem::exists(opener.Record));
}

} // namespace
