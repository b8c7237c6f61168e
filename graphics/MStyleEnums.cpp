/*
 * Turns the names of standard icons, bitmaps, fonts, colours and metrics into their enum values.
 * Each namespace pairs a name table with a ParseString that hands the text and the table to
 * MResolveKeyword, and the index found is the enum value. Table and enum are therefore tied by
 * position alone: a name inserted, removed or moved here needs the same change in the header's
 * enum.
 */
#include "graphics/MStyleEnums.h"

#include "kernel/MKeywordResolver.h"

// "rotate-left" stands at index 18, which is RotateLeft. The two rotate names carry a hyphen that
// the enumerators lack, so a name cannot be derived from its enumerator. The size is repeated in
// the header and in ParseString. Too many strings fail to compile, but too few compile and leave
// null pointers at the end.
const char* const MStdIcon::Names[138] = {
    "left",       "right",          "up",           "down",          "leftthin",
    "rightthin",  "upthin",         "downthin",     "righttriangle", "lefttriangle",
    "uptriangle", "downtriangle",   "add",          "delete",        "duplicate",
    "report",     "list",           "eye",          "rotate-left",   "rotate-right",
    "reorder",    "sort",           "sortdown",     "minus",         "mul",
    "div",        "close",          "maximize",     "unmaximize",    "minimize",
    "help",       "collapse",       "collapseh",    "fullscreen",    "showpopup",
    "load",       "save",           "saveas",       "download",      "upload",
    "export",     "import",         "directory",    "directoryup",   "drive",
    "ok",         "cancel",         "enable",       "pencil",        "selector",
    "eraser",     "hand",           "aim",          "arrow",         "undo",
    "redo",       "snaphorizontal", "snapvertical", "grid",          "fadeout",
    "fadein",     "lock",           "unlock",       "clipboardcopy", "clipboardpaste",
    "play",       "mute",           "pause",        "record",        "start",
    "stop",       "repeat",         "rewindleft",   "rewindright",   "nextsong",
    "prevsong",   "input",          "sidechain",    "output",        "invertphase",
    "panic",      "sound",          "zoomin",       "zoomout",       "zoomdefault",
    "parallel",   "serial",         "swap",         "feedback",      "bullet1",
    "bullet2",    "bullet3",        "checkboxoff",  "checkboxon",    "checkboxgrayed",
    "www",        "mail",           "message",      "phone",         "video",
    "audio",      "midi",           "facebook",     "twitter",       "youtube",
    "thumbup",    "thumbdown",      "starfull",     "starempty",     "heartfull",
    "heartempty", "presets",        "randomize",    "process",       "settings",
    "menu",       "reset",          "meters",       "metervu",       "analyse",
    "normalize",  "search",         "dragndrop",    "keyboard",      "tap",
    "eq",         "graph",          "clock",        "layout",        "morphing",
    "network",    "link",           "bypass",       "user",          "signal",
    "pin",        "bell",           "stepsequencer"};

int MStdIcon::ParseString(const MStringT<60>& text)
{
    // Names means this namespace's own table, because the body of a qualified function is looked
    // up in its namespace first.
    return MResolveKeyword<138, Names>(text);
}

const char* const MStdBitmap::Names[5] = {"yes", "no", "notice", "question", "exclamation"};

// "yes" gives 0, a valid value, so a caller must compare the result with -1 instead of testing it
// for truth.
int MStdBitmap::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<5, Names>(text);
}

const char* const MStdFont::Names[8] = {"normal", "bold",   "italic", "small",
                                        "large1", "large2", "large3", "large4"};

// An unknown name gives -1, the number GetFont takes for the control's own font, so a caller that
// must tell the two apart has to check before passing it on.
int MStdFont::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<8, Names>(text);
}

const char* const MStdColor::Names[5] = {"text", "shape", "red", "green", "blue"};

int MStdColor::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<5, Names>(text);
}

// Spelled like the enumerators, unlike the lower-case tables above; matching ignores ASCII case,
// so "hsplittersize" also gives 22, HSplitterSize.
const char* const MStyleMetrics::Names[50] = {
    "XSpaceInMContent",
    "YSpaceInMContent",
    "XBorderInMContent",
    "YBorderInMContent",
    "DefLayoutSpace",
    "DefGridLayoutSpace",
    "ScrollerLayoutSpace",
    "LabelSpace",
    "DefaultListBoxItemHeight",
    "ListBoxItemCheckBoxSize",
    "DefaultTreeItemHeight",
    "TreeItemCheckBoxSize",
    "TabSetLeftSize",
    "TabSetRightSize",
    "TabSetOverlapSize",
    "MenuBarLeftSize",
    "MenuBarRightSize",
    "MenuBarOverlapSize",
    "MaxStdIconSizeX",
    "MaxStdIconSizeY",
    "MaxStdBitmapSizeX",
    "MaxStdBitmapSizeY",
    "HSplitterSize",
    "VSplitterSize",
    "WindowBorderSizeX",
    "WindowBorderSizeY",
    "NoColor2ForTextAndShapes",
    "AutoColorInvertLimit",
    "AutoColorInvertPhysical",
    "BarMeterLineSize",
    "BarMeterAlpha",
    "BarMeterBackgroundAlpha",
    "BarMeterColorize",
    "BarMeterMinLightness",
    "SelectorGradient",
    "SelectorAlpha",
    "ValueButtonAlpha",
    "ValueButtonColorize",
    "GraphGridAlpha",
    "GraphGridSmallAlpha",
    "GraphUnitsAlpha",
    "PointGraphAlpha",
    "PointGraphAxisAlpha",
    "UnitAlphaValueButton",
    "UnitAlphaSwitcher",
    "UnitAlphaTracker",
    "UnitAlphaProgressBar",
    "UnitColorizeValueButton",
    "UnitColorizeSwitcher",
    "UnitColorizeTracker",
};

// The result is the metric's index, not its size in the style.
int MStyleMetrics::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<50, Names>(text);
}
