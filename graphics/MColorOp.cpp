/*
 * Holds the text names of the colour operations and turns a name back into its value. A name's
 * position in the table is its enum value, which is what lets ParseString cast the resolved index
 * directly.
 */
#include "graphics/MColorOp.h"

#include "kernel/MKeywordResolver.h"

// The order must follow Enum exactly: a name inserted in the middle without a matching value would
// shift all later ones. Count + 2 makes 28 slots, for None, the 26 drawing operations and the
// closing null.
const char* const MColorOp::Names[Count + 2] = {"None",
                                                "AlphaBlend",
                                                "Combine",
                                                "Modulate",
                                                "Screen",
                                                "ModulateScreen",
                                                "ScreenModulate",
                                                "Color",
                                                "ColorWithSaturation",
                                                "ColorMulSaturation",
                                                "CopyS",
                                                "CopyV",
                                                "Copy",
                                                "Overlay",
                                                "Invert",
                                                "Add",
                                                "Subtract",
                                                "Average",
                                                "Min",
                                                "Max",
                                                "Lighten",
                                                "Darken",
                                                "Difference",
                                                "IncContrast",
                                                "DecContrast",
                                                "LightenByContrast",
                                                "DarkenByContrast",
                                                nullptr};

MColorOp::Enum MColorOp::ParseString(const MStringT<60>& text)
{
    // Style files name operations by text; an unknown name paints as AlphaBlend.
    const int value = MResolveKeyword<Count + 1, Names>(text);
    // Only a negative result falls back. The text "None" resolves to 0 and stays None, which draws
    // nothing, while "Copy" resolves to 12.
    return value < 0 ? AlphaBlend : static_cast<Enum>(value);
}
