#include "io/MModule.h"

#include "io/MFile.h"
#include "kernel/MGlobals.h"

#include "../kernel/TestCommand.h"
#include "TestSandbox.h"
#include "tests/support/TestSpawn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

int sInitializeCalls = 0;
int sMainResult = 0;

class TestModule : public MModule
{
public:
    void Initialize() override
    {
        ++sInitializeCalls;
        MModule::Initialize();
    }
    int32_t Main() override { return sMainResult; }
};

} // namespace

MModule* MCreateModuleInstance(const MStringT<60>& id)
{
    auto* module = new TestModule;
    module->SetModuleID(id);
    return module;
}

namespace {

std::string Probe()
{
    return MGetProgramFolder().GetSTDString() + "/module_probe";
}

TEST(MModule, TheProgramFindsItsOwnFolderHoweverItWasStarted)
{
    SandboxRoot();
    const std::string folder = MGetProgramFolder().GetSTDString();
    const std::string links = testing::TempDir() + "probe-links-" + std::to_string(getpid());
    std::filesystem::create_directories(links);
    std::filesystem::remove(links + "/first");
    std::filesystem::remove(links + "/second");
    std::filesystem::create_symlink(Probe(), links + "/second");
    std::filesystem::create_symlink("second", links + "/first"); // relative, resolved against its folder
    const std::string expected = folder + "\n" + std::filesystem::path(folder).filename().string() + "\n";
    struct Case
    {
        std::string command;
    };
    const Case cases[] = {
        {"'" + Probe() + "'"},
        {"PATH='" + folder + "' module_probe"},
        {"cd '" + folder + "' && ./module_probe"},
        {"cd / && '" + links + "/first'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(RunCommand(c.command), expected);
    }
    std::filesystem::remove_all(links);
}

TEST(MModule, ArgumentsAreDecodedAsUTF8AndNoneIsDropped)
{
    // An empty argument, a broken UTF-8 byte, a two-byte character: all kept, in order.
    const std::string output =
        RunCommand("'" + Probe() +
                   "' first '' \"$(printf '\\377')\" \"$(printf 'Zo\\303\\253')\" last; echo \"exit $?\"");
    const std::string arguments = output.substr(output.find('['));
    EXPECT_EQ(arguments, "[first]\n[]\n[<65533>]\n[Zo<235>]\n[last]\nexit 7\n");
}

TEST(MModule, DataFolderRulesCreateExactlyTheNamedFolders)
{
    SandboxRoot();
    TestModule module;
    module.ModuleName = Utf8("Probe Ünï");
    const std::filesystem::path user = MFile::SystemPath::Get(MFile::SystemPath::userdata).GetSTDString();
    const std::filesystem::path global = MFile::SystemPath::Get(MFile::SystemPath::data).GetSTDString();
    std::filesystem::remove_all(user / "Probe Ünï");
    std::filesystem::remove_all(global / "Probe Ünï");

    // Neither file exists: the user path comes back, both module folders exist, no file does.
    const std::string settings = module.GetDataPath_File_User(MStringT<60>("Settings.xml"), 1).GetSTDString();
    EXPECT_EQ(settings, (user / "Probe Ünï" / "Settings.xml").string());
    EXPECT_TRUE(std::filesystem::is_directory(user / "Probe Ünï"));
    EXPECT_TRUE(std::filesystem::is_directory(global / "Probe Ünï"));
    EXPECT_FALSE(std::filesystem::exists(settings));

    // A global file is copied to a missing user file.
    std::ofstream(global / "Probe Ünï" / "Shipped.xml") << "<Shipped/>";
    const std::string shipped = module.GetDataPath_File_User(MStringT<60>("Shipped.xml"), 1).GetSTDString();
    std::ifstream copied(shipped);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "<Shipped/>");

    // An existing user file is returned as it is; the global folder is not made for it.
    std::filesystem::remove_all(global / "Probe Ünï");
    EXPECT_EQ(module.GetDataPath_File_User(MStringT<60>("Shipped.xml"), 1).GetSTDString(), shipped);
    EXPECT_FALSE(std::filesystem::exists(global / "Probe Ünï"));

    // With the fall-back, a missing user folder gives the global one, made; the user's is not.
    std::filesystem::remove_all(user / "Only Global");
    const std::string fallBack = MModule::GetDataPath_User(MStringT<60>("Only Global"), 1).GetSTDString();
    EXPECT_EQ(fallBack, (global / "Only Global").string());
    EXPECT_TRUE(std::filesystem::is_directory(fallBack));
    EXPECT_FALSE(std::filesystem::exists(user / "Only Global"));
    EXPECT_EQ(MModule::GetDataPath_File_Global_RootLevel(MStringT<60>("a.txt")).GetSTDString(),
              (global / "a.txt").string());
}

TEST(MModule, RegistryLooksUpIgnoringCaseAndStartUpRunsTwiceInOneProcess)
{
    sInitializeCalls = 0;
    MModule* first = MCreateModule(MStringT<60>("Installer"));
    EXPECT_EQ(sInitializeCalls, 1);
    EXPECT_EQ(MCreateModule(MStringT<60>("INSTALLER")), first);
    EXPECT_EQ(sInitializeCalls, 1);
    EXPECT_EQ(first->ModuleID.GetSTDString(), "Installer");
    MDestroyModules();

    char program[] = "vantreel";
    char argument[] = "/silent";
    char* argv[] = {program, argument, nullptr};
    for (int run = 0; run < 2; ++run) {
        sMainResult = 3 + run;
        EXPECT_EQ(MProcessMain(2, argv), 3 + run);
        EXPECT_FALSE(MGlobalsInstance().IsInitialized());
    }

    // Since then a pipe whose reader left makes a write fail (the process lives on), and a program
    // started gets the default back: it is not told to ignore SIGPIPE.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    const std::string status =
        CaptureTestChild({"/bin/sh", "-c", "grep '^SigIgn:' /proc/self/status"}, 60000);
    ASSERT_EQ(status.rfind("SigIgn:", 0), 0u) << status;
    const unsigned long long ignored = std::stoull(status.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << status;
}

} // namespace
