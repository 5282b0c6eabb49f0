// The lock keys shown in the status bar (Kana, Caps Lock, Num Lock, Scroll
// Lock), read from the X keyboard extension where the display offers it.
#pragma once

namespace numora::platform {

struct CLockKeys {
  bool bKana = false;
  bool bCaps = false;
  bool bNum = false;
  bool bScroll = false;
};

// All off when the display cannot tell (no X server, no keyboard extension).
CLockKeys ReadLockKeys();

}  // namespace numora::platform
