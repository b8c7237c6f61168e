// Package runs from start to finish against nginx on loopback serving a copy of the demo tree.
#include "io/MHTTPStream.h"
#include "io/MModule.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "tests/installer/QueueTestSupport.h"
#include "tests/io/TestHTTPSServers.h"
#include "xml/MProgressReporter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iomanip>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Request
{
    std::string uri, range;
    int status = 0;
    long long bytes = 0;
};

class VantreelQueue : public QueueTestBase
{
protected:
    void SetUp() override
    {
        HTTPSServers& servers = HTTPSServers::Get();
        if (!servers.IsRunning())
            GTEST_FAIL() << "the test servers did not start (nginx, openssl, python3)";
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        mCase = std::string("queue-") + info->name();
        mServed = servers.FilePath(mCase) + "/download";
        fs::remove_all(servers.FilePath(mCase));
        fs::create_directories(mServed);
        fs::copy(DemoTree() + "/download", mServed, fs::copy_options::recursive);
        // No bundle an earlier test of the suite installed: a run that fails shows what is on
        // disk, as the next start would.
        const std::string lib = std::string(std::getenv("VANTREEL_ROOT")) + "/usr/local/lib/";
        for (const char* folder : {"vst/Quorvane", "vst3/Quorvane", "aax/Quorvane", "components"})
            fs::remove_all(lib + folder);
        MHTTPStream::GetSettings().extraCABundle = Utf8(servers.ca);
        Serve("");
        LoadController(mServed);
        v->CheckForUpdates(); // nothing installed: every package takes the latest stable version
    }

