/*
 * Checks which icon bitmap MFile picks for a path, using fresh folders with and without a
 * .directoryicon file. Results are mostly compared as pointers, because paths with the same icon
 * are expected to give the very same bitmap object. The last test takes the single look-up as its
 * reference and expects the one for listed entries, which works through a context, to return the
 * same pointer.
 */
#include "io/MFile.h"

#include "graphics/MBitmap.h"
#include "io/MFileDescriptor.h"
#include "tests/graphics/ImageFiles.h"
#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The scratch bitmap dies on return, so the tests count on a pointer to a bitmap that lives
// elsewhere.
MBitmap* Icon(const std::string& path)
{
    MBitmap unused;
    return MFile::GetFileIcon(Utf8(path), unused);
}

} // namespace

TEST(MFileIcon, FoldersUseTheirOwnOrTheNearestEnclosingIcon)
{
    const std::string folder = FreshFolder();
    std::filesystem::create_directories(folder + "/big/inner/deeper");
    std::filesystem::create_directories(folder + "/small");
    std::filesystem::create_directories(folder + "/broken");
    WriteBytes(folder + "/big/.directoryicon", ReadFileBytes(ImageFolder() + "rgba8.png")); // 13 wide
    std::string wide;
    {
        // Only the width matters: 32 is past the 20 pixel limit, so this icon is expected at scale
        // 2 and the 13 wide one at scale 1.
        MBitmap picture({32, 4});
        const std::string path = folder + "/wide.png";
        picture.SavePNG(Utf8(path));
        wide = ReadFileBytes(path);
    }
    WriteBytes(folder + "/small/.directoryicon", wide);
    WriteBytes(folder + "/broken/.directoryicon", "not a picture");

    MBitmap* big = Icon(folder + "/big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetWidth(), 13);
    EXPECT_EQ(big->GetScale(), 1); // under 20 pixels wide
    // Neither deeper nor inner has an icon, so the search climbs two levels and ends at the same
    // object.
    EXPECT_EQ(Icon(folder + "/big/inner/deeper"), big);
    MBitmap* small = Icon(folder + "/small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetScale(), 2);
    // An unreadable icon file gives null, not the built-in picture that a folder without such a
    // file gets.
    EXPECT_EQ(Icon(folder + "/broken"), nullptr);
    EXPECT_EQ(Icon(folder + "/broken"), nullptr); // tried again, still null
}

TEST(MFileIcon, BuiltInPicturesByFolderAndExtension)
{
    const std::string folder = FreshFolder();
    const std::string home = MFile::SystemPath::Get(MFile::SystemPath::user).GetSTDString();
    MBitmap* homeIcon = Icon(home);
    MBitmap* plainFolder = Icon(folder);
    ASSERT_NE(homeIcon, nullptr);
    ASSERT_NE(plainFolder, nullptr);
    EXPECT_NE(homeIcon, plainFolder);
    EXPECT_EQ(Icon(home + "/"), plainFolder); // a trailing "/" is another text
    EXPECT_EQ(homeIcon->GetSize(), (MVector2DT<int>{32, 32}));
    EXPECT_EQ(homeIcon->GetScale(), 2);
    // The block made at build time holds the committed picture pixel for pixel.
    MBitmap drawn;
    // Needs VANTREEL_SOURCE_DIR in the environment: getenv gives null without it, and no string
    // can be built from that.
    drawn.LoadPNG(
        MStringT<60>((std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/graphics/icons/home.png").c_str()));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(homeIcon->GetItem(x, y), drawn.GetItem(x, y)) << x << "," << y;

    // None of the files named here was created, so the choice rests on the path's text, and the
    // extension's case does not count.
    MBitmap* audio = Icon(folder + "/song.WAV");
    EXPECT_EQ(Icon(folder + "/other.flac"), audio);
    MBitmap* image = Icon(folder + "/x.png");
    MBitmap* text = Icon(folder + "/x.pdf");
    // A name without an extension and one with an unknown extension share the general file
    // picture.
    MBitmap* file = Icon(folder + "/README");
    EXPECT_EQ(Icon(folder + "/missing.bin"), file);
    for (MBitmap* one : {audio, image, text})
        EXPECT_NE(one, file);
    EXPECT_NE(audio, image);
    EXPECT_NE(image, text);
}

TEST(MFileIcon, ListedEntriesGetWhatTheWholeLookUpGives)
{
    const std::string folder = FreshFolder();
    for (const char* sub : {"big/own", "big/plain", "big/broken", "plain/a", "bad/a"})
        std::filesystem::create_directories(folder + "/" + sub);
    WriteBytes(folder + "/big/.directoryicon", ReadFileBytes(ImageFolder() + "rgba8.png"));
    WriteBytes(folder + "/big/own/.directoryicon", ReadFileBytes(ImageFolder() + "rgba8.png"));
    WriteBytes(folder + "/big/broken/.directoryicon", "not a picture");
    WriteBytes(folder + "/bad/.directoryicon", "not a picture");
    const std::string home = MFile::SystemPath::Get(MFile::SystemPath::user).GetSTDString();
    // Home is listed from its parent, so its special picture has to be found when folder and name
    // arrive apart.
    const std::string parentOfHome = std::filesystem::path(home).parent_path().string();
    struct Case
    {
        std::string folder;
        std::string name;
        bool isFolder;
    };
    // The cases cover an entry's own icon, one inherited from the listed folder, unreadable icons
    // on the entry and on the listed folder, a plain file, a folder with no icon near it, and
    // home.
    const Case cases[] = {
        {folder + "/big", "own", true},
        {folder + "/big", "plain", true},
        {folder + "/big", "broken", true},
        {folder + "/big", "song.wav", false},
        {folder + "/plain", "a", true},
        {folder + "/bad", "a", true},
        {parentOfHome, std::filesystem::path(home).filename().string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.name);
        // A new context for each case keeps one folder's look-up from answering for another.
        MFile::IconContext context;
        MFileDescriptor entry;
        entry.text = Utf8(c.name);
        entry.folder = c.isFolder;
        // Twice through one context: the shared look-up is kept.
        EXPECT_EQ(MFile::GetListedFileIcon(Utf8(c.folder), entry, context), Icon(c.folder + "/" + c.name));
        EXPECT_EQ(MFile::GetListedFileIcon(Utf8(c.folder), entry, context), Icon(c.folder + "/" + c.name));
    }
}
