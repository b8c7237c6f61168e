// The audio file dialog on the headless window system: the dialog's defaults and audio filter, a
// double click on a file row, the path handed back and the buffer loaded from it (files made by
// sox and flac), a cancelled dialog and a file that does not load.

#include "audio/MAudioBuffer.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MFileListBox.h"
#include "gui/dialogs/MFileSelector.h"
#include "io/MFileFilter.h"

#include "tests/audio/AudioTestFiles.h"
#include "tests/io/TestSandbox.h"
#include "tests/platform/headless/DialogFixture.h"
#include "tests/platform/headless/ScriptedPrompts.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

class AudioDialogTest : public DialogFixture
{
protected:
    AudioDialogTest() : folder(FreshFolder())
    {
        std::filesystem::copy_file(AudioFolder() + "wav_s16.wav", folder + "/Take 2.wav");
        std::filesystem::copy_file(AudioFolder() + "flac_s16.flac", folder + "/take 10.flac");
        WriteBytes(folder + "/Broken.WAV", "RIFF, but no more");
        WriteBytes(folder + "/notes.txt", "not audio");
        WriteBytes(folder + "/cover.png", "not audio either");
    }

    /// The shown names of the dialog's file rows, '|'-separated.
    static std::string Rows(MFileDialog& dialog)
    {
        MFileListBox& list = *dialog.Selector->FileList;
        std::string rows;
        for (int i = 0; i < list.GetCount(); ++i)
            rows +=
                (i > 0 ? "|" : "") + static_cast<MFileListBoxItem*>(list.GetItem(i))->ShowName.GetSTDString();
        return rows;
    }
    /// Double-clicks the row of name in the dialog's file list, as a user would.
    void DoubleClickRow(MFileDialog& dialog, const char* name)
    {
        MFileListBox& list = *dialog.Selector->FileList;
        const int row = list.FindItem(name);
        ASSERT_GE(row, 0) << name;
        const MRectT<int> rect = list.GetItemRect(row);
        system->MoveMouseTo(list, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        system->DoubleClick();
        Drain();
    }
    bool Browse(MAudioBuffer& buffer, MStringT<60>* path)
    {
        return MFileDialog::BrowseForAudioFile(*owner, buffer, MStringT<60>(), MStringT<60>(), path,
                                               Utf8(folder));
    }

    std::string folder;
    std::vector<std::string> prompts;
    ScriptedPrompts scripted{prompts, [](std::string&) { return false; }, [] { return false; }};
};

TEST_F(AudioDialogTest, ADoubleClickedFileIsLoadedAndItsPathHandedBack)
{
    InModal<MFileDialog>([&](MWindowSystemHeadless&, MFileDialog& dialog) {
        EXPECT_EQ(dialog.ID.GetSTDString(), "File_LoadAudio");
        EXPECT_FALSE(dialog.SaveMode);
        EXPECT_EQ(dialog.FileNameEdit, nullptr);
        // One type: no filter button; the type lists its sixteen extensions in order.
        EXPECT_EQ(dialog.Filter, &MFileFilter::Audio);
        EXPECT_EQ(dialog.FilterButton, nullptr);
        EXPECT_EQ(dialog.GetFilterString(0).GetSTDString(),
                  "Audio files (aac;ac3;aif;aifc;aiff;au;caf;flac;m4a;maf;mp3;mp4;rf64;sd2;snd;wav)");
        // Extensions pass in any case; text and pictures do not.
        EXPECT_EQ(Rows(dialog), "Broken.WAV|Take 2.wav|take 10.flac");
        DoubleClickRow(dialog, "take 10.flac");
    });
    MAudioBuffer buffer;
    MStringT<60> path;
    ASSERT_TRUE(Browse(buffer, &path));
    EXPECT_EQ(path.GetSTDString(), folder + "/take 10.flac");
    EXPECT_EQ(buffer.FileName.GetSTDString(), path.GetSTDString());
    // make_audio.sh: a quarter second of stereo at 44.1 kHz.
    EXPECT_EQ(buffer.GetChannelCount(), 2);
    EXPECT_EQ(buffer.GetLength(), 11025);
    EXPECT_EQ(buffer.GetSampleRate(), 44100);
    EXPECT_TRUE(prompts.empty());

    // The dialog's name remembers the folder and the file: the next run starts on it.
    InModal<MFileDialog>([&](MWindowSystemHeadless&, MFileDialog& dialog) {
        EXPECT_EQ(dialog.GetFileName().GetSTDString(), "take 10.flac");
        DoubleClickRow(dialog, "Take 2.wav");
    });
    MAudioBuffer second;
    ASSERT_TRUE(Browse(second, nullptr));
    EXPECT_EQ(second.FileName.GetSTDString(), folder + "/Take 2.wav");
    EXPECT_EQ(second.GetLength(), 11025);
}

TEST_F(AudioDialogTest, CancelLoadsNothingAndAFileThatDoesNotLoadIsReported)
{
    InModal<MFileDialog>([&](MWindowSystemHeadless&, MFileDialog& dialog) { ClickOn(*dialog.CancelButton); });
    MAudioBuffer buffer;
    MStringT<60> path("untouched");
    EXPECT_FALSE(Browse(buffer, &path));
    EXPECT_EQ(path.GetSTDString(), "untouched");
    EXPECT_EQ(buffer.GetLength(), 0);

    // The path is handed back before loading, so the caller learns which file failed.
    InModal<MFileDialog>(
        [&](MWindowSystemHeadless&, MFileDialog& dialog) { DoubleClickRow(dialog, "Broken.WAV"); });
    EXPECT_FALSE(Browse(buffer, &path));
    EXPECT_EQ(path.GetSTDString(), folder + "/Broken.WAV");
    EXPECT_TRUE(buffer.FileName.IsEmpty());
    EXPECT_EQ(prompts, std::vector<std::string>{"error Error loading file \"" + folder + "/Broken.WAV\"."});
}

} // namespace
