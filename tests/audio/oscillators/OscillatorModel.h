#pragma once

#include "audio/oscillators/MOscillator.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The independent Python model of the oscillator (osc_model.py) run once per set of cases:
// its shape tables and its Normal-mode renders of the given case lines ("key=value" words).
struct OscillatorModelResult
{
    std::vector<double> shapes;   // 16 x 8192
    std::vector<double> steps;    // 37 x 1024
    std::vector<double> renders;  // 8192 per case
    std::vector<float> generated; // 256 magnitudes and 256 phases per generator case
};

inline OscillatorModelResult RunOscillatorModel(const std::vector<std::string>& cases,
                                                const std::vector<std::string>& generatorCases = {})
{
    static int run = 0;
    const std::string folder = ScratchFolder() + "osc" + std::to_string(run++);
    std::system(("mkdir -p '" + folder + "'").c_str());
    std::string lines;
    for (const std::string& line : cases)
        lines += line + "\n";
    if (!cases.empty())
        WriteAudioFileBytes(folder + "/cases.txt", lines);
    std::string generatorLines;
    for (const std::string& line : generatorCases)
        generatorLines += line + "\n";
    if (!generatorCases.empty())
        WriteAudioFileBytes(folder + "/generator.txt", generatorLines);
    const char* source = std::getenv("VANTREEL_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tests/audio/oscillators/osc_model.py";
    EXPECT_EQ(std::system(("python3 '" + script + "' '" + folder + "'").c_str()), 0);
    OscillatorModelResult result;
    result.shapes = ReadValues<double>(folder + "/shapes.f64");
    result.steps = ReadValues<double>(folder + "/steps.f64");
    if (!cases.empty())
        result.renders = ReadValues<double>(folder + "/renders.f64");
    if (!generatorCases.empty())
        result.generated = ReadValues<float>(folder + "/generator.f32");
    return result;
}

// The largest absolute difference between n floats and n doubles.
inline double LargestDifference(const float* a, const double* b, int n)
{
    double d = 0;
    for (int i = 0; i < n; ++i)
        d = std::fmax(d, std::fabs(a[i] - b[i]));
    return d;
}
