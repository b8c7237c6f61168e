#include "gui/core/MPresetBase.h"

#include "kernel/MShowMessageBox.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

MPresetBase::~MPresetBase() = default;

bool MPresetBase::IsPresetContentNeedData()
{
    return false;
}

bool MPresetBase::SavePreset(MXmlItem& preset, int index, MControl*, char silent, const MStringT<60>& name)
{
    if (silent != 0)
        return true;
    const MStringT<60> proposed =
        name.IsEmpty() ? MStringT<60>(MStringT<60>::Format("Preset {0}").arg(index + 1)) : name;
    const MStringT<60> info = preset.GetAttribute(MStringAndHashT<24>("info"), MStringT<60>());
    // The message box cannot take an answer: the proposal stands as if confirmed unchanged.
    MShowMessageBox(MStringT<60>::Format("Enter the name of the new preset\n\n{0}\n\nInformation\n{1}")
                        .arg(proposed)
                        .arg(info));
    MVariant text;
    text.SetString(proposed);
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
