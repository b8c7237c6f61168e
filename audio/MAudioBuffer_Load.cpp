/*
 * Loads an audio file from a path into the buffer. Load picks a reader by the file's extension
 * and, when the extension decides nothing, tries the readers in turn. The path overloads open the
 * file, hand it to the overload that takes a stream, and close it. Errors reach the caller as
 * MException, except where a failed try leads to the next reader.
 */
#include "audio/MAudioBuffer.h"
#include "audio/MWAVReader.h"

#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

namespace {

// The extension equals the literal, or with count 3 begins with it: ASCII case and diacritics
// folded, the end of the extension counting as a difference.
bool ExtensionIs(const MStringT<60>& extension, const char* literal, int count = 2147483647)
{
    // With count 3, "aif", "aiff" and "aifc" all match the literal "aif".
    return MStringT<60>::CompareStrings(extension, 0, MStringT<60>(literal), 0, count) == 0;
}

template <class Reader>
void LoadFile(const MStringT<60>& path, Reader read)
{
    MFileStream file(path, MFileMode::Read);
    read(file);
    file.Close();
}

} // namespace

void MAudioBuffer::LoadWAV(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    LoadWAV(static_cast<MStream&>(file));
    try {
        // Reading the samples moved the position, so the chunk reader starts again from the first
        // byte.
        file.Seek(0, MStream::SeekOrigin::Start);
        DeleteCustomChunks();
        CustomChunks = new MWAVCustomChunks;
        CustomChunks->Load(file);
    } catch (const MException&) {
        // The samples are loaded; the chunks read so far stay.
    } catch (...) {
        MReportUnexpectedException("Load custom chunks");
    }
    file.Close();
}

void MAudioBuffer::LoadAIFF(const MStringT<60>& path)
{
    // The lambda's argument is an MStream, so this picks the stream overload and does not call
    // itself.
    LoadFile(path, [&](MStream& stream) { LoadAIFF(stream); });
}

void MAudioBuffer::LoadMAF(const MStringT<60>& path)
{
    LoadFile(path, [&](MStream& stream) { LoadMAF(stream); });
}

void MAudioBuffer::LoadFLAC(const MStringT<60>& path, int maxSamples)
{
    LoadFile(path, [&](MStream& stream) { LoadFLAC(stream, maxSamples); });
}

void MAudioBuffer::LoadMP3(const MStringT<60>& path)
{
    LoadFile(path, [&](MStream& stream) { LoadMP3(stream); });
}

void MAudioBuffer::LoadOSX(const MStringT<60>& path)
{
    // No system decoder here: the program's own readers serve every file.
    throw MException("", MStringFormatter("Error loading audio file {0} (error {1}).").arg(path).arg(-1), 0);
}

void MAudioBuffer::Load(const MStringT<60>& path)
{
    const MStringT<60> extension = MPathFormat<0>::ExtractExtension(path);
    // Every reader gets the same normalised path.
    MStringT<60> corrected = path;
    try {
        // When the path cannot be normalised, corrected keeps the path as it was given.
        corrected = MPathFormat<0>::GetCorrectPath(path);
    } catch (const MException&) {
    }
    if (ExtensionIs(extension, "wav")) {
        LoadWAV(corrected);
        return;
    }
    if (ExtensionIs(extension, "aif", 3)) {
        LoadAIFF(corrected);
        return;
    }
    if (ExtensionIs(extension, "maf")) {
        LoadMAF(corrected);
        return;
    }
    if (ExtensionIs(extension, "flac")) {
        LoadFLAC(corrected, 2147483647);
        return;
    }
    // LoadOSX raises on every call, and the catch lets the search go on with the tests below.
    try {
        LoadOSX(corrected);
        return;
    } catch (const MException&) {
    }
    if (ExtensionIs(extension, "mp3")) {
        LoadMP3(corrected);
        return;
    }
    // Only MException counts as a failed try; anything else leaves Load.
    const auto attempt = [&](auto load) {
        try {
            load();
            return true;
        } catch (const MException&) {
            return false;
        }
    };
    // The first reader to succeed ends the chain, and each try opens the file afresh. MP3 is tried
    // last and only for "mpg" or "mpeg".
    const bool loaded = attempt([&] { LoadWAV(corrected); }) || attempt([&] { LoadAIFF(corrected); }) ||
                        attempt([&] { LoadMAF(corrected); }) ||
                        attempt([&] { LoadFLAC(corrected, 2147483647); }) ||
                        ((ExtensionIs(extension, "mpg") || ExtensionIs(extension, "mpeg")) &&
                         attempt([&] { LoadMP3(corrected); }));
    if (!loaded)
        throw MException("", MStringFormatter("Unknown audio format {0}.").arg(path), 0);
    // Reached only after a successful try, since the branches for known extensions have returned
    // by now.
    if (Length < 1)
        throw MException("", "Empty audio file.", 0);
}