    void Serve(const std::string& location)
    {
        MainServer =
            Utf8("https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + location + "/" + mCase);
        Server = MainServer;
    }

    /// The requests nginx logged for files of this test whose path ends with tail.
    std::vector<Request> Requests(const std::string& tail)
    {
        std::vector<Request> found;
        std::istringstream log(HTTPSServers::Get().ReadSettledAccessLog());
        std::string line;
        while (std::getline(log, line)) {
            std::istringstream in(line);
            Request r;
            in >> r.uri >> r.status >> std::quoted(r.range) >> r.bytes;
            if (r.uri.find("/" + mCase + "/") != std::string::npos && r.uri.size() >= tail.size() &&
                r.uri.compare(r.uri.size() - tail.size(), tail.size(), tail) == 0)
                found.push_back(r);
        }
        return found;
    }

    std::string Served(const std::string& relative) { return mServed + "/" + relative; }
    // The add-on of that name, the add-on items built when none are; null when none is named so.
    Vantreel::MItem* FindAddon(const std::string& name)
    {
        if (v->AddonItems.empty())
            v->BuildAddonItems();
        for (const auto& addon : v->AddonItems)
            if (Std(addon->GetName()) == name)
                return addon.get();
        return nullptr;
    }
    std::string Local(const std::string& relative) { return mSettings + "/" + relative; }

    std::string mCase, mServed;
};

constexpr char kPresets[] = "PKG/Presets/global/Presets_global_17.05.pkg";
constexpr char kSamples[] = "PKG/Samples/Orbisynth/Samples_Orbisynth_17.05.pkg";
constexpr char kKernel[] = "PKG/Kernel/x64/Kernel_x64_17.05.pkg";

TEST_F(VantreelQueue, ThreePackagesDownloadThenInstallAndUninstallAllRemovesThem)
{
    Select("Zyxt");
    v->InstallChangeSelectedPlugins(0, 0);
    EXPECT_EQ(Queued(), "ROREradozo_binx64@17.05[Zyxt] Kernel_x64@17.05[] Presets_global@17.05[]");
    EXPECT_EQ(Vantreel::GetRunStateName(v->GetRunState()), std::string("Marked"));
    EXPECT_EQ(Package("Presets_global").IsLast(), 1);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(Vantreel::GetRunStateName(v->GetRunState()), std::string("Idle"));
    EXPECT_EQ(Plugin("Zyxt").Installed, 1);
    // A finished run leaves the bar full.
    EXPECT_EQ(v->CurrentDownload.progress, 1.0);
    // The presets package puts the instrument's preset file where its products merge theirs.
    EXPECT_TRUE(fs::is_regular_file(Std(MModule::GetDataPath_File_User_RootLevel("Orbisynth.presets", 0))));
    for (const char* name : {"ROREradozo_binx64", "Kernel_x64", "Presets_global"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Package(name).Installed, 1);
        EXPECT_EQ(Package(name).Download + Package(name).Install, 0);
        EXPECT_TRUE(fs::exists(mSettings + "/Uninstall/" + name + ".state"));
    }
    EXPECT_EQ(Package("Samples_Orbisynth").Installed, 0);
    const std::string vst3 =
        SandboxRoot() + "/root" + "/usr/local/lib/vst3/Quorvane/Zyxt.vst3/Contents/x86_64-linux/Zyxt.so";
    EXPECT_TRUE(fs::exists(vst3));
    // Every downloaded file is the server's, byte for byte.
    for (const char* file : {"PKG/ROREradozo/binx64/ROREradozo_binx64_17.05.pkg", kKernel, kPresets})
        EXPECT_EQ(ReadBytes(Local(file)), ReadBytes(Served(file))) << file;

    // The window side was reached on this (the GUI) thread only, and the run ended enabled.
    {
        std::lock_guard<std::mutex> hold(mView.mutex);
        EXPECT_FALSE(mView.offThread);
        ASSERT_FALSE(mView.calls.empty());
        EXPECT_EQ(mView.calls.front(), "controls off");
        EXPECT_NE(std::find(mView.calls.begin(), mView.calls.end(), "controls on"), mView.calls.end());
    }
    ASSERT_EQ(mInfos.size(), 1u);
    EXPECT_EQ(mInfos[0], "Install/change of selected plugins finished successfully.");

    // Uninstall everything: what each ".state" lists goes.
    {
        MLockerT<1> locker(v->PackageListLock);
        v->MarkAllPkgsandPluginsForUninstall();
    }
    EXPECT_EQ(Vantreel::GetRunStateName(v->GetRunState()), std::string("Uninstalling"));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(v->CurrentDownload.progress, 1.0);
    EXPECT_FALSE(fs::exists(vst3));
    EXPECT_FALSE(fs::exists(SandboxRoot() + "/root/usr/local/lib/vst/Quorvane/Zyxt.vst"));
    EXPECT_EQ(Plugin("Zyxt").Installed, 0);
    for (const auto& item : v->PackageItems)
        EXPECT_EQ(item->Installed + item->Uninstall, 0) << Std(item->Name);

    const std::string log = Log();
    // No transfer failed on the way, not even the first one after the run's stop request.
    EXPECT_EQ(log.find("attempt 1 of"), std::string::npos);
    // The installation phase began after the last download, not after the plug-ins package.
    const size_t lastDownload = log.rfind("STARTING DOWNLOAD FOR ITEM Presets_global");
    const size_t firstInstall = log.find("  INSTALLING package ");
    ASSERT_NE(lastDownload, std::string::npos);
    ASSERT_NE(firstInstall, std::string::npos);
    EXPECT_LT(lastDownload, firstInstall);
    EXPECT_NE(log.find("Run state: Downloading"), std::string::npos);
    EXPECT_NE(log.find("Run state: AllDownloaded"), std::string::npos);
    EXPECT_NE(log.find("Run state: Finalising"), std::string::npos);
}

TEST_F(VantreelQueue, ACutTransferResumesAtTheLastVerifiedMiB)
{
    // A transfer stopped once 2 MiB have arrived (the server sends 4 MB/s, so the stop lands in
    // the samples package), and a partial file of 2.5 MiB left by an earlier cut.
    for (const bool partialOnDisk : {false, true}) {
        SCOPED_TRACE(partialOnDisk);
        if (partialOnDisk) {
            TearDown();
            SetUp();
            fs::create_directories(fs::path(Local(kSamples)).parent_path());
            WriteBytes(Local(kSamples), ReadBytes(Served(kSamples)).substr(0, 2 * 1048576 + 1048576 / 2));
            fs::copy_file(Served(std::string(kSamples) + ".md5"), Local(std::string(kSamples) + ".md5"));
        }
        const size_t before = Requests(kSamples).size();
        Serve("/slow");
        v->CheckORXInstrBox = 1;
        Select("Orbisynth");
        v->InstallChangeSelectedPlugins(0, 0);
        EXPECT_EQ(Queued(), "ROREradozo_binx64@17.05[Orbisynth,OrbisynthMB] Kernel_x64@17.05[] "
                            "Presets_global@17.05[] Samples_Orbisynth@17.05[]");
        bool cut = partialOnDisk;
        WhileRunning = [&] {
            MLockerT<1> locker(v->CurrentDownload.lock);
            if (!cut && Std(v->CurrentDownload.itemName) == "Samples_Orbisynth" &&
                v->CurrentDownload.lastReportedPosition >= 2 * 1048576) {
                v->CurrentDownload.abortRequest = true;
                cut = true;
            }
        };
        ASSERT_TRUE(RunToEnd());
        WhileRunning = nullptr;
        EXPECT_TRUE(cut);
        EXPECT_EQ(Plugin("Orbisynth").Installed, 1);
        EXPECT_EQ(ReadBytes(Local(kSamples)), ReadBytes(Served(kSamples)));

        std::vector<Request> requests = Requests(kSamples);
        requests.erase(requests.begin(), requests.begin() + static_cast<long>(before));
        const long long size = static_cast<long long>(fs::file_size(Served(kSamples)));
        const std::string log = Log();
        if (partialOnDisk) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].range, "bytes=2097152-");
            EXPECT_EQ(requests[0].bytes, size - 2097152);
            EXPECT_NE(log.find("  fixing to 2097152 bytes"), std::string::npos);
            continue;
        }
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].range, "-");
        // The second request starts at a whole MiB of at least 2 and fetches the rest once.
        long long resumed = -1;
        ASSERT_EQ(std::sscanf(requests[1].range.c_str(), "bytes=%lld-", &resumed), 1);
        EXPECT_EQ(resumed % 1048576, 0);
        EXPECT_GE(resumed, 2 * 1048576);
        EXPECT_EQ(requests[1].bytes, size - resumed);
        // What the first transfer sent beyond the kept whole MiB is all that was fetched twice.
        EXPECT_LE(requests[0].bytes - resumed, 1048576);
        EXPECT_NE(log.find("Current download has been aborted."), std::string::npos);
        // The transfer's line for each MiB reaches the program log.
        EXPECT_NE(log.find("Downloading package Samples_Orbisynth ... "), std::string::npos);
    }
}

