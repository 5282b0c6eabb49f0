// The font of the window's text: a Japanese proportional Gothic at 9 points,
// the first of the usual families that the system has (Noto Sans CJK JP on
// a fresh Debian desktop with fonts-noto-cjk). Panels and dialogs are laid
// out in dialog units of that font, so that a larger font enlarges them in
// proportion instead of crowding their texts.
#pragma once

#include <QFont>

namespace numora {

QFont JapaneseGothicFont();

// Dialog units of a panel or dialog in `font`, in pixels: a horizontal unit
// is a quarter of the font's average Latin letter width, a vertical unit an
// eighth of its line height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int X(int units) const;
  int Y(int units) const;

 private:
  double m_baseX;
  double m_baseY;
};

}  // namespace numora
