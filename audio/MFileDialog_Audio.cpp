// The file dialog's audio form lives with the audio buffers it loads into.

#include "audio/MAudioBuffer.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MFileSelector.h"
#include "gui/dialogs/MFileSystemPrompts.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

// Gives true only when a file was picked and loaded; a cancelled dialog and a failed load both
// give false, but after a failed load the path has already been stored.
bool MFileDialog::BrowseForAudioFile(MControl& parent, MAudioBuffer& buffer, const MStringT<60>& title,
                                     const MStringT<60>& name, MStringT<60>* path,
                                     const MStringT<60>& rootPath)
{
    MStringT<60> chosen;
    {
        // The inner block destroys the dialog before loading starts, so the choice is copied out
        // first.
        MFileDialog dialog(parent, name.IsEmpty() ? MStringT<60>("LoadAudio") : name, 0,
                           title.IsEmpty() ? MStringT<60>("Load audio file") : title, &MFileFilter::Audio,
                           rootPath, MFileSelectorOption::Standard);
        if (dialog.DoModal() != MModalValue::Ok)
            return false;
        chosen = dialog.GetFilePath();
    }
    if (path != nullptr)
        *path = chosen;
    try {
        buffer.Load(chosen);
        // Reached only when Load did not throw, so a failed load is not given the name here.
        buffer.FileName = chosen;
        return true;
    } catch (const MException&) {
        MFileSystemPrompts::Get().ShowError(
            parent,
            MStringT<60>(MStringT<60>::Format(MStringT<60>("Error loading file \"{0}\".")).arg(chosen)));
        return false;
    }
}
