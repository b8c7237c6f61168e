// Files a window writes for its user or for support: the PDF manual and the control structure.
#include "gui/core/MControl.h"

#include "gui/core/MWindows.h"
#include "gui/core/detail/SafeFileName.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/dialogs/MProgressWindow.h"
#include "gui/help/MDocumentationMarkup.h"
#include "gui/layouts/MLayout.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringList.h"
#include "xml/MXmlItem.h"

#include <algorithm>

#include <sys/wait.h>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {
// Writes two kinds of files and shows an MException to the user instead of passing it to the
// caller. For the PDF manual it generates a documentation page, runs an external converter on it
// within a time limit and opens the result, which is accepted only if the file exists and is not
// empty. The control structure is an XML dump: a recursive walk fills one element per control in
// memory, and the finished tree is then saved under the log path.
constexpr char kConverter[] = "wkhtmltopdf";

MStringT<60> PdfFileName(const MStringT<60>& id)
{
    MStringT<60> stem = id;
    stem.ReplaceAllT(MStringT<60>("Quorvane "), MStringT<60>(), 0);
    const MStringT<60> suffix(MWindows::EnableDocumentation == 2 ? "_intro.pdf" : ".pdf");
    // Unsafe characters are replaced before the cut, so the byte limit applies to the final text,
    // and the suffix follows the cut so the extension survives. With ".pdf" the stem gets at most
    // 251 bytes, with "_intro.pdf" 245.
    MStringT<60> name =
        MCutToUTF8Bytes(MControlFileNames::ReplaceUnsafeCharacters(stem), 255 - suffix.GetLength());
    name << suffix;
    return name;
}

// The exit code, or the signal as a negative number.
int ExitStatus(int status)
{
    // Takes a raw wait status, not an exit code: on Linux 256 stands for exit code 1 and gives 1,
    // while a process ended by signal 9 gives -9.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : status;
}

void StructureText(MXmlItem& element, const char* name, const MStringT<60>& text)
{
    MVariant value;
    value.SetString(text);
    element.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), value);
}

void StructureNumber(MXmlItem& element, const char* name, int number)
{
    MStringT<60> text;
    text.InitializeInt(number, 10, 0, u'0');
    StructureText(element, name, text);
}

void StructurePair(MXmlItem& element, const char* name, MVector2DT<int> pair)
{
    StructureText(element, name,
                  MStringFormatter(MStringT<60>("{0.6},{1.6}")).arg(pair.x).arg(pair.y).GetText());
}

// A flag is written only when it differs from its default.
void StructureFlag(MXmlItem& element, const char* name, bool on, bool byDefault)
{
    // A reader of the file has to know the defaults: Plastic appears only as 1, Visible only as 0.
    if (on != byDefault)
        StructureNumber(element, name, on ? 1 : 0);
}
} // namespace

// --- The PDF manual ------------------------------------------------------------------------------

int32_t MControl::DocumentationConverterWaitMs = 120000;

// The caller cannot tell whether a manual was made. When the error is shown the progress window is
// already gone, because leaving the try block destroys it.
void MControl::GenerateDocPDF()
{
    try {
        MProgressWindow progress(*this, MContent("Generating documentation", 24), 0, 2, 0, 0, 1,
                                 MStringT<60>());
        progress.Show();
        const MStringT<60> page = GenerateDoc(0);
        progress.Increase(1);
        const MStringT<60> folder = GetDocumentationPathPDF();
        MFile::CreatePath(folder);
        const MStringT<60> pdf = MPathFormat<0>::AppendPath(folder, PdfFileName(ID));
        // A PDF left from an earlier run must not pass for this run's.
        if (MFile::Exists(pdf))
            MFile::Delete(pdf);
        MStringT<60> converting("Converting output to ");
        converting << pdf;
        progress.SetText(MContent(converting, 24));
        // The page's pictures are local files, which the converter reads only when allowed; it runs
        // in the page's folder, so the process's own current folder is never changed.
        const MStringT<60> pageFolder = MPathFormat<0>::ExtractPath(page);
        MStringList arguments;
        // Options come first, with --allow taking the folder after it, then input and output. The
        // page goes by its bare file name, which works because the converter runs in pageFolder.
        for (const MStringT<60>& argument :
             {MStringT<60>("--zoom"), MStringT<60>("2"), MStringT<60>("--allow"), pageFolder,
              MPathFormat<0>::ExtractFileName(page), pdf})
            arguments.Add(argument);
        // Waits for the converter up to the limit; -1 means the limit passed. Any other status
        // only goes into the error text and does not decide success.
        const int status = MFile::StartProgram(MStringT<60>(kConverter), &arguments,
                                               DocumentationConverterWaitMs, pageFolder, MLateProgram::End);
        if (status == -1) {
            // The converter has been ended; what it wrote so far is no manual.
            if (MFile::Exists(pdf))
                MFile::Delete(pdf);
            throw MException(
                MStringT<60>(),
                MStringFormatter(MStringT<60>("The converter \"{0}\" did not finish writing \"{1}\" "
                                              "within {2} seconds and was stopped."))
                    .arg(MStringT<60>(kConverter))
                    .arg(pdf)
                    .arg(DocumentationConverterWaitMs / 1000),
                0);
        }
        // The converter may end with 1 on load warnings and still have written the whole file.
        if (!MFile::Exists(pdf) || MFile::GetFileSize(pdf) <= 0)
            throw MException(MStringT<60>(),
                             MStringFormatter(MStringT<60>("Could not write the PDF manual \"{0}\": \"{1}\" "
                                                           "ended with status {2}."))
                                 .arg(pdf)
                                 .arg(MStringT<60>(kConverter))
                                 .arg(ExitStatus(status)),
                             0);
        progress.Increase(1);
        MFile::ExecuteBrowser(pdf);
    } catch (const MException& error) {
        MShowError(*this, MContent(error.message, 24));
    }
}

