/*
 * Checks how a file filter matches names against its types and how the types describe themselves.
 * Add makes a type from a text and a list of extensions parted by semicolons; lookups then go
 * through the types in the order they were added. The last test pins the lists of the ready-made
 * filters.
 */
#include "io/MFileFilter.h"

#include "io/MFile.h"
#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

namespace {

TEST(MFileFilter, TypesMatchExtensionsIgnoringCaseInTheOrderAdded)
{
    MFileFilter filter;
    filter.Add("Tables", "csv;txt");
    filter.Add("Notes", "txt");
    struct Case
    {
        const char* name;
        bool passes;
    };
    // Only the part after the last dot counts: "archive.csv.zip" is a zip, and the dot in the
    // folder "/a.b" plays no part. The last name has an accented letter in its extension, which
    // must not pass for "txt".
    const Case cases[] = {{"data.CSV", true},  {"/a.b/notes.txt", true}, {"archive.csv.zip", false},
                          {"README", false},   {"tr\xC3\xA8s.t\xC3\xA9xt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filter.Is(Utf8(c.name)), c.passes);
    }
    // Both types list txt: the first one added answers.
    EXPECT_EQ(filter.GetByExtension("TXT"), filter.GetTypes()[0]);
    EXPECT_EQ(filter.GetByExtension("zip"), nullptr);
    EXPECT_FALSE(MFileFilter().Is("a.txt"));

    // A type with no extensions takes every name, also one without a dot, and hides later types.
    MFileFilter everything;
    everything.Add("All files", "");
    everything.Add("Fonts", "ttf;otf");
    EXPECT_TRUE(everything.Is("README"));
    EXPECT_EQ(everything.GetByExtension("ttf"), everything.GetTypes()[0]);
    EXPECT_EQ(everything.GetTypes()[0]->GetDisplayText().GetSTDString(), "All files");
    EXPECT_EQ(everything.GetTypes()[1]->GetDisplayText().GetSTDString(), "Fonts (otf;ttf)");
}

TEST(MFileFilter, TheStandardFiltersListTheFileMasksSorted)
{
    EXPECT_EQ(MFileFilter::Audio.GetTypes()[0]->GetDisplayText().GetSTDString(),
              "Audio files (aac;ac3;aif;aifc;aiff;au;caf;flac;m4a;maf;mp3;mp4;rf64;sd2;snd;wav)");
    // The mask keeps its own order, with wav first; sorting happens only in the display text.
    EXPECT_EQ(MStringT<60>(MFile::AudioFileMask).GetSTDString(),
              "wav;rf64;maf;aif;aiff;mp3;flac;aifc;m4a;aac;ac3;caf;mp4;snd;au;sd2");
    EXPECT_EQ(MFileFilter::Images.GetTypes()[0]->GetDisplayText().GetSTDString(),
              "Image files (jpeg;jpg;mimg;png;tga)");
    EXPECT_EQ(MFileFilter::Text.GetTypes()[0]->GetDisplayText().GetSTDString(), "Text files (doc;pdf;rtf;txt)");
    EXPECT_EQ(MFileFilter::NAM.GetTypes()[0]->GetDisplayText().GetSTDString(), "NeuralAmp files (nam)");
    EXPECT_TRUE(MFileFilter::Audio.Is("Take 3.WAV"));
    EXPECT_FALSE(MFileFilter::Audio.Is("cover.png"));
}

} // namespace
