/*
 * Builds the interface font and converts dialog units to pixels from the measured metrics of
 * whichever font is passed in.
 */
#include "ui_font.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QtMath>

namespace numora {

QFont JapaneseGothicFont() {
  QFont font;
  QStringList families;
  families << "MS PGothic" << QString::fromUtf8("ＭＳ Ｐゴシック") << "Noto Sans CJK JP" << "IPAPGothic"
           << "VL PGothic" << "Noto Sans CJK SC";
  font.setFamilies(families);
  font.setPointSize(9);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetricsF metrics(font);
  m_baseX = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
  m_baseY = metrics.height();
}

// The average width stays fractional until this single rounding: at 6.5 pixels, 50 units give
// 81.25, so 81.
int DialogUnits::X(int units) const { return qRound(units * m_baseX / 4.0); }

int DialogUnits::Y(int units) const { return qRound(units * m_baseY / 8.0); }

}  // namespace numora
