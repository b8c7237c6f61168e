/*
 * Supplies the default behaviour of an object with presets, where a preset is an XML item.
 * SavePreset settles a name and information text and writes both as attributes, and
 * GetPresetContent later turns the name into a list entry. Loading and randomising do nothing
 * here, so a class that keeps real settings has to override LoadPreset and store its own data
 * beside these attributes.
 */
#include "gui/core/MPresetBase.h"

#include "gui/content/MContent.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

MPresetBase::~MPresetBase() = default;

bool MPresetBase::IsPresetContentNeedData()
{
    return false;
}

bool MPresetBase::GetPresetContent(MXmlItem& preset, MContent& content, MControl&)
{
    const MStringAndHashT<24> key("name");
    if (!preset.HasAttribute(key))
        return false;
    const MStringT<60> name = preset.GetAttribute(key, MStringT<60>());
    content = MContent(name.IsEmpty() ? MStringT<60>("Unnamed preset") : name, MSet<char>(24));
    return true;
}

bool MPresetBase::SavePreset(MXmlItem& preset, int index, MControl* control, char silent,
                             const MStringT<60>& name)
{
    // Leaves before preset is touched: name is ignored and no attribute is written.
    if (silent != 0)
        return true;
    // index counts from zero, so index 0 proposes "Preset 1".
    MStringT<60> chosen =
        name.IsEmpty() ? MStringT<60>(MStringT<60>::Format("Preset {0}").arg(index + 1)) : name;
    MStringT<60> info = preset.GetAttribute(MStringAndHashT<24>("info"), MStringT<60>());
    for (;;) {
        // Without a control there is nothing to open the dialog over: the proposal stands.
        const bool confirmed =
            control == nullptr || MShowEditTextAndInfo(*control, "Enter the name of the new preset", chosen,
                                                       "Information", info, 1, MCharFilter::All, 0);
        // Cancelling returns before the first SetAttribute, so a preset being replaced keeps its
        // old name and information.
        if (!confirmed)
            return false;
        if (!chosen.IsEmpty())
            break;
    }
    MVariant text;
    text.SetString(chosen);
    preset.SetAttribute(MStringAndHashT<24>("name"), text);
    text.SetString(info);
    preset.SetAttribute(MStringAndHashT<24>("info"), text);
    return true;
}

bool MPresetBase::LoadPreset(MXmlItem&, MControl*)
{
    return false;
}

void MPresetBase::RandomizeUsingPresets() {}