// A stop asked for during a transfer (a signal, or closing agreed to) is logged as a stop: no
// exception line, no failed attempt waiting for a retry.
TEST_F(VantreelQueue, AStopAskedForDuringATransferIsLoggedAsAStop)
{
    Serve("/slow");
    v->CheckORXInstrBox = 1;
    Select("Orbisynth");
    v->InstallChangeSelectedPlugins(0, 0);
    // Asked for once the samples package is on its way; the thread then ends, as the program's
    // end ends it.
    Vantreel::MPackageItem& samples = Package("Samples_Orbisynth");
    bool stopped = false;
    WhileRunning = [&] {
        bool due = false;
        {
            MLockerT<1> locker(v->CurrentDownload.lock);
            due = !stopped && Std(v->CurrentDownload.itemName) == "Samples_Orbisynth" &&
                  v->CurrentDownload.lastReportedPosition >= 1048576;
        }
        if (due) {
            stopped = true;
            v->StopForSignal();
        }
    };
    EXPECT_TRUE(RunUntil([&] { return stopped && samples.Downloading == 0; }));
    WhileRunning = nullptr;
    const std::string log = Log();
    EXPECT_NE(log.find("   Download of Samples_Orbisynth stopped."), std::string::npos) << log;
    EXPECT_EQ(log.find("attempt 1 of"), std::string::npos) << log;
    EXPECT_EQ(log.find("  Exception "), std::string::npos) << log;
    EXPECT_EQ(samples.Attempts, 0);
}

