// Installing a shipped preset file into the user's: the merge keeps the user's own presets.
// Every write replaces its file whole through a temporary file beside it, and the previous
// file stays as a copy, so a crash, a kill or a full disk at any point leaves the user's file
// either as it was or merged, never missing or cut short.
#include "presets/MPresetManager.h"

#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MShowQuestion.h"
#include "kernel/MStringFormatter.h"

namespace {

// Returned by Install in place of a preset count when the shipped file was written without
// merging.
constexpr int kWrittenWhole = 2147483647;

// The line break goes in front of a line, so the report neither starts nor ends with one unless an
// empty line is added.
void AppendLine(MStringT<60>& report, const MStringT<60>& line)
{
    if (!report.IsEmpty())
        report << MStringT<60>("\n");
    report << line;
}

/// Times compare to the second: file systems keep different fractions, the package entry none.
int64_t ToWholeSeconds(MDateTime time)
{
    time.Time.Fraction = 0;
    return time.DateTimeToNanoSeconds();
}

// Equal times are enough to call the files unchanged without reading them; only differing times
// lead to a comparison of contents. An MException raised here is caught by Install, which logs it
// and goes on.
bool IsUnchanged(const MStringT<60>& target, MStream& stream, const MDateTime& shippedTime)
{
    MDateTime targetTime;
    MFile::GetFileTime(target, nullptr, &targetTime, nullptr);
    MFileStream file(target, MSet<unsigned char>(MFileMode::Read));
    if (ToWholeSeconds(targetTime) == ToWholeSeconds(shippedTime))
        return true;
    // The sizes are compared first, so files of different length are not read. The stream is
    // rewound afterwards because the comparison moves its position.
    stream.Seek(0, MStream::SeekOrigin::Start);
    const bool same = file.GetSize() == stream.GetSize() && file.Compare(stream) == 0;
    stream.Seek(0, MStream::SeekOrigin::Start);
    return same;
}

/// The shipped file written as the target, byte for byte.
void WriteWhole(const MStringT<60>& target, MStream& stream)
{
    stream.Seek(0, MStream::SeekOrigin::Start);
    MFile::SaveThroughTemporaryFile(target, [&](MStream& file) { stream.CopyTo(file, stream.GetSize()); });
}

/// A copy of the target beside it, with the target's modification time.
void SaveBackup(const MStringT<60>& target)
{
    // The suffix goes behind the full name, extension included: "Pad.xml" is copied to
    // "Pad.xmlbackup".
    const MStringT<60> backup = MStringT<60>::Format("{0}backup").arg(target);
    MDateTime time;
    MFile::GetFileTime(target, nullptr, &time, nullptr);
    MFileStream source(target, MSet<unsigned char>(MFileMode::Read));
    MFile::SaveThroughTemporaryFile(
        backup, [&](MStream& file) { source.CopyTo(file, source.GetSize()); },
        [&](const MStringT<60>& written) { MFile::SetFileTime(written, nullptr, &time, nullptr); });
}

// The three answers match the switch in Install: Yes rewrites the file, No raises an exception and
// Ignore returns 0 with the file left alone.
MStringT<60> CorruptFileQuestion(const MStringT<60>& target, const MStringT<60>& error)
{
    return MStringT<60>::Format(
               "<b>Preset file seems to be corrupt<b><p><p>{0}<p><p>Do you want to rewrite it? That will "
               "destroy any presets that you have created. <p>If you select <cred>No</cred>, the "
               "installation will abort. <p>If you select <cred>Ignore</cred>, the installation will "
               "continue without creating the file.</b><p><p>Error: {1}")
        .arg(target)
        .arg(error);
}

} // namespace

