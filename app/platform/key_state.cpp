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
  auto named = [display](const char* name) {
    Bool on = False;
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
    return on == True;
  };
  keys.bCaps = named("Caps Lock");
  keys.bNum = named("Num Lock");
  keys.bScroll = named("Scroll Lock");
  keys.bKana = named("Kana");
#endif
  return keys;
}

}  // namespace numora::platform
