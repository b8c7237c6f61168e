#include "kernel/MGlobals.h"

#include "kernel/MBuffer.h"
#include "kernel/MEncoding.h"

#include <cstdlib>
#include <string>

const char* const (*MModuleDocumentation)[2] = nullptr;
std::atomic<int32_t> MGlobalCounter{0};

namespace {

constexpr int kMaxDocumentationDepth = 16;

// Set when the instance has been destroyed; constant-initialised, so readable at any time.
constinit std::atomic<bool> sInstanceGone{false};

// The XML pools are made once per process and never freed (trees in static objects may be freed
// after the globals); every globals object refers to the same two.
template <class Pool>
Pool& ProcessPool()
{
    static Pool* const pool = new Pool();
    return *pool;
}

} // namespace

MGlobals& MGlobalsInstance()
{
    // Made on first use, so no other unit's static set-up can find it unmade.
    static MGlobals instance;
    return instance;
}

MGlobals::MGlobals()
    : XmlItemPool(ProcessPool<MMemoryPoolT<MXmlItem, (char)1, 2097152>>()),
      AttributePool(ProcessPool<MMemoryPoolT<MAttribute, (char)1, 2097152>>())
{}

MGlobals* MGlobalsInstanceIfAlive()
{
    return sInstanceGone.load(std::memory_order_acquire) ? nullptr : &MGlobalsInstance();
}

void MGlobalRemovalProtection()
{
    MGlobalCounter.fetch_add(1, std::memory_order_relaxed);
}

MGlobals::~MGlobals()
{
    Destroy();
    if (this == &MGlobalsInstance())
        sInstanceGone.store(true, std::memory_order_release);
}

void MGlobals::Initialize()
{
    if (IsInitialized())
        return;
    if (MModuleDocumentation != nullptr) {
        for (const char* const* pair = *MModuleDocumentation; pair[0] != nullptr; pair += 2)
            DocumentationMap.Add(MStringT<60>(pair[0]), MStringT<60>(pair[1]));
    }
    for (MThreadPool& pool : ThreadPools)
        pool.CreateSystemThreads();
    for (Subsystem* subsystem : mSubsystems)
        subsystem->Initialize();
    mInitialized.store(true, std::memory_order_release);
}

void MGlobals::Destroy()
{
    const bool wasInitialized = mInitialized.exchange(false, std::memory_order_acq_rel);
    // Workers first: a task still finishing may queue events and use what the subsystems own.
    for (MThreadPool& pool : ThreadPools) {
        if (pool.GetThreadCount() == 0)
            continue;
        pool.DestroyThreads();
        pool.RemoveAllTasks();
    }
    if (wasInitialized) {
        for (int i = mSubsystems.GetCount() - 1; i >= 0; --i)
            mSubsystems[i]->Destroy();
    }
    MEncoding::Clear();
    DocumentationMap.Clear();
}

void MGlobals::AddSubsystem(Subsystem& subsystem)
{
    for (Subsystem* joined : mSubsystems) {
        if (joined == &subsystem)
            return;
    }
    mSubsystems.Add(&subsystem);
    if (IsInitialized())
        subsystem.Initialize();
}

void MGlobals::RemoveSubsystem(Subsystem& subsystem)
{
    for (int i = 0; i < mSubsystems.GetCount(); ++i) {
        if (mSubsystems[i] != &subsystem)
            continue;
        if (IsInitialized())
            subsystem.Destroy();
        mSubsystems.Delete(i);
        return;
    }
}

void MGlobals::NotifyModulePath(const MStringT<60>& modulePath)
{
    for (Subsystem* subsystem : mSubsystems)
        subsystem->OnModulePath(modulePath);
}

MStringT<60> MGlobals::LoadDocumentation(const MStringT<60>& key) const
{
    return ExpandDocumentation(key, 0);
}

MStringT<60> MGlobals::ExpandDocumentation(const MStringT<60>& key, int depth) const
{
    const MStringT<60>* stored = DocumentationMap.Get(key);
    if (stored == nullptr)
        return MStringT<60>();
    MStringT<60> text = *stored;
    int position = 0;
    for (;;) {
        const int open = text.SearchT("{{{", position);
        if (open < 0)
            return text;
        const int close = text.SearchT("}}}", open + 3);
        if (close < 0)
            return text;
        const MStringT<60> reference = text.GetSubString(open + 3, close - open - 3);
        text.Delete(open, close + 3 - open);
        // A chain deeper than any real documentation is a loop: the reference goes.
        if (depth < kMaxDocumentationDepth)
            text.InsertT(open, ExpandDocumentation(reference, depth + 1));
        position = open;
    }
}

MStringT<60> MGetEnvVariable(const MStringT<60>& name)
{
    const char* value = std::getenv(name.GetSTDString().c_str());
    MStringT<60> text;
    if (value == nullptr || *value == 0)
        return text;
    MBuffer bytes;
    bytes.Attach(const_cast<char*>(value), static_cast<long long>(std::char_traits<char>::length(value)));
    text.SetUTF8(bytes);
    return text;
}
