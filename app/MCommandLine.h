#pragma once

#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <functional>

/// The program's command line: option words ("/silent", "/uninstall", "/flcloud", "/help",
/// "/launchfromplugin", "/runtestafterbuild") compared whole, ignoring ASCII case and
/// diacritics, and "-h" or "--help"; "--updated-from FOLDER" comes from the self-update; any
/// other word that begins with "/" or "-" is an unknown switch; every other argument is a
/// ";"-separated list of plug-in names, each trimmed, empty and repeated ones (case ignored)
/// dropped, control characters in their shown form (MConsoleStream::GetShownText).
struct MCommandLine
{
    /// The first reading (before the GUI): "/silent" and "/flcloud" only; each argument is
    /// handed to log as "Argument i: text", control characters shown escaped.
    void ReadFirst(const MStringList& arguments, const std::function<void(const MStringT<60>&)>& log);
    /// The second reading, stopping at a help word or an unknown switch (false: the usage is to
    /// be printed; the options after it are not read). The first argument is skipped only when it is the
    /// program's own path (programPath).
    bool ReadSecond(const MStringList& arguments, const MStringT<60>& programPath);
    /// The list echo of a run with plug-in names (one text per line), empty when none or for
    /// "/flcloud".
    [[nodiscard]] MStringList GetListEcho() const;

    bool SilentInstall = false;
    bool SilentUninstall = false;
    bool DAZurevUdevev = false;
    bool SilentProcessAll = false;
    bool LaunchFromPlugin = false;
    /// "/runtestafterbuild" was read.
    bool RunTestAfterBuild = false;
    MStringList SilentInstallList;
    /// The unknown switch that stopped the second reading; empty when none.
    MStringT<60> UnknownSwitch;
    /// The replaced program folder named by "--updated-from"; empty when none.
    MStringT<60> UpdatedFrom;
};

/// The scan that picks the window system before the GUI starts: some argument is "/silent".
[[nodiscard]] bool HasSilentArgument(const MStringList& arguments);
/// "Usage: ..." as the program prints it for "/help": every switch, under programName (the
/// program as it was started; "vantreel" when empty).
[[nodiscard]] MStringT<60> GetUsageText(const MStringT<60>& programName);
