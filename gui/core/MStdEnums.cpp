#include "gui/core/MStdEnums.h"

#include "kernel/MKeywordResolver.h"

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
    return MResolveKeyword<138, Names>(text);
}

const char* const MStdBitmap::Names[5] = {"yes", "no", "notice", "question", "exclamation"};
int MStdBitmap::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<5, Names>(text);
}

const char* const MStdCursor::Names[16] = {"arrow",   "wait",   "cross",     "ibeam", "link", "no",
                                           "pen",     "eraser", "selection", "move",  "size", "arrowud",
                                           "arrowlr", "hollow", nullptr,     nullptr};
int MStdCursor::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<16, Names>(text);
}

const char* const MStdFont::Names[8] = {"normal", "bold",   "italic", "small",
                                        "large1", "large2", "large3", "large4"};
int MStdFont::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<8, Names>(text);
}

const char* const MStdColor::Names[5] = {"text", "shape", "red", "green", "blue"};
int MStdColor::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<5, Names>(text);
}

const char* const MHorizontalObjectLayout::Names[3] = {"Left", "Center", "Right"};
int MHorizontalObjectLayout::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<3, Names>(text);
}

const char* const MVerticalObjectLayout::Names[3] = {"Top", "Center", "Bottom"};
int MVerticalObjectLayout::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<3, Names>(text);
}

const char* const MCheckBoxState::Names[3] = {"off", "on", "grayed"};
int MCheckBoxState::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<3, Names>(text);
}