// Stops the removal it reports on the first time it is told anything, as a stop asked for
// while a package is removed ends it.
class StopOnceReporter final : public MProgressReporter
{
public:
    void SetAll(const MStringT<60>&, double, double, double) override { Stop(); }
    void SetText(const MStringT<60>&) override { Stop(); }
    void Increase(double) override { Stop(); }
    int stops = 0;

private:
    void Stop()
    {
        if (stops++ == 0)
            throw MException("", "Uninstallation has been stopped.", Vantreel::kStopRequested);
    }
};

TEST_F(VantreelQueue, AStopAskedForDuringARemovalIsAStopNotAFailedAttempt)
{
    Select("Zyxt");
    v->InstallChangeSelectedPlugins(0, 0);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(Plugin("Zyxt").Installed, 1);
    const std::string vst = SandboxRoot() + "/root/usr/local/lib/vst/Quorvane/Zyxt.vst";
    ASSERT_TRUE(fs::exists(vst));

    StopOnceReporter stopper;
    v->InstallProgress = &stopper;
    {
        MLockerT<1> locker(v->PackageListLock);
        v->MarkAllPkgsandPluginsForUninstall();
    }
    ASSERT_TRUE(RunToEnd());
    v->InstallProgress = nullptr;
    ASSERT_GE(stopper.stops, 1);
    const std::string log = Log();
    // The stop counted no attempt and failed nothing: the removal went on and ended the run.
    EXPECT_NE(log.find("   Uninstallation of "), std::string::npos) << log;
    EXPECT_NE(log.find(" stopped. Uninstallation has been stopped."), std::string::npos) << log;
    EXPECT_EQ(log.find("attempt 1 of"), std::string::npos) << log;
    EXPECT_EQ(log.find("giving up"), std::string::npos) << log;
    EXPECT_EQ(log.find("Package run failed."), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(vst));
    EXPECT_EQ(Plugin("Zyxt").Installed, 0);
    for (const auto& item : v->PackageItems) {
        EXPECT_EQ(item->Installed + item->Uninstall + item->Failed, 0) << Std(item->Name);
        EXPECT_EQ(item->Attempts, 0) << Std(item->Name);
    }
}

