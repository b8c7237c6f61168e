#include "gui/values/MValueUnits.h"

#include "gui/values/MValueTextEditors.h"
#include "kernel/MLocale.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MUnitTexts.h"

#include <algorithm>
#include <cmath>

const char* const MOscillatorShapeNames[16] = {
    "Exponential", "Triangle",  "Sine power 8",   "Sine power 4", "Sine square",
    "Sine",        "Harmonics", "More harmonics", "Disharmonics", "Sine square root",
    "Sine 4-root", "Rectangle", "Rect-saw",       "Saw",          "Noise",
    "Mess"};

MStringT<60> MOscillatorShapeNameText(double position)
{
    // Negative and non-numbers count as shape 0; the blend share is rounded half to even.
    const double p = position > 0 ? std::min(position, 15.0) : 0.0;
    if (p >= 15)
        return MOscillatorShapeNames[15];
    const int shape = static_cast<int>(p);
    const int share = static_cast<int>(std::nearbyint((p - shape) * 100));
    if (share == 0)
        return MOscillatorShapeNames[shape];
    if (share == 100)
        return MOscillatorShapeNames[shape + 1];
    return MStringFormatter("{0}% {1}, {2}% {3}")
        .arg(100 - share)
        .arg(MOscillatorShapeNames[shape])
        .arg(share)
        .arg(MOscillatorShapeNames[shape + 1]);
}

MOscillatorShapeTextFunction MOscillatorShapeText = MOscillatorShapeNameText;

MStringT<60> MValuePercents::UnitText(double x) const
{
    return Locale.PercentsToString(x);
}

bool MValuePercents::UnitParse(const MStringT<60>& text, double& number) const
{
    number = text.GetDouble() * 0.01;
    return true;
}

MStringT<60> MValueDegrees01::UnitText(double x) const
{
    return MPHASETOSTRING(x);
}

bool MValueDegrees01::UnitParse(const MStringT<60>& text, double& number) const
{
    number = text.GetDouble() / 360;
    return true;
}

void MValueTimeMS::CustomizeTextEditor(MEditTextDialog& dialog)
{
    new MValueTimeMSTextEditor(dialog);
}

bool MValueTimeMS::SetTime(double seconds)
{
    State() = seconds;
    mChanged = 1;
    EnsureRange();
    return true;
}

MStringT<60> MValueTimeMS::UnitText(double x) const
{
    return Locale.TimeToStringMS(x);
}

bool MValueTimeMS::UnitParse(const MStringT<60>& text, double& number) const
{
    number = text.GetDouble() * 0.001;
    return true;
}

MValueFrequencyLinear::MValueFrequencyLinear(const Storage& storage, double minimum, double maximum)
    : MValueUnitT(storage, minimum, maximum)
{
    const double hundredth = (maximum - minimum) / 100;
    if (hundredth < 1)
        SetIncrements(hundredth, (maximum - minimum) / 10);
    else
        SetIncrements(1, 100);
}

namespace {

// The note keyboard serves ranges that reach into the audible band.
void AddPianoEditor(MEditTextDialog& dialog, double minimumHz, double maximumHz)
{
    if (maximumHz > 20 && minimumHz < 20000)
        new MValueFrequencyTextEditorPiano(dialog, minimumHz, maximumHz);
}

} // namespace

void MValueFrequencyLinear::CustomizeTextEditor(MEditTextDialog& dialog)
{
    AddPianoEditor(dialog, mMinimum, mMaximum);
}

bool MValueFrequencyLinear::SetTime(double seconds)
{
    if (!(seconds - 1e-10 > 0))
        return false;
    State() = 1 / seconds;
    mChanged = 1;
    EnsureRange();
    return true;
}

MStringT<60> MValueFrequencyLinear::UnitText(double x) const
{
    return MFREQUENCYTOSTRING(x);
}

bool MValueFrequencyLinear::UnitParse(const MStringT<60>& text, double& number) const
{
    number = MSTRINGTOFREQUENCY(text);
    return true;
}

void MValueFrequencyLog::CustomizeTextEditor(MEditTextDialog& dialog)
{
    AddPianoEditor(dialog, std::pow(10.0, mMinimum), std::pow(10.0, mMaximum));
}

bool MValueFrequencyLog::SetTime(double seconds)
{
    if (!(seconds - 1e-10 > 0))
        return false;
    State() = std::log10(1 / seconds);
    mChanged = 1;
    EnsureRange();
    return true;
}

MStringT<60> MValueFrequencyLog::UnitText(double x) const
{
    return MFREQUENCYTOSTRING(std::exp(x * 2.302585092994046));
}

bool MValueFrequencyLog::UnitParse(const MStringT<60>& text, double& number) const
{
    const double hertz = MSTRINGTOFREQUENCY(text);
    if (!(hertz > 0))
        return false;
    number = std::log10(hertz);
    return true;
}

MStringT<60> MValueVolume::UnitText(double x) const
{
    return MVOLUMETOSTRING(x);
}

bool MValueVolume::UnitParse(const MStringT<60>& text, double& number) const
{
    number = std::exp(text.GetDouble() * 0.11512925464970228);
    return true;
}

MStringT<60> MValuePanorama::UnitText(double x) const
{
    return MPANTOSTRING(x);
}

bool MValuePanorama::UnitParse(const MStringT<60>& text, double& number) const
{
    number = text.GetDouble() * 0.01;
    return true;
}

MValuePitch::MValuePitch(const Storage& storage, double minimum, double maximum)
    : MValueDouble(storage, minimum, maximum)
{
    mFormat = "{0;+.02}";
    mOrigin = 0.5;
}

MStringT<60> MValuePitch::PitchText(double x) const
{
    if (std::fabs(x) < 1e-10)
        return "0";
    return NumberText(x);
}

MStringT<60> MValueSignalGeneratorShape::GetText_() const
{
    return MOscillatorShapeText(Get());
}

MStringT<60> MValueSignalGeneratorShape::GetRatioText(double ratio) const
{
    return MOscillatorShapeText(15 * ratio);
}
