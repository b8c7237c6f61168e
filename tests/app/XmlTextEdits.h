#pragma once
// Edits of the XML texts the program tests write before a run: a server tree's description and
// package database, and the package settings.
#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

/// Replaces the first from in text by to; the test fails when there is none.
inline void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

/// The text as an XML attribute's value between double quotes.
inline std::string AttributeText(const std::string& text)
{
    std::string quoted;
    for (const char c : text)
        quoted += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    return quoted;
}

/// Gives a version of the site's package database (17.07 unless named, a regular expression)
/// a later time, as a real newer version has.
inline void DateVersionLater(const std::string& site, const std::string& version = "17\\.07",
                             const std::string& time = "2027-01-04 10:00:00")
{
    const std::string database = site + "/download/PACKAGEDATABASE.xml";
    WriteBytes(database, std::regex_replace(ReadBytes(database),
                                            std::regex("(version=\"" + version +
                                                       "\" size=\"[0-9]+\" beta=\"0\" time=)"
                                                       "\"[^\"]*\""),
                                            "$1\"" + time + "\""));
}

/// Chooses the user's VST3 folder ("": none) in the package settings file a run wrote.
inline void SetVst3CustomPath(const std::string& settingsFile, const std::string& folder)
{
    std::string text = ReadBytes(settingsFile);
    text = std::regex_replace(text, std::regex(" VST3CustomPath=\"[^\"]*\""), "");
    const std::string root = text.find("<VantreelPackagesSettings") != std::string::npos
                                 ? "<VantreelPackagesSettings"
                                 : "<SettingsPackage";
    Replace(text, root, root + " VST3CustomPath=\"" + AttributeText(folder) + "\"");
    WriteBytes(settingsFile, text);
}
