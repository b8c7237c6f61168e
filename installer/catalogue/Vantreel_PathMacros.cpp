#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "kernel/MException.h"
#include "kernel/MShowMessageBox.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItemIterators.h"

using namespace CatalogueAttributes;

void Vantreel::InitPathMacros()
{
    PathMacroNames.Clear();
    PathMacroValues.Clear();
    // Every well-known folder but the last ("logs").
    for (int folder = 0; folder < MFile::SystemPath::Count - 1; ++folder) {
        try {
            const MStringT<60> name = MFile::SystemPath::Names[folder];
            MStringT<60> path = MFile::SystemPath::Get(static_cast<MFile::SystemPath::Enum>(folder));
            AddPathMacro(MStringT<60>(name) << MStringT<60>("32"), path);
            path.ReplaceAllT(" (x86)", "", 1);
            AddPathMacro(name, path);
            AddPathMacro(MStringT<60>(name) << MStringT<60>("64"), path);
        } catch (const MException&) {
            // A folder that cannot be had gets no (or partial) macros; the others follow.
        }
    }
    AddPathMacro(".exe", MFile::PostfixEXE);

    MXmlItem::IteratorName directories;
    directories.Reset(InstallerDefinition, "directory");
    while (++directories) {
        MXmlItem& entry = *directories.GetCurrent();
        SetInt8(entry, "Available", GetInt(entry, "mac", 1) != 0 ? 1 : 0);
    }
    directories.Reset(InstallerDefinition, "directory");
    while (++directories) {
        MXmlItem& entry = *directories.GetCurrent();
        if (GetInt(entry, "Available", 1) == 0)
            continue;
        try {
            AddPathMacro(entry.GetExistingAttribute("id").GetString(),
                         entry.GetExistingAttribute("defaultmac").GetString());
        } catch (const MException& e) {
            MShowMessageBox(e.message);
        }
    }
}

void Vantreel::AddPathMacro(MStringT<60> name, MStringT<60> value)
{
    PathMacroNames.Add(MStringT<60>::Format("{{{0}}}").arg(name));
    PathMacroValues.Add(value);
}

MStringT<60> Vantreel::ExpandPathMacros(MStringT<60> text) const
{
    // A catalogue whose macros name each other would make the passes go on for ever (or double
    // the text each pass); a fixed number of passes and a length far beyond any real path stop it.
    for (int pass = 0; pass < kMaxMacroPasses; ++pass) {
        int lastReplaced = -1;
        for (int i = 0; i < PathMacroNames.GetCount(); ++i) {
            if (text.ReplaceAllT(PathMacroNames[i], PathMacroValues[i], 1) > 0)
                lastReplaced = i;
        }
        if (lastReplaced < 0)
            return text;
        if (pass == kMaxMacroPasses - 1 || text.GetLength() > kMaxExpandedLength)
            throw MException("",
                             MStringT<60>::Format("Path macro {0} does not resolve in \"{1}\".")
                                 .arg(PathMacroNames[lastReplaced])
                                 .arg(text),
                             0);
    }
    return text;
}
