#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "kernel/MException.h"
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
            // Named, not made: a folder appears when something is written into it.
            MStringT<60> path = MFile::SystemPath::Locate(static_cast<MFile::SystemPath::Enum>(folder));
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
            ReportError(e.message);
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
    // A catalogue whose macros name each other would make the passes go on for ever, and a value
    // naming a macro twice doubles the text at each insertion, within one pass: a fixed number
    // of passes, and a length checked before every insertion, stop both.
    const auto refuse = [&text](const MStringT<60>& name) {
        throw MException(
            "", MStringT<60>::Format("Path macro {0} does not resolve in \"{1}\".").arg(name).arg(text), 0);
    };
    for (int pass = 0; pass < kMaxMacroPasses; ++pass) {
        int lastReplaced = -1;
        for (int i = 0; i < PathMacroNames.GetCount(); ++i) {
            const MStringT<60>& name = PathMacroNames[i];
            const MStringT<60>& value = PathMacroValues[i];
            // Names match ignoring ASCII case; inserted text is not searched again this time.
            for (int at = text.SearchT(name, 0); at >= 0; at = text.SearchT(name, at + value.GetLength())) {
                if (text.GetLength() - name.GetLength() + value.GetLength() > kMaxExpandedLength)
                    refuse(name);
                text.Delete(at, name.GetLength());
                text.InsertT(at, value);
                lastReplaced = i;
            }
        }
        if (lastReplaced < 0)
            return text;
        if (pass == kMaxMacroPasses - 1)
            refuse(PathMacroNames[lastReplaced]);
    }
    return text;
}
