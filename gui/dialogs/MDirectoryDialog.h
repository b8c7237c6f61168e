#pragma once

#include "gui/controls/MPanel.h"
#include "gui/core/MWindow.h"

class MButton;
class MContainer;
class MDirectoryTreeControl;
class MEdit;

/// The toolkit's folder chooser: a window around a folder tree with its folder and quick-root
/// buttons, an empty panel "custom" for the caller's controls, and Ok and Cancel. It lives on
/// its caller's stack for one modal run and keeps its root and selected folder in its window
/// state ("Directory_" and the dialog name). GUI thread only.
class MDirectoryDialog : public MWindow
{
public:
    /// The chooser over parent's window, rooted at path.
    MDirectoryDialog(MControl& parent, const MStringT<60>& name, const MStringT<60>& title,
                     const MStringT<60>& path, char withOkCancel);

    /// The chosen folder: the selected one, the root when nothing is selected.
    MStringT<60> GetChosenPath() const;

    /// The window's state and "Root" and "Path".
    bool SaveState(MXmlItem& state) override;
    /// "Root" and "Path" are applied while the tree keeps state, which they then switch off.
    void LoadState(MXmlItem& state) override;

    MDirectoryTreeControl* Tree = nullptr;
    MContainer* Custom = nullptr;
};

/// A one-line folder editor with a browse button that opens the folder chooser and writes the
/// chosen folder back, relative to a base folder when one is given. Its editor's changes are
/// its own OnChange. GUI thread only.
class MDirectoryEdit : public MPanel
{
public:
    MDirectoryEdit(MControl& parent, const MStringT<60>& id, const MStringT<60>& basePath);

    /// "Browse" with the search icon; until then the button shows the icon alone.
    void SetButtonContent();
    /// Opens the chooser at the editor's folder; Ok writes the chosen folder back.
    void OnSelectClick(MOnClickParams& params);
    /// The editor's text.
    MStringT<60> GetPath() const;
    void SetPath(const MStringT<60>& path);

    /// Restores the state, then runs OnStateLoaded at once, so listeners see the restored path.
    void LoadState(MXmlItem& state) override;

    MEdit* PathEdit = nullptr;
    MStringT<60> BasePath;
    MButton* SelectButton = nullptr;
};