TEST_F(VantreelQueue, AFlippedByteInChunkTwoIsNeverWrittenAndTheRunFails)
{
    {
        std::fstream file(Served(kSamples), std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(2 * 1048576 + 17);
        const char byte = static_cast<char>(file.get() ^ 0x5A);
        file.seekp(2 * 1048576 + 17);
        file.put(byte);
    }
    v->AttemptLimit = 3;
    v->CheckORXInstrBox = 1;
    Select("Orbisynth");
    v->InstallChangeSelectedPlugins(0, 0);
    ASSERT_TRUE(RunToEnd());

    // Only the two verified MiB before the flipped byte reached the disk.
    const std::string kept = ReadBytes(Local(kSamples));
    EXPECT_EQ(kept.size(), 2u * 1048576);
    EXPECT_EQ(kept, ReadBytes(Served(kSamples)).substr(0, 2 * 1048576));
    // Data that differs from the digests just fetched reads the same again: asked once more.
    EXPECT_EQ(Requests(kSamples).size(), 2u);
    // Nothing was installed and nothing stays marked.
    EXPECT_EQ(Plugin("Orbisynth").Installed + Plugin("Orbisynth").Install, 0);
    for (const auto& item : v->PackageItems)
        EXPECT_EQ(item->Installed + item->Download + item->Install, 0) << Std(item->Name);
    EXPECT_FALSE(fs::exists(mSettings + "/Uninstall/ROREradozo_binx64.state"));
    const std::string log = Log();
    EXPECT_NE(log.find("MD5 mismatch detected"), std::string::npos);
    EXPECT_NE(log.find("Samples_Orbisynth failed 2 times, giving up"), std::string::npos);
    EXPECT_NE(log.find("Run state: Failed"), std::string::npos);
}

TEST_F(VantreelQueue, ACachedFileOfTheRightSizeButWrongContentIsDownloadedAgain)
{
    std::string damaged = ReadBytes(Served(kPresets));
    damaged[damaged.size() / 2] ^= 1;
    fs::create_directories(fs::path(Local(kPresets)).parent_path());
    WriteBytes(Local(kPresets), damaged);
    fs::copy_file(Served(std::string(kPresets) + ".md5"), Local(std::string(kPresets) + ".md5"));
    Select("Zyxt");
    v->InstallChangeSelectedPlugins(0, 0);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(Plugin("Zyxt").Installed, 1);
    EXPECT_EQ(ReadBytes(Local(kPresets)), ReadBytes(Served(kPresets)));
    const std::vector<Request> requests = Requests(kPresets);
    ASSERT_EQ(requests.size(), 1u); // the cached copy was not trusted
    EXPECT_EQ(requests[0].range, "-");
    EXPECT_EQ(Requests(std::string(kPresets) + ".md5").size(), 1u); // and its side file refreshed
    EXPECT_NE(Log().find("whole-file MD5"), std::string::npos);
}

// A side file kept from an earlier run that no longer fits the served file (stale) or that was
// cut short fails at a MiB: it is fetched afresh once, and the attempt does not count as failed.
TEST_F(VantreelQueue, AStaleOrCutKeptSideFileIsFetchedAgainBeforeTheAttemptCounts)
{
    const std::string side = std::string(kSamples) + ".md5";
    std::vector<std::string> lines;
    {
        std::istringstream in(ReadBytes(Served(side)));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 6u); // digest, size, MiB, then a line per MiB
    std::string stale, cut;
    for (size_t i = 0; i < lines.size(); ++i) {
        stale += (i == 4 ? std::string(32, '0') : lines[i]) + "\n";
        cut += i < 4 ? lines[i] + "\n" : "";
    }
    for (const std::string& kept : {stale, cut}) {
        SCOPED_TRACE(kept == stale ? "stale" : "cut");
        TearDown();
        SetUp();
        const size_t sideRequests = Requests(side).size(); // nginx's log runs on over the rows
        fs::create_directories(fs::path(Local(side)).parent_path());
        WriteBytes(Local(side), kept);
        v->AttemptLimit = 1;
        v->CheckORXInstrBox = 1;
        Select("Orbisynth");
        v->InstallChangeSelectedPlugins(0, 0);
        ASSERT_TRUE(RunToEnd());

        EXPECT_EQ(Plugin("Orbisynth").Installed, 1);
        EXPECT_TRUE(ReadBytes(Local(kSamples)) == ReadBytes(Served(kSamples)));
        EXPECT_EQ(ReadBytes(Local(side)), ReadBytes(Served(side)));
        EXPECT_EQ(Requests(side).size(), sideRequests + 1);
        const std::string log = Log();
        EXPECT_NE(log.find("The kept security info may be out of date; fetching it again."),
                  std::string::npos);
        EXPECT_EQ(log.find("giving up"), std::string::npos);
    }
}

// An add-on file kept in the download folder is checked whole before it is installed, as a
// package is: one of the right size with a damaged byte is fetched again.
/// An add-on installer that keeps the bytes of what it is given.
struct Recorder final : Vantreel::MAddonInstaller
{
    void InstallBeatwrightPack(const MStringT<60>& path, const MStringT<60>&) override
    {
        installed.push_back(ReadBytes(Std(path)));
    }
    void InstallProduct(const MStringT<60>& path, const MStringT<60>&) override
    {
        installed.push_back(ReadBytes(Std(path)));
    }
    std::vector<std::string> installed;
};

TEST_F(VantreelQueue, AnAddonAddressThatLeavesTheServersFolderIsNeverRequested)
{
    Recorder recorder;
    v->AddonInstaller = &recorder;
    Vantreel::MItem* item = FindAddon("Vintage Kit");
    ASSERT_NE(item, nullptr);
    // The side file's address is the list's own; the file's climbs out and back in.
    const std::string url = Std(item->GetUrl());
    MVariant text;
    text.SetString(Utf8(url + ".md5"));
    item->Entry.SetAttribute("md5", text);
    const std::string climbing = "/download/../download/" + url.substr(sizeof("/download/") - 1);
    text.SetString(Utf8(climbing));
    item->Entry.SetAttribute("url", text);
    item->Download = item->Install = 1;
    v->DownloadAndInstallItem(item);
    EXPECT_TRUE(recorder.installed.empty());
    EXPECT_NE(Log().find("Unsafe server path \"" + climbing + "\" refused."), std::string::npos);
    EXPECT_TRUE(Requests(url.substr(url.rfind('/'))).empty());
}

TEST_F(VantreelQueue, AKeptAddonOfTheRightSizeButWrongContentIsFetchedAgain)
{
    Recorder recorder;
    v->AddonInstaller = &recorder;
    for (const char* name : {"Orbisynth Choirs", "Vintage Kit"}) {
        SCOPED_TRACE(name);
        recorder.installed.clear();
        Vantreel::MItem* item = FindAddon(name);
        ASSERT_NE(item, nullptr);
        const std::string url = Std(item->GetUrl());
        const std::string served = Served(url.substr(sizeof("/download/") - 1));
        const std::string local = Std(v->DownloadPath) + "/" + Std(item->GetLocalRelativePath());
        std::string damaged = ReadBytes(served);
        damaged[damaged.size() / 2] ^= 1;
        fs::create_directories(fs::path(local).parent_path());
        WriteBytes(local, damaged);
        fs::copy_file(served + ".md5", local + ".md5", fs::copy_options::overwrite_existing);

        for (int attempt = 0; attempt < 3 && recorder.installed.empty(); ++attempt) {
            item->Download = item->Install = 1;
            v->DownloadAndInstallItem(item);
        }
        ASSERT_EQ(recorder.installed.size(), 1u);
        EXPECT_TRUE(recorder.installed[0] == ReadBytes(served)) << "the damaged copy was installed";
        // nginx logs a request once it has finished it, which may come after the client's end.
        std::vector<Request> requests;
        for (int wait = 0; wait < 500 && requests.empty(); ++wait) {
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            requests = Requests(url.substr(url.rfind('/')));
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].range, "-");
    }
    EXPECT_NE(Log().find("whole-file MD5"), std::string::npos);
}