// --- The control structure -----------------------------------------------------------------------

void MControl::GenerateControlStructure()
{
    MWaitCursor::SetWait();
    try {
        MStringT<60> name("ControlStructure_");
        name << MControlFileNames::ReplaceUnsafeCharacters(ID) << MStringT<60>(".xml");
        const MStringT<60> path = MFile::GetLogPath(MCutToUTF8Bytes(name, 255));
        MXmlItem root(MStringT<60>("ControlStructure"));
        // The whole tree is built in memory first, so an exception during the walk leaves an
        // earlier file untouched.
        GenerateControlStructure_(root);
        MFile::SaveThroughTemporaryFile(path, [&root](MStream& out) { root.SaveXML(out, 0, 0); });
    } catch (const MException& error) {
        // Reset before the message opens, so the user does not have to answer it under a wait
        // cursor.
        MWaitCursor::SetNormal();
        MShowError(*this, MContent(error.message, 24));
        return;
    }
    MWaitCursor::SetNormal();
}

// Unlike the state walk, this one also takes in children without an id or a save flag.
void MControl::GenerateControlStructure_(MXmlItem& element)
{
    StructureText(element, "ID", ID);
    StructureNumber(element, "SUBCONTROLS", GetSubControlTotalCount());
    // IsVisible also looks at the parents and at an empty size, while VisibleControl is the
    // control's own flag. A visible button in a hidden panel gets Visible 0 and no VisibleControl.
    // Enabled likewise depends on the parents.
    StructureFlag(element, "Visible", IsVisible(), true);
    StructureFlag(element, "VisibleControl", HasFlag(F::Visible), true);
    StructureFlag(element, "Enabled", IsEnabled(), true);
    StructureFlag(element, "Plastic", HasFlag(F::Plastic), false);
    StructureFlag(element, "UseParentHelp", HasFlag(F::UseParentHelp), false);
    StructureFlag(element, "HelpRoot", HasFlag(F::HelpRoot), false);
    StructureFlag(element, "ShowSubControlHelp", HasFlag(F::ShowSubControlHelp), true);
    StructureFlag(element, "EnabledSubControls", HasFlag2(F2::SubControlsEnabled), true);
    StructureFlag(element, "Collapsed", IsCollapsed(), false);
    // Bit 1 is horizontal and bit 2 vertical: a result of 1 writes only ResizableY, as 0.
    const uint8_t resizable = DetectResizability();
    StructureFlag(element, "ResizableX", (resizable & 1) != 0, true);
    StructureFlag(element, "ResizableY", (resizable & 2) != 0, true);
    StructurePair(element, "Pos", Position);
    StructurePair(element, "MinSize", MinimalSize);
    // For a collapsed control this is the size it takes up: Size 80 by 200 with CollapsedSize 100
    // by 24 gives 100 by 24.
    StructurePair(element, "Size",
                  IsCollapsed() ? MVector2DT<int>{std::max(Size.x, CollapsedSize.x), CollapsedSize.y} : Size);
    StructurePair(element, "TotalPos", AbsolutePosition);
    StructurePair(element, "LayoutRatio", LayoutRatio);
    if (ClientLayoutControl != nullptr)
        StructureText(element, "ClientLayout", ClientLayoutControl->ID);
    // The ids go into the element's value, not an attribute, each followed by a separator:
    // controls a and b give "a, b, ".
    for (MLayout* layout : Layouts) {
        MStringT<60> placed;
        for (MControl* control : layout->Controls)
            placed << control->ID << MStringT<60>(", ");
        MVariant value;
        value.SetString(placed);
        element.AddSubItem(MStringT<60>("layout")).GetValue() = value;
    }
    // Each child gets a newly added element, so siblings that share an id stay apart.
    for (MControl* child : Children)
        child->GenerateControlStructure_(element.AddSubItem(MStringT<60>("control")));
}
