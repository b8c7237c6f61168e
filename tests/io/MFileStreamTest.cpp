/*
 * Checks the file stream on real files: opening and its error texts, creating, appending,
 * positions, truncation, read-ahead and copying between files. Put and Take move whole strings
 * through a stream. Where a test looks at the finished file with ReadBytes, the writing stream has
 * been closed first, by hand or at the end of an inner scope. Many checks compare the full message
 * and code, so a change of wording in the stream shows up here.
 */
#include "io/MFileStream.h"

#include "io/MFile.h"
#include "io/MFileMapping.h"
#include "io/MMemoryStream.h"
#include "io/MTargetFolder.h"
#include "tests/installer/AsUser.h"
#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const MSet<unsigned char> kRead = MFileMode::Read;
const MSet<unsigned char> kWrite = MFileMode::Write;
const MSet<unsigned char> kReadWrite = kRead.With(MFileMode::Write);
// Create comes with reading and writing, which the mixed test below needs to read back from the
// file it has just made.
const MSet<unsigned char> kCreate = kReadWrite.With(MFileMode::Create);

void Put(MStream& stream, const std::string& bytes)
{
    stream.Write(bytes.data(), static_cast<long long>(bytes.size()));
}

// Returns only the bytes that came: with one byte left in the file, Take(stream, 5) gives a string
// of length 1, and at the end an empty one.
std::string Take(MStream& stream, long long count)
{
    std::string bytes(static_cast<size_t>(count), '\0');
    bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), count)));
    return bytes;
}

TEST(MFileStream, OpenWithoutCreateNeedsTheFile)
{
    const std::string folder = FreshFolder();
    const std::string path = folder + "/missing 'x'";
    // The slash at the end is not part of the name in the message, so the stream must drop it
    // before the open.
    EXPECT_TRUE(Throws([&] { MFileStream stream(Utf8(path + "/"), kRead); },
                       "File \"" + path +
                           "\" could not be opened. Make sure that it exists. No such file or directory",
                       257));
    EXPECT_TRUE(Throws([&] { MFileStream stream(Utf8(folder), kRead); },
                       "File \"" + folder + "\" could not be opened: it is not a regular file but a folder.",
                       257));
    // No file stood there: the folder is named, not a write-protected file.
    const std::string noFolder = folder + "/no folder/f";
    EXPECT_TRUE(Throws([&] { MFileStream stream(Utf8(noFolder), kCreate); },
                       "File \"" + noFolder + "\" could not be created in the folder \"" + folder +
                           "/no folder\". No such file or directory",
                       257));
}

TEST(MFileStream, ReadingTakesRegularFilesOnly)
{
    // A FIFO without a writer would block an open for ever, /dev/zero never ends: neither is a
    // file to read, and neither may hang or exhaust the reader.
    const std::string folder = FreshFolder();
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link is followed: the message has to name the device behind it, not the link.
    ASSERT_EQ(symlink("/dev/zero", (folder + "/zero").c_str()), 0);
    // Each is named for what it is, not as a file that may be missing.
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "a named pipe (FIFO)"}, {folder + "/zero", "a device"}, {"/dev/null", "a device"}};
    for (const auto& [path, kind] : cases) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(MFile::Exists(Utf8(path)));
        EXPECT_FALSE(MFile::IsFile(Utf8(path)));
        // The opens run on another thread, so that one that blocks can be noticed and released
        // instead of stopping the whole test run.
        auto reading = std::async(std::launch::async, [&] {
            const bool stream = Throws(
                [&] { MFileStream file(Utf8(path), kRead); },
                "File \"" + path + "\" could not be opened: it is not a regular file but " + kind + ".", 257);
            MFileMapping mapping;
            const bool mapped = Throws([&] { mapping.Open(Utf8(path)); },
                                       "Could not open file " + path +
                                           " for mapping: it is not a regular file but " + kind + ".",
                                       0);
            return stream && mapped;
        });
        // A hang guard far above an open's time.
        if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the open hung";
            // Opening the writing end releases a reader waiting in open. O_NONBLOCK keeps this
            // open from blocking in turn when no reader is there.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // lets a blocked open go on
            // The thread uses local variables by reference, so it has to finish before this pass
            // of the loop ends.
            reading.wait();
            close(writer);
            continue;
        }
        EXPECT_TRUE(reading.get());
    }
}

