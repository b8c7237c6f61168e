/*
 * Stores a base style's five main colours and two flags as preset attributes, restores them, and
 * draws a preset's colours as a strip of cells. Saving and loading go through the style pointer,
 * which must be set first. Reading a scheme by index needs no style: Install registers a function
 * that names the style, loads the XML and unpacks one preset, in that order.
 */
#include "presets/MBaseStylePresetManager.h"

#include "graphics/MBitmap.h"
#include "gui/content/MContent.h"
#include "gui/style/MBaseStyle.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <memory>

namespace {
MStringAndHashT<24> Key(const MStringT<60>& name)
{
    return MStringAndHashT<24>(name);
}

MStringT<60> MainColorKey(int i)
{
    return MStringFormatter("MainColor{0}").arg(i).GetText();
}
} // namespace

bool MBaseStylePresetManagerBase::GetPresetContent(MXmlItem& preset, MContent& content, MControl&)
{
    MArray<MColor, 5, 0> colours;
    MBaseStyle::LoadMainColors(preset, colours);
    // The content is given this shared pointer as well as the bitmap, since the local one is gone
    // on return.
    auto bitmap = std::make_shared<MBitmap>();
    bitmap->Create({5 * CellSize.x, CellSize.y});
    // Integer division picks the colour: at a cell width of 24, x = 23 still gives colour 0, x =
    // 24 gives colour 1 and x = 119 gives colour 4.
    for (int y = 0; y < CellSize.y; ++y)
        for (int x = 0; x < 5 * CellSize.x; ++x)
            bitmap->GetPixels()[y * 5 * CellSize.x + x] = colours[x / CellSize.x];
    MContentData& data = content.MakeWritable();
    data.Set(*bitmap);
    data.SetKeptObject(bitmap);
    return true;
}

bool MBaseStylePresetManagerBase::SavePreset(MXmlItem& preset, int, MControl*, char, const MStringT<60>&)
{
    // The configured colours are written, not MainColors, under the keys MainColor0 to MainColor4.
    for (int i = 0; i < 5; ++i)
        preset.SetAttribute(Key(MainColorKey(i)),
                            MXmlStore::ToVariant(Style->ConfiguredMainColors[i].GetString()));
    preset.SetAttribute(Key("InvertColors"), MXmlStore::ToVariant(static_cast<int8_t>(Style->Inverted != 0)));
    preset.SetAttribute(Key("EnableUpperCase"),
                        MXmlStore::ToVariant(static_cast<int8_t>(Style->UpperCase != 0)));
    return true;
}

bool MBaseStylePresetManagerBase::LoadPreset(MXmlItem& preset, MControl*)
{
    MBaseStyle::LoadMainColors(preset, Style->ConfiguredMainColors);
    // Replaces whatever the working colours held, so both sets agree after a load.
    Style->MainColors = Style->ConfiguredMainColors;
    // A preset lacking a flag's attribute takes the fallback: not inverted, upper case on.
    const auto flag = [&preset](const char* name, int fallback) {
        return preset.HasAttribute(Key(name)) ? preset.GetExistingAttribute(Key(name)).GetInt32() : fallback;
    };
    Style->Inverted = static_cast<uint8_t>(flag("InvertColors", 0));
    Style->UpperCase = static_cast<uint8_t>(flag("EnableUpperCase", 1));
    return true;
}

MBaseStylePresetManager::MBaseStylePresetManager()
{
    MPresetManager::Initialize(*this, "StyleSettings", nullptr, MStringT<60>());
}

MBaseStylePresetManager::~MBaseStylePresetManager() = default;

void MBaseStylePresetManager::SetStyleName(MStringT<60> name)
{
    // Names differing only in removed characters share one file: "Dark Blue" and "DarkBlue" both
    // give StyleSettings_DarkBlue.
    name.CutOffInsideT<MStringT<60>::CutOffClassificators::AllExceptAlpha>();
    MPresetManager::Initialize(*this, MStringFormatter("StyleSettings_{0}").arg(name).GetText(), nullptr,
                               MStringT<60>());
}

void MBaseStylePresetManager::GetPresetExtracted(int index, MXmlItem& out)
{
    MPointerList<MXmlItem, 0> list;
    GetPresetList(FileTree, list, 1);
    // With three presets, 0 to 2 pass while -1 and 3 throw; an empty list rejects every index.
    if (index < 0 || index >= list.GetCount())
        throw MException("", "Preset hasn't been found.", 0);
    LoadPresetXML(*list[index], out);
}

void MBaseStylePresetManager::Install()
{
    MBaseStyle::LoadColorScheme = [](const MStringT<60>& styleName, int index, MXmlItem& out) {
        // A fresh manager per call carries no style name or loaded presets over from an earlier
        // one.
        MBaseStylePresetManager manager;
        manager.SetStyleName(styleName);
        manager.LoadXML();
        manager.GetPresetExtracted(index, out);
    };
}
