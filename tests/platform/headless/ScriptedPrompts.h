#pragma once

// Prompts of the folder and file controls answered by a test: every prompt is logged as
// "edit <title> [<text>]", "error <text>", "info <text>" or "ask yes|no <text>" (the default
// answer), the text to type and the answer come from the test. Test-only.

#include "gui/dialogs/MFileSystemPrompts.h"
#include "tests/io/TestSandbox.h"

#include <functional>
#include <string>
#include <vector>

class ScriptedPrompts
{
public:
    /// type gives the typed text (false: the entry is cancelled); answer the yes/no answer.
    ScriptedPrompts(std::vector<std::string>& log, std::function<bool(std::string&)> type,
                    std::function<bool()> answer)
    {
        MFileSystemPrompts scripted;
        scripted.EditText = [&log, type](MControl&, const MStringT<60>& title, MStringT<60>& text) {
            log.push_back("edit " + title.GetSTDString() + " [" + text.GetSTDString() + "]");
            std::string typed;
            if (!type(typed))
                return false;
            text = Utf8(typed);
            return true;
        };
        scripted.ShowError = [&log](MControl&, const MStringT<60>& text) {
            log.push_back("error " + text.GetSTDString());
        };
        scripted.ShowInfo = [&log](MControl&, const MStringT<60>& text) {
            log.push_back("info " + text.GetSTDString());
        };
        scripted.YesNo = [&log, answer](MControl&, const MStringT<60>& text, bool yesIsDefault) {
            log.push_back(std::string("ask ") + (yesIsDefault ? "yes " : "no ") + text.GetSTDString());
            return answer();
        };
        mPrevious = MFileSystemPrompts::Install(scripted);
    }
    ~ScriptedPrompts() { MFileSystemPrompts::Install(mPrevious); }
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

private:
    MFileSystemPrompts mPrevious;
};
