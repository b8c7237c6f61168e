/*
 * Drives the text-editing dialogs through a headless window system and checks what reaches the
 * caller's strings, a handler or a preset. For the blocking calls, a test first hands InModal a
 * callback that acts as the user, then makes the call that opens the dialog, and checks the
 * results once it returns. The handler form and a directly built dialog need no callback, so the
 * test body works on them itself. The fixture supplies the owner window and the window system that
 * the tests share.
 */
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKeyboardControl.h"
#include "gui/core/MPresetBase.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

#include "tests/platform/headless/DialogFixture.h"

#include <memory>

namespace {

using EditDialogs = DialogFixture;
using Dialog = MEditTextDialog;

// Looks at direct children only, so a keyboard nested inside another control would not be found.
bool HasKeyboard(MControl& dialog)
{
    for (int i = 0; i < dialog.Children.GetCount(); ++i)
        if (dynamic_cast<MKeyboardControl*>(dialog.Children[i]) != nullptr)
            return true;
    return false;
}

TEST_F(EditDialogs, OkReplacesTheTextCancelAndEscapeKeepItInEveryMode)
{
    struct Case
    {
        const char* name;
        std::function<bool(MStringT<60>&)> run;
        const char* id;
        bool multiLine;
    };
    const std::vector<Case> cases = {
        {"one line", [this](MStringT<60>& t) { return MShowEditText(*owner, "Name", t); }, "EditDialog",
         false},
        {"multi-line", [this](MStringT<60>& t) { return MShowEditTextMultiLine(*owner, "Notes", t); },
         "EditDialogMultiLine", true},
        {"name and info",
         [this](MStringT<60>& t) {
             // This string exists only to satisfy the call; what happens to the information text
             // is checked in the next test.
             MStringT<60> info("about");
             return MShowEditTextAndInfo(*owner, "Preset", t, "Information", info);
         },
         "EditDialogWithInfo", false},
    };
    // 0 Ok by button, 1 Return (Ok in one-line editors), 2 Cancel, 3 Escape.
    for (const Case& c : cases) {
        for (int way = 0; way < 4; ++way) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(way));
            MStringT<60> text("old");
            // The callback must be registered before c.run, because that call does not return
            // until the dialog has closed.
            InModal<Dialog>([&](MWindowSystemHeadless& s, Dialog& d) {
                EXPECT_EQ(d.ID.GetSTDString(), c.id);
                EXPECT_EQ(d.Editor->IsMultiLine(), c.multiLine);
                EXPECT_EQ(d.FocusedControl, d.Editor);
                EXPECT_NE(d.CancelButton, nullptr);
                EXPECT_TRUE(HasKeyboard(d));
                // The whole text is selected: typing replaces it.
                s.TypeText("new");
                if (way == 0)
                    ClickOn(*d.OkButton);
                else if (way == 1)
                    s.PressKey(13);
                else if (way == 2)
                    ClickOn(*d.CancelButton);
                else
                    s.PressKey(MKeyCode::Escape);
                // Only way 1 with the multi-line case gets here still open. Without this click
                // nothing in the callback would end the dialog.
                if (d.ModalResult == MModalValue::None) // Return in a multi-line editor is a line feed
                    ClickOn(*d.OkButton);
            });
            const bool ok = c.run(text);
            EXPECT_EQ(ok, way < 2);
            // Way 1 gives "new" in a one-line editor but "new\n" in the multi-line one, as Return
            // was typed before Ok was clicked. Ways 2 and 3 must leave "old" although "new" had
            // been typed.
            const std::string expected = way >= 2 ? "old" : way == 1 && c.multiLine ? "new\n" : "new";
            EXPECT_EQ(text.GetSTDString(), expected);
        }
    }
}

