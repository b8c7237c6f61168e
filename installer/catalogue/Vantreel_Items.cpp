#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MRelativePath.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MSystemInformation.h"
#include "xml/MXmlItemIterators.h"

#include <climits>
#include <string>
#include <unordered_map>

using namespace CatalogueAttributes;

namespace {

// The maker's support address named in the architecture messages.
constexpr char kSupportAddress[] = "support@quorvane.com";

MVariant TextValue(const MStringT<60>& text)
{
    MVariant value;
    value.SetString(text);
    return value;
}

// The children of one element name by their "name" (case counts), the first of each name: one
// walk for the whole package list instead of one per package.
class NamedChildren
{
public:
    NamedChildren(MXmlItem& parent, const MStringT<60>& element)
    {
        MXmlItem::IteratorName children;
        children.Reset(parent, element);
        while (++children)
            Add(children.GetCurrent()->GetAttribute("name", ""), *children.GetCurrent());
    }
    // Null if none.
    MXmlItem* Find(const MStringT<60>& name) const
    {
        const auto found = mByName.find(name.GetSTDString());
        return found != mByName.end() ? found->second : nullptr;
    }
    // A child added after the walk; an earlier one of the same name stays first.
    void Add(const MStringT<60>& name, MXmlItem& child) { mByName.emplace(name.GetSTDString(), &child); }

private:
    std::unordered_map<std::string, MXmlItem*> mByName;
};

} // namespace

void Vantreel::BuildAddonItems()
{
    AddonItems.clear();
    MXmlItem::IteratorName entries;
    entries.Reset(AddonList, "item");
    while (++entries) {
        MXmlItem& entry = *entries.GetCurrent();
        const MStringT<60> name = entry.GetExistingAttribute("name").GetString();
        MXmlItem& settings = AddonSettings.GetSubItem("item", "name", TextValue(name));
        AddonItems.push_back(std::make_unique<MItem>(*this, entry, settings));
    }
}

MStringList Vantreel::GetPluginFolderNames() const
{
    MStringList names;
    for (const MPluginItem& plugin : PluginItems)
        plugin.AppendDetectItems(names);
    return names;
}

void Vantreel::BuildPluginItems()
{
    PluginItems.clear();
    MXmlItem::IteratorName categories;
    categories.Reset(InstallerDefinition, "category");
    int categoryIndex = 0;
    while (++categories) {
        MXmlItem& category = *categories.GetCurrent();
        const MStringT<60> categoryName = category.GetAttribute("name", "");
        MXmlItem::IteratorName entries;
        entries.Reset(category, "item");
        while (++entries) {
            MXmlItem& entry = *entries.GetCurrent();
            const MStringT<60> name = entry.GetExistingAttribute("name").GetString();
            MXmlItem& settings = PluginSettings.GetSubItem("item", "name", TextValue(name));
            PluginItems.emplace_back(*this, entry, settings, categoryName, categoryIndex);
        }
        ++categoryIndex;
    }
}

