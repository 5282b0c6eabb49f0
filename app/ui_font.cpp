#include "ui_font.h"

#include <QStringList>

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

}  // namespace numora
