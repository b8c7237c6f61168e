// The online preset exchange as a user meets it: the preset window's buttons are clicked, the
// boxes are answered on the headless window system, and the exchange talks HTTPS to a stub of the
// maker's site behind nginx on loopback, which decodes every submission with Python's zlib and
// etree.

#include "tests/io/TestServerScript.h"
#include "tests/presets/PresetWindowScript.h"

#include "io/MHTTPStream.h"
#include "presets/detail/PresetNames.h"

#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

/// The stub of tests/tools/preset_exchange_server.py, started once for this test program.
class ExchangeServer
{
public:
    static ExchangeServer& Get()
    {
        static ExchangeServer server;
        return server;
    }
    std::string Address() const
    {
        return "https://127.0.0.1:" + std::to_string(port) + "/monlinepresetexchangev11.php";
    }
    /// Sets the switches of the next answers (a JSON object).
    void SetSwitches(const std::string& json) const { std::ofstream(work + "/switches") << json; }
    /// One JSON line per request so far.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(work + "/requests");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    int port = 0;
    std::string ca, work;

private:
    ExchangeServer()
    {
        port = mScript.ReadNumber("port");
        ca = mScript.ReadText("ca");
        work = mScript.ReadText("work");
    }
    TestServerScript mScript{"preset_exchange_server.py"};
};

class ExchangeScript : public EditScript
{
protected:
    ExchangeScript() : settingsBefore(MHTTPStream::GetSettings())
    {
        auto& settings = MHTTPStream::GetSettings();
        settings.extraCABundle = Utf8(server.ca);
        // A stalled answer ends after a second without bytes (and the one retry).
        settings.lowSpeedSeconds = 1;
        manager.ExchangeAddress = Utf8(server.Address());
        server.SetSwitches("{}");
    }
    ~ExchangeScript() override
    {
        MHTTPStream::GetSettings() = settingsBefore;
        server.SetSwitches("{}");
    }
    void SetUp() override { ASSERT_NE(server.port, 0) << "the exchange stub did not start"; }

    /// Clicks a button of an exchange; the boxes it shows are answered in order (Yes to a
    /// question) and their texts returned.
    std::vector<std::string> Exchange(MControl& button, int boxes, int firstAnswer = 0)
    {
        std::vector<std::string> shown(boxes);
        for (int i = 0; i < boxes; ++i)
            AnswerBox(i == 0 ? firstAnswer : 0, &shown[i]);
        ClickOn(button);
        EXPECT_EQ(system->GetScriptStepCount(), 0) << "fewer boxes than expected";
        return shown;
    }
    /// The names of the presets in FileTree's exchange folder; "-" without the folder.
    std::string ExchangeNames()
    {
        MXmlItem* folder = PresetNames::FindExchangeFolder(manager.FileTree);
        return folder == nullptr ? "-" : Names(*folder);
    }
    MXmlItem& Row(MPresetManager::MPresetWindow& w, int row) { return *w.List->GetPreset(row); }

    ExchangeServer& server = ExchangeServer::Get();
    MHTTPStream::Settings settingsBefore;
};

const MStringAndHashT<24> kExchangeTestIndex("ExchangeIndex");
const char* const kExchangeNone =
    "<l1>Preset download has successfully been finished.</l1><p><p>No new presets are "
    "currently available in the online preset exchange database.";

std::string ExchangeAddedReport(int added, int known)
{
    return "<l1>Preset download has successfully been finished.</l1><p><p>" + std::to_string(added) +
           " new presets have been added to the folder ONLINE EXCHANGE. " + std::to_string(known) +
           " presets have already been downloaded previously.";
}

