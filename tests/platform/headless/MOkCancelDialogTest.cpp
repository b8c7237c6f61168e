/*
 * Checks the ready-made Ok, Cancel and Close buttons of a window, first as they are built and then
 * by the answers they give. The first test looks at layout rows, contents, modal values and
 * defaults without running a dialog. The second runs one window modally several times, so each run
 * must start afresh and not keep the last answer; every step has to be queued before the DoModal
 * it answers.
 */
#include "gui/controls/MStatic.h"
#include "kernel/MException.h"

#include "tests/platform/headless/ButtonFixture.h"

namespace {

using Dialogs = ButtonFixture;

// Makes w an Ok/Cancel dialog asking one question.
void MakeQuestion(MWindow& w, MButton** ok)
{
    auto* text = new MStatic(w, "question", MContent("Install the update now?", 24), 1);
    // The text must be added before the buttons are made: CreateOkCancelButtons puts its row in
    // front, and from then on Layouts[0] is the button row and no longer the one meant here.
    w.Layouts[0]->Add(*text);
    w.CreateOkCancelButtons(0, ok, MContent(), MContent());
}

TEST_F(Dialogs, OkCancelRowsComeFirstWithTheirDefaultsAndContents)
{
    MWindow& w = MakeDialog("row");
    MButton* ok = nullptr;
    // Cancel comes back as the return value and Ok through the pointer. The empty content leaves
    // Ok with its standard text and icon.
    MButton* cancel = w.CreateOkCancelButtons(0, &ok, MContent(), MContent("Stop", 24));
    ASSERT_NE(ok, nullptr);
    ASSERT_EQ(w.Layouts.GetCount(), 2);
    EXPECT_EQ(w.Layouts[0]->Controls.GetCount(), 2);
    EXPECT_EQ(w.Layouts[0]->Controls[0], ok);
    EXPECT_EQ(w.Layouts[0]->Controls[1], cancel);
    EXPECT_EQ(ok->Content.GetText().GetSTDString(), "Ok");
    EXPECT_EQ(ok->Content.GetData()->ImageIndex, MStdIcon::Ok);
    EXPECT_EQ(cancel->Content.GetText().GetSTDString(), "Stop");
    EXPECT_EQ(ok->ModalValue, MModalValue::Ok);
    EXPECT_EQ(cancel->ModalValue, MModalValue::Cancel);
    EXPECT_EQ(ok->MinClientSize.y, 24);
    EXPECT_EQ(w.DefaultButtons.GetCount(), 1);
    EXPECT_EQ(w.DefaultButtons[0], ok);

    struct Case
    {
        int defaultButton;
        int defaults;
    };
    // Default 1 marks the second button, Cancel, and 2 marks none. Passing nullptr shows that a
    // caller may do without the Ok pointer.
    for (const Case c : {Case{1, 1}, Case{2, 0}}) {
        MWindow& other = MakeDialog("other");
        MButton* second = other.CreateOkCancelButtons(c.defaultButton, nullptr, MContent(), MContent());
        EXPECT_EQ(other.DefaultButtons.GetCount(), c.defaults);
        if (c.defaults == 1) {
            EXPECT_EQ(other.DefaultButtons[0], second);
        }
    }

    // A content with an empty text keeps the standard one; one with an image replaces it.
    MWindow& single = MakeDialog("single");
    EXPECT_EQ(single.CreateOkButton(MContent("", 24))->Content.GetText().GetSTDString(), "Ok");
    MButton* close = single.CreateCloseButton(MContent(MStdIcon::Cancel, 0));
    EXPECT_FALSE(close->Content.HasText());
    // Its icon is the cancel one, yet the button ends the dialog with Ok: the content has no say
    // in the modal value.
    EXPECT_EQ(close->ModalValue, MModalValue::Ok);

    // A control without a layout has no place for a button: refused in every build.
    MControl& bare = *new MControl(single, "bare");
    EXPECT_THROW(bare.CreateModalButton(MContent("Ok", 24), MModalValue::Ok, 1), MException);
    // The refusal must leave nothing half made, so the control has no child after the exception.
    EXPECT_EQ(bare.Children.GetCount(), 0);
    // The Ok and Close buttons account for the two defaults; the refused button, though asked for
    // as a default, added none.
    EXPECT_EQ(single.DefaultButtons.GetCount(), 2);
}

TEST_F(Dialogs, AnOkCancelDialogAnswersOneToOkAndTwoToClosing)
{
    MWindow& w = MakeDialog("question");
    MButton* ok = nullptr;
    MakeQuestion(w, &ok);
    system->DoInModal([&](MWindowSystemHeadless&, MControl&) { ClickOn(*ok); }, "click Ok");
    EXPECT_EQ(w.DoModal(), 1);

    system->DoInModal([&](MWindowSystemHeadless&, MControl& window) { window.Close(); }, "close");
    // Closing gives 2, the same as Cancel, so a caller cannot tell the two apart.
    EXPECT_EQ(w.DoModal(), 2);

    // Return anywhere presses the default Ok.
    system->DoInModal([&](MWindowSystemHeadless& s, MControl&) { s.PressKey(13); }, "Return");
    EXPECT_EQ(w.DoModal(), 1);
    // Escape or the Cancel button give 2.
    MButton* cancel = static_cast<MButton*>(w.Layouts[0]->Controls[1]);
    // The cancel button was taken as the second control of the first row; that cast holds because
    // the button row stands in front of the question's text.
    system->DoInModal([&](MWindowSystemHeadless&, MControl&) { ClickOn(*cancel); }, "click Cancel");
    EXPECT_EQ(w.DoModal(), 2);
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

} // namespace
