#pragma once

#include "kernel/MString.h"

/// The note names by semitone from C: "C", "C#", "D" up to "B".
extern const char* const MNoteNames[12];

// The texts of the value model's audio units. All are fixed English texts with "." as the
// decimal point; none fails or has side effects, and any thread may call them.

/// A linear gain factor in decibels: "-20.0 dB", two decimals below 10 dB in magnitude;
/// "silence" below 1e-10.
[[nodiscard]] MStringT<60> MVOLUMETOSTRING(double gain);
/// Hertz with 4 to 0 decimals as the magnitude grows ("0.5000 Hz", "440.0 Hz", "1000 Hz"),
/// from 10 kHz "12.3 kHz"; "0 Hz" below 9.9999e-6.
[[nodiscard]] MStringT<60> MFREQUENCYTOSTRING(double hertz);
/// The leading number of the text in hertz, times 1000 when "kHz" occurs anywhere in it
/// (ASCII case ignored); 0 without a number.
[[nodiscard]] double MSTRINGTOFREQUENCY(const MStringT<60>& text);
/// The nearest note, its octave and the signed cents off it: "A4 (+20 cents)"; below 1 Hz
/// "B-2 (0 cents)".
[[nodiscard]] MStringT<60> MFREQUENCYTOSTRINGASNOTEWITHCENTS(double hertz);
/// A pan position from -1 to 1: "center", "50% right", "100% left".
[[nodiscard]] MStringT<60> MPANTOSTRING(double pan);
/// A phase as a fraction of a cycle: degrees and percent, "90° (25.0%)".
[[nodiscard]] MStringT<60> MPHASETOSTRING(double phase);
