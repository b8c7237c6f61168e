#pragma once

#include "gui/core/MWindow.h"
#include "io/MFileFilter.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MSet.h"

class MAudioBuffer;
class MButton;
class MContainer;
class MEdit;
class MFileSelector;
class MStringList;

/// The toolkit's modal file chooser, to open a file or to name one to save: a path row, a file
/// selector, in save mode a file-name row, a filter button for filters of several types, an
/// empty container "custom" for the caller's controls, Ok and Cancel. Ok needs a file; saving
/// over an existing file asks first. The folder, file name, filter type and the parts' state
/// are remembered per dialog name ("File_" and the name), only after Ok. Lives on its caller's
/// stack for one modal run. GUI thread only.
class MFileDialog : public MWindow
{
public:
    MFileDialog(MControl& parent, const MStringT<60>& name, char saveMode, const MStringT<60>& title,
                const MFileFilter* filter, const MStringT<60>& rootPath, MSet<short> options);
    MFileDialog(MControl& parent, const MStringT<60>& name, char saveMode, const MStringT<60>& title,
                const MFileFilter& filter, const MStringT<60>& rootPath, MSet<short> options);

    /// Opens a folder below the root (over the whole file system one the tree does not reach
    /// becomes its root); keep makes it win over the remembered one.
    void SetSubPath(const MStringT<60>& folder, char keep);
    /// Selects a file (and in save mode types it); keep makes it win over the remembered one.
    void SetFileName(MStringT<60> name, char keep);
    /// The chosen name: the typed one (with the selected type's one extension) in save mode,
    /// the selected file in open mode; empty when none.
    MStringT<60> GetFileName() const;
    /// The full path of the choice: the selector's folder joined with GetFileName.
    MStringT<60> GetFilePath() const;
    /// The display text of the filter's type at index; empty without a filter.
    MStringT<60> GetFilterString(int index) const;
    /// Applies the type at the filter index to the list and the filter button.
    void SetupFilter();
    /// The path row: full paths over the whole file system, else the path below the root.
    void FillPath();
    void FillFileName();
    /// Ends the dialog; an Ok in save mode over an existing file asks first, No keeps it open.
    void EndModal(MModalValue::Enum result);

    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;
    /// Remembers the state only after Ok (or without a result).
    void Hide() override;

    /// Enter in the path row: opens the typed folder, or a typed file's folder and picks it.
    void OnChangeDir(MOnNotifyParams& params);
    void OnShowInExplorer(MOnClickParams& params);
    void OnPathChange(MOnNotifyParams& params);
    void OnFileClick(MOnNotifyParams& params);
    void OnFileDblClick(MOnNotifyParams& params);
    void OnFilterButton(MOnClickParams& params);
    void OnFilterButtonHandler(MOnNotifyParams& params);
    void OnOkClick(MOnClickParams& params);

    /// Asks for an audio file and loads it into buffer; path (may be null) receives the chosen
    /// path. False when cancelled or the file could not be loaded (reported). Defined by the
    /// audio library.
    static bool BrowseForAudioFile(MControl& parent, MAudioBuffer& buffer, const MStringT<60>& title,
                                   const MStringT<60>& name, MStringT<60>* path,
                                   const MStringT<60>& rootPath);
    /// The simple form for opening: the full paths chosen (several with multiple), empty when
    /// cancelled. The dialog named name starts where it was left.
    static MStringList ChooseFilesToOpen(MControl& parent, const MStringT<60>& name,
                                         const MStringT<60>& title, const MFileFilter* filter, bool multiple);

    MEdit* PathEdit = nullptr;
    MFileSelector* Selector = nullptr;
    MEdit* FileNameEdit = nullptr;
    MButton* FilterButton = nullptr;
    MContainer* Custom = nullptr;
    const MFileFilter* Filter = nullptr;
    int32_t FilterIndex = 0;
    MFileFilter CurrentFilter;
    bool SaveMode = false;
    MButton* OkButton = nullptr;
    MButton* CancelButton = nullptr;
    /// A file was chosen by double click (or a step or drop) just before the dialog ends; queued.
    MEvent<MOnNotifyParams> OnFileChosen;

private:
    void Init(char saveMode, const MStringT<60>& rootPath, const MFileFilter* filter, MSet<short> options);
    /// The filter's type at the filter index; null without one.
    const MFileType* SelectedType() const;
    /// The selected type's single extension; empty unless it has exactly one.
    MStringT<60> SingleExtension() const;
    /// Shows name in the name field, without the filter's single extension, selected.
    void ShowFileName(MStringT<60> name);
    bool HasFilterMenu() const { return Filter != nullptr && Filter->GetTypes().GetCount() > 1; }
};