TEST(MFileStream, CreateReplacesAnExistingFile)
{
    const std::string path = FreshFolder() + "/ñ $(x) \"q\"";
    {
        MFileStream stream(Utf8(path), kCreate);
        EXPECT_EQ(stream.GetSize(), 0);
        Put(stream, "first content");
    }
    EXPECT_EQ(ReadBytes(path), "first content");
    {
        MFileStream stream(Utf8(path), kCreate);
        // Shorter than the first text on purpose: if the old content were only written over,
        // "newst content" would remain.
        Put(stream, "new");
    }
    EXPECT_EQ(ReadBytes(path), "new");
}

TEST(MFileStream, CreateNeverWritesThroughAPlantedLink)
{
    const std::string folder = FreshFolder();
    WriteBytes(folder + "/target", "precious");
    // An ordinary open for writing would follow this link and change the target; creating has to
    // replace the name itself.
    ASSERT_EQ(symlink((folder + "/target").c_str(), (folder + "/name").c_str()), 0);
    {
        MFileStream stream(Utf8(folder + "/name"), kCreate);
        Put(stream, "written");
    }
    EXPECT_EQ(ReadBytes(folder + "/target"), "precious");
    EXPECT_EQ(ReadBytes(folder + "/name"), "written");
    struct stat info;
    // lstat looks at the name itself. stat would follow a link and report a regular file in either
    // case.
    ASSERT_EQ(lstat((folder + "/name").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "a regular file, not a link";
}

TEST(MFileStream, CreateInAFolderTheUserMayNotChangeNamesThatCause)
{
    // A settings folder owned by another user: the old file cannot be removed, and that is the
    // cause, not that the file still exists. The file stays as it was.
    const std::string folder = FreshFolder();
    const std::string path = folder + "/log.txt";
    WriteBytes(path, "kept");
    // Removing a file takes write permission on its folder, not on the file, so this mode alone
    // makes the replacement fail.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // Run as an ordinary user, because root is not held back by the folder's mode.
    EXPECT_TRUE(AsUser([&] {
        return static_cast<bool>(Throws([&] { MFileStream stream(Utf8(path), kCreate); },
                                        "File \"" + path +
                                            "\" could not be created. Make sure there is no write-protected "
                                            "file already existing. Permission denied",
                                        257));
    }));
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadBytes(path), "kept");
}

// Files we write are the user's to change and everyone's to read, even where the umask is 0 (a
// root run); a narrower umask still narrows them.
TEST(MFileStream, NewFilesAreNeverWritableByOthers)
{
    const std::string folder = FreshFolder();
    struct Case
    {
        mode_t umask;
        int mode;
    };
    // The umask takes bits away from 0644: 022 removes none that are set, while 077 leaves 0600.
    constexpr Case kCases[] = {{0, 0644}, {022, 0644}, {077, 0600}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.umask);
        const std::string prefix = folder + "/" + std::to_string(c.umask);
        // The umask belongs to the whole process, so it is put back before the checks, which may
        // leave the loop's work to later passes.
        const mode_t previous = umask(c.umask);
        {
            MFileStream stream(Utf8(prefix + "-stream"), kCreate);
            Put(stream, "x");
        }
        // The same rule has to hold for each way of making a file: directly, by way of a temporary
        // file, and through a target folder.
        MFile::SaveThroughTemporaryFile(Utf8(prefix + "-saved"), [](MStream& stream) { Put(stream, "x"); });
        {
            MTargetFolder target(Utf8(folder));
            MFileStream stream;
            target.CreateFile(Utf8(std::to_string(c.umask) + "-target"), stream);
            Put(stream, "x");
        }
        umask(previous);
        for (const char* kind : {"-stream", "-saved", "-target"})
            EXPECT_EQ(GetMode(prefix + kind), c.mode) << kind;
    }
}

TEST(MFileStream, AppendCreatesOrContinues)
{
    const std::string path = FreshFolder() + "/log ü.txt";
    MFileStream stream;
    stream.Append(Utf8(path));
    Put(stream, "one\n");
    stream.Close();
    stream.Append(Utf8(path));
    // The position counts the four bytes already in the file as soon as it is opened, not only
    // after the first write.
    EXPECT_EQ(stream.GetPosition(), 4);
    Put(stream, "two\n");
    stream.Close();
    EXPECT_EQ(ReadBytes(path), "one\ntwo\n");
}

