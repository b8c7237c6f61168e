#include "gui/core/MControlTypes.h"

#include "kernel/MKeywordResolver.h"

const char* const MControlType::Names[25] = {
    "empty",  "nobackground", "window",   "panel",      "control",  "display",     "editor",
    "static", "button",       "captionbutton", "checkbox", "tracker", "vtracker",   "rotator",
    "knob",   "hscrollbar",   "vscrollbar", "edit",     "switcher", "value",       "selector",
    "progressbar", "tabset",  "menu",     "menubar"};

int MControlType::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<25, Names>(text);
}

const char* const MCaptionType::Names[4] = {"none", "small", "normal", "large"};

int MCaptionType::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<4, Names>(text);
}

const char* const MModalValue::Names[5] = {"none", "ok", "cancel", "yes", "no"};

int MModalValue::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<5, Names>(text);
}

// "yyy" and "xxx" hold the places of the meaningless values 3 and 7.
const char* const MAlignment::Names[11] = {"center,center", "left,center", "right,center", "yyy",
                                           "center,top",    "left,top",    "right,top",    "xxx",
                                           "center,bottom", "left,bottom", "right,bottom"};

int MAlignment::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<11, Names>(text);
}
