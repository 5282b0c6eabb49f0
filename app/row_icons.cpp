#include "row_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

#include "command_table.h"

namespace numora {

namespace {

QPixmap Blank(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A mobile handset: body, screen, keys and antenna.
QPixmap Handset(const QColor& body) {
  QPixmap pixmap = Blank(16, 16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(0, 0, 0));
  p.drawLine(10, 0, 10, 3);  // antenna
  p.setBrush(body);
  p.drawRoundedRect(4, 3, 8, 12, 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 230, 255));
  p.drawRect(6, 5, 4, 3);  // screen
  p.setBrush(QColor(255, 255, 255));
  for (int y = 10; y <= 12; y += 2) {
    for (int x = 6; x <= 9; x += 2) p.drawRect(x, y, 1, 1);  // keys
  }
  return pixmap;
}

QPixmap DeskTelephone() {
  QPixmap pixmap = Blank(16, 16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor yellow(255, 214, 0), edge(120, 90, 0);
  p.setPen(QPen(edge, 1));
  p.setBrush(yellow);
  QPainterPath handset;  // the receiver lying across the top
  handset.moveTo(1.5, 6.5);
  handset.cubicTo(2.5, 2.0, 13.5, 2.0, 14.5, 6.5);
  handset.lineTo(11.5, 7.5);
  handset.lineTo(10.5, 5.5);
  handset.cubicTo(9.0, 4.8, 7.0, 4.8, 5.5, 5.5);
  handset.lineTo(4.5, 7.5);
  handset.closeSubpath();
  p.drawPath(handset);
  QPolygonF base;  // the body below it
  base << QPointF(4.5, 7.5) << QPointF(11.5, 7.5) << QPointF(14.5, 14.5) << QPointF(1.5, 14.5);
  p.drawPolygon(base);
  p.setBrush(edge);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(8.0, 11.0), 1.8, 1.8);  // the dial
  return pixmap;
}

QPixmap MessageCard() {
  QPixmap pixmap = Blank(16, 16);
  QPainter p(&pixmap);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(128, 128, 128));
  p.drawRect(2, 5, 14, 10);  // the shadow
  p.setPen(QColor(0, 0, 64));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(0, 3, 13, 9);  // the card and its frame
  p.drawLine(1, 4, 6, 8);  // the envelope's flap
  p.drawLine(12, 4, 7, 8);
  return pixmap;
}

// A page with a folded corner.
void Page(QPainter& p, int x, int y, int w, int h) {
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(255, 255, 255));
  QPolygon page;
  page << QPoint(x, y) << QPoint(x + w - 4, y) << QPoint(x + w, y + 4) << QPoint(x + w, y + h) << QPoint(x, y + h);
  p.drawPolygon(page);
  p.drawLine(x + w - 4, y, x + w - 4, y + 4);
  p.drawLine(x + w - 4, y + 4, x + w, y + 4);
}

QPixmap ToolbarPicture(int command) {
  using namespace numora::commands;
  QPixmap pixmap = Blank(16, 15);
  QPainter p(&pixmap);
  switch (command) {
    case ID_FILE_NEW:
      Page(p, 3, 1, 10, 13);
      break;
    case ID_FILE_OPEN: {
      p.setPen(QColor(0, 0, 0));
      p.setBrush(QColor(255, 255, 0));
      p.drawRect(1, 4, 11, 9);  // back of the folder
      QPolygon front;
      front << QPoint(1, 13) << QPoint(4, 7) << QPoint(15, 7) << QPoint(12, 13);
      p.setBrush(QColor(192, 160, 0));
      p.drawPolygon(front);
      p.drawLine(9, 1, 13, 1);  // the arrow of opening
      p.drawLine(13, 1, 13, 4);
      break;
    }
    case ID_FILE_SAVE:
      p.setPen(QColor(0, 0, 0));
      p.setBrush(QColor(0, 0, 128));
      p.drawRect(1, 1, 13, 13);
      p.setBrush(QColor(255, 255, 255));
      p.drawRect(3, 1, 9, 6);  // the label
      p.setBrush(QColor(192, 192, 192));
      p.drawRect(4, 9, 7, 5);  // the shutter
      break;
    case ID_EDIT_COPY:
      Page(p, 1, 1, 8, 9);
      Page(p, 6, 5, 8, 9);
      break;
    case ID_EDIT_PASTE:
      p.setPen(QColor(0, 0, 0));
      p.setBrush(QColor(160, 96, 32));
      p.drawRect(1, 2, 10, 12);  // the board
      p.setBrush(QColor(192, 192, 192));
      p.drawRect(4, 0, 4, 3);  // the clip
      Page(p, 7, 5, 8, 9);
      break;
    case ID_REVERSE_SEARCH: {
      const std::array<QColor, 3> colours = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255)};
      for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(colours[static_cast<std::size_t>(i)], 2));
        const int y = 3 + i * 4;
        if (i == 1) {
          p.drawLine(14, y, 3, y);  // a back arrow between two forward ones
          p.drawLine(3, y, 6, y - 2);
          p.drawLine(3, y, 6, y + 2);
        } else {
          p.drawLine(1, y, 12, y);
          p.drawLine(12, y, 9, y - 2);
          p.drawLine(12, y, 9, y + 2);
        }
      }
      break;
    }
    case ID_APP_ABOUT: {
      QFont font = p.font();
      font.setBold(true);
      font.setPixelSize(15);
      p.setFont(font);
      p.setPen(QColor(128, 96, 0));
      p.drawText(QRect(1, 1, 16, 15), Qt::AlignCenter, "?");
      p.setPen(QColor(255, 214, 0));
      p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, "?");
      break;
    }
    default:
      return {};
  }
  return pixmap;
}

}  // namespace

const QIcon& RowIcon(int kind) {
  static const std::array<QIcon, 5> icons = {
      QIcon(Blank(16, 16)), QIcon(Handset(QColor(0, 0, 128))), QIcon(Handset(QColor(64, 170, 255))),
      QIcon(DeskTelephone()), QIcon(MessageCard())};
  return icons[static_cast<std::size_t>(kind >= 0 && kind < 5 ? kind : 0)];
}

QIcon ToolbarImage(int command) {
  const QPixmap pixmap = ToolbarPicture(command);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace numora
