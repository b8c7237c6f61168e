#include "app/MCommandLine.h"
#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MStringList MakeArguments(const std::vector<std::string>& words)
{
    MStringList list;
    for (const std::string& word : words)
        list.Add(Utf8(word));
    return list;
}

std::string JoinList(const MStringList& list)
{
    std::string text;
    for (int i = 0; i < list.GetCount(); ++i)
        text += (i ? "|" : "") + list[i].GetSTDString();
    return text;
}

TEST(MCommandLine, ArgumentTable)
{
    struct Case
    {
        std::vector<std::string> words;
        bool help, silent, uninstall, flcloud, all, fromPlugin;
        std::string names;
    };
    const Case cases[] = {
        {{}, false, false, false, false, false, false, ""},
        {{"/SILENT"}, false, true, false, false, true, false, ""},
        {{"/Sîlént", "a;b", "c"}, false, true, false, false, false, false, "a|b|c"},
        // Names are trimmed and empty ones dropped: what is left decides.
        {{"a;; b ;"}, false, false, false, false, false, false, "a|b"},
        {{"/silent", ";;"}, false, true, false, false, true, false, ""},
        {{"/silent", " ; "}, false, true, false, false, true, false, ""},
        // An unknown switch or a help word gives the usage, whatever follows.
        {{"/silent", "/unistall"}, true, true, false, false, false, false, ""},
        {{"/silentx", "a"}, true, false, false, false, false, false, ""},
        {{"-silent"}, true, false, false, false, false, false, ""},
        {{"/silent", "-h"}, true, true, false, false, false, false, ""},
        {{"--help", "/silent"}, true, false, false, false, false, false, ""},
        {{"/uninstall", "/FLCloud", "/launchFromPlugin", "x"}, false, false, true, true, false, true, "x"},
        // Options after "/help" are not read.
        {{"/uninstall", "/help", "/silent", "y"}, true, false, true, false, false, false, ""},
        // Only the program's own path is dropped; names may hold ".bin" or "vantreel".
        {{"/opt/Vantreel/vantreel", "a"}, false, false, false, false, false, false, "a"},
        {{"vantreel.bin;Tool.exe"}, false, false, false, false, false, false, "vantreel.bin|Tool.exe"},
        {{"--updated-from", "Vantreel-02.29", "z"}, false, false, false, false, false, false, "z"},
        // A name given again (case ignored) is dropped; the first spelling stays.
        {{"Zyxt;zyxt", "ZYXT", "b;Zyxt"}, false, false, false, false, false, false, "Zyxt|b"},
        // Control characters inside a name are kept in their shown form (at its ends they trim).
        {{"\x1b[31mRed\x1b[0m", "a\tb\x7f;\x1b[31mRed\x1b[0m"},
         false,
         false,
         false,
         false,
         false,
         false,
         "[31mRed\\x1B[0m|a\\tb\\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(JoinList(MakeArguments(c.words)));
        MCommandLine line;
        const bool read = line.ReadSecond(MakeArguments(c.words), "/opt/Vantreel/vantreel");
        EXPECT_EQ(!read, c.help);
        EXPECT_EQ(line.SilentInstall, c.silent);
        EXPECT_EQ(line.SilentUninstall, c.uninstall);
        EXPECT_EQ(line.DAZurevUdevev, c.flcloud);
        EXPECT_EQ(line.SilentProcessAll, c.all);
        EXPECT_EQ(line.LaunchFromPlugin, c.fromPlugin);
        EXPECT_EQ(JoinList(line.SilentInstallList), c.names);
    }
}

TEST(MCommandLine, FirstReadingEchoAndScan)
{
    MCommandLine line;
    std::vector<std::string> logged;
    const MStringList words = MakeArguments({"/Silent", "a;b", "/flcloud"});
    line.ReadFirst(words, [&logged](const MStringT<60>& text) { logged.push_back(text.GetSTDString()); });
    EXPECT_EQ(logged,
              (std::vector<std::string>{"Argument 0: /Silent", "Argument 1: a;b", "Argument 2: /flcloud"}));
    EXPECT_TRUE(line.SilentInstall && line.DAZurevUdevev);
    EXPECT_TRUE(line.SilentInstallList.GetCount() == 0);
    EXPECT_TRUE(HasSilentArgument(words));
    EXPECT_FALSE(HasSilentArgument(MakeArguments({"/silentx", "silent"})));

    // "/flcloud" prints no list; otherwise the list shows with or without "/silent".
    line.ReadSecond(words, "");
    EXPECT_EQ(line.GetListEcho().GetCount(), 0);
    MCommandLine plain;
    plain.ReadSecond(MakeArguments({"/uninstall", "a;b"}), "");
    EXPECT_EQ(JoinList(plain.GetListEcho()), "\nPlugins to be uninstalled:|  - a|  - b");
}

} // namespace
