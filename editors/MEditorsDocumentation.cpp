/*
 * Holds the help texts as compile-time strings, ties each to a key in one table, and offers that
 * table to the whole module through a pointer set during static initialization. The panel texts do
 * not repeat what they share: they name another entry by its key in triple braces. Keys are plain
 * strings in the constants, in the table and inside the texts, so the three places have to be kept
 * in step by hand. The texts describe behaviour implemented elsewhere, and nothing here checks
 * them against it.
 */
#include "editors/MEditorsDocumentation.h"

#include "kernel/MGlobals.h"

// These four literals are spelled out again in Pairs, and the compiler does not compare them. A
// key changed only here would match no row of the table.
const char* const MEditorsDocumentation::SignalGenerator = "F_SignalGenerator";
const char* const MEditorsDocumentation::SignalGeneratorNormal = "F_SignalGenerator_Normal";
const char* const MEditorsDocumentation::SignalGeneratorHarmonics = "F_SignalGenerator_Harmonics";
const char* const MEditorsDocumentation::Expressions = "F_Expressions";

namespace {

// Shared by both mode panels, which carry the same two preset buttons.
constexpr const char* kPresetsKey = "F_SignalGenerator_Presets";

// Adjacent literals are joined without a separator, so each fragment carries its own trailing
// space unless it ends in a paragraph tag. Without the space after "as an", the reader would see
// "anoscillator".
constexpr const char* kSignalGeneratorText =
    "<name>Signal generator</name> creates one period of a waveform, which the plug-in then plays as an "
    "oscillator or uses to modulate a parameter as an LFO. The generator works in one of two modes, chosen "
    "by the buttons on its left side. In the <name>Normal</name> mode you edit the shape itself: blend the "
    "predefined shapes, draw a custom shape, program a step sequence, smooth and transform the result. In "
    "the <name>Harmonics</name> mode you edit the levels and phases of the individual harmonics, or let the "
    "harmonics generator create them. The <name><img icon=downthick> Convert</name> button between the two "
    "turns the current shape into harmonics, so you can start from a shape and refine its timbre.<p>"
    "The caption buttons of the generator choose a preset, copy and paste all of its settings and "
    "randomize them.";

// The number of shapes is written as a word and followed by all sixteen names, so adding or
// removing a shape means changing both. The closing reference spells out the value of kPresetsKey,
// because a constant cannot be inserted into a literal; renaming that key means editing this text
// too.
constexpr const char* kNormalText =
    "<name>Normal mode</name> builds the shape from several layers, each blended into the previous "
    "ones.<p>"
    "<name>Shape</name> chooses the main shape. Sixteen shapes are predefined: exponential, triangle, sine "
    "power 8, sine power 4, sine square, sine, harmonics, more harmonics, disharmonics, sine square root, "
    "sine 4 root, rectangle, rect-saw, saw, noise and mess. Positions between two shapes interpolate "
    "between them. The four buttons under the knob jump straight to sine, triangle, rectangle and saw. A "
    "double click on the knob, or a right click on the waveform, opens a menu with a picture of every "
    "shape.<p>"
    "<name>Custom</name> blends in a custom shape, which you draw as an envelope of any number of points "
    "and curves in the window of its <name><img icon=graph> Edit</name> button.<p>"
    "<name>Step</name> blends in a step sequence of up to 32 steps, each with its own value and step "
    "shape, edited in the window of its <name><img icon=stepsequencer> Edit</name> button.<p>"
    "<name>Smooth</name> smooths the whole result, which removes the clicks of sharp edges when the "
    "generator modulates a sensitive parameter.<p>"
    "<name>Advanced</name> opens the advanced settings: normalization, inversion and crossfading between "
    "shapes, a custom sample mixed in as one period, transformations of the shape, added harmonics, "
    "post-processing, and two transformation graphs that reshape the signal in time and in level.<p>"
    "The waveform display shows the final shape. Drag it sideways or turn the mouse wheel over it to shift "
    "the phase; a double click, or a right click with <control>Ctrl</control> held, resets the phase to "
    "0.<p>{{{F_SignalGenerator_Presets}}}";

// Two statements here mirror the bar graph. The upper limit of 256 is kCapacity of
// MBarGraphArrayWithCountBase. The octaves are the bars for which
// MBarGraphHarmonicsBaseT::IsItemHighlighted returns true: the 4th harmonic is index 3, and 4 & 3
// is 0, so it is highlighted; the 3rd is index 2, and 3 & 2 is 2, so it is not. As in the Normal
// text, the last line refers to the presets entry by its literal key.
constexpr const char* kHarmonicsText =
    "<name>Harmonics mode</name> builds the waveform from its harmonics: sine waves at whole multiples of "
    "the fundamental frequency. This suits sound generators, where the timbre is what matters.<p>"
    "<name>Harmonics</name> sets how many harmonics the waveform holds, from 1 to 256.<p>"
    "<name>Magnitudes graph</name> holds the level of each harmonic and <name>Phases graph</name> its "
    "phase. Drag over the bars to draw them. The highlighted bars are octaves (the 1st, 2nd, 4th, 8th "
    "harmonic and so on). Both graphs zoom and scroll together under the zoom bar of the phases graph.<p>"
    "<name>Generator</name> opens the harmonics generator, which creates whole timbres from a few "
    "parameters (harmonicity, slope, fullness, the fundamental's level and a random seed), post-processes "
    "them (sharpen, noise, clean, compress, harmonize) and can analyse a sample file and extract its "
    "harmonics.<p>"
    "<name><img icon=randomize> Random</name> chooses random generator parameters for a new timbre at once; "
    "hold <control>Ctrl</control> to change the current ones only slightly.<p>"
    "{{{F_SignalGenerator_Presets}}}";

// Opens no paragraph of its own, since both texts that refer to it put a paragraph tag right
// before the reference. Another text using it needs that tag as well.
constexpr const char* kPresetsText =
    "<name><img icon=presets> Presets</name> button lets you choose a preset of the whole generator, and "
    "<name><img icon=randomize> Randomize</name> creates random settings.";

// Lists what the parser accepts: its operator table, its four constants and its number form.
constexpr const char* kExpressionsText =
    "<name>Expressions</name> are formulas in the variable <name>x</name>. Spaces are ignored, and names "
    "ignore case.<p>"
    "<name>Numbers</name> are written with a decimal point, as 0.25 or 12, with an optional exponent that "
    "carries its sign, as 1.5e-3 or 2e+6. The constants are pi, e, ln2 and sqrt2.<p>"
    "<name>Operators</name>, from the most tightly binding: the prefix minus and the logical not (-x, !x); "
    "the power and the remainder (x^2, x%0.5); multiplication and division (*, /); addition and subtraction "
    "(+, -); the comparisons ==, !=, <, <=, > and >=; the logical operators && (and), || (or) and ^^ "
    "(exclusive or); and the condition a ? b : c, which gives b when a is true and c otherwise. Operators "
    "of the same rank work from left to right, so 2^3^2 is 64, and -2^2 is 4. A value counts as true when "
    "it is not 0, and the comparisons and logical operators give 1 or 0. Parentheses group as usual. "
    "Division by 0 and roots of negative numbers do not fail: the division uses a tiny divisor instead, and "
    "a negative number to a fractional power gives 0.<p>"
    "<name>Functions</name>:<p>"
    "sqrt(a), sqr(a) (a squared), abs(a), exp(a), ln(a), log10(a), log(a, base), inv(a) (1/a), sgn(a), "
    "floor(a), ceil(a), round(a), min(a, b), max(a, b), limit(a, low, high), rand(a) (a random number "
    "from 0 up to a).<p>"
    "sin(a), cos(a), tan(a), asin(a), acos(a), atan(a), sinh(a), cosh(a), tanh(a), with angles in "
    "radians.<p>"
    "to01(a, low, high) maps low .. high onto 0 .. 1, from01(a, low, high) maps 0 .. 1 onto low .. high, "
    "tom11(a, low, high) and fromm11(a, low, high) do the same with -1 .. 1; all four clamp their "
    "result.<p>"
    "f01(f) maps a frequency of 20 Hz .. 20 kHz onto 0 .. 1 on a logarithmic scale, ffrom01(a) maps it "
    "back and ffrom01limit(a) does the same within 20 Hz .. 20 kHz; f01range(f, low, high), "
    "ffrom01range(a, low, high) and ffrom01rangelimit(a, low, high) do the same for the range low .. "
    "high.<p>"
    "todb(a) gives the level a in decibels and fromdb(d) the level of d decibels.<p>"
    "For example, 0.5 + 0.5*sin(2*pi*x) is one period of a sine between 0 and 1, and x < 0.5 ? 2*x : 1 "
    "rises to 1 at the middle and stays there.";

// Registered before main, so the globals' start-up finds them.
[[maybe_unused]] const bool kRegistered = [] {
    // Only a null pointer is replaced, so a table installed before this initializer runs is kept.
    // The pointer holds one table: pairs from elsewhere take the place of these as a whole and are
    // not merged with them. Pairs is defined further down but can already be used, because its
    // rows are constant expressions and are filled in before any initializer that runs code.
    if (MModuleDocumentation == nullptr)
        MModuleDocumentation = MEditorsDocumentation::Pairs;
    // Runs on both paths, also when another table was already installed.
    MGlobalRemovalProtection();
    return true;
}();

} // namespace

// The header declares this array without a size, so the row with the null key is the only mark of
// its end. New rows go above it; without it, a walk over the table would run past the array. The
// presets key has no public constant because the panel texts refer to it by its literal key.
const char* const MEditorsDocumentation::Pairs[][2] = {
    {"F_SignalGenerator", kSignalGeneratorText},
    {"F_SignalGenerator_Normal", kNormalText},
    {"F_SignalGenerator_Harmonics", kHarmonicsText},
    {kPresetsKey, kPresetsText},
    {"F_Expressions", kExpressionsText},
    {nullptr, nullptr},
};
