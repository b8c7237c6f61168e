#include "graphics/MRectangleDrawParams.h"

#include "kernel/MKeywordResolver.h"

const char* const MGradientType::Names[8] = {
    "Vertical",   "Vertical inverted",   "Vertical double",   "Vertical double inverted",
    "Horizontal", "Horizontal inverted", "Horizontal double", "Horizontal double inverted"};

int MGradientType::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<8, Names>(text);
}

const char* const MCornerType::Names[11] = {"Normal",
                                            "Round",
                                            "Round exterior",
                                            "Round left line",
                                            "Round right line",
                                            "Round left & right line",
                                            "Round top line",
                                            "Round bottom line",
                                            "Round top & bottom line",
                                            "Triangle",
                                            "Triangle exterior"};

int MCornerType::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<11, Names>(text);
}