TEST_F(VantreelQueue, WhatTheUserPutInTheAddonFolderStaysThere)
{
    // The add-on folder is the user's: a link there in place of the add-on is used when it leads
    // to the right file; anything else that is no regular file, in place of the add-on or of its
    // side file, is named; nothing of it is removed, and nothing is written through it.
    Recorder recorder;
    v->AddonInstaller = &recorder;
    Vantreel::MItem* item = FindAddon("Vintage Kit");
    ASSERT_NE(item, nullptr);
    const std::string url = Std(item->GetUrl());
    const std::string file = url.substr(url.rfind('/'));
    const std::string served = Served(url.substr(sizeof("/download/") - 1));
    const std::string local = Std(v->DownloadPath) + "/" + Std(item->GetLocalRelativePath());
    const std::string side = local + ".md5";
    const std::string elsewhere = FreshFolder("-elsewhere");
    std::string damaged = ReadBytes(served);
    damaged[damaged.size() / 2] ^= 1;
    constexpr char kFolder[] = "/"; // a folder holding a file of the user's
    struct Case
    {
        const char* name;
        bool atSide;        // in place of the side file, else of the add-on
        std::string target; // the file the link leads to, with these bytes; "": a named pipe
        std::string bytes;
        bool used;
    };
    // The one installed last: the add-on then moves on to its update.
    const Case cases[] = {
        {"a link to a damaged copy", false, elsewhere + "/damaged", damaged, false},
        {"a link to nothing", false, elsewhere + "/missing", "", false},
        {"a named pipe", false, "", "", false},
        {"a folder", false, kFolder, "", false},
        {"a folder in place of the side file", true, kFolder, "", false},
        {"a link in place of the side file", true, elsewhere + "/sums", ReadBytes(served + ".md5"), false},
        {"a link to the right file", false, elsewhere + "/right", ReadBytes(served), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.installed.clear();
        fs::create_directories(fs::path(local).parent_path());
        for (const std::string& made : {local, side})
            fs::remove_all(made);
        const std::string at = c.atSide ? side : local;
        if (c.target == kFolder) {
            fs::create_directory(at);
            WriteBytes(at + "/notes.txt", "mine");
        } else if (c.target.empty()) {
            ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
        } else {
            fs::create_symlink(c.target, at);
        }
        if (!c.bytes.empty())
            WriteBytes(c.target, c.bytes);
        const size_t requests = Requests(file).size();
        const size_t sideRequests = Requests(file + ".md5").size();

        item->Download = item->Install = 1;
        v->DownloadAndInstallItem(item);
        EXPECT_TRUE(recorder.installed ==
                    (c.used ? std::vector<std::string>{c.bytes} : std::vector<std::string>{}));
        const fs::file_status status = fs::symlink_status(at);
        if (c.target == kFolder) {
            EXPECT_TRUE(fs::is_directory(status));
            EXPECT_EQ(ReadBytes(at + "/notes.txt"), "mine");
        } else {
            EXPECT_TRUE(c.target.empty() ? fs::is_fifo(status) : fs::is_symlink(status));
        }
        if (!c.bytes.empty()) {
            EXPECT_TRUE(ReadBytes(c.target) == c.bytes) << "written through the link";
        }
        EXPECT_EQ(Requests(file).size(), requests);
        // Only a link in place of the add-on is checked against the side file; anything else is
        // refused before anything is fetched.
        if (c.atSide || c.target == kFolder || c.target.empty()) {
            EXPECT_EQ(Requests(file + ".md5").size(), sideRequests);
        }
        // The failure names it.
        const std::string failure = Std(v->GetLastAttemptError());
        if (!c.used) {
            EXPECT_NE(failure.find(at + "."), std::string::npos) << failure;
            EXPECT_NE(failure.find("It is yours and left in place"), std::string::npos) << failure;
        }
    }
}

TEST_F(VantreelQueue, AProcessOutOfDescriptorsGivesUpAfterOneRetry)
{
    // Every descriptor number below the limit taken: the transfer gets no socket. A local
    // fault, which the next attempt meets again.
    Vantreel::MItem* item = FindAddon("Vintage Kit");
    ASSERT_NE(item, nullptr);
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &kept), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit none = kept;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    item->Download = item->Install = 1;
    v->DownloadAndInstallItem(item);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &kept), 0);

    const std::string failure = Std(v->GetLastAttemptError());
    EXPECT_NE(failure.find("Too many open files"), std::string::npos) << failure;
    EXPECT_NE(Log().find("attempt 1 of 2 failed"), std::string::npos);
}

