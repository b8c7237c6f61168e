#pragma once

// What a message box shows a user, read back from the real box on the headless window system:
// its title, picture, buttons and text (a styled text as its runs). Test-only.

#include "graphics/MBitmap.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/content/STMLTestSupport.h"

#include <functional>
#include <string>
#include <vector>

struct ShownBox
{
    std::string title;
    /// An MStdBitmap value: Exclamation for errors, Notice for information, Question.
    int picture = -1;
    std::vector<std::string> buttons;
    /// A plain text as it stands; a styled one as its runs (STMLDump), so "<b>" shows as a font
    /// and "<cgreen>" as a colour, never as letters.
    std::string text;
    bool styled = false;
    /// Whether the box stood on its own (no window it was shown over).
    bool topLevel = false;
};

inline ShownBox ReadShownBox(MMessageDialogWindow& box)
{
    ShownBox shown;
    shown.title = box.GetCaptionText().GetSTDString();
    shown.topLevel = box.OwnerWindow == nullptr;
    if (const MContentData* picture = box.Image->GetContentRef().GetData())
        shown.picture = picture->ImageIndex;
    for (int i = 0; i < box.ButtonCount; ++i)
        shown.buttons.push_back(box.Buttons[i]->GetContentRef().GetText().GetSTDString());
    const MContentData* data = box.Info->GetContentRef().GetData();
    shown.styled = data != nullptr && data->STML != nullptr;
    shown.text =
        shown.styled ? STMLDump::Of(*data->STML) : box.Info->GetContentRef().GetText().GetSTDString();
    return shown;
}

/// The words a help window (a viewer window) shows, each followed by a space.
inline std::string ReadShownHelp(MViewerWindow& viewer)
{
    const MContentData* data = static_cast<MControlContent*>(viewer.Viewer->Text)->GetContentRef().GetData();
    const std::string dump = data != nullptr && data->STML ? STMLDump::Of(*data->STML) : "";
    std::string words;
    // The dump quotes each run's text.
    for (size_t at = dump.find('"'); at != std::string::npos; at = dump.find('"', at + 1)) {
        const size_t end = dump.find('"', at + 1);
        words += dump.substr(at + 1, end - at - 1) + " ";
        at = end;
    }
    return words;
}

/// A script step for the next modal loop: the box is read into boxes (a window that is no box
/// adds a title "not a box"), its picture saved as PNG when screenshot is given, and the loop
/// ended with what answer gives for the box read.
inline void AnswerShownBoxBy(MWindowSystemHeadless& system, std::vector<ShownBox>& boxes,
                             std::function<MModalValue::Enum(const ShownBox&)> answer,
                             const std::string& screenshot = {})
{
    system.DoInModal(
        [&boxes, answer = std::move(answer), screenshot](MWindowSystemHeadless& s, MControl& window) {
            auto* box = dynamic_cast<MMessageDialogWindow*>(&window);
            if (box == nullptr) {
                boxes.emplace_back();
                boxes.back().title = "not a box";
            } else {
                boxes.push_back(ReadShownBox(*box));
                if (!screenshot.empty()) {
                    MBitmap picture;
                    if (s.GetScreenshot(window, picture))
                        picture.SavePNG(MStringT<60>(screenshot.c_str()));
                }
            }
            s.EndModal(window, answer(boxes.back()));
        },
        "read a box");
}

/// AnswerShownBoxBy with one answer for any box.
inline void AnswerShownBox(MWindowSystemHeadless& system, std::vector<ShownBox>& boxes,
                           MModalValue::Enum answer, const std::string& screenshot = {})
{
    AnswerShownBoxBy(
        system, boxes, [answer](const ShownBox&) { return answer; }, screenshot);
}
