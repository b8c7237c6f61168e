#pragma once
// A controller over the demo tree with fake tiles and a fake window side, and a run driven to
// its end the way the window's timer drives it: this thread is the GUI thread, draining the
// global event processor and calling OnTimer.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MLockerT.h"
#include "tests/installer/TestInstaller.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class FakeTile final : public Vantreel::MPluginTile
{
public:
    bool IsSelected() const override { return selected; }
    void Refresh(const Vantreel::MPluginItem&) override {}
    void Deselect() override { selected = false; }
    bool selected = false;
};

/// Records which calls reached the window side and on which thread.
class FakeView : public Vantreel::MQueueView
{
public:
    void EnableMainProgress(bool enable) override { Note(enable ? "progress on" : "progress off"); }
    void EnableInstallControls(bool enable) override { Note(enable ? "controls on" : "controls off"); }
    void RestoreOfflineButton() override { Note("offline button"); }
    void EnableRowButton(Vantreel::MItem&) override { Note("row button"); }

    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> hold(mutex);
        calls.push_back(call);
        offThread = offThread || std::this_thread::get_id() != gui;
    }

    std::mutex mutex;
    std::vector<std::string> calls;
    bool offThread = false;
    std::thread::id gui = std::this_thread::get_id();
};

/// The demo catalogue, add-on list and database loaded into a controller with settings in a
/// fresh folder; items built, the baseline kernel chosen, versions set for "Latest".
class QueueTestBase : public testing::Test
{
protected:
    void LoadController(const std::string& download)
    {
        mSettings = FreshFolder("-settings");
        mLog = OpenTestLog();
        v = std::make_unique<Vantreel>(Utf8(mSettings));
        v->LoadSettings();
        v->InstallerDefinition.LoadMBXCompressed(Utf8(download + "/VantreelDefinition.mbx"));
        v->AddonList.LoadXML(Utf8(download + "/PRODUCTSX.xml"));
        v->PackageDatabase.LoadXML(Utf8(download + "/PACKAGEDATABASE.xml"));
        v->ArchitectureIndex = 0; // the baseline kernel, whatever this processor is
        v->FillPackageItems();
        v->BuildPluginItems();
        v->BuildAddonItems();
        v->InitPathMacros();
        // As the plug-ins page builds it from the database: its fixed versions, then the modes.
        v->FillPluginVersionSwitcherList();
        v->MSwitcherPluginVersion = v->PreviousMSwitcherPluginVersion = v->PluginVersionList.GetCount() - 2;
        v->DownloadPath = Utf8(FreshFolder("-downloads"));
        mTiles.assign(v->PluginItems.size(), FakeTile());
        mQuestions.clear();
        mInfos.clear();
        for (size_t i = 0; i < v->PluginItems.size(); ++i)
            v->PluginItems[i].Tile = &mTiles[i];
        v->View = &mView;
        v->AskYesNo = [this](const MStringT<60>& text, bool) {
            mQuestions.push_back(Std(text));
            return mAnswer;
        };
        v->ShowInfo = [this](const MStringT<60>& text) { mInfos.push_back(Std(text)); };
        v->RetryBaseMs = 20;
        v->RetryMaxMs = 80;
        v->IdleInterval = 5;
    }
    void TearDown() override
    {
        if (v)
            v->StopDownloadThread();
        MProgramLog::Close();
    }

    Vantreel::MPackageItem& Package(const std::string& name)
    {
        for (const auto& item : v->PackageItems)
            if (Std(item->Name) == name)
                return *item;
        ADD_FAILURE() << "no package " << name;
        return *v->PackageItems.front();
    }
    Vantreel::MPluginItem& Plugin(const std::string& name)
    {
        for (auto& item : v->PluginItems)
            if (Std(item.Name) == name)
                return item;
        ADD_FAILURE() << "no plug-in " << name;
        return v->PluginItems.front();
    }
    void Select(const std::string& name)
    {
        mTiles[static_cast<size_t>(&Plugin(name) - &v->PluginItems[0])].selected = true;
    }

    /// "name@version[detect,...]" of every package marked for download and install, in order.
    std::string Queued()
    {
        std::ostringstream out;
        for (const auto& item : v->PackageItems) {
            if (!item->Download || !item->Install)
                continue;
            out << (out.tellp() > 0 ? " " : "") << Std(item->Name) << "@" << Std(item->VersionText) << "[";
            for (int i = 0; i < item->DetectItems.GetCount(); ++i)
                out << (i > 0 ? "," : "") << Std(item->DetectItems[i]);
            out << "]";
        }
        return out.str();
    }

    /// Starts the download thread and plays the window's timer until the run is over.
    bool RunToEnd(double seconds = 60)
    {
        return RunUntil([this] { return v->RunKind == 0 && !v->FinalizePending && !v->RunFailed; }, seconds);
    }
    /// Starts the download thread and plays the window's timer until done says so; the thread is
    /// stopped after, as the program's end stops it. False when the time ran out first.
    bool RunUntil(const std::function<bool()>& done, double seconds = 60)
    {
        v->StartDownloadThread();
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        bool over = false;
        while (std::chrono::steady_clock::now() < end) {
            MEventProcessor::Global().ExecuteEvents();
            v->OnTimer();
            if (WhileRunning)
                WhileRunning();
            if (done()) {
                over = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        v->StopDownloadThread();
        MEventProcessor::Global().ExecuteEvents();
        return over;
    }

    std::string Log()
    {
        MProgramLog::Close();
        return ReadBytes(mLog);
    }

    std::unique_ptr<Vantreel> v;
    std::vector<FakeTile> mTiles;
    FakeView mView;
    std::vector<std::string> mQuestions, mInfos;
    bool mAnswer = true;
    std::function<void()> WhileRunning;
    std::string mSettings, mLog;
};