TEST_F(VantreelQueue, AFreshDownloadWhoseWholeFileDigestDiffersIsNotInstalled)
{
    // Every MiB matches its line; only the whole file's digest (line 1) is wrong.
    const std::string side = Served(std::string(kPresets) + ".md5");
    std::string sums = ReadBytes(side);
    sums.replace(0, 32, std::string(32, '0'));
    WriteBytes(side, sums);
    v->AttemptLimit = 2;
    Select("Zyxt");
    v->InstallChangeSelectedPlugins(0, 0);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(Plugin("Zyxt").Installed, 0);
    const std::vector<Request> requests = Requests(kPresets);
    ASSERT_EQ(requests.size(), 2u);
    for (const Request& r : requests)
        EXPECT_EQ(r.status, 200);
    EXPECT_FALSE(fs::exists(Local(kPresets)));
    const std::string log = Log();
    EXPECT_NE(log.find("whole-file MD5"), std::string::npos);
    EXPECT_NE(log.find("Run state: Failed"), std::string::npos);
}

TEST_F(VantreelQueue, AnUnreadableSideFileIsDeletedAndFetchedAgainAfterAPauseOf500Ms)
{
    // A folder where the side file should be: it exists, so it is read instead of fetched.
    const std::string side = Local(std::string(kPresets) + ".md5");
    fs::create_directories(side);
    std::vector<int> pauses;
    v->PauseHook = [&pauses](int milliseconds) {
        pauses.push_back(milliseconds);
        WriteToLog(MStringT<60>::Format("test pause {0}").arg(milliseconds));
    };
    Select("Zyxt");
    v->InstallChangeSelectedPlugins(0, 0);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(Plugin("Zyxt").Installed, 1);
    EXPECT_EQ(pauses, std::vector<int>{500});
    EXPECT_EQ(Requests(std::string(kPresets) + ".md5").size(), 1u);
    EXPECT_EQ(ReadBytes(side), ReadBytes(Served(std::string(kPresets) + ".md5")));
    // Shown and logged, then the pause, then the step ends; the next attempt comes after it.
    const std::string log = Log();
    const size_t corrupt = log.find("   Corrupt security info for ");
    const size_t pause = log.find("test pause 500");
    const size_t attempt = log.find("attempt 1 of");
    const size_t again = log.find("STARTING DOWNLOAD FOR ITEM Presets_global", corrupt);
    ASSERT_NE(corrupt, std::string::npos) << log;
    EXPECT_LT(corrupt, pause);
    EXPECT_LT(pause, attempt);
    EXPECT_LT(attempt, again);
    EXPECT_NE(again, std::string::npos);
}

