// The lock keys' state as the X server's keyboard has it, for the
// framework's GetKeyState. Xlib stays in this file: its macros (None, Bool,
// Status, ...) would clash with the rest of the backend.

#include "lock_keys.h"

#include <QGuiApplication>

#include "platform/afx/resources.h"

// After Qt: Xlib's macros must not reach Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace gui {

namespace {

// The X server's named indicator of the key ("Caps Lock", ...), which is lit
// while its lock is on.
bool IndicatorLit(Display* display, const char* name) {
  const Atom atom = XInternAtom(display, name, True);
  if (atom == 0) return false;  // no keyboard of the server ever named it
  Bool on = False;
  if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
  return on != False;
}

}  // namespace

bool LockKeyOn(int virtualKey) {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return false;  // another window system (offscreen, Wayland): the locks read off
  switch (virtualKey) {
    case afx::VK_CAPITAL: return IndicatorLit(display, "Caps Lock");
    case afx::VK_NUMLOCK: return IndicatorLit(display, "Num Lock");
    case afx::VK_SCROLL: return IndicatorLit(display, "Scroll Lock");
    default: return false;
  }
}

}  // namespace gui
