#pragma once

#include "installer/engine/MPluginSystem.h"
#include "kernel/MLock.h"
#include "kernel/MString.h"

#include <cstdint>

class MAudioPlugin;
struct MPluginCreateParams;

/// What every plug-in of the framework shares.
class MAudioPluginBase
{
public:
    /// Non-zero while an undo step runs in some plug-in.
    static int32_t UndoInProgress;
};

/// What a plug-in learns of its host: five texts and a number the plug-ins give meaning to.
struct MAudioPluginHostInfo
{
    MStringT<60> Texts[5];
    int32_t Number = 0;
};

/// The settings a new instrument starts from. Only the note table has a meaning fixed here: entry
/// n is the equal-tempered frequency of MIDI note n, note 69 at 440 Hz; the plug-ins give the
/// other fields theirs.
struct MInstrumentDefaults
{
    MInstrumentDefaults();

    int32_t Field1 = 0;
    int32_t Field2 = 1;
    int32_t Field3 = 0;
    uint8_t Bytes[16] = {};
    int8_t Flag1 = 0;
    double Half = 0.5;
    double Zero = 0.0;
    int32_t Field4 = 2;
    int16_t Field5 = 1;
    int64_t Field6 = 1;
    double Unit = 1.0;
    int64_t Field7 = 0;
    int32_t Field8 = 16;
    double NoteFrequencies[128];
    int8_t Flag2 = 0;
};

/// The registry of plug-in classes of the process, guarded by MAudioPluginSystemGlobalLock. Empty
/// in this program, which creates no plug-in.
using MAudioPluginSystem = MPluginSystemT<MAudioPlugin, MAudioPlugin& (*)(MPluginCreateParams&)>;
extern MAudioPluginSystem MAudioPluginSystemGlobal;
extern MLock MAudioPluginSystemGlobalLock;
