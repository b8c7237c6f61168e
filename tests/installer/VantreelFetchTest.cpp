#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "tests/installer/TestInstaller.h"
#include "tests/io/TestHTTPSServers.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(MMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()),
                       static_cast<size_t>(stream.GetSize()));
}

// nginx over TLS on loopback serving the demo tree at /download, and an HTML page standing in
// for the add-on list at /html/download.
class VantreelFetch : public testing::Test
{
protected:
    void SetUp() override
    {
        HTTPSServers& servers = HTTPSServers::Get();
        if (!servers.IsRunning())
            GTEST_FAIL() << "the test servers did not start (nginx, openssl, python3)";
        const std::string files = servers.FilePath("");
        std::error_code ignored;
        if (!std::filesystem::exists(files + "download"))
            std::filesystem::create_directory_symlink(DemoTree() + "/download", files + "download", ignored);
        std::filesystem::create_directories(files + "html/download");
        WriteBytes(files + "html/download/PRODUCTSX.xml",
                   "<!DOCTYPE html>\n<html><body>Access to this site is blocked.</body></html>\n");
        mAddress = "https://127.0.0.1:" + std::to_string(servers.port);
        MHTTPStream::GetSettings().extraCABundle = Utf8(servers.ca);
        MainServer = Utf8(mAddress);
        Server = MainServer;
        mLog = OpenTestLog();
    }
    void TearDown() override { MProgramLog::Close(); }

    std::string Log()
    {
        MProgramLog::Close();
        return ReadBytes(mLog);
    }

    Vantreel mVantreel{Utf8(FreshFolder("-settings"))};
    std::string mAddress;
    std::string mLog;
};

