#pragma once

#include "io/MConsoleStream.h"
#include "kernel/MEvent.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <cstdint>

/// The base of every application module: its identity, the folder it runs from, its arguments
/// and console, and the rules that locate every settings and data file. Constructing a module
/// starts the process-wide state (MGlobalsInstance). The registry owns the modules; the process
/// entry creates, runs and destroys them on the main thread.
class MModule : public MEventTarget
{
public:
    /// Starts the globals once per process, records the main thread and sets denormals to zero
    /// for this thread.
    MModule();
    /// Empties the scratch-buffer pools and releases the table codecs; never throws.
    ~MModule() override;

    /// Sets the ID the module is registered under.
    virtual void SetModuleID(const MStringT<60>& id);
    /// Fills what is still empty: the module path (the folder of the running program), the
    /// module name, then lets the subsystems look beside it (resources). Never throws.
    virtual void Initialize();
    /// Runs the module; the process exit code. The base returns 0.
    virtual int32_t Main();

    // --- Data folders: a failure to create a folder or copy a file is never reported --------------

    /// subPath in the user data folder; created when missing, unless fallBack is set: then the
    /// global folder of that subPath (created) when the user's does not exist.
    static MStringT<60> GetDataPath_User(MStringT<60> subPath, char fallBack);
    /// subPath in the global data folder, created when missing.
    static MStringT<60> GetDataPath_Global(MStringT<60> subPath);
    /// fileName at the root of the user data folder; with copy set, a missing file is first
    /// copied from the root of the global data folder.
    static MStringT<60> GetDataPath_File_User_RootLevel(MStringT<60> fileName, char copy);
    /// fileName at the root of the global data folder.
    static MStringT<60> GetDataPath_File_Global_RootLevel(MStringT<60> fileName);
    /// fileName in the module's user folder (created); with copy set, a missing file is first
    /// copied from the module's global folder (created).
    MStringT<60> GetDataPath_File_User(MStringT<60> fileName, char copy) const;
    /// fileName in the module's global folder (created).
    MStringT<60> GetDataPath_File_Global(MStringT<60> fileName) const;

    /// The ID the module is registered under.
    MStringT<60> ModuleID;
    /// The folder the program runs from (its bundle), without a trailing "/".
    MStringT<60> ModulePath;
    /// The bundle's name without extension; names the module's own data folders.
    MStringT<60> ModuleName;
    /// System id of the thread that made the module.
    uint32_t MainThreadID = 0;
    /// The command-line arguments after the program, decoded as UTF-8, none dropped.
    MStringList Arguments;
    /// The program as the command line named it (its first word, as typed); empty when none.
    MStringT<60> CommandName;
    /// Standard input and output; its reports go to standard error.
    MConsoleStream ModuleConsole;
};

/// The registered module of id (ASCII case ignored), created, registered and initialised first
/// when there is none; the registry owns it.
MModule* MCreateModule(const MStringT<60>& id);
/// The application's factory: a new module of its class with SetModuleID(id) done. Each program
/// defines it.
MModule* MCreateModuleInstance(const MStringT<60>& id);
/// Deletes every registered module.
void MDestroyModules();
/// The process entry: creates the application module (ID ""), gives it its folder and
/// arguments, runs Main, tears the process down and returns the exit code (-1 after an
/// MException; its message is shown when start-up failed). A pipe whose reader left makes
/// writes fail, never ends the process.
int MProcessMain(int argc, char** argv);
/// The folder holding the running program's file, links resolved; "" when unknown.
MStringT<60> MGetProgramFolder();
