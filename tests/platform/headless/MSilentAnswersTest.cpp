/*
 * Checks what message boxes, questions and text dialogs do when nobody can answer them: they log
 * their text, take an answer by rule and may mark the run as failed. MQuestionRules is switched to
 * silent or ending, or is left alone so that an unscripted headless loop has to answer. A table of
 * calls goes through one loop that compares the returned answer, the logged lines, the failure
 * mark and the number of open windows. The log and the failure mark are shared between calls, so
 * they are cleared before a new result is judged.
 */
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/dialogs/MMessageDialogWindow.h"

#include "tests/platform/headless/DialogFixture.h"

#include <functional>

namespace {

using SilentAnswers = DialogFixture;

// One call as a silent run makes it: its answer as an int, the lines logged, the run's result.
struct SilentCase
{
    const char* name;
    std::function<int(MControl&)> run;
    int answer;
    bool failsRun;
    std::vector<std::string> lines;
};

// The lambdas capture the question and the declared answer by value, because the table is used
// after this function's locals are gone.
std::vector<SilentCase> SilentTable()
{
    const MContent question("Remove <b>old</b> versions?", 24);
    // The first argument is the button's position from 0, so 1 is No here, and the second says
    // whether taking that answer marks the run as failed.
    const MSilentAnswer no = MSilentAnswer::Take(1, true);
    return {
        {"Error",
         [](MControl& p) {
             MShowError(p, MContent("Disk &amp; folder full", 24));
             return 0;
         },
         0,
         false,
         {"Error: Disk & folder full"}},
        {"Info",
         [](MControl& p) {
             MShowInfo(p, MContent("Done", 24), "Update");
             return 0;
         },
         0,
         false,
         {"Update: Done"}},
        {"InfoOK",
         [](MControl& p) {
             MShowInfoOK(p, MContent("Ready", 24));
             return 0;
         },
         0,
         false,
         {"Information: Ready"}},
        {"YesNoDefault",
         [question](MControl& p) { return int{MShowYesNo(p, question)}; },
         1,
         false,
         {"Question: Remove old versions?", "  answered without asking: Yes"}},
        {"YesNoDeclaredNoFails",
         [question, no](MControl& p) { return int{MShowYesNo(p, question, 1, {}, 0, no)}; },
         0,
         true,
         {"Question: Remove old versions?", "  answered without asking: No", "  the run is marked failed"}},
        {"YesNoIgnoreDeclaredIgnoreFails",
         [](MControl& p) {
             // The declared position 2 is the third button, Ignore, yet the function returns -1
             // for it. The two paragraphs are logged as two lines.
             return MShowYesNoIgnore(p, MContent("<p>File locked</p><p>Retry?</p>", 24), 0, "Rewrite",
                                     MSilentAnswer::Take(2, true));
         },
         -1,
         true,
         {"Rewrite: File locked\nRetry?", "  answered without asking: Ignore", "  the run is marked failed"}},
        {"YesNoCancelDefaultCancelFails",
         [question](MControl& p) { return MShowYesNoCancel(p, question, 2); },
         2,
         true,
         {"Question: Remove old versions?", "  answered without asking: Cancel",
          "  the run is marked failed"}},
        {"YesNoCancelDeclaredYes",
         [question](MControl& p) {
             // The declared answer wins over the default 2, which would be Cancel. Return values
             // are not button positions: Yes is at position 0 but comes back as 3, while Cancel at
             // position 2 comes back as 2.
             return MShowYesNoCancel(p, question, 2, {}, MSilentAnswer::Take(0, false));
         },
         3,
         false,
         {"Question: Remove old versions?", "  answered without asking: Yes"}},
        {"With3ButtonsNoDefault",
         [question](MControl& p) {
             // A default of 9 names none of the three buttons, so the box counts as closed without
             // an answer: it returns 2 and fails the run.
             return MShowWindowWith3Buttons(p, question, MContent("A", 24), MContent("B", 24),
                                            MContent("C", 24), 9);
         },
         2,
         true,
         {"Question: Remove old versions?", "  answered without asking: closed without answer",
          "  the run is marked failed"}},
        {"Details",
         [](MControl& p) { return int{MShowDetails(p, MContent("Notes", 8), "Read me")}; },
         1,
         false,
         {"Read me: Notes"}},
        {"DetailsWithGenerate",
         [](MControl& p) { return int{MShowDetailsWithGenerate(p, MContent("Manual", 8), "Manual")}; },
         0,
         false,
         {"Manual: Manual", "  answered without asking: Close"}},
        {"EditText",
         [](MControl& p) {
             // The result is 1 only if the dialog was confirmed and the text came through
             // unchanged.
             MStringT<60> text("Preset 1");
             const bool ok = MShowEditText(p, "Name", text);
             return ok && text.GetSTDString() == "Preset 1" ? 1 : 0;
         },
         1,
         false,
         {"Name: Preset 1", "  answered without asking: Ok"}},
        {"EditTextDeclaredCancel",
         [](MControl& p) {
             MStringT<60> text("x");
             return int{MShowEditTextMultiLine(p, "Notes", text, 1, MCharFilter::All, 0,
                                               MSilentAnswer::Take(1, false))};
         },
         0,
         false,
         {"Notes: x", "  answered without asking: Cancel"}},
        {"EditTextAndInfo",
         [](MControl& p) {
             // Only the name is logged; the second text leaves no line.
             MStringT<60> name("Pad"), info("Soft");
             return int{MShowEditTextAndInfo(p, "Enter the name", name, "Information", info)};
         },
         1,
         false,
         {"Enter the name: Pad", "  answered without asking: Ok"}},
        {"ReadOnly",
         [](MControl& p) {
             MShowEditTextMultiLineReadOnly(p, "Backup", "3 files");
             return 0;
         },
         0,
         false,
         {"Backup: 3 files"}},
    };
}

TEST_F(SilentAnswers, EveryFunctionLogsAnswersByItsRuleAndBuildsNoWindow)
{
    MQuestionRules::SetSilent(true);
    const int windows = root->Windows.GetCount();
    for (const SilentCase& c : SilentTable()) {
        SCOPED_TRACE(c.name);
        // Both are reset for each case, so that lines or a failure from one case are not counted
        // against the next.
        Lines().clear();
        MQuestionRules::ResetRunResult();
        EXPECT_EQ(c.run(*owner), c.answer);
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(MQuestionRules::HasRunFailed(), c.failsRun);
        EXPECT_EQ(root->Windows.GetCount(), windows);
    }
    // The handler form runs its handler at once with the text the rule keeps; no dialog stays.
    struct Receiver : MEventTarget
    {
        void OnText(MOnStringParams& p) { Texts.push_back(p.text.GetSTDString()); }
        std::vector<std::string> Texts;
    } receiver;
    // The handler's text is checked without draining any queue, so the call must have run the
    // handler before it returned the null pointer.
    EXPECT_EQ(MShowEditText(*owner, "Name", "Lead", {&receiver, &Receiver::OnText}), nullptr);
    EXPECT_EQ(receiver.Texts, std::vector<std::string>{"Lead"});
    // The value controls get no dialog either.
    EXPECT_EQ(MEditTextDialog::Make(*owner, "ValueByText", "Value", "1", MCharFilter::All), nullptr);
    EXPECT_EQ(system->GetLog().size(), 0u);
}

TEST_F(SilentAnswers, AnUnscriptedHeadlessLoopTakesTheDeclaredAnswer)
{
    // Not silent, no script: the box opens and its loop answers by the declared rule.
    EXPECT_EQ(MShowYesNoIgnore(*owner, MContent("Locked", 24), 0, "Rewrite", MSilentAnswer::Take(2, true)),
              -1);
    EXPECT_TRUE(MQuestionRules::HasRunFailed());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Rewrite: Locked", "  answered without asking: Ignore",
                                                 "  the run is marked failed"}));
    Lines().clear();
    MQuestionRules::ResetRunResult();
    // With no declared answer the default 0 is taken as No, and that doesn't fail the run: just
    // the question and its answer are logged.
    EXPECT_FALSE(MShowYesNo(*owner, MContent("Quit?", 24), 0));
    EXPECT_FALSE(MQuestionRules::HasRunFailed());
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(SilentAnswers, AnEndingProcessBuildsNoWindowAndEveryQuestionTakesItsNoOrCancel)
{
    // Not silent: a quit request before the main window. Whatever a call site declared, nothing
    // new is agreed to.
    MQuestionRules::SetEnding(true);
    const MContent question("Update now?", 24);
    struct Case
    {
        const char* name;
        std::function<std::string(MControl&)> run;
        const char* answer;
        bool failsRun; // a Cancel, not a No, abandons work
    };
    // Capturing by reference is enough here, since the cases are run inside this same function
    // while the question still exists.
    const Case cases[] = {
        {"YesNoDefaultYes", [&](MControl& p) { return MShowYesNo(p, question, 1) ? "Yes" : "No"; }, "No",
         false},
        {"YesNoCancelDeclaredYes",
         [&](MControl& p) {
             return std::to_string(MShowYesNoCancel(p, question, 0, {}, MSilentAnswer::Take(0, false)));
         },
         "No", false},
        {"With3ButtonsDefaultFirst",
         [&](MControl& p) {
             // The default 0 would be A, but while the process is ending the second button, B, is
             // taken and the run is marked failed.
             return std::to_string(MShowWindowWith3Buttons(p, question, MContent("A", 24), MContent("B", 24),
                                                           MContent("C", 24), 0));
         },
         "B", true},
    };
    const int windows = root->Windows.GetCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines().clear();
        c.run(*owner);
        std::vector<std::string> expected = {"Question: Update now?",
                                             std::string("  answered without asking: ") + c.answer};
        if (c.failsRun)
            expected.push_back("  the run is marked failed");
        EXPECT_EQ(Lines(), expected);
    }
    MShowInfo(*owner, MContent("Done", 24));
    EXPECT_EQ(root->Windows.GetCount(), windows);
    EXPECT_EQ(system->GetLog().size(), 0u);
    // The flag is set through the class, not through a fixture object, so it is cleared here to
    // keep it from reaching later tests.
    MQuestionRules::SetEnding(false);
}

TEST_F(SilentAnswers, PlainTextDropsMarkUp)
{
    struct Case
    {
        const char* markup;
        const char* plain;
    };
    // Line breaks and the gap between two paragraphs become one newline each, with none after the
    // last paragraph. Known entities are decoded, while a lone "<" and an unknown entity stay as
    // they are.
    for (const Case& c :
         {Case{"<b>bold</b> text", "bold text"}, Case{"a<br>b", "a\nb"},
          Case{"<p>one</p><p>two</p>", "one\ntwo"}, Case{"1 &lt; 2 &amp;&amp; 3 &gt; 2", "1 < 2 && 3 > 2"},
          Case{"a < b", "a < b"}, Case{"<cred>Ignore</cred>", "Ignore"}, Case{"&unknown;", "&unknown;"}}) {
        EXPECT_EQ(MQuestionRules::PlainText(c.markup).GetSTDString(), c.plain) << c.markup;
    }
}

} // namespace
