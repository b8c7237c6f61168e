#pragma once

// Windows documented on the headless window system: the manual's root, its pages read back,
// the documentation switch and texts set for one test, and the state of a window's controls
// compared before and after a run. Test-only.

#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "io/MModule.h"
#include "kernel/MGlobals.h"
#include "tests/io/TestSandbox.h"
#include "tests/platform/headless/HeadlessFixture.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

/// The documentation switch and the documentation texts of one test, which starts without any;
/// both are put back (the texts to those the program registers).
class DocumentationSettings
{
public:
    explicit DocumentationSettings(int mode) : mSaved(MWindows::EnableDocumentation)
    {
        MWindows::EnableDocumentation = mode;
        MGlobalsInstance().DocumentationMap.Clear();
    }
    ~DocumentationSettings()
    {
        MWindows::EnableDocumentation = mSaved;
        MHashMapStringToString& texts = MGlobalsInstance().DocumentationMap;
        texts.Clear();
        if (MModuleDocumentation != nullptr)
            for (const char* const* pair = *MModuleDocumentation; pair[0] != nullptr; pair += 2)
                texts.Add(MStringT<60>(pair[0]), MStringT<60>(pair[1]));
        MControl::DocumentationFilesPre.Clear();
        MControl::DocumentationFiles.Clear();
        MControl::DocumentationFilesPost.Clear();
    }
    DocumentationSettings(const DocumentationSettings&) = delete;
    DocumentationSettings& operator=(const DocumentationSettings&) = delete;
    /// Every key's text is the key in brackets.
    void AddMarkedTexts(std::vector<const char*> keys)
    {
        for (const char* key : keys)
            MGlobalsInstance().DocumentationMap.Add(MStringT<60>(key),
                                                    MStringT<60>(("[" + std::string(key) + "]").c_str()));
    }

private:
    int32_t mSaved;
};

/// The folder manuals go to; made when missing.
inline std::string ManualRoot()
{
    return MModule::GetDataPath_User(MStringT<60>("Documentations/HTML"), 0).GetSTDString();
}

/// The lines of a file, line ends (CR LF or LF) removed.
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

/// What preparing a window for its manual may change of each control, as one text per control.
inline std::vector<std::string> PreparedState(MControl& control)
{
    namespace F = MControlFlags;
    namespace F2 = MControlFlags2;
    std::vector<std::string> state{control.ID.GetSTDString() + " enabled " +
                                   std::to_string(control.HasFlag(F::Enabled)) + " visible " +
                                   std::to_string(control.HasFlag(F::Visible)) + " collapsed " +
                                   std::to_string(control.Collapsed.Get()) + " sub " +
                                   std::to_string(control.HasFlag2(F2::SubControlsEnabled)) + " close " +
                                   std::to_string(control.HasFlag2(F2::CloseOnDeactivation)) + " autosave " +
                                   std::to_string(control.HasFlag2(F2::AutoSaveState))};
    for (MControl* child : control.Children) {
        const std::vector<std::string> below = PreparedState(*child);
        state.insert(state.end(), below.begin(), below.end());
    }
    return state;
}
