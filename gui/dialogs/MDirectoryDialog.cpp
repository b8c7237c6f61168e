/*
 * Shows a folder tree in a dialog, and offers a path field with a button that opens this dialog.
 * The button's handler creates the dialog on the stack, points its tree at the current path, runs
 * it modally and writes the choice back relative to the base folder. The dialog's saved state can
 * set the tree's root and selection, but only while the tree's EnableSaveState flag is on; the
 * handler turns it off so that the field's path decides.
 */
#include "gui/dialogs/MDirectoryDialog.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "gui/dialogs/detail/DialogSupport.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MPathFormat.h"
#include "io/MVariant.h"
#include "kernel/MEventProcessor.h"
#include "xml/MXmlItem.h"

#include <climits>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

MDirectoryDialog::MDirectoryDialog(MControl& parent, const MStringT<60>& name, const MStringT<60>& title,
                                   const MStringT<60>& path, char withOkCancel)
    : MWindow(ModuleRootOf(parent), MDialogSupport::WindowId("Directory_", name))
{
    MakeWindow(MDialogSupport::OwnerWindowOf(parent), title, 1, {0, 0}, {1, 1}, 0, 0);
    Tree = new MDirectoryTreeControl(*this, "tree", path, 0, 1);
    Tree->MinClientSize = {300, 300};
    // Return presses Ok, as in every dialog; Space still opens and closes a folder.
    Tree->TreeFlags |= MDirectoryTreeControl::ReturnToWindow;
    Tree->CreateButtons(nullptr, 0);
    SetClientLayout(Tree);
    Custom = new MContainer(*this, "custom");
    if (withOkCancel != 0)
        CreateOkCancelButtons(0, nullptr, MContent(), MContent());
    (new MLayoutBottom(*this))->Add(*Custom);
}

MStringT<60> MDirectoryDialog::GetChosenPath() const
{
    return Tree->GetSelectedPath();
}

// Stores the root and the selection on top of what MControl saves. The flag is not tested here,
// only on loading.
bool MDirectoryDialog::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    MVariant value;
    value.SetString(Tree->GetPath(nullptr));
    state.SetAttribute(MStringAndHashT<24>(MStringT<60>("Root")), value);
    value.SetString(Tree->GetSelectedPath());
    state.SetAttribute(MStringAndHashT<24>(MStringT<60>("Path")), value);
    return true;
}

void MDirectoryDialog::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    // A tree with the flag off keeps the path its owner gave it.
    if (!Tree->HasFlag2(F2::EnableSaveState))
        return;
    bool present = false;
    const MStringT<60> root = MDialogSupport::TextAttribute(state, "Root", present);
    // The root is set before the selection, so the selected path is applied to the restored tree.
    if (present)
        Tree->SetRootPath(root, 0, 0);
    const MStringT<60> selected = MDialogSupport::TextAttribute(state, "Path", present);
    if (present) {
        Tree->SetSelectedPath(selected, 0);
        // A restored selection counts once: with the flag off, a later LoadState leaves the tree
        // alone. State without "Path" keeps the flag on.
        Tree->SetFlag2(F2::EnableSaveState, false);
    }
}

// --- Folder edit -------------------------------------------------------------------------------------

MDirectoryEdit::MDirectoryEdit(MControl& parent, const MStringT<60>& id, const MStringT<60>& basePath)
    : MPanel(parent, id, 0), BasePath(basePath)
{
    // One control in help: its parts do not add theirs.
    SetFlag(F::UseParentHelp | F::HelpIncludesParts | F::UpperCase, false);
    PathEdit = new MEdit(*this, "path", MStringT<60>(), 1);
    PathEdit->SetFlag(F::UseParentHelp, true);
    SetClientLayout(PathEdit);
    PathEdit->OnChange.Add(static_cast<MControl*>(this), &MControl::OnChangeForward);
    SelectButton = new MButton(*this, "select", MContent(MStdIcon::Search, MSet<unsigned char>()));
    SelectButton->SetFlag(F::UseParentHelp, true);
    SelectButton->LayoutRatio.x = 0;
    SelectButton->MinClientSize.x = 50;
    SelectButton->OnButtonClick.Add(this, &MDirectoryEdit::OnSelectClick);
    (new MLayoutRight(*this))->Add(*SelectButton);
}

void MDirectoryEdit::SetButtonContent()
{
    SelectButton->SetContent(MContent(MStringT<60>("Browse"), MStdIcon::Search, MSide::Right));
}

MStringT<60> MDirectoryEdit::GetPath() const
{
    return PathEdit->GetText();
}

void MDirectoryEdit::SetPath(const MStringT<60>& path)
{
    PathEdit->SetText(path);
}

void MDirectoryEdit::OnSelectClick(MOnClickParams&)
{
    // Kept as typed: it gives the starting folder and is compared with the result twice below.
    const MStringT<60> before = GetPath();
    MDirectoryDialog dialog(*this, ID, "Select path", BasePath, 1);
    dialog.Tree->SetFlag2(F2::EnableSaveState, false);
    // The editor holds a path relative to the base folder: the chooser starts where it points.
    const bool absolute = !before.IsEmpty() && before[0] == u'/';
    // With base "/music", the text "loops" starts the tree at "/music/loops", while "/tmp" is used
    // as it stands.
    dialog.Tree->SetSelectedPath(
        absolute || BasePath.IsEmpty() ? before : MPathFormat<0>::AppendPath(BasePath, before), 0);
    dialog.Tree->SetFlag2(F2::EnableSaveState, false);
    // A folder that does not exist yet lands the tree on its nearest existing parent.
    const MStringT<60> landed = dialog.GetChosenPath();
    // Any other way of closing returns before the field is touched.
    if (dialog.DoModal() != MModalValue::Ok)
        return;
    // If "loops/old" does not exist, the tree lands on "/music/loops"; Ok with that still selected
    // keeps "loops/old". An empty field skips the test, so Ok then accepts the folder shown.
    const MStringT<60> path = dialog.GetChosenPath();
    // Ok without a choice keeps the path as it was.
    if (!before.IsEmpty() && MStringT<60>::CompareStringsCS(path, 0, landed, 0, INT_MAX) == 0 &&
        path.GetLength() == landed.GetLength())
        return;
    const MStringT<60> chosen = MPathFormat<0>::GetRelativePath(path, BasePath);
    SetPath(chosen);
    // OnChange runs only when the stored text differs from before, and after SetPath, so a handler
    // calling GetPath gets the new path.
    if (MStringT<60>::CompareStringsCS(chosen, 0, before, 0, INT_MAX) != 0 ||
        chosen.GetLength() != before.GetLength()) {
        MOnNotifyParams params;
        params.control = this;
        OnChange.Execute(MEventProcessor::Global(), params);
    }
}

void MDirectoryEdit::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    // Runs after the base class has loaded, so handlers see the restored state.
    ExecuteOnStateLoaded();
}
