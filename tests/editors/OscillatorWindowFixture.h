#pragma once

// The oscillator editor's windows as a user meets them on the headless window system: an editor
// control in a shown host window, the built-in textured style, a sandbox folder for audio files
// made by sox, and scripted answers to the file dialog and message boxes. Test-only.

#include "editors/MOscillatorEditor.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MFileListBox.h"
#include "gui/dialogs/MFileSelector.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/style/MTexturedStyle.h"
#include "tests/editors/GraphEditorFixture.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/io/TestSandbox.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class OscillatorWindowFixture : public GraphEditorFixture
{
protected:
    OscillatorWindowFixture() : folder(SandboxRoot() + "/home/samples")
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        UseBuiltInTexturedStyle(textured, module);
        host = std::make_unique<MControl>(module.GetDesktop(), "host");
        host->Position = {10, 10};
        host->Size = {200, 100};
        host->SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        editor = new MOscillatorEditor(*host, "editor");
        host->SetClientLayout(editor);
        host->MakeWindow();
        host->Show();
        system->AdvanceClock(1);
    }
    ~OscillatorWindowFixture() override
    {
        host.reset();
        Drain();
        module.SetDefaultStyle(&style);
    }
    MOscillator& Oscillator() { return *editor->Oscillator; }

    /// Shows a window, lets its first layout happen and moves the mouse away from it.
    void ShowWindow(MControl& window)
    {
        window.Show();
        system->AdvanceClock(1);
        Drain();
        system->MoveMouse({1900, 1070});
    }
    MBitmap WindowShot(MControl& window)
    {
        window.Invalidate();
        window.Update();
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(window, shot));
        shot.Crop({0, 0, window.Size.x - 1, window.Size.y - 1});
        return shot;
    }
    void Click(MControl& control)
    {
        system->AdvanceClock(600);
        system->MoveMouseTo(control);
        system->Click();
        Drain();
    }
    /// Makes a file in the sandbox with sox from the arguments after the output's format.
    std::string Sox(const std::string& name, const std::string& arguments)
    {
        const std::string path = folder + "/" + name;
        const std::string command =
            "sox -R -n -r 48000 -c 1 -b 16 -D " + ShellQuote(path) + " " + arguments + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    /// The next file dialog opens the sandbox folder and double-clicks name.
    void AnswerFile(const std::string& name)
    {
        system->DoInModal(
            [=, this](MWindowSystemHeadless&, MControl& window) {
                auto& d = dynamic_cast<MFileDialog&>(window);
                log.push_back("dialog " + d.ID.GetSTDString());
                MOnNotifyParams enter;
                d.PathEdit->SetText(Utf8(folder));
                d.OnChangeDir(enter);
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

    /// The first control of the tree with this id; null when none.
    static MControl* Find(MControl& control, const std::string& id)
    {
        if (control.ID.GetSTDString() == id)
            return &control;
        for (MControl* child : control.Children)
            if (MControl* found = Find(*child, id))
                return found;
        return nullptr;
    }
    /// The window's button showing this text; null when none.
    static MButton* FindButton(MControl& control, const std::string& text)
    {
        if (auto* button = dynamic_cast<MButton*>(&control);
            button != nullptr && button->GetContentRef().GetText().GetSTDString() == text)
            return button;
        for (MControl* child : control.Children)
            if (MButton* found = FindButton(*child, text))
                return found;
        return nullptr;
    }
    /// The window's Close button (modal value 1, no name).
    static MButton* CloseButton(MControl& window)
    {
        for (MControl* child : window.Children)
            if (auto* button = dynamic_cast<MButton*>(child); button != nullptr && button->ModalValue == 1)
                return button;
        return nullptr;
    }

    MTexturedStyle textured;
    std::string folder;
    std::unique_ptr<MControl> host;
    MOscillatorEditor* editor = nullptr;
    std::vector<std::string> log;
};