TEST_F(EditDialogs, ModesPasswordReadOnlyAndTheInfoEditor)
{
    // Mode 7 is multi-line; a password shows "#"; no title means no caption.
    Dialog seven(*owner, "Seven", "", "text", 0, MCharFilter::All, 1, 7, 0);
    EXPECT_TRUE(seven.Editor->IsMultiLine());
    EXPECT_EQ(seven.CancelButton, nullptr);
    EXPECT_EQ(seven.Editor->DisplayChar, u'#');
    EXPECT_EQ(seven.CaptionType, MCaptionType::None);
    EXPECT_FALSE(seven.HasFlag2(MControlFlags2::SaveWindowSize));

    InModal<Dialog>([](MWindowSystemHeadless& s, Dialog& d) {
        EXPECT_EQ(d.CancelButton, nullptr);
        EXPECT_FALSE(HasKeyboard(d));
        EXPECT_FALSE(d.Editor->HasSelection());
        EXPECT_EQ(d.MinClientSize.x, 1920 / 4);
        // With no Cancel button present, Escape is what closes the read-only dialog and lets the
        // call below return.
        s.PressKey(MKeyCode::Escape);
    });
    MShowEditTextMultiLineReadOnly(*owner, "Log", "line 1\nline 2");

    InModal<Dialog>([](MWindowSystemHeadless&, Dialog& d) {
        ASSERT_NE(d.InfoEditor, nullptr);
        EXPECT_EQ(d.InfoEditor->GetText().GetSTDString(), "Soft strings");
        EXPECT_EQ(d.Editor->GetText().GetSTDString(), "Pad");
        // Only the information is changed, so the checks after the call show that each editor
        // writes back to its own string.
        d.InfoEditor->SetText("Warm");
        d.EndModal(MModalValue::Ok);
    });
    MStringT<60> name("Pad"), info("Soft strings");
    EXPECT_TRUE(MShowEditTextAndInfo(*owner, "Preset", name, "Information", info));
    EXPECT_EQ(info.GetSTDString(), "Warm");
    EXPECT_EQ(name.GetSTDString(), "Pad");
}

TEST_F(EditDialogs, TheHandlerFormFiresOnlyOnOk)
{
    // Declared before the dialogs, so it outlives every one that holds a pointer to it. Texts
    // accumulates over both passes.
    struct Receiver : MEventTarget
    {
        void OnText(MOnStringParams& p) { Texts.push_back(p.text.GetSTDString()); }
        std::vector<std::string> Texts;
    } receiver;
    // Cancel has to come first: the counts run 0, then 1. In the reverse order the text from Ok
    // would still be in the list when the cancel pass expects none.
    for (bool confirm : {false, true}) {
        std::unique_ptr<Dialog> dialog(MShowEditText(*owner, "Name", "Bass", {&receiver, &Receiver::OnText}));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->HasFlag2(MControlFlags2::ShownModal));
        // This form returns with the dialog open and no modal loop running, which is why typing
        // and clicking happen right here rather than in a callback.
        EXPECT_EQ(system->GetModalDepth(), 0);
        system->TypeText("Lead");
        // The cast gives both branches the common type MControl, so the conditional yields one
        // reference.
        ClickOn(confirm ? *static_cast<MControl*>(dialog->OkButton) : *dialog->CancelButton);
        Drain();
        EXPECT_EQ(receiver.Texts.size(), confirm ? 1u : 0u);
    }
    EXPECT_EQ(receiver.Texts.back(), "Lead");
}

} // namespace

namespace {

TEST_F(EditDialogs, SavingAPresetAsksForNameAndInformationUntilANameIsGiven)
{
    MPresetBase base;
    MXmlItem preset(MStringT<60>("preset"));
    MVariant warm;
    warm.SetString("warm");
    preset.SetAttribute(MStringAndHashT<24>("info"), warm);
    int asked = 0;
    // Queues one answer to the name prompt. The callback runs after step has returned, so name and
    // ok are captured by value; references to these parameters would dangle. The counter and the
    // other locals outlive it and stay by reference.
    auto step = [&](const char* name, bool ok) {
        InModal<Dialog>([&, name, ok](MWindowSystemHeadless&, Dialog& d) {
            ++asked;
            EXPECT_EQ(d.CaptionText.GetSTDString(), "Enter the name of the new preset");
            EXPECT_EQ(d.InfoEditor->GetText().GetSTDString(), "warm");
            // Only the very first prompt is checked for the suggested name; later ones, including
            // the "Glass" prompt, skip this.
            if (asked == 1) {
                EXPECT_EQ(d.Editor->GetText().GetSTDString(), "Preset 1");
            }
            d.Editor->SetText(name);
            d.EndModal(ok ? MModalValue::Ok : MModalValue::Cancel);
        });
    };
    // A cleared name asks again; cancelling then leaves the preset untouched.
    step("", true);
    // Both answers are queued before the single SavePreset call, which uses them in order: an
    // empty name with Ok, then Cancel. That makes asked equal 2.
    step("", false);
    EXPECT_FALSE(base.SavePreset(preset, 0, owner, 0, MStringT<60>()));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(preset.HasAttribute(MStringAndHashT<24>("name")));

    step("Glass", true);
    EXPECT_TRUE(base.SavePreset(preset, 0, owner, 0, MStringT<60>()));
    EXPECT_EQ(preset.GetAttribute(MStringAndHashT<24>("name"), MStringT<60>()).GetSTDString(), "Glass");
    // The callback never edits the information, so the value set at the start must survive the
    // save.
    EXPECT_EQ(preset.GetAttribute(MStringAndHashT<24>("info"), MStringT<60>()).GetSTDString(), "warm");
}

} // namespace