TEST_F(ExchangeScript, ASubmittedPresetReachesAnotherUserAndCannotBeSubmittedTwice)
{
    auto& w =
        Open("kExchangeShare", "<p><preset name='Warm pad' info='Author: Ann'/><preset name='Lead'/></p>");
    SelectRow(w, 0);
    std::vector<std::string> shown = Exchange(*w.SubmitButton, 2);
    EXPECT_NE(shown[0].find("submit the selected preset Warm pad via the online preset exchange system"),
              std::string::npos)
        << shown[0];
    // The first exchange takes every listed preset, the user's own submission too.
    EXPECT_EQ(shown[1], ExchangeAddedReport(1, 0));

    // What the site decoded with zlib and etree: the packed preset, marked, in the fields' order.
    const std::vector<std::string> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    const std::string& sent = requests.back();
    const std::string stamp = TestServerScript::ReadText(sent, "timestamp");
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << sent;
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"order", "id,cmd,preset,timestamp,email"},
                                                          {"id", "kExchangeShare"},
                                                          {"cmd", "submit"},
                                                          {"email", ""},
                                                          {"tag", "preset"},
                                                          {"name", "Warm pad"},
                                                          {"compressed", "1"},
                                                          {"ExchangeIndex", stamp},
                                                          {"EMail", ""},
                                                          {"PresetID", "kExchangeShare"}})
        EXPECT_NE(sent.find("\"" + key + "\": \"" + value + "\""), std::string::npos)
            << key << " in " << sent;
    // Marked in the file once the site took it.
    std::string dump = Dump();
    EXPECT_NE(dump.find("name=s:Warm pad;info=s:Author: Ann;compressed=i:1;ExchangeIndex=s:" + stamp +
                        ";EMail=s:;PresetID=s:kExchangeShare;"),
              std::string::npos)
        << dump;
    EXPECT_NE(
        dump.find("Directory[Name=s:ONLINE EXCHANGE;Timestamp=s:" + stamp + ";](){preset[name=s:Warm pad;"),
        std::string::npos)
        << dump;

    // A second submission of the same preset is refused before anything is sent.
    w.ReloadTree();
    SelectRow(w, 0);
    shown = Exchange(*w.SubmitButton, 1);
    EXPECT_EQ(shown[0].rfind("<l1>You need to select your own new preset to submit via the online preset "
                             "exchange!</l1>",
                             0),
              0u)
        << shown[0];
    EXPECT_EQ(server.Requests().size(), requests.size());

    // Another user of the kind downloads it, and can load it.
    manager.ClosePresetWindow();
    auto& other = Open("kExchangeShare", "<p><preset name='Mine'/></p>");
    shown = Exchange(*other.DownloadButton, 1);
    EXPECT_EQ(shown[0], ExchangeAddedReport(1, 0));
    EXPECT_EQ(ExchangeNames(), "Warm pad");
    ClickFolder(other, other.Root->Children[0]);
    SelectRow(other, 0);
    ClickOn(*other.LoadButton);
    EXPECT_EQ(owner.Loaded, "Author: Ann");
    EXPECT_NE(server.Requests().back().find("\"preset_length\": 0"), std::string::npos);

    // What the user sees: the new folder beside the old presets.
    other.Update();
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(other, shot));
    ExpectGoldenBitmap(shot, "tests/presets/golden", "preset_window_exchanged");
}

TEST_F(ExchangeScript, AFailedOrRefusedSubmissionShowsTheErrorAndLeavesThePresetUnmarked)
{
    struct Case
    {
        const char* switches;
        const char* shown;
    };
    const Case cases[] = {
        {R"({"first_line": "ERROR: not taken"})",
         "Online Preset Exchange server reported an error:\n\nERROR: "
         "not taken\nERROR: not taken\nThe submission was not taken.\n"},
        {R"({"first_line": "OK."})",
         "Online Preset Exchange server reported an error:\n\nOK.\nOK.\nThe submission was not taken.\n"},
        {R"({"empty": true})", "Online Preset Exchange server reported an error:\n\n\n"},
        {R"({"status": 500})", "HTTP response code said error"},
        {R"({"stall": true})", "The online preset exchange failed: the server did not answer in time."},
    };
    auto& w = Open("kExchangeFail", "<p><preset name='Warm pad'/></p>");
    const std::string before = FileBytes(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        server.SetSwitches(c.switches);
        SelectRow(w, 0);
        const std::vector<std::string> shown = Exchange(*w.SubmitButton, 2);
        EXPECT_EQ(shown[1], c.shown);
        EXPECT_FALSE(Row(w, 0).HasAttribute(kExchangeTestIndex));
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_EQ(ExchangeNames(), "-");
    }
    // Still the user's own: the next submission asks again instead of refusing.
    server.SetSwitches("{}");
    SelectRow(w, 0);
    const std::vector<std::string> shown = Exchange(*w.SubmitButton, 1, 1);
    EXPECT_NE(shown[0].find("Are you sure you want to proceed?"), std::string::npos) << shown[0];
}

