#include "kernel/MUnitTexts.h"

#include "kernel/MStringFormatter.h"
#include "kernel/detail/NumberText.h"

#include <cmath>

const char* const MNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

namespace {

// 20 / ln 10: decibels from the natural logarithm of a gain.
constexpr double kDecibelsPerNeper = 8.685889638065037;
// 12 / ln 2: semitones from the natural logarithm of a frequency ratio.
constexpr double kSemitonesPerNeper = 17.31234049066756;
// 1 / 440: frequencies relative to A4.
constexpr double kPerA4 = 0.0022727272727272726;
// A4 counted in semitones from C of octave -101, so that note and octave are a division away.
constexpr double kA4Semitone = 1269;
// Frequencies below 1 Hz show as this semitone, B of octave -2.
constexpr double kLowestSemitone = 1199;

} // namespace

MStringT<60> MVOLUMETOSTRING(double gain)
{
    if (gain < 1e-10)
        return "silence";
    const double decibels = std::log(gain) * kDecibelsPerNeper;
    return MStringFormatter(std::fabs(decibels) >= 10 ? "{0.1} dB" : "{0.2} dB").arg(decibels);
}

MStringT<60> MFREQUENCYTOSTRING(double hertz)
{
    const double magnitude = std::fabs(hertz);
    if (magnitude < 9.9999e-6)
        return "0 Hz";
    if (magnitude >= 9999.9999999999)
        return MStringFormatter("{0.1} kHz").arg(hertz * 0.001);
    // Precision 0 rounds half to even and writes an integer.
    const char* const format = magnitude < 0.9999999999     ? "{0.4} Hz"
                               : magnitude < 9.9999999999   ? "{0.3} Hz"
                               : magnitude < 99.9999999999  ? "{0.2} Hz"
                               : magnitude < 999.9999999999 ? "{0.1} Hz"
                                                            : "{0.0} Hz";
    return MStringFormatter(format).arg(hertz);
}

double MSTRINGTOFREQUENCY(const MStringT<60>& text)
{
    const double value = text.GetDouble();
    return text.SearchT("kHz", 0) >= 0 ? value * 1000 : value;
}

MStringT<60> MFREQUENCYTOSTRINGASNOTEWITHCENTS(double hertz)
{
    const double semitone =
        hertz >= 1 ? std::log(hertz * kPerA4) * kSemitonesPerNeper + kA4Semitone : kLowestSemitone;
    // Saturates for infinite input; the semitone of any finite frequency is well above 0.
    const long long note = NumberText::RoundHalfToEven(semitone);
    const long long cents = NumberText::RoundHalfToEven((semitone - static_cast<double>(note)) * 100);
    return MStringFormatter("{0}{1} ({2+} cents)")
        .arg(MStringT<60>(MNoteNames[note % 12]))
        .arg(note / 12 - 101)
        .arg(cents);
}

MStringT<60> MPANTOSTRING(double pan)
{
    if (std::fabs(pan) < 1e-10)
        return "center";
    if (pan > 0)
        return MStringFormatter("{0.0}% right").arg(pan * 100);
    return MStringFormatter("{0.0}% left").arg(-pan * 100);
}

MStringT<60> MPHASETOSTRING(double phase)
{
    // Character 176 is the degree sign.
    if (std::fabs(phase) < 1e-10)
        return "0\xB0 (0%)";
    return MStringFormatter("{0.0}\xB0 ({1.1}%)").arg(360 * phase).arg(phase * 100);
}
