#include "app/MCommandLine.h"

#include "installer/catalogue/detail/Attributes.h"
#include "io/MConsoleStream.h"
#include "kernel/MStringFormatter.h"

using CatalogueAttributes::EqualsFolded;

namespace {

bool IsWord(const MStringT<60>& argument, const char* word)
{
    return EqualsFolded(argument, word);
}

bool IsHelp(const MStringT<60>& argument)
{
    return IsWord(argument, "/help") || argument.GetSTDString() == "-h" ||
           argument.GetSTDString() == "--help";
}

// The names of a ";"-separated list, trimmed; empty pieces and names already listed are
// dropped. A control character is kept in its shown form: no plug-in name holds one, and the
// name reaches the console and the log as one line of plain text.
void AddNames(const MStringT<60>& argument, MStringList& names)
{
    MStringList pieces;
    argument.Split(';', pieces);
    for (int i = 0; i < pieces.GetCount(); ++i) {
        MStringT<60> name = pieces[i];
        name.CutOffFromBeginningT<MStringT<60>::CutOffClassificators::Whitespace>();
        name.CutOffFromEndT<MStringT<60>::CutOffClassificators::Whitespace>();
        if (name.IsEmpty())
            continue;
        name = MConsoleStream::GetShownText(name);
        bool listed = false;
        for (int j = 0; j < names.GetCount() && !listed; ++j)
            listed = EqualsFolded(names[j], name);
        if (!listed)
            names.Add(name);
    }
}

} // namespace

bool HasSilentArgument(const MStringList& arguments)
{
    for (int i = 0; i < arguments.GetCount(); ++i)
        if (IsWord(arguments[i], "/silent"))
            return true;
    return false;
}

MStringT<60> GetUsageText(const MStringT<60>& programName)
{
    const MStringT<60> program =
        programName.IsEmpty() ? MStringT<60>("vantreel") : MConsoleStream::GetShownText(programName);
    return MStringFormatter(
               "Usage: {0} [/silent] [/uninstall] [/flcloud] [/launchfromplugin] "
               "[/runtestafterbuild] [PLUGIN[;PLUGIN...] ...]\n"
               "       {1} /help | -h | --help\n"
               "  /silent             run without a window: install the named plug-ins, or every plug-in "
               "when none is named\n"
               "  /uninstall          remove the named plug-ins instead of installing them (every installed "
               "one when none is named)\n"
               "  /flcloud            a run started by another application: no list of names, no closing "
               "line\n"
               "  /launchfromplugin   open the window on the add-ons page\n"
               "  /runtestafterbuild  show the box that says the build is ready\n"
               "  /help, -h, --help   this text (exit code 3)\n"
               "  --updated-from DIR  the self-update names the program folder it replaced\n"
               "Plug-in names are separate arguments or one argument split at \";\"; case and "
               "accents are ignored.")
        .arg(program)
        .arg(program);
}

void MCommandLine::ReadFirst(const MStringList& arguments,
                             const std::function<void(const MStringT<60>&)>& log)
{
    for (int i = 0; i < arguments.GetCount(); ++i) {
        log(MStringT<60>::Format("Argument {0}: {1}").arg(i).arg(MConsoleStream::GetShownText(arguments[i])));
        if (IsWord(arguments[i], "/silent"))
            SilentInstall = true;
        if (IsWord(arguments[i], "/flcloud"))
            DAZurevUdevev = true;
    }
}

bool MCommandLine::ReadSecond(const MStringList& arguments, const MStringT<60>& programPath)
{
    for (int i = 0; i < arguments.GetCount(); ++i) {
        const MStringT<60>& argument = arguments[i];
        if (IsHelp(argument))
            return false;
        if (IsWord(argument, "/runtestafterbuild"))
            RunTestAfterBuild = true;
        else if (IsWord(argument, "/launchfromplugin"))
            LaunchFromPlugin = true;
        else if (IsWord(argument, "/uninstall"))
            SilentUninstall = true;
        else if (IsWord(argument, "/silent"))
            SilentInstall = true;
        else if (IsWord(argument, "/flcloud"))
            DAZurevUdevev = true;
        else if (argument.GetSTDString() == "--updated-from" && i + 1 < arguments.GetCount())
            UpdatedFrom = arguments[++i];
        // Only the program's own path is dropped: a plug-in name may well contain ".bin".
        else if (i == 0 && !programPath.IsEmpty() && argument.GetSTDString() == programPath.GetSTDString())
            continue;
        // A mistyped switch must not turn into a run that installs everything.
        else if (argument.GetLength() > 0 && (argument[0] == '/' || argument[0] == '-')) {
            UnknownSwitch = argument;
            return false;
        } else
            AddNames(argument, SilentInstallList);
    }
    if (SilentInstall && SilentInstallList.GetCount() == 0)
        SilentProcessAll = true;
    return true;
}

MStringList MCommandLine::GetListEcho() const
{
    MStringList lines;
    if (SilentInstallList.GetCount() == 0 || DAZurevUdevev)
        return lines;
    lines.Add(MStringT<60>("\nPlugins to be")
              << MStringT<60>(SilentUninstall ? " uninstalled:" : " installed:"));
    for (int i = 0; i < SilentInstallList.GetCount(); ++i)
        lines.Add(MStringT<60>("  - ") << SilentInstallList[i]);
    return lines;
}
