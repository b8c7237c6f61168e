#pragma once
// The reply of the online preset exchange the benchmarks decode: "OK" and one line per preset,
// each about 10 kB packed (about 40 MB of hexadecimal text for 2,000), as a site would list
// submissions. Shared by the in-process benchmark and the whole-process program.
#include "presets/MPresetManager.h"

#include <random>
#include <string>

inline MVariant ExchangeBenchText(const std::string& text)
{
    MVariant value;
    value.SetString(MStringT<60>(text.c_str()));
    return value;
}

inline std::string MakeExchangeReply(int presets)
{
    std::string body = "OK\n";
    std::mt19937 random(73);
    std::string settings(16800, 'a');
    for (int i = 0; i < presets; ++i) {
        MXmlItem root(MStringT<60>("kindpresets"));
        MXmlItem& preset = root.AddSubItem(MStringT<60>("preset"));
        preset.SetAttribute(MStringAndHashT<24>("name"), ExchangeBenchText("Preset " + std::to_string(i)));
        preset.SetAttribute(MStringAndHashT<24>("info"), ExchangeBenchText("Author: Bench"));
        // Random settings, so packing cannot fold them away.
        for (char& c : settings)
            c = static_cast<char>('a' + random() % 26);
        preset.AddSubItem(MStringT<60>("state"))
            .SetAttribute(MStringAndHashT<24>("data"), ExchangeBenchText(settings));
        MPresetManager::Compress(root);
        preset.SetAttribute(MStringAndHashT<24>("ExchangeIndex"), ExchangeBenchText("2031-02-03 04:05:06"));
        preset.SetAttribute(MStringAndHashT<24>("PresetID"), ExchangeBenchText("kind"));
        body += MPresetManager::EncodeExchangePreset(preset).GetSTDString() + "\n";
    }
    return body;
}
