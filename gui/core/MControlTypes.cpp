#include "gui/core/MControlTypes.h"

const char* const MControlType::Names[25] = {
    "empty",  "nobackground", "window",   "panel",      "control",  "display",     "editor",
    "static", "button",       "captionbutton", "checkbox", "tracker", "vtracker",   "rotator",
    "knob",   "hscrollbar",   "vscrollbar", "edit",     "switcher", "value",       "selector",
    "progressbar", "tabset",  "menu",     "menubar"};

const char* const MStdCursor::Names[14] = {"arrow", "wait",    "cross",   "ibeam",     "link",
                                           "no",    "pen",     "eraser",  "selection", "move",
                                           "size",  "arrowud", "arrowlr", "hollow"};
