#pragma once

// The button fixture with a window to open dialogs over and the lines the question rules log.
// Test-only.

#include "gui/dialogs/MQuestionRules.h"
#include "tests/platform/headless/ButtonFixture.h"

#include <string>
#include <vector>

class DialogFixture : public ButtonFixture
{
protected:
    DialogFixture()
    {
        Lines().clear();
        previousLog = MQuestionRules::SetLog(&Collect);
        MQuestionRules::SetConsole(false);
        MQuestionRules::ResetRunResult();
        owner = &MakeDialog("owner");
        owner->Show();
    }
    ~DialogFixture() override
    {
        MQuestionRules::SetSilent(false);
        MQuestionRules::SetConsole(true);
        MQuestionRules::SetLog(previousLog);
        MQuestionRules::ResetRunResult();
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Collect(const MStringT<60>& line) { Lines().push_back(line.GetSTDString()); }

    /// Runs action on the next modal window (as the type the test expects).
    template <class Window>
    void InModal(std::function<void(MWindowSystemHeadless&, Window&)> action)
    {
        system->DoInModal(
            [action](MWindowSystemHeadless& s, MControl& w) { action(s, dynamic_cast<Window&>(w)); }, "step");
    }

    MWindow* owner = nullptr;
    MQuestionRules::LogSink previousLog = nullptr;
};
