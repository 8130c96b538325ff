// Keyboard lock state through the X keyboard extension.
#include "KeyboardIndicators.h"

#include <QGuiApplication>

#ifdef TALMOREX_HAVE_XKB
#include <X11/XKBlib.h>
#endif

// Asks the X server whether three named keyboard lamps are lit and returns the answers by value;
// without X11 it returns the defaults, where known stays false and so tells "cannot be read" apart
// from "off".
KeyboardLocks keyboardLocks() {
    KeyboardLocks locks;
#ifdef TALMOREX_HAVE_XKB
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) return locks;
    Display* display = x11->display();
    auto lit = [display](const char* name) {
        // With True the server looks the name up without creating it; an unknown name gives 0 and
        // the lock counts as off.
        Atom atom = XInternAtom(display, name, True);
        int on = 0;
        if (atom == 0 || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
            return false;
        return on != 0;
    };
    locks.known = true;
    locks.caps = lit("Caps Lock");
    locks.num = lit("Num Lock");
    locks.scroll = lit("Scroll Lock");
#endif
    return locks;
}