TEST(MFileStream, EofComparesWithTheSizeAtOpening)
{
    const std::string path = FreshFolder() + "/f";
    WriteBytes(path, "abc");
    MFileStream reader(Utf8(path), kRead);
    EXPECT_EQ(Take(reader, 2), "ab");
    EXPECT_FALSE(reader.Eof());
    EXPECT_EQ(Take(reader, 5), "c");
    EXPECT_TRUE(reader.Eof());
    MFileStream writer(Utf8(path), kCreate);
    EXPECT_TRUE(writer.Eof()); // empty when opened
    // The create above has left the file empty, so the size at opening is 0, and the position of 3
    // after the write lies beyond it.
    MFileStream grower(Utf8(path), kReadWrite);
    Put(grower, "xyz");
    EXPECT_TRUE(grower.Eof());
}

TEST(MFileStream, SeekTruncateAndPositions)
{
    const std::string path = FreshFolder() + "/f";
    WriteBytes(path, "0123456789");
    MFileStream stream(Utf8(path), kReadWrite);
    stream.Seek(-4, MStream::SeekOrigin::End);
    EXPECT_EQ(stream.GetPosition(), 6);
    EXPECT_EQ(Take(stream, 2), "67");
    // Counts from where the caller stands, not from how far the stream has read ahead: 6 + 2 - 3 =
    // 5, so the next byte is "5".
    stream.Seek(-3, MStream::SeekOrigin::Current);
    EXPECT_EQ(Take(stream, 1), "5");
    EXPECT_TRUE(
        Throws([&] { stream.Seek(-1, MStream::SeekOrigin::Start); }, "Could not perform file seek.", 256));
    stream.Seek(10, static_cast<MStream::SeekOrigin>(7)); // other origins count from the start
    stream.Seek(10, MStream::SeekOrigin::Start);
    // Truncate cuts at the current position. At 10, the end of the file, nothing is lost; at 4,
    // further down, "0123" remains and the "!" follows it.
    stream.Truncate();
    EXPECT_EQ(stream.GetSize(), 10);
    stream.Seek(4, MStream::SeekOrigin::Start);
    stream.Truncate();
    Put(stream, "!"); // still writable
    stream.Close();
    EXPECT_EQ(ReadBytes(path), "0123!");
}

TEST(MFileStream, ClosedStreamRefusesEverything)
{
    const std::string path = FreshFolder() + "/f";
    WriteBytes(path, "abc");
    MFileStream stream(Utf8(path), kRead);
    // From here on each operation must throw the same error, including the plain queries for size,
    // position and end. Only IsOpen and the file name still answer.
    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(ToUTF8(stream.GetFileName()), path); // the name stays
    const std::u16string message = u"File stream is not initialized.";
    char byte;
    EXPECT_TRUE(ThrowsMException([&] { stream.Read(&byte, 1); }, message, 258));
    EXPECT_TRUE(ThrowsMException([&] { stream.Write("x", 1); }, message, 258));
    EXPECT_TRUE(ThrowsMException([&] { stream.Seek(0, MStream::SeekOrigin::Start); }, message, 258));
    EXPECT_TRUE(ThrowsMException([&] { stream.GetSize(); }, message, 258));
    EXPECT_TRUE(ThrowsMException([&] { stream.GetPosition(); }, message, 258));
    EXPECT_TRUE(ThrowsMException([&] { stream.Eof(); }, message, 258));
    EXPECT_TRUE(ThrowsMException([&] { stream.Truncate(); }, message, 258));
    EXPECT_TRUE(ThrowsMException([&] { stream.Flush(); }, message, 258));
}

TEST(MFileStream, WritingToAReadOnlyStreamThrows)
{
    const std::string path = FreshFolder() + "/f";
    WriteBytes(path, "abc");
    MFileStream stream(Utf8(path), kRead);
    // The system itself refuses the write, since the descriptor was opened for reading only; hence
    // its text at the end of the message.
    EXPECT_TRUE(Throws([&] { stream.Write("x", 1); },
                       "Error writing to file \"" + path + "\". Bad file descriptor", 256));
    MFileStream writeOnly(Utf8(path), kWrite);
    char byte;
    EXPECT_TRUE(Throws([&] { writeOnly.Read(&byte, 1); },
                       "Error reading from file \"" + path + "\". Bad file descriptor", 256));
}

