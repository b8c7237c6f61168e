#include "installer/engine/MFixPermissions.h"

#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/engine/MPermissionHelperNames.h"
#include "io/MFile.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringList.h"

#include <cstdlib>

std::vector<std::string> MakePermissionHelperArguments(const MStringList& names, bool startupForm,
                                                       std::vector<std::string>& refused)
{
    const char* root = std::getenv("VANTREEL_ROOT");
    std::vector<std::string> arguments{startupForm ? "startup" : "close",
                                       root != nullptr && *root == '/' ? root : "/"};
    for (int i = 0; i < names.GetCount(); ++i) {
        const std::string name = names[i].GetSTDString();
        (MIsPlainPluginName(name) ? arguments : refused).push_back(name);
    }
    return arguments;
}

char FixPermissionsOSA(MStringList& names, char startupForm, MControl*)
{
    std::vector<std::string> refused;
    const std::vector<std::string> arguments =
        MakePermissionHelperArguments(names, startupForm != 0, refused);
    for (const std::string& name : refused)
        WriteToLog(MStringT<60>::Format("Plug-in name left out of the permission repair: \"{0}\"")
                       .arg(MStringT<60>(name.c_str())));
    std::string words;
    for (const std::string& word : arguments)
        words += " " + word;
    WriteToLog(MStringT<60>::Format("Permission helper:{0}").arg(MStringT<60>(words.c_str())));
    WriteToLog("Running the permission helper with privileges...");

    const std::string logPath =
        (MFile::SystemPath::Get(MFile::SystemPath::logs).GetSTDString() + "/") + "vantreel_sh_log.txt";
    MWindowSystem* system = MWindows::GetSystem();
    const int result = system != nullptr ? system->RunScriptWithPrivileges(arguments, logPath.c_str()) : -1;
    WriteToLog(MStringT<60>::Format("Script results: {0}").arg(result));
    if (result == 0) {
        WriteToLog("Permission script executed successfully.");
        return 0;
    }
    WriteToLog("Permission script failed via pkexec; the terminal fallback has run where it could.");
    // A failure whose low byte is 0 must still read as a failure.
    const auto code = static_cast<char>(static_cast<unsigned char>(result & 0xFF));
    return code != 0 ? code : 1;
}
