// The installed-software lookup of MFile: it reads the registry as an element tree, so it is
// built with the XML tree rather than with the other file operations.
#include "io/MFile.h"

#include "io/MPathFormat.h"
#include "kernel/MCompany.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

MStringT<60> MFile::GetSystemInstallationFile()
{
    return MPathFormat<0>::AppendPath(SystemPath::Get(SystemPath::data), MStringT<60>("MInstallations.dat"));
}

bool MFile::IsSoftwareInstallationPath(MStringT<60> folder)
{
    return Exists(MPathFormat<0>::AppendPath(folder, MStringT<60>("setup.state")));
}

MStringT<60> MFile::GetSoftwareInstallationPath(MStringT<60> name)
{
    // The registry first; whatever is wrong with it leads to the default folders.
    try {
        MXmlItem registry(MStringT<60>("Installations"));
        registry.Load(GetSystemInstallationFile());
        MStringT<60> key = name;
        key.CutOffInsideT(MStringT<60>::CutOffClassificators::Whitespace{});
        if (registry.HasSubItem(key)) {
            const MStringT<60> path =
                registry.GetSubItem().GetAttribute(MStringAndHashT<24>("path"), MStringT<60>());
            if (IsSoftwareInstallationPath(path))
                return path;
        }
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MFile::GetSoftwareInstallationPath");
    }
    MStringT<60> path = MPathFormat<0>::AppendPath(
        MPathFormat<0>::AppendPath(SystemPath::Get(SystemPath::programfiles), MStringT<60>(MCompany)), name);
    if (IsSoftwareInstallationPath(path))
        return path;
    path.ReplaceAllT(MStringT<60>(MCompany) << MStringT<60>(" "), MStringT<60>(), 0);
    if (IsSoftwareInstallationPath(path))
        return path;
    throw MException("", "Software installation has not been found. Please use the newest installer.", 0);
}