TEST_F(ExchangeScript, RepliesAreMergedByDateNameAndKind)
{
    const std::string dated = "ExchangeIndex='2031-02-03 04:05:06'";
    struct Case
    {
        const char* name;
        std::string file;
        std::string switches;
        std::string errors; // the first box, when there are errors
        std::string report;
        const char* names; // the exchange folder's presets afterwards
    };
    const auto seed = [](std::vector<std::string> presets) {
        std::string json = R"("seed": [)";
        for (std::size_t i = 0; i < presets.size(); ++i) {
            std::string& xml = presets[i];
            for (char& c : xml)
                if (c == '\'')
                    c = '"';
            json += (i ? ", \"" : "\"") + std::regex_replace(xml, std::regex("\""), "\\\"") + "\"";
        }
        return json + "]";
    };
    const std::string seedA = seed({"<preset name='A' " + dated + "/>"});
    const Case cases[] = {
        {"only OK", "<p/>", "{}", "", kExchangeNone, ""},
        {"ok between blanks, CR LF", "<p/>", "{\"ok_line\": \" ok \", " + seedA + "}", "",
         ExchangeAddedReport(1, 0), "A"},
        {"the same preset twice", "<p/>",
         "{" + seed({"<preset name='A' " + dated + "/>", "<preset name='A' " + dated + "/>"}) + "}", "",
         ExchangeAddedReport(2, 0), "A,A"},
        {"equal to the last exchange",
         "<p><Directory Name='ONLINE EXCHANGE' Timestamp='2031-02-03 04:05:06'/></p>", "{" + seedA + "}", "",
         kExchangeNone, ""},
        {"favourite dropped", "<p/>", "{" + seed({"<preset name='F' Favourite='1' " + dated + "/>"}) + "}",
         "", ExchangeAddedReport(1, 0), "F"},
        {"a bad digit", "<p/>", "{\"bad_line\": true, " + seedA + "}",
         "There have been errors:\n\nInvalid character to be converted to a number.\n",
         ExchangeAddedReport(1, 0), "A"},
        {"no index", "<p/>", "{\"no_index\": true, " + seedA + "}",
         "There have been errors:\n\nInvalid datetime format.\n", ExchangeAddedReport(1, 0), "A"},
        {"bytes that are no element", "<p/>", R"({"seed": ["just text"]})",
         "There have been errors:\n\nInvalid datetime format.\n", kExchangeNone, ""},
        {"a folder in the reply", "<p/>",
         "{" + seed({"<Directory Name='Planted' " + dated + "><preset name='P'/></Directory>"}) + "}",
         "There have been errors:\n\nA line of the reply holds no preset.\n", kExchangeNone, ""},
        {"folder name in other case",
         "<p><Directory Name='Online Exchange'><preset name='Old'/></Directory></p>", "{" + seedA + "}", "",
         ExchangeAddedReport(1, 0), "A"},
        {"dated after every exchange, already here",
         "<p><Directory Name='ONLINE EXCHANGE' Timestamp='2030-01-01 00:00:00'><preset name='A' " + dated +
             "/></Directory></p>",
         "{" + seedA + "}", "", kExchangeNone, "A"},
        {"unreadable timestamp", "<p><Directory Name='ONLINE EXCHANGE' Timestamp='soon'/></p>",
         "{" + seedA + "}", "", ExchangeAddedReport(1, 0), "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& w = Open("kExchangeMerge", c.file);
        const std::string before = FileBytes(path);
        server.SetSwitches(c.switches);
        const std::vector<std::string> shown = Exchange(*w.DownloadButton, c.errors.empty() ? 1 : 2);
        if (!c.errors.empty()) {
            EXPECT_EQ(shown[0], c.errors);
        }
        EXPECT_EQ(shown.back(), c.report);
        EXPECT_EQ(ExchangeNames(), c.names);
        MXmlItem* folder = PresetNames::FindExchangeFolder(manager.FileTree);
        ASSERT_NE(folder, nullptr);
        const std::string stamp =
            folder->GetAttribute(MStringAndHashT<24>("Timestamp"), MStringT<60>()).GetSTDString();
        EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(20\d\d-\d\d-\d\d \d\d:\d\d:\d\d)"))) << stamp;
        const bool added = c.report != kExchangeNone;
        // Saved only with new presets; the folder and its time otherwise wait for the next save.
        EXPECT_EQ(FileBytes(path) != before, added);
        if (added) {
            const std::string dump = Dump();
            EXPECT_EQ(dump.find("Favourite"), std::string::npos) << dump;
            EXPECT_NE(dump.find("Directory[Name=s:ONLINE EXCHANGE;Timestamp=s:" + stamp), std::string::npos)
                << dump;
        }
        EXPECT_EQ(Dump().find("Planted"), std::string::npos);
        manager.ClosePresetWindow();
    }
}

TEST_F(ExchangeScript, TheLogIsWrittenOnlyWhileDebugXmlExists)
{
    auto& w = Open("kExchangeLog", "<p/>");
    const std::filesystem::path root = std::filesystem::path(path).parent_path();
    const std::string log = (root / "OnlinePresetExchangeLog.txt").string();
    std::ofstream(log) << "older";
    server.SetSwitches(
        R"({"bad_line": true, "seed": ["<preset name=\"A\" PresetID=\"kind\" EMail=\"a@b\" ExchangeIndex=\"2031-02-03 04:05:06\"/>"]})");
    Exchange(*w.DownloadButton, 2);
    EXPECT_EQ(FileBytes(log), "older");

    manager.ClosePresetWindow();
    auto& again = Open("kExchangeLog", "<p/>");
    std::ofstream(root / "DEBUG.xml") << "<debug/>";
    Exchange(*again.DownloadButton, 2);
    const std::string written = FileBytes(log);
    // The good preset is the second preset line of the reply, after the bad one.
    ASSERT_EQ(written.rfind("PRESET 1, kind, src = a@b\r\n", 0), 0u) << written;
    const std::size_t line = written.find("\r\n") + 2;
    const std::size_t end = written.find("\r\n", line);
    EXPECT_TRUE(std::regex_match(written.substr(line, end - line), std::regex("[0-9a-f]+"))) << written;
    EXPECT_EQ(written.substr(end), "\r\n\r\n");
    std::filesystem::remove(root / "DEBUG.xml");
}