void Vantreel::FillPackageItems()
{
    PackageItems.clear();
    WriteToLog(MStringT<60>::Format("\nDetected architecture index: {0}").arg(ArchitectureIndex));
    WriteToLog(MSystemInformation::GetSystemInfo());
    int enabledCount = 0;
    const NamedChildren database(PackageDatabase, "packages");
    NamedChildren packageSettings(PackageSettings, "item");
    MXmlItem::IteratorName entries;
    entries.Reset(InstallerDefinition, "files");
    while (++entries) {
        MXmlItem& entry = *entries.GetCurrent();
        MStringT<60> path = entry.GetExistingAttribute("path").GetString();
        if (path.SearchCST("ROREradozo", 0) >= 0)
            path.InsertT(0, "PKG/");
        // The path becomes a folder below the settings folder and part of server paths: one
        // that could leave them is refused here, before anything is joined to it.
        if (!MRelativePath::IsSafe(path)) {
            WriteToLog(MStringT<60>::Format("   Package path \"{0}\" refused: not a plain relative path.")
                           .arg(path));
            continue;
        }
        // Nor may its folder be one the settings folder keeps for itself (the state records).
        if (IsPrivateSettingsName(MRelativePath::Split(path)[0])) {
            WriteToLog(MStringT<60>::Format("   Package path \"{0}\" refused: the installer's own folder.")
                           .arg(path));
            continue;
        }
        MStringT<60> name = path;
        name.ReplaceAllT("PKG/", "", 1);
        SetArchitectureToKernelPackage(entry, enabledCount);
        name.ReplaceAll(MChar('/'), MChar('_'));
        const MStringT<60> flags = entry.GetAttribute("flags", "");
        MXmlItem* databaseEntry = database.Find(name);
        MXmlItem* settings = packageSettings.Find(name);
        if (settings == nullptr) {
            settings = &PackageSettings.AddSubItem("item");
            SetText(*settings, "name", name);
            packageSettings.Add(name, *settings);
        }
        PackageItems.push_back(
            std::make_unique<MPackageItem>(*this, entry, *settings, databaseEntry, name, path, flags));
    }
    if (enabledCount == 1)
        return;
    LogIncompatibleArchitectureError(enabledCount);
    // The baseline build runs on every processor: enable it, disable the AVX2 build.
    for (const auto& item : PackageItems) {
        MXmlItem& entry = item->Entry;
        if ((entry.HasAttribute("mac") && entry.GetAttribute().GetInt64() == 0) ||
            !EqualsFolded(entry.GetAttribute("name", ""), "Kernel"))
            continue;
        if (EqualsFolded(entry.GetAttribute("archmax", ""), "avx2"))
            SetInt32(entry, "archenabled", 1);
        else if (EqualsFolded(entry.GetAttribute("archmin", ""), "avx2"))
            SetInt32(entry, "archenabled", 0);
    }
}

void Vantreel::SetArchitectureToKernelPackage(MXmlItem& entry, int& enabledCount)
{
    const bool hasMin = entry.HasAttribute("archmin");
    const bool hasMax = entry.HasAttribute("archmax");
    if (!hasMin && !hasMax)
        return;
    SetInt32(entry, "archenabled", 0);
    if (entry.HasAttribute("mac") && entry.GetAttribute().GetInt64() == 0)
        return;
    const MStringT<60> minText = entry.GetAttribute("archmin", "");
    const MStringT<60> maxText = entry.GetAttribute("archmax", "");
    int low = 0;
    int high = INT_MAX;
    const char* label = "archmax=avx2";
    if (minText.IsEmpty()) {
        high = MSystemInformation::GetArchitectureIndex(maxText);
    } else if (maxText.IsEmpty()) {
        low = MSystemInformation::GetArchitectureIndex(minText);
        label = "archmin=avx2";
    } else {
        low = MSystemInformation::GetArchitectureIndex(minText);
        high = MSystemInformation::GetArchitectureIndex(maxText);
    }
    if (low <= ArchitectureIndex && ArchitectureIndex < high) {
        WriteToLog(MStringT<60>("\nUsing kernel type: ") << MStringT<60>(label));
        SetInt32(entry, "archenabled", 1);
        ++enabledCount;
        return;
    }
    WriteToLog(MStringT<60>("\nDisabling kernel type: ") << MStringT<60>(label));
}

void Vantreel::LogIncompatibleArchitectureError(int enabledCount)
{
    MStringT<60> text =
        enabledCount <= 0
            ? "The installer couldn't find executables for the architecture of this machine. Trying "
              "to use most suitable executables for this machine. Please contact our support via "
            : "Internal installer error - more than one executable matches architecture of this "
              "machine. Trying to use most suitable executables for this machine. Please contact "
              "our support via ";
    text << MStringT<60>(kSupportAddress)
         << MStringT<60>(
                " and send us information about this computer with this screenshot.<p>System information:")
         << MSystemInformation::GetSystemInfo();
    WriteToLog(text);
}
