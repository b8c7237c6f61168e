// The envelope menu's CSV export and import: one point per line "x;y". An import is read whole and
// put in under one write hold; an export is written beside the file and renamed over it.

#include "editors/MEnvelopeGraphMenu.h"

#include "editors/detail/EnvelopeMenuCommands.h"
#include "editors/detail/EnvelopePointSources.h"
#include "gui/controls/MCheckBox.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MException.h"

#include <algorithm>

namespace {

// Both dialogs keep one remembered folder.
const char* const kCSVDialogName = "ImportCSV";
// The file dialogs' standard option set.
constexpr short kCSVDialogOptions = 0x3e;
// Texts shown as plain text.
constexpr char kCSVTextFlags = 24;

} // namespace

namespace EnvelopeMenuCommands {

ChangedFunction RefillAndPublish(MEnvelopeGraphMenu& menu)
{
    return [&menu](bool replaced) {
        if (replaced)
            menu.Graph.GetSelectedItems(menu.Points);
        menu.ExecuteOnChange();
    };
}

void ExportCSV(MControl& parent, MEnvelopeGraph& graph)
{
    MFileFilter filter;
    filter.Add(MStringT<60>("CSV files"), MStringT<60>("csv"));
    MFileDialog dialog(parent, kCSVDialogName, 1, "Export a CSV file", filter, "/",
                       MSet<short>(kCSVDialogOptions));
    if (dialog.DoModal() != MModalValue::Ok || graph.Envelope == nullptr)
        return;
    try {
        const auto positions = EnvelopePointSources::CopyPositions(*graph.Envelope);
        // Written aside and renamed: a failed write never leaves half a file over an old one.
        MFile::SaveThroughTemporaryFile(dialog.GetFilePath(), [&](MStream& stream) {
            EnvelopePointSources::WriteCSV(stream, positions);
        });
    } catch (const MException& error) {
        MShowError(parent, MContent(error.message, MSet<char>(kCSVTextFlags)));
    }
}

void ImportCSV(MControl& parent, MEnvelopeGraph& graph, const ChangedFunction& changed)
{
    MFileFilter filter;
    filter.Add(MStringT<60>("CSV files"), MStringT<60>("csv;txt"));
    MFileDialog dialog(parent, kCSVDialogName, 0, "Import a CSV file", filter, "/",
                       MSet<short>(kCSVDialogOptions));
    char replace = 1;
    auto* check = new MCheckBox(*dialog.Custom, "Replace", MContent("Replace existing points", kCSVTextFlags),
                                MTypeStorage<char, char>::Binding(&replace));
    check->SetHelpMessage(
        "<name>Replace existing points</name> option makes the import replace the existing "
        "points. If you switch this off, the new points will be added to the current set of "
        "points.");
    // The dialog keeps its controls' states by its name; this choice starts on every time.
    check->SetFlag2(MControlFlags2::EnableSaveState, false);
    (new MLayoutTop(*dialog.Custom))->Add(*check);
    if (dialog.DoModal() != MModalValue::Ok || graph.Envelope == nullptr)
        return;
    MEnvelope& envelope = *graph.Envelope;
    const bool replacing = replace != 0;
    int count = 0;
    try {
        // The whole file first: a read error leaves the envelope as it was, and readers of the
        // envelope wait for one swap, not for the file.
        const int room = graph.MaxPointCount - (replacing ? 0 : envelope.GetCount());
        EnvelopePointSources::PointList points;
        {
            MFileStream stream(dialog.GetFilePath(), MSet<unsigned char>(MFileMode::Read));
            points = EnvelopePointSources::ReadCSV(stream, EnvelopePointSources::Range(envelope),
                                                   std::max(room, 0));
        }
        count = EnvelopePointSources::CommitPoints(envelope, points, replacing, graph.MaxPointCount);
    } catch (const MException& error) {
        MShowError(parent, MContent(error.message, MSet<char>(kCSVTextFlags)));
        return;
    }
    changed(replacing);
    MShowInfo(parent, MContent(MStringT<60>::Format("{0} points have been imported.").arg(count),
                               MSet<char>(kCSVTextFlags)));
}

} // namespace EnvelopeMenuCommands

void MEnvelopeGraphMenu::OnExportCSV(MOnNotifyParams&)
{
    EnvelopeMenuCommands::ExportCSV(*this, Graph);
}

void MEnvelopeGraphMenu::OnImportCSV(MOnNotifyParams&)
{
    EnvelopeMenuCommands::ImportCSV(*this, Graph, EnvelopeMenuCommands::RefillAndPublish(*this));
}
