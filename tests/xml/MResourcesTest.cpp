#include "xml/MResources.h"

#include "kernel/MGlobals.h"
#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A library holding one raw resource "greeting".
std::string OneResource(const std::string& bytes)
{
    const std::string definition = "<solution><resources><resource id=\"greeting\" offset=\"0\" size=\"" +
                                   std::to_string(bytes.size()) + "\"/></resources></solution>";
    return Word(0) + Word(static_cast<uint32_t>(definition.size())) +
           Word(static_cast<uint32_t>(bytes.size())) + definition + bytes;
}

TEST(MResources, TheEmbeddedLibraryLoadsWithTheGlobalsAndGoesWithThem)
{
    static const std::string block = OneResource("hello");
    MModuleResourceBuffer = reinterpret_cast<const unsigned char*>(block.data());
    MModuleResourceBufferSize = static_cast<int32_t>(block.size());
    MResourceLibrary& resources = MGetResources();
    MGlobalsInstance().Initialize();
    EXPECT_TRUE(resources.Exists(MStringT<60>("GREETING")));
    MGlobalsInstance().Destroy();
    EXPECT_EQ(resources.GetCount(), 0);
    MModuleResourceBuffer = nullptr;
    MModuleResourceBufferSize = 0;
}

TEST(MResources, WithoutAnEmbeddedLibraryTheFileBesideTheProgramIsRead)
{
    const std::filesystem::path folder = testing::TempDir() + "Probe App " + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Probe App.mrf", std::ios::binary) << OneResource("from file");
    MResourceLibrary& resources = MGetResources();
    MGlobalsInstance().Initialize();
    EXPECT_EQ(resources.GetCount(), 0);
    // The folder's name here ends in the process id; the file is named after the folder.
    std::filesystem::rename(folder / "Probe App.mrf", folder / (folder.filename().string() + ".mrf"));
    MGlobalsInstance().NotifyModulePath(MStringT<60>(folder.string().c_str()));
    EXPECT_TRUE(resources.Exists(MStringT<60>("greeting")));
    MGlobalsInstance().Destroy();
    std::filesystem::remove_all(folder);
}

} // namespace
