#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MEncoding.h"
#include "kernel/MHashMap.h"
#include "kernel/MList.h"
#include "kernel/MLock.h"
#include "kernel/MMemoryPool.h"
#include "kernel/MString.h"
#include "kernel/MThreadPool.h"

#include <atomic>
#include <cstdint>

class MXmlItem;
class MAttribute;

/// The process-wide state: the module and event locks, the buffer pool, the codecs, the XML item and
/// attribute pools, the three thread pools, the documentation texts, and the parts of higher layers
/// (resources, the GUI's registries) that join as subsystems. Made on first use through MGlobalsInstance(),
/// before any other process-wide object needs it, and destroyed at exit. Initialize and Destroy run on the
/// main thread while no other thread uses it; at run time each member guards itself with its own lock.
class MGlobals
{
public:
    /// A part of the process-wide state that a higher layer owns. Initialize runs after the
    /// kernel's own start-up steps, in the order of joining; Destroy runs after the pool workers
    /// have stopped, in the reverse order. OnModulePath lets it find files beside the program.
    class Subsystem
    {
    public:
        /// Starts the subsystem; exceptions pass to the caller of MGlobals::Initialize.
        virtual void Initialize() = 0;
        /// Ends the subsystem; never throws.
        virtual void Destroy() = 0;
        /// Told the program's folder once the module knows it; the base does nothing.
        virtual void OnModulePath(const MStringT<60>& /*modulePath*/) {}

    protected:
        ~Subsystem() = default;
    };

    /// Pools without workers, free locks, no subsystems, no documentation, empty XML pools.
    MGlobals();
    MGlobals(const MGlobals&) = delete;
    MGlobals& operator=(const MGlobals&) = delete;
    /// Destroy, then the members.
    ~MGlobals();

    /// Once per process until Destroy: registers the documentation texts, starts the system
    /// threads of pool workers that exist already, starts the subsystems.
    void Initialize();
    /// Undoes Initialize: stops the pool workers first (queued tasks stay their owners'), then
    /// ends the subsystems and drops the documentation and the table codecs. Safe to call again.
    void Destroy();
    /// True between the end of Initialize and the start of Destroy.
    bool IsInitialized() const { return mInitialized.load(std::memory_order_acquire); }

    /// Joins a subsystem (borrowed; it must outlive the globals or leave first). Joining after
    /// Initialize starts it at once. Joining twice changes nothing.
    void AddSubsystem(Subsystem& subsystem);
    /// Leaves a subsystem, ending it first when the globals are initialized.
    void RemoveSubsystem(Subsystem& subsystem);
    /// Tells every subsystem the program's folder.
    void NotifyModulePath(const MStringT<60>& modulePath);

    /// The documentation text of key with every "{{{other}}}" replaced by that key's text,
    /// expanded the same way; missing keys give "". References nested deeper than 16 levels
    /// (a text that refers to itself) are dropped.
    MStringT<60> LoadDocumentation(const MStringT<60>& key) const;

    /// The one lock of every event, handler list and processor queue (MEventSynchronizer).
    /// Declared first: the members below may still use events while they are destroyed.
    MLock EventLock;
    /// Storage of MBuffer objects (MBufferPool()).
    MMemoryPoolT<MBuffer, (char)1, 4096> BufferPool;
    /// The codecs MEncoding::GetCodec returns.
    MEncoding::CodecSet Codecs;
    /// Guards the module registry.
    MLock ModuleLock;
    /// Guards the GUI root's instance, its user count and its style registry.
    MLock WindowsLock;
    /// Held for the whole of one GUI event pass, so passes from several threads never overlap.
    MLock EventProcessingLock;
    /// Background work; the first pool takes the system's computations (packages, pictures).
    MThreadPool ThreadPools[3];
    /// Documentation texts by key (ASCII case ignored).
    MHashMapStringToString DocumentationMap;
    /// The pools of the XML items and attributes (the XML layer allocates from them). They
    /// outlive the globals, never freed, since trees held in static objects may be destroyed
    /// after them.
    MMemoryPoolT<MXmlItem, (char)1, 2097152>& XmlItemPool;
    MMemoryPoolT<MAttribute, (char)1, 2097152>& AttributePool;

private:
    MStringT<60> ExpandDocumentation(const MStringT<60>& key, int depth) const;

    std::atomic<bool> mInitialized{false};
    MPointerList<Subsystem> mSubsystems;
};

/// The one instance, made on first use.
MGlobals& MGlobalsInstance();
/// The instance while it exists: null once it has been destroyed at the end of the process
/// (static objects destroyed after it then run their events unlocked, single-threaded).
MGlobals* MGlobalsInstanceIfAlive();

/// Counts calls of MGlobalRemovalProtection.
extern std::atomic<int32_t> MGlobalCounter;
/// Adds 1 to MGlobalCounter. A unit that only registers data (an embedded resource block)
/// calls it from its static set-up so the linker keeps the unit.
void MGlobalRemovalProtection();

/// Documentation pairs (key, text) a unit registers, ended by a null key; null when none.
extern const char* const (*MModuleDocumentation)[2];

/// The value of an environment variable, its bytes read as UTF-8; "" when unset.
MStringT<60> MGetEnvVariable(const MStringT<60>& name);
