/*
 * Checks that a mapped file can be used both as plain memory and as a stream that refuses writes.
 * Open has to succeed before either works, and Clear ends the mapping.
 */
#include "io/MFileMapping.h"

#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MFileMapping, MapsAndReadsTheWholeFile)
{
    const std::string path = FreshFolder() + "/mapped ü $(x)";
    WriteBytes(path, "0123456789");
    MFileMapping mapping;
    mapping.Open(Utf8(path));
    ASSERT_TRUE(mapping.IsOpen());
    EXPECT_EQ(std::memcmp(mapping.GetData(), "0123456789", 10), 0);
    char bytes[8] = {};
    EXPECT_EQ(mapping.Read(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes), "0123");
    // This puts the position at 10 - 3 = 7, so the read of 8 bytes gets the last 3 and ends at the
    // end of the file.
    mapping.Seek(-3, MStream::SeekOrigin::End);
    EXPECT_EQ(mapping.Read(bytes, 8), 3);
    EXPECT_TRUE(mapping.Eof());
    // A seek beyond the end is no error: the position stops at the size, 10.
    mapping.Seek(100, MStream::SeekOrigin::Current);
    EXPECT_EQ(mapping.GetPosition(), 10);
    EXPECT_TRUE(
        ThrowsMException([&] { mapping.Read(bytes, -1); }, u"Trying to read a block of negative size.", 0));
    EXPECT_TRUE(ThrowsMException([&] { mapping.Seek(0, static_cast<MStream::SeekOrigin>(3)); },
                                 u"Invalid seek origin.", 2));
    EXPECT_TRUE(ThrowsMException([&] { mapping.Write("x", 1); },
                                 u"Service \"write to stream\" is not implemented.", 1));
    mapping.Clear();
    EXPECT_FALSE(mapping.IsOpen());
}

TEST(MFileMapping, EmptyAndMissingFilesFail)
{
    const std::string folder = FreshFolder();
    WriteBytes(folder + "/empty", "");
    MFileMapping mapping;
    EXPECT_TRUE(Throws([&] { mapping.Open(Utf8(folder + "/empty")); },
                       "Could not map file " + folder + "/empty to memory. No data available", 0));
    EXPECT_TRUE(Throws([&] { mapping.Open(Utf8(folder + "/missing")); },
                       "Could not open file " + folder + "/missing for mapping. No such file or directory",
                       0));
    // Neither failed Open may leave the object looking open.
    EXPECT_FALSE(mapping.IsOpen());
}

} // namespace
