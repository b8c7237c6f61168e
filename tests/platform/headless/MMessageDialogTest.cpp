/*
 * Opens each message box of the family on a headless window system and checks how it looks and
 * what it answers. A modal call does not return until its box is answered, so every test first
 * queues a step with InModal, which inspects the open box and answers it, and then calls the
 * function and compares the result. Steps left in the script afterwards would mean that a box
 * never opened, which is why several tests end by counting them. Family holds the expected values
 * for the test that covers the whole family; the others cover closing, text wrapping, defaults out
 * of range, boxes without an owner and the details viewer.
 */
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MStyle.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayout.h"
#include "kernel/MShowMessageBox.h"

#include "tests/platform/headless/DialogFixture.h"

#include <functional>

namespace {

using MessageBoxes = DialogFixture;
using Box = MMessageDialogWindow;

// One function of the family, run over a parent, its answer as an int (0 for the reports).
struct BoxCase
{
    const char* name;
    std::function<int(MControl&)> run;
    const char* title;
    int buttons;
    // Index into the box's Buttons, counted from 0, whatever number the button answers with.
    int defaultButton;
    // Answer colours by button: 'g' green, 'r' red, '-' the default colour.
    const char* colours;
    // The result of clicking button 0, 1, 2, and of Escape (-9: Escape does nothing).
    int clicked[3];
    // -9 lies outside the answers in the table, which run from -1 to 4. -1 could not mark "does
    // nothing" because it is the answer of the Ignore button.
    int escape;
};

// Each lambda captures the text by copy, since the local it comes from is gone by the time a test
// runs the lambda.
std::vector<BoxCase> Family()
{
    const MContent text("Overwrite the file?", 24);
    return {
        {"Error",
         [text](MControl& p) {
             // The report functions give no answer to compare, so the lambda supplies the 0 that
             // the table expects for every way of ending the box.
             MShowError(p, text);
             return 0;
         },
         "Error",
         1,
         0,
         "-",
         {0},
         0},
        {"Info",
         [text](MControl& p) {
             MShowInfo(p, text);
             return 0;
         },
         "Information",
         1,
         0,
         "-",
         {0},
         0},
        {"InfoOK",
         [text](MControl& p) {
             MShowInfoOK(p, text);
             return 0;
         },
         "Information",
         1,
         0,
         "-",
         {0},
         0},
        {"YesNo",
         [text](MControl& p) { return int{MShowYesNo(p, text, 1)}; },
         "Question",
         2,
         0,
         "gr",
         {1, 0},
         -9},
        {"YesNoDefaultNo",
         [text](MControl& p) { return int{MShowYesNo(p, text, 0)}; },
         "Question",
         2,
         1,
         "rg",
         {1, 0},
         -9},
        {"YesNoIgnore",
         [text](MControl& p) { return MShowYesNoIgnore(p, text, 0); },
         "Question",
         3,
         0,
         "gr-",
         {1, 0, -1},
         -9},
        {"YesNoIgnoreDefaultNo",
         [text](MControl& p) { return MShowYesNoIgnore(p, text, 1); },
         "Question",
         3,
         1,
         "rg-",
         {1, 0, -1},
         -9},
        {"YesNoIgnoreDefaultIgnore",
         [text](MControl& p) { return MShowYesNoIgnore(p, text, 5); },
         "Question",
         3,
         2,
         "rr-",
         {1, 0, -1},
         -9},
        {"YesNoCancel",
         [text](MControl& p) { return MShowYesNoCancel(p, text, 2); },
         "Question",
         3,
         2,
         "rrg",
         {3, 4, 2},
         2},
        {"With3Buttons",
         [text](MControl& p) {
             // The default is given as an index from 0 while the answers count from 1: default 1
             // is "Stop", which answers 2. Escape answers 2 as well, so in this row the two cannot
             // be told apart by the result.
             return MShowWindowWith3Buttons(p, text, MContent("Keep", 24), MContent("Stop", 24),
                                            MContent("Replace", 24), 1, "Conflict");
         },
         "Conflict",
         3,
         1,
         "rgr",
         {1, 2, 3},
         2},
    };
}

// Every code except 'g' maps to the other-answer colour, '-' included, so callers must deal with
// '-' before they come here.
MColor ColourOf(char code)
{
    return code == 'g' ? Box::kDefaultAnswerColor : Box::kOtherAnswerColor;
}

// Runs each row once for the keyboard and once for each button. YesNo, with two buttons, gets
// three runs: -1, 0 and 1.
TEST_F(MessageBoxes, EveryFunctionGivesItsTitleDefaultColoursAndResults)
{
    for (const BoxCase& c : Family()) {
        SCOPED_TRACE(c.name);
        for (int clicked = -1; clicked < c.buttons; ++clicked) {
            // -1 presses Escape first (then, where that did nothing, Return presses the default).
            InModal<Box>([&](MWindowSystemHeadless& s, Box& box) {
                EXPECT_EQ(box.CaptionText.GetSTDString(), c.title);
                EXPECT_EQ(box.ButtonCount, c.buttons);
                EXPECT_EQ(box.DefaultButtons.GetCount(), 1);
                EXPECT_EQ(box.DefaultButtons[0], box.Buttons[c.defaultButton]);
                // The focus has to start on the default button as well, not just be marked as such
                // in DefaultButtons.
                EXPECT_EQ(box.FocusedControl, box.Buttons[c.defaultButton]);
                EXPECT_EQ(box.CaptionButtons, 0);
                EXPECT_FALSE(box.HasFlag2(MControlFlags2::AutoSaveState));
                EXPECT_NE(box.OwnerWindow, nullptr);
                for (int i = 0; i < c.buttons; ++i) {
                    const uint32_t colour = box.Buttons[i]->Colorize.GetValue();
                    // The button's own colour is not known here, so the check is that it is
                    // neither of the two answer colours.
                    if (c.colours[i] == '-') { // the button's own colour
                        EXPECT_NE(colour, Box::kDefaultAnswerColor.GetValue()) << i;
                        EXPECT_NE(colour, Box::kOtherAnswerColor.GetValue()) << i;
                    } else {
                        EXPECT_EQ(colour, ColourOf(c.colours[i]).GetValue()) << i;
                    }
                }
                if (clicked < 0) {
                    s.PressKey(MKeyCode::Escape);
                    // A result still at None shows that Escape was ignored and the box is still
                    // open. Return is pressed just in that case, so a box that Escape has already
                    // ended gets no second key.
                    if (box.ModalResult == MModalValue::None)
                        s.PressKey(13);
                } else {
                    ClickOn(*box.Buttons[clicked]);
                }
            });
            // For YesNoDefaultNo the keyboard run has clicked -1 and escape -9, so Return's answer
            // counts: clicked[1], which is 0. For YesNoCancel the same run expects the row's
            // escape value, 2.
            const int expected = clicked >= 0     ? c.clicked[clicked]
                                 : c.escape == -9 ? c.clicked[c.defaultButton]
                                                  : c.escape;
            // The queued step runs inside this call. It holds c and clicked by reference, which
            // works because the call ends before either changes.
            EXPECT_EQ(c.run(*owner), expected) << "button " << clicked;
            // Proves that the step was used. Without this, a function that returned the right
            // number without opening a box would pass.
            EXPECT_EQ(system->GetScriptStepCount(), 0);
        }
    }
    // Only the owner is left: every box was destroyed on return.
    EXPECT_EQ(root->Windows.GetCount(), 1);
    EXPECT_TRUE(Lines().empty());
}

// The window manager's close (the title bar's button) gives what closing gives, cancel, unless
// the three-button box names another button for it; Escape keeps its own answer.
TEST_F(MessageBoxes, AWindowManagersCloseCancelsUnlessTheBoxNamesAnotherAnswer)
{
    const MContent text("Overwrite the file?", 24);
    const struct
    {
        const char* name;
        std::function<int(MControl&)> run;
        // Answer when the window manager closes the box, kept apart from the Escape answer because
        // the two can differ: the last row gives 3 for one and 2 for the other.
        int closed;
        int escape;
    } cases[] = {
        {"YesNo", [text](MControl& p) { return int{MShowYesNo(p, text, 1)}; }, 0, -9},
        {"YesNoCancel", [text](MControl& p) { return MShowYesNoCancel(p, text, 0); }, 2, 2},
        {"With3Buttons",
         [text](MControl& p) {
             return MShowWindowWith3Buttons(p, text, MContent("Keep", 24), MContent("Stop", 24),
                                            MContent("Replace", 24), 0);
         },
         2, 2},
        {"With3Buttons, closed naming the third",
         [text](MControl& p) {
             // closedIndex counts buttons from 0 and the answers count from 1, so naming index 2
             // makes closing answer 3, the same as clicking "Cancel". Escape still answers 2.
             return MShowWindowWith3Buttons(p, text, MContent("Try again", 24), MContent("Ignore", 24),
                                            MContent("Cancel", 24), 0, {}, MSilentAnswer::Default(),
                                            /*closedIndex=*/2);
         },
         3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InModal<Box>([](MWindowSystemHeadless& s, Box& box) { s.CloseAsWindowManager(box); });
        EXPECT_EQ(c.run(*owner), c.closed);
        // In a YesNo box Escape does nothing, so a step that pressed nothing else would leave the
        // box unanswered; that row skips the second run.
        if (c.escape != -9) {
            InModal<Box>([](MWindowSystemHeadless& s, Box&) { s.PressKey(MKeyCode::Escape); });
            EXPECT_EQ(c.run(*owner), c.escape);
        }
        EXPECT_EQ(system->GetScriptStepCount(), 0);
    }
    EXPECT_EQ(root->Windows.GetCount(), 1);
}

// Three cases: a short one-line text, a long one-line text that has to wrap, and a long text with
// other flags that must keep them.
TEST_F(MessageBoxes, TextsWrapAt800UnitsAndOneLineContentsWrapToo)
{
    // The limit goes through the style's conversion so that it can be compared with the measured
    // sizes of the box.
    const int limit = style.ConvertStandardX(800);
    struct Case
    {
        std::string text;
        char flags;
        bool wraps;
    };
    // Sixty times six characters make 360, enough to pass the width limit and need more than two
    // lines.
    std::string longText;
    for (int i = 0; i < 60; ++i)
        longText += "words ";
    for (const Case& c : {Case{"Short", 24, false}, Case{longText, 24, true}, Case{longText, 16, false}}) {
        SCOPED_TRACE(c.text.size());
        InModal<Box>([&](MWindowSystemHeadless& s, Box& box) {
            const MContent shown = box.Info->Content;
            // One-line contents (24) become wrapping ones (8); other flags are kept.
            EXPECT_EQ(shown.GetTextFlags().GetBits(), c.flags == 24 ? 8 : c.flags);
            EXPECT_EQ(shown.GetData()->Alignment, MAlignment::Center);
            const int lineHeight = style.Normal.GetLineHeight();
            EXPECT_GE(box.Info->ClientRect.GetWidth(), 150);
            if (c.wraps) {
                EXPECT_LE(box.Size.x, limit + 400); // the picture and the borders beside the text
                EXPECT_LE(box.Info->ClientRect.GetWidth(), limit);
                // Width alone would not prove wrapping, as a cut-off text is narrow too; the
                // height shows that the text really runs over several lines.
                EXPECT_GT(box.Info->ClientRect.GetHeight(), 2 * lineHeight);
            } else if (c.flags == 24) {
                EXPECT_LT(box.Info->ClientRect.GetHeight(), 2 * lineHeight + 20);
            }
            s.PressKey(13);
        });
        MShowInfo(*owner, MContent(MStringT<60>(c.text.c_str()), MSet<char>(c.flags)));
    }
    // The caller's content is shared, never changed.
    const MContent mine("Mine", 24);
    // The box changes the flags of what it shows from 24 to 8, so this step needs to do no more
    // than end it; the check that matters is on the caller's content afterwards.
    InModal<Box>([](MWindowSystemHeadless& s, Box&) { s.PressKey(13); });
    MShowError(*owner, mine);
    EXPECT_EQ(mine.GetTextFlags().GetBits(), 24);
}

TEST_F(MessageBoxes, DefaultIndexOutsideTheButtonsLeavesNoDefaultAndEscapeCancels)
{
    // The box has buttons 0 to 2, so -1 lies just below the range, 3 just above it and 7 well
    // beyond.
    for (int index : {-1, 3, 7}) {
        SCOPED_TRACE(index);
        InModal<Box>([](MWindowSystemHeadless& s, Box& box) {
            EXPECT_EQ(box.DefaultButtons.GetCount(), 0);
            // An index past the end is stored as -1 too, so 3 and 7 end up in the same state as
            // -1.
            EXPECT_EQ(box.DefaultButton, -1);
            // With no default button there is nothing for Return to press, so the step ends the
            // box with Escape, which answers 2.
            s.PressKey(MKeyCode::Escape);
        });
        EXPECT_EQ(MShowYesNoCancel(*owner, MContent("Go?", 24), index), 2);
    }
}

TEST_F(MessageBoxes, BoxesOverTheRootControlAreFreeWindowsAndTheWaitCursorPauses)
{
    InModal<Box>([](MWindowSystemHeadless& s, Box& box) {
        EXPECT_EQ(box.OwnerWindow, nullptr);
        EXPECT_EQ(box.Parent, nullptr);
        s.PressKey(13);
    });
    // The default index is left out here, and Return still gives true, so Yes is the default when
    // the caller names none.
    EXPECT_TRUE(MShowYesNo(module.GetDesktop(), MContent("Free?", 24)));

    MWaitCursor wait;
    // Read after the wait cursor is set, so it is the value that must be suspended while the box
    // is open and be back once it has closed.
    const int32_t waiting = root->CursorOverride;
    InModal<Box>([&](MWindowSystemHeadless& s, Box&) {
        EXPECT_NE(root->CursorOverride, waiting);
        s.PressKey(13);
    });
    MShowInfo(*owner, MContent("Done", 24));
    // wait is still alive here, so the override has to be restored by the end of the box and not
    // by the end of the wait cursor.
    EXPECT_EQ(root->CursorOverride, waiting);
}

TEST_F(MessageBoxes, TheHeadlessPresenterShowsTheToolkitsBoxAndAScriptedStepAnswersIt)
{
    // Without a script the box answers itself; a scripted message-box step answers it too.
    MShowMessageBox("Disk full");
    EXPECT_EQ(system->GetLog().back().GetSTDString(), "message box: Disk full");
    // The modal answer is logged before the "message box" line, so it is the last entry but one.
    EXPECT_EQ(system->GetLog()[system->GetLog().size() - 2].GetSTDString(),
              "modal  answered by default with 1");
    system->AnswerMessageBox();
    MShowMessageBox("Disk full");
    EXPECT_EQ(system->GetLog().back().GetSTDString(), "message box: Disk full");

    // A message-box step answers the box with its default button.
    system->AnswerMessageBox();
    // Default index 1 is the No button, and No answers 0. A step that took the first button
    // instead would give 1.
    EXPECT_EQ(MShowYesNoIgnore(*owner, MContent("Retry?", 24), 1), 0);
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

TEST_F(MessageBoxes, DetailsAnswerOkAndGenerateAnswersItsOwnButton)
{
    // The viewer is a different window class from the message boxes, so the step has to name it to
    // get a typed reference.
    InModal<MViewerWindow>([](MWindowSystemHeadless&, MViewerWindow& viewer) {
        EXPECT_EQ(viewer.MinClientSize.x, 500);
        EXPECT_EQ(viewer.MinClientSize.y, 250);
        EXPECT_FALSE(viewer.HasFlag2(MControlFlags2::AutoSaveState));
        viewer.EndModal(MModalValue::Ok);
    });
    EXPECT_TRUE(MShowDetails(*owner, MContent("Long text", 8), "Details", 1, MContent("Apply", 24),
                             MContent("Skip", 24)));
    // Escape ends the viewer with false, here with empty contents passed for both buttons.
    InModal<MViewerWindow>([](MWindowSystemHeadless& s, MViewerWindow&) { s.PressKey(MKeyCode::Escape); });
    EXPECT_FALSE(MShowDetails(*owner, MContent("Long text", 8), "Details", 1, MContent(), MContent()));

    // Finds the button by its ID among the viewer's children. The step captures this because
    // ClickOn belongs to the fixture.
    InModal<MViewerWindow>([this](MWindowSystemHeadless&, MViewerWindow& viewer) {
        MControl* generate = nullptr;
        for (int i = 0; i < viewer.Children.GetCount(); ++i)
            if (viewer.Children[i]->ID.GetSTDString() == "Generate")
                generate = viewer.Children[i];
        // A failed assertion returns from this step alone, not from the test, but it does keep the
        // null pointer from being used below.
        ASSERT_NE(generate, nullptr);
        EXPECT_EQ(viewer.Layouts[0]->Controls[0], generate);
        // The two bits are tested one at a time, so the check does not depend on which other
        // caption buttons the viewer has.
        EXPECT_EQ(viewer.CaptionButtons & 8, 0);
        EXPECT_NE(viewer.CaptionButtons & 1, 0);
        ClickOn(*generate);
    });
    EXPECT_TRUE(MShowDetailsWithGenerate(*owner, MContent("Manual", 8), "Manual", 1));
    InModal<MViewerWindow>([](MWindowSystemHeadless& s, MViewerWindow&) { s.PressKey(13); });
    // True means that Generate was pressed. Return leaves that button alone and gives false, so
    // callers must not read the result as a plain Ok.
    EXPECT_FALSE(MShowDetailsWithGenerate(*owner, MContent("Manual", 8), "Manual", 0));
}

} // namespace
