// The font of the window's text: a Japanese proportional Gothic at 9 points,
// the first of the usual families that the system has (Noto Sans CJK JP on
// a fresh Debian desktop with fonts-noto-cjk).
#pragma once

#include <QFont>

namespace numora {

QFont JapaneseGothicFont();

}  // namespace numora