TEST(VantreelDownloadPause, LastsItsTimeAndEndsAtAStopRequestFromOtherThreads)
{
    const std::string log = OpenTestLog();
    Vantreel v(Utf8(FreshFolder("-settings")));
    // Never shorter than asked.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    v.PauseDownloadThread(30);
    EXPECT_GE(std::chrono::steady_clock::now(), end);

    // A pause of an hour ends at the stop another thread asks for (a minute is the hang guard).
    auto paused = std::async(std::launch::async, [&v] { v.PauseDownloadThread(3600 * 1000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    v.RequestDownloadThreadStop();
    EXPECT_EQ(paused.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    MProgramLog::Close();
}

TEST_F(VantreelQueue, AMissingFileIsAskedForOnceMoreAndTheRunFailsNamingIt)
{
    fs::remove(Served(kKernel));
    // The program's back-off (1 s doubling to 60 s), counted instead of waited for; a 404 is
    // not mended by asking again for two minutes.
    const Vantreel defaults(Utf8(FreshFolder("-defaults")));
    v->RetryBaseMs = defaults.RetryBaseMs;
    v->RetryMaxMs = defaults.RetryMaxMs;
    v->AttemptLimit = defaults.AttemptLimit;
    v->PermanentAttemptLimit = defaults.PermanentAttemptLimit;
    std::vector<int> delays;
    v->RetryDelayHook = [&delays](int milliseconds) { delays.push_back(milliseconds); };
    Select("Zyxt");
    v->InstallChangeSelectedPlugins(0, 0);
    ASSERT_TRUE(RunToEnd());

    const std::vector<Request> requests = Requests(kKernel);
    ASSERT_EQ(requests.size(), 2u);
    for (const Request& r : requests)
        EXPECT_EQ(r.status, 404);
    EXPECT_EQ(delays, (std::vector<int>{1000}));
    const std::string log = Log();
    EXPECT_NE(log.find("Package run failed. The kernel: "), std::string::npos) << log;
    EXPECT_NE(log.find(kKernel + std::string(" with HTTP status 404.")), std::string::npos) << log;
    EXPECT_EQ(Plugin("Zyxt").Installed, 0);
    for (const auto& item : v->PackageItems)
        EXPECT_EQ(item->Installed + item->Download + item->Install, 0) << Std(item->Name);
    EXPECT_NE(Log().find("Run state: Failed"), std::string::npos);
}

TEST_F(VantreelQueue, TheBackOffStaysWithinTheIdleLimit)
{
    // A server restart that outlasts the first attempts: the file comes back after the third.
    const std::string kernel = ReadBytes(Served(kKernel));
    fs::remove(Served(kKernel));
    v->RetryBaseMs = 1000;
    v->RetryMaxMs = 60000;
    v->RetryCapMs = 3000;                       // "SilentIdleLimit" of 3 s
    v->PermanentAttemptLimit = v->AttemptLimit; // the missing file stands in for an outage
    std::vector<int> delays;
    v->RetryDelayHook = [&](int milliseconds) {
        delays.push_back(milliseconds);
        if (delays.size() == 3)
            WriteBytes(Served(kKernel), kernel);
    };
    Select("Zyxt");
    v->InstallChangeSelectedPlugins(0, 0);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(delays, (std::vector<int>{1000, 2000, 3000}));
    EXPECT_EQ(Plugin("Zyxt").Installed, 1);
}

} // namespace
