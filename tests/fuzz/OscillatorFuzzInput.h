#pragma once

// What the oscillator fuzz targets share: a sandbox for sample paths and the input read as a
// list of attributes, one "name=value" a line ("/name=value" makes a child element carrying
// "value").

#include "kernel/MException.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

inline MStringT<60> OscillatorFuzzText(const std::string& bytes)
{
    return MStringT<60>(bytes.c_str());
}

/// A folder of its own with "pipe.wav" (a FIFO), "folder.wav" (a folder) and "tone.wav" (a
/// 64-sample mono 16-bit WAV); made once per process.
inline const std::string& Sandbox()
{
    static const std::string folder = [] {
        const char* base = std::getenv("TEST_TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp/") + "/oscfuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mkfifo((pattern + "/pipe.wav").c_str(), 0600);
        mkdir((pattern + "/folder.wav").c_str(), 0700);
        std::ofstream wav(pattern + "/tone.wav", std::ios::binary);
        const auto put32 = [&wav](uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
        const auto put16 = [&wav](uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
        wav.write("RIFF", 4);
        put32(36 + 128);
        wav.write("WAVEfmt ", 8);
        put32(16);
        put16(1);
        put16(1);
        put32(48000);
        put32(96000);
        put16(2);
        put16(16);
        wav.write("data", 4);
        put32(128);
        for (int i = 0; i < 64; ++i)
            put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(20000 * std::sin(i * 0.19634954)))));
        return pattern;
    }();
    return folder;
}

/// The attributes and child elements the input lists; a sample path is moved into the sandbox.
inline void FillOscillatorPreset(MXmlItem& preset, const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        const std::string name = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (name == "SampleFilePath")
            value = Sandbox() + "/" + value.substr(value.rfind('/') + 1);
        try {
            if (name[0] == '/' && name.size() > 1)
                preset.AddSubItem(OscillatorFuzzText(name.substr(1)))
                    .SetAttribute(MStringAndHashT<24>("value"),
                                  MXmlStore::ToVariant(OscillatorFuzzText(value)));
            else
                preset.SetAttribute(MStringAndHashT<24>(OscillatorFuzzText(name)),
                                    MXmlStore::ToVariant(OscillatorFuzzText(value)));
        } catch (const MException&) {
        }
    }
}