// Returns 0 when the file is unchanged, ignored or gained nothing, -1 when merging failed,
// kWrittenWhole when the shipped file was written as it is, and otherwise the number of presets
// merged. An unreadable shipped file raises an exception before anything is saved.
int MPresetManager::Install(MControl* control, MStringT<60> path, MStream& stream, const MDateTime& time,
                            MStringT<60>& report)
{
    try {
        if (IsUnchanged(path, stream, time)) {
            report = MStringT<60>("Omitting because unchanged.");
            return 0;
        }
    } catch (const MException& error) {
        // A failed comparison does not end the installation: the message is kept in the report and
        // the loading below decides what happens.
        AppendLine(report, MStringT<60>::Format("COMPARISON ERROR: {0}").arg(error.message));
    }

    MXmlItem existing;
    try {
        if (MFile::Exists(path)) {
            existing.Load(path);
        } else {
            const MStringT<60> extension = MPathFormat<0>::ExtractExtension(path);
            // The extension comes without its dot, hence the extra 1. For "x/Pad.mbx" the cut is 9
            // - 3 - 1 = 5, so the older file is "x/Padpresets.xml".
            const int cut =
                extension.IsEmpty() ? path.GetLength() : path.GetLength() - extension.GetLength() - 1;
            const MStringT<60> older = MStringT<60>::Format("{0}presets.xml").arg(path.GetSubString(0, cut));
            if (!MFile::Exists(older)) {
                WriteWhole(path, stream);
                return kWrittenWhole;
            }
            // Presets found under the older name are merged and saved under path; the older file
            // itself is not written.
            existing.Load(older);
        }
    } catch (const MException& error) {
        switch (MShowYesNoIgnore(control, CorruptFileQuestion(path, error.message))) {
        case MAnswer::Yes:
            AppendLine(report, MStringT<60>("Couldn't load existing presets. Rewriting."));
            WriteWhole(path, stream);
            return kWrittenWhole;
        case MAnswer::Ignore:
            AppendLine(report, MStringT<60>("Couldn't load existing presets. Ignoring."));
            return 0;
        case MAnswer::No:
            break;
        }
        throw MException(
            "", MStringT<60>::Format("Couldn't load existing presets. Terminating. {0}").arg(error.message),
            0);
    }

    MXmlItem incoming;
    // The comparison may have stopped midway with an exception, so the stream position is unknown
    // here.
    stream.Seek(0, MStream::SeekOrigin::Start);
    incoming.Load(stream);
    // An empty line separates earlier messages from the merge report.
    if (!report.IsEmpty())
        AppendLine(report, MStringT<60>());
    AppendLine(report, MStringT<60>("Merging."));

    MXmlItem* destination = &existing;
    MXmlItem* source = &incoming;
    int mode = 1;
    char byAttributes = 0;
    const MStringT<60> fileName = MPathFormat<0>::ExtractFileName(path);
    // For these files the shipped tree becomes the base and the user's presets are appended to it
    // without matching, because of mode 2. The count then tells how many of the user's presets
    // were carried over.
    if (fileName.SearchT(MStringT<60>("StyleSettings_"), 0) >= 0) {
        AppendLine(report, MStringT<60>("Style settings -> inverted merging"));
        destination = &incoming;
        source = &existing;
        mode = 2;
        byAttributes = 1;
    }

    int count;
    try {
        // Both trees get the same name clean-up first, since names serve as keys in Merge;
        // treating one alone could make a known preset look new.
        FixPresetNames(existing);
        FixPresetNames(incoming);
        // The index 0 is not negative, so merged presets are stamped with it, and categorize 0
        // keeps folder names as they are. Merging works on the trees in memory, so a failure
        // leaves the file on disk untouched.
        count = Merge(*destination, *source, 0, mode, 0, byAttributes);
    } catch (const MException& error) {
        AppendLine(report, MStringT<60>::Format("Cannot merge: {0}").arg(error.message));
        return -1;
    }
    AppendLine(report, MStringT<60>::Format("Returned count: {0}").arg(count));
    if (count <= 0)
        return count;

    AppendLine(report, MStringT<60>("Saving backup"));
    try {
        SaveBackup(path);
    } catch (const MException&) {
        // no backup (no file yet, no room): the merged file is still saved
    } catch (...) {
        MReportUnexpectedException("Rename current preset as backup");
    }

    AppendLine(report, MStringT<60>::Format("Saving new file {0}").arg(path));
    if (destination->GetName().IsEmpty())
        destination->SetName(MStringT<60>("XML"));
    // The tree is serialized to memory before the file is replaced, so an error while serializing
    // comes before any writing. The saved file takes the shipped time, which lets the next
    // installation of the same package stop at the time check in IsUnchanged.
    MMemoryStream image;
    destination->SaveMBX(image, 0);
    MFile::SaveThroughTemporaryFile(
        path,
        [&](MStream& file) {
            image.Seek(0, MStream::SeekOrigin::Start);
            image.CopyTo(file, image.GetSize());
        },
        [&](const MStringT<60>& written) { MFile::SetFileTime(written, nullptr, &time, nullptr); });
    AppendLine(report, MStringT<60>::Format("Added presets : {0}").arg(count));
    return count;
}
