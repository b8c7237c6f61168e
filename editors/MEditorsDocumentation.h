#pragma once

/// The manual texts of the oscillator editor and of the formula language, as documentation pairs
/// (key, text) in help mark-up. This unit's static set-up makes them the module's documentation
/// (MModuleDocumentation) unless a program registers pairs of its own, so MGlobals::Initialize
/// loads them and MGlobals::LoadDocumentation finds them. Sources that show a text name its key
/// from here, which keeps the unit, and with it the registration, in every program showing one.
namespace MEditorsDocumentation {

/// "F_SignalGenerator": the oscillator editor as a whole.
extern const char* const SignalGenerator;
/// "F_SignalGenerator_Normal": the Normal mode panel.
extern const char* const SignalGeneratorNormal;
/// "F_SignalGenerator_Harmonics": the Harmonics mode panel.
extern const char* const SignalGeneratorHarmonics;
/// "F_Expressions": the formula syntax of the expression evaluator.
extern const char* const Expressions;

/// The pairs, ended by a null key.
extern const char* const Pairs[][2];

} // namespace MEditorsDocumentation