// The read-ahead buffer must be invisible: random reads, writes, seeks and truncations give the
// same bytes and positions as a memory stream doing the same.
TEST(MFileStream, ReadAheadMatchesAMemoryStreamUnderMixedUse)
{
    const std::string path = FreshFolder() + "/mixed";
    MFileStream file(Utf8(path), kCreate);
    MMemoryStream model;
    // The fixed seed makes each run take the same steps, so a failing step number can be
    // reproduced.
    std::mt19937 random(42);
    std::string scratch(200000, '\0');
    for (int step = 0; step < 3000; ++step) {
        // Out of ten values, four write, four read and one seeks; the last truncates only one time
        // in eight, so that the file has a chance to grow.
        const int operation = static_cast<int>(random() % 10);
        // About two thirds of the counts are below 300 and the rest go up to 149999, which mixes
        // many small accesses with some very large ones.
        const long long count = random() % 3 == 0 ? random() % 150000 : random() % 300;
        SCOPED_TRACE(step);
        if (operation < 4) {
            std::string bytes(static_cast<size_t>(count), '\0');
            for (char& c : bytes)
                c = static_cast<char>(random());
            Put(file, bytes);
            Put(model, bytes);
        } else if (operation < 8) {
            ASSERT_EQ(Take(file, count), Take(model, count));
        } else if (operation < 9) {
            // The remainder is taken from the size plus one, so the end itself can be hit, and an
            // empty file gives 0 instead of a division by zero.
            const long long target =
                static_cast<long long>(random() % static_cast<unsigned>(model.GetSize() + 1));
            file.Seek(target, MStream::SeekOrigin::Start);
            model.Seek(target, MStream::SeekOrigin::Start);
        } else if (random() % 8 == 0) {
            file.Truncate();
            // Does to the model what Truncate does to the file: the end moves to the current
            // position.
            model.SetSize(model.GetPosition());
        }
        // Compared after each step, so a difference is reported where it first appears and not
        // thousands of operations later.
        ASSERT_EQ(file.GetPosition(), model.GetPosition());
        ASSERT_EQ(file.GetSize(), model.GetSize());
    }
    file.Close();
    EXPECT_EQ(ReadBytes(path), std::string(reinterpret_cast<const char*>(model.GetData()),
                                           static_cast<size_t>(model.GetSize())));
}

TEST(MFileStream, ReadsLinesAcrossTheReadAheadBuffer)
{
    const std::string path = FreshFolder() + "/lines.txt";
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
    content += "last ünïcode";
    WriteBytes(path, content);
    MFileStream stream(Utf8(path), kRead);
    MStringT<60> line;
    int count = 0;
    while (stream.ReadLine(line, 1)) {
        const std::string expected = count < 20000 ? "line " + std::to_string(count) : "last ünïcode";
        ASSERT_EQ(ToUTF8(line), expected);
        ++count;
    }
    // The last line has no line end and still counts, hence 20001 and not 20000.
    EXPECT_EQ(count, 20001);
    // The call that found no more lines has emptied the text instead of leaving the last line in
    // it.
    EXPECT_EQ(ToUTF8(line), "");
    EXPECT_TRUE(stream.Eof());
}

} // namespace

namespace {

TEST(MFileStream, CopyFromStartsAtBothPositions)
{
    const std::string folder = FreshFolder();
    WriteBytes(folder + "/source", "0123456789");
    WriteBytes(folder + "/target", "abcdefghijklmno");
    MFileStream source(Utf8(folder + "/source"), kRead);
    MFileStream target(Utf8(folder + "/target"), kReadWrite);
    source.Seek(3, MStream::SeekOrigin::Start);
    target.Seek(2, MStream::SeekOrigin::Start);
    char byte;
    ASSERT_EQ(target.Read(&byte, 1), 1); // leaves read-ahead bytes that the copy must replace
    // The target stands at 3 after the seek to 2 and the one-byte read, and the source also at 3.
    // The copy must begin at these positions, wherever read-ahead has left the file's own offset.
    const long long copied = target.CopyFrom(source);
    // A negative result means that the copy is not available here, so there is nothing to compare.
    if (copied < 0)
        GTEST_SKIP() << "no in-system copy here";
    // The source gives its bytes 3 to 9. They replace "defghij" in the target, so "abc" before and
    // "klmno" after stay, and both streams end at 10.
    EXPECT_EQ(copied, 7);
    EXPECT_EQ(source.GetPosition(), 10);
    EXPECT_EQ(target.GetPosition(), 10);
    target.Seek(0, MStream::SeekOrigin::Start);
    EXPECT_EQ(Take(target, 100), "abc3456789klmno");
}

} // namespace
