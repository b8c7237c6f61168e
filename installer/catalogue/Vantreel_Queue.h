#pragma once

#include "installer/catalogue/Vantreel.h"
#include "kernel/MEvent.h"
#include "kernel/MLock.h"
#include "kernel/MThread.h"

#include <deque>
#include <functional>

/// The window's side of the download queue: the controls the queue and the run enable or
/// change. The queue calls it only on the GUI thread (Vantreel::PostToGui).
class Vantreel::MQueueView
{
public:
    /// The main progress bar, enabled while the queue has work.
    virtual void EnableMainProgress(bool enable) = 0;
    /// The controls that would start conflicting work.
    virtual void EnableInstallControls(bool enable) = 0;
    /// The offline-data button gets its caption "Download offline installation data" again.
    virtual void RestoreOfflineButton() = 0;
    /// The add-on's row button.
    virtual void EnableRowButton(MItem& item) = 0;

protected:
    ~MQueueView() = default;
};

/// The installers of the instruments' add-on files, implemented by the add-on side; each
/// reports its progress itself and throws MException on failure. Download thread.
class Vantreel::MAddonInstaller
{
public:
    /// A drum-instrument pack ("beatwrightpack").
    virtual void InstallBeatwrightPack(const MStringT<60>& path, const MStringT<60>& name) = 0;
    /// A sampler product ("mproduct").
    virtual void InstallProduct(const MStringT<60>& path, const MStringT<60>& name) = 0;

protected:
    ~MAddonInstaller() = default;
};

/// The thread that runs every download, installation and removal, one queue step at a time.
class Vantreel::MDownloadThread : public MThread
{
public:
    explicit MDownloadThread(Vantreel& owner) : mOwner(owner) {}
    ~MDownloadThread() override;

protected:
    int32_t Thread() override;

private:
    Vantreel& mOwner;
};

/// Calls handed to the GUI thread: each is queued as one run of an event on the global event
/// processor, which the GUI thread drains in order.
class Vantreel::MGuiPost : public MEventTarget
{
public:
    MGuiPost();
    /// Queues the call; any thread.
    void Post(std::function<void()> call);

private:
    void OnPosted(MOnNotifyParams& params);

    MLock mLock;
    std::deque<std::function<void()>> mCalls;
    MEvent<MOnNotifyParams> mPosted;
};
