/*
 * Reads the lock keys from the X server's named keyboard indicators; without X11 support or an X
 * display, the result keeps its defaults, all off.
 */
#include "key_state.h"

#include <QGuiApplication>

#if NUMORA_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace numora::platform {

CLockKeys ReadLockKeys() {
  CLockKeys keys;
#if NUMORA_HAVE_X11
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 != nullptr ? x11->display() : nullptr;
  if (display == nullptr) return keys;
  // The indicators' names are asked for once; their states at every call.
  static Display* s_display = nullptr;
  static Atom s_atoms[4] = {None, None, None, None};
  // Atoms belong to one X server, so a different display pointer makes the names be looked up
  // again.
  if (s_display != display) {
    s_display = display;
    const char* const names[4] = {"Kana", "Caps Lock", "Num Lock", "Scroll Lock"};
    // True asks only for atoms that exist: an unknown name gives None, which the lambda below
    // reports as off.
    for (int i = 0; i < 4; ++i) s_atoms[i] = XInternAtom(display, names[i], True);
  }
  auto state = [display](Atom atom) {
    Bool on = False;
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
    return on == True;
  };
  keys.bKana = state(s_atoms[0]);
  keys.bCaps = state(s_atoms[1]);
  keys.bNum = state(s_atoms[2]);
  keys.bScroll = state(s_atoms[3]);
#endif
  return keys;
}

}  // namespace numora::platform
