// The state of the keyboard locks shown by the status bar's CAP, NUM and SCRL panes. Read from
// the X server where the program runs on X11; elsewhere the state is unknown and the panes
// stay greyed.
#pragma once

struct KeyboardLocks {
    bool known = false;
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

KeyboardLocks keyboardLocks();