TEST_F(ExchangeScript, AReplyLargerThanALoadMayInflateIsRefusedWhole)
{
    auto& w = Open("kExchangeHuge", "<p/>");
    server.SetSwitches(R"({"seed": ["<preset name=\"A\" ExchangeIndex=\"2031-02-03 04:05:06\"/>"]})");
    const long long limitBefore = MXmlItem::MaxInflatedSize.load();
    MXmlItem::MaxInflatedSize = 64;
    const std::vector<std::string> shown = Exchange(*w.DownloadButton, 1);
    MXmlItem::MaxInflatedSize = limitBefore;
    EXPECT_EQ(shown[0], "The reply of the online preset exchange is larger than 64 bytes.");
    EXPECT_EQ(ExchangeNames(), "-");
}

/// Packed presets whose submitted text is exactly a given length at a given second: the exchange
/// dates what it sends, and the date's digits move the compressed size by a byte or two.
class ExchangeSizeScript : public ExchangeScript
{
protected:
    static constexpr const char* kKind = "kExchangeSize";

    /// A tree of one preset named name with data, packed.
    static MXmlItem SizedTree(const std::string& name, const std::string& data)
    {
        MXmlItem tree("p");
        MXmlItem& preset = tree.AddSubItem("preset");
        preset.SetAttribute(MStringAndHashT<24>("name"), Text(name));
        preset.SetAttribute(MStringAndHashT<24>("data"), Text(data));
        MPresetManager::Compress(tree);
        return tree;
    }
    static MVariant Text(const std::string& value)
    {
        MVariant variant;
        variant.SetString(Utf8(value));
        return variant;
    }
    /// The submitted length of the packed preset of tree, sent at second.
    static long long SentLength(const MXmlItem& tree, int64_t second)
    {
        MXmlItem marked = *tree.GetChildren().GetFirst();
        marked.SetAttribute(kExchangeTestIndex,
                            Text(MDateTime::FromUnixTimeUTC(second).GetString().GetSTDString()));
        marked.SetAttribute(MStringAndHashT<24>("EMail"), Text(""));
        marked.SetAttribute(MStringAndHashT<24>("PresetID"), Text(kKind));
        return MPresetManager::EncodeExchangePreset(marked).GetLength();
    }
    /// Submits a preset whose text is target characters long when sent (or refused), with the
    /// exchange's clock held at a fixed second; the two boxes shown.
    std::vector<std::string> SubmitSized(long long target, bool sent)
    {
        std::mt19937 random(11);
        std::string data(target, '0');
        for (char& c : data)
            c = "0123456789abcdef"[random() & 15];
        // The data a little short (the length grows about linearly with it), then the outer name
        // padded a character at a time to the exact length.
        constexpr int64_t kFirstSecond = 1767225600; // 2026-01-01: every run sends the same bytes
        long long size = static_cast<long long>(data.size()) / 2;
        MXmlItem tree;
        for (int step = 0; step < 8; ++step) {
            tree = SizedTree("B", data.substr(0, size));
            const long long length = SentLength(tree, kFirstSecond);
            if (length >= target - 16 && length <= target)
                break;
            size = std::min<long long>(data.size(), size * (target - 8) / length);
        }
        // Padding moves the length two characters at a time and the date's digits move the packed
        // size: the first second whose padding meets the length exactly.
        MXmlItem& preset = *tree.GetChildren().GetFirst();
        int64_t second = kFirstSecond;
        for (;; ++second) {
            std::string name = "B";
            preset.SetAttribute(MStringAndHashT<24>("name"), Text(name));
            while (SentLength(tree, second) < target && name.size() < 40)
                preset.SetAttribute(MStringAndHashT<24>("name"), Text(name += 'x'));
            if (SentLength(tree, second) == target)
                break;
            if (second - kFirstSecond > 60) {
                ADD_FAILURE() << "no second gives a text of " << target << " characters";
                return {};
            }
        }
        manager.ExchangeClock = [second] { return MDateTime::FromUnixTimeUTC(second); };
        auto& w = Open(kKind, tree);
        SelectRow(w, 0);
        std::vector<std::string> shown(2);
        AnswerBox(0, &shown[0]);
        AnswerBox(0, &shown[1]);
        ClickOn(*w.SubmitButton);
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        manager.ClosePresetWindow();
        if (sent) {
            const std::string stamp = MDateTime::FromUnixTimeUTC(second).GetString().GetSTDString();
            EXPECT_NE(server.Requests().back().find("\"timestamp\": \"" + stamp + "\""), std::string::npos);
        }
        return shown;
    }
};

TEST_F(ExchangeSizeScript, TheLongestPresetTextIsSentAndOneByteMoreIsRefused)
{
    std::vector<std::string> shown = SubmitSized(MPresetManager::kMaxExchangeHexaLength, true);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], ExchangeAddedReport(1, 0));
    EXPECT_NE(server.Requests().back().find("\"preset_length\": 8388608, \"tag\": \"preset\""),
              std::string::npos)
        << server.Requests().back().substr(0, 400);

    const std::size_t sent = server.Requests().size();
    shown = SubmitSized(MPresetManager::kMaxExchangeHexaLength + 2, false);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1],
              "Sorry, your presets exceed the maximum size. Please do not include any audio or other "
              "huge data in your settings.");
    EXPECT_EQ(server.Requests().size(), sent);
    EXPECT_FALSE(manager.FileTree.GetChildren().GetFirst()->HasAttribute(kExchangeTestIndex));
}

} // namespace