TEST_F(VantreelFetch, ConnectionTestAndRangesComeOverTLS)
{
    MMemoryStream whole;
    EXPECT_EQ(Std(mVantreel.DownloadFile("/download/ConnectionTest.pkgm", whole, 1, nullptr, -1, -1)), "");
    EXPECT_EQ(Bytes(whole), ReadBytes(DemoFile("ConnectionTest.pkgm")));

    const std::string package = ReadBytes(DemoFile("PKG/Samples/Orbisynth/Samples_Orbisynth_17.05.pkg"));
    MMemoryStream head, tail;
    EXPECT_EQ(Std(mVantreel.DownloadFile("/download/PKG/Samples/Orbisynth/Samples_Orbisynth_17.05.pkg", head,
                                         0, nullptr, 0, 99)),
              "");
    EXPECT_EQ(Bytes(head), package.substr(0, 100));
    EXPECT_EQ(Std(mVantreel.DownloadFile("/download/PKG/Samples/Orbisynth/Samples_Orbisynth_17.05.pkg", tail,
                                         0, nullptr, 3145000, -1)),
              "");
    EXPECT_EQ(Bytes(tail), package.substr(3145000));

    const std::string log = Log();
    // The maker's bundle is not installed here: the test CA is trusted through the settings, and
    // the line says so instead of "0".
    EXPECT_NE(log.find(" \nDownloading file /download/ConnectionTest.pkgm\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" TLS available: 1, the server's certificate is verified against the CA bundle " +
                       HTTPSServers::Get().ca + "\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("   range 0 to 99\r\n"), std::string::npos);
    EXPECT_NE(log.find("   range 3145000 to -1\r\n"), std::string::npos);
    EXPECT_NE(log.find("   success\r\n"), std::string::npos);
}

TEST_F(VantreelFetch, ListsLoadInTheirMbxAndXmlForms)
{
    MXmlItem fromMbx, fromInstall;
    EXPECT_EQ(mVantreel.FetchList("VantreelDefinition.mbx", fromMbx).outcome, Vantreel::MListFetch::Loaded);
    EXPECT_EQ(mVantreel.FetchList("VantreelDefinition.install", fromInstall).outcome,
              Vantreel::MListFetch::Loaded);
    MMemoryStream a, b;
    fromMbx.SaveXML(a, 0, 1);
    fromInstall.SaveXML(b, 0, 1);
    EXPECT_EQ(Bytes(a), Bytes(b));
    EXPECT_EQ(fromMbx.GetSubItemCountRecursive("files"), 5);

    EXPECT_EQ(mVantreel.FetchList("PRODUCTSX.xml", mVantreel.AddonList).outcome,
              Vantreel::MListFetch::Loaded);
    EXPECT_EQ(Std(mVantreel.AddonList.GetAttribute("server", "")), "https://addons.example.invalid");
    EXPECT_EQ(mVantreel.FetchList("PACKAGEDATABASE.xml", mVantreel.PackageDatabase).outcome,
              Vantreel::MListFetch::Loaded);
    EXPECT_EQ(mVantreel.PackageDatabase.GetSubItemCountRecursive("packages"), 5);
}

TEST_F(VantreelFetch, FailuresReportTheirKind)
{
    // A server that answers 404 is no lost connection: the text names the address and status.
    const std::string answered =
        "The server answered " + mAddress + "/download/NoSuchList.xml with HTTP status 404.";
    MMemoryStream missing;
    EXPECT_EQ(Std(mVantreel.DownloadFile("/download/NoSuchList.xml", missing, 0, nullptr, -1, -1)), answered);

    MXmlItem tree;
    Vantreel::MListFetch fetch = mVantreel.FetchList("NoSuchList.xml", tree);
    EXPECT_EQ(fetch.outcome, Vantreel::MListFetch::NetworkError);
    EXPECT_EQ(fetch.status, 404);
    EXPECT_EQ(Std(fetch.error), answered);

    MainServer = Utf8(mAddress + "/html");
    fetch = mVantreel.FetchList("PRODUCTSX.xml", tree);
    EXPECT_EQ(fetch.outcome, Vantreel::MListFetch::HTMLInsteadOfXML);

    // A damaged catalogue: an XML list that is not XML past its first bytes.
    MainServer = Utf8(mAddress);
    fetch = mVantreel.FetchList("PKG/Kernel/x64/Kernel_x64_17.05.pkg.md5", tree);
    EXPECT_EQ(fetch.outcome, Vantreel::MListFetch::Corrupted);
    EXPECT_FALSE(fetch.error.IsEmpty());

    const std::string log = Log();
    EXPECT_NE(log.find("   " + answered + "\r\n"), std::string::npos) << log;
}

TEST_F(VantreelFetch, AnUnknownCertificateAuthorityFails)
{
    MHTTPStream::GetSettings().extraCABundle = MStringT<60>();
    MMemoryStream stream;
    const std::string result =
        Std(mVantreel.DownloadFile("/download/PRODUCTSX.xml", stream, 0, nullptr, -1, -1));
    MHTTPStream::GetSettings().extraCABundle = Utf8(HTTPSServers::Get().ca);
    // The server answered: it is named, with why its certificate was refused.
    EXPECT_TRUE(result.starts_with("The server 127.0.0.1 answered for https://127.0.0.1:")) << result;
    EXPECT_NE(result.find("/download/PRODUCTSX.xml, but its certificate was refused: it is not trusted ("),
              std::string::npos)
        << result;
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_NE(Log().find("  " + result + "\r\n"), std::string::npos) << Log();
}

TEST_F(VantreelFetch, TheOverrideFolderAnswersWithoutTheNetwork)
{
    mVantreel.DownloadOverridePath = Utf8(DemoTree() + "/download");
    // Nothing listens here: any request that reached the network would fail.
    MainServer = "https://127.0.0.1:1";
    Server = MainServer;
    MXmlItem tree;
    for (const char* list : {"VantreelDefinition.mbx", "PRODUCTSX.xml", "PACKAGEDATABASE.xml"}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(mVantreel.FetchList(list, tree).outcome, Vantreel::MListFetch::Loaded);
    }
    MMemoryStream side;
    EXPECT_EQ(Std(mVantreel.DownloadFile("/DOWNLOAD/PKG/Kernel/x64/Kernel_x64_17.05.pkg.md5", side, 1,
                                         nullptr, -1, -1)),
              "");
    EXPECT_EQ(Bytes(side), ReadBytes(DemoFile("PKG/Kernel/x64/Kernel_x64_17.05.pkg.md5")));

    MMemoryStream missing;
    const std::string missingPath = DemoTree() + "/download/PKG/none.pkg";
    EXPECT_EQ(Std(mVantreel.DownloadFile("/download/PKG/none.pkg", missing, 0, nullptr, -1, -1)),
              "File \"" + missingPath +
                  "\" could not be opened. Make sure that it exists. No such file or directory");
    EXPECT_EQ(Log(), ""); // the override path logs nothing and opens no socket

    // Paths outside "/download/" still go to the server.
    mLog = OpenTestLog();
    MMemoryStream other;
    EXPECT_EQ(Std(mVantreel.DownloadFile("/other/PRODUCTSX.xml", other, 0, nullptr, -1, -1)),
              "Cannot download https://127.0.0.1:1/other/PRODUCTSX.xml: Couldn't connect to server.");
    EXPECT_NE(Log().find("Downloading file /other/PRODUCTSX.xml"), std::string::npos);
}

TEST_F(VantreelFetch, UnsafeServerPathsAreRefusedBeforeAnyJoin)
{
    WriteBytes(DemoTree() + "/secret.txt", "not for the server's data");
    for (const bool overridden : {false, true}) {
        mVantreel.DownloadOverridePath = overridden ? Utf8(DemoTree() + "/download") : MStringT<60>();
        MMemoryStream stream;
        EXPECT_EQ(Std(mVantreel.DownloadFile("/download/../secret.txt", stream, 0, nullptr, -1, -1)),
                  "Unsafe server path \"/download/../secret.txt\" refused.");
        EXPECT_EQ(stream.GetSize(), 0);
    }
    EXPECT_NE(Log().find("    Unsafe server path \"/download/../secret.txt\" refused.\r\n"),
              std::string::npos);
}

} // namespace
