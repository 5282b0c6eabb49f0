#include "row_icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <array>
#include <functional>

#include "command_table.h"

namespace numora {

namespace {

// A mobile handset: body, screen, keys and antenna.
void Handset(QPainter& p, const QColor& body) {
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
}

void DeskTelephone(QPainter& p) {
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
}

void MessageCard(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(128, 128, 128));
  p.drawRect(2, 5, 14, 10);  // the shadow
  p.setPen(QColor(0, 0, 64));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(0, 3, 13, 9);  // the card and its frame
  p.drawLine(1, 4, 6, 8);  // the envelope's flap
  p.drawLine(12, 4, 7, 8);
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

bool IsToolbarPicture(int command) {
  using namespace numora::commands;
  for (const int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_COPY, ID_EDIT_PASTE, ID_REVERSE_SEARCH,
                       ID_APP_ABOUT}) {
    if (id == command) return true;
  }
  return false;
}

void ToolbarPicture(QPainter& p, int command) {
  using namespace numora::commands;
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
      break;
  }
}

// A light rim around every painted pixel, outside the picture: the dark
// outlines stay visible on a dark palette (and the dark blue handset keeps
// its contrast there), while on a light one the rim is lost in the
// background.
void AddRim(QImage& image, int width) {
  const QImage shape = image.copy();
  const QRgb rim = qPremultiply(qRgba(255, 255, 255, 170));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(shape.pixel(x, y)) >= 64) continue;
      bool nearShape = false;
      for (int dy = -width; dy <= width && !nearShape; ++dy) {
        for (int dx = -width; dx <= width && !nearShape; ++dx) {
          const int nx = x + dx, ny = y + dy;
          nearShape = nx >= 0 && ny >= 0 && nx < image.width() && ny < image.height() &&
                      qAlpha(shape.pixel(nx, ny)) >= 128;
        }
      }
      if (nearShape) image.setPixel(x, y, rim);
    }
  }
}

// The picture `draw` makes in a `width` by `height` square of pixels, drawn
// afresh for each device pixel ratio a screen may have, so that it is sharp
// at 150 % and 200 % rather than an enlarged 16-pixel picture.
QIcon DrawnIcon(int width, int height, const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0}) {
    QImage image(qCeil(width * ratio), qCeil(height * ratio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.scale(ratio, ratio);
      if (draw) draw(p);
    }
    if (draw) AddRim(image, qMax(1, qRound(ratio * 0.75)));
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

const QIcon& RowIcon(int kind) {
  static const std::array<QIcon, 5> icons = {
      DrawnIcon(16, 16, nullptr), DrawnIcon(16, 16, [](QPainter& p) { Handset(p, QColor(0, 0, 128)); }),
      DrawnIcon(16, 16, [](QPainter& p) { Handset(p, QColor(64, 170, 255)); }), DrawnIcon(16, 16, DeskTelephone),
      DrawnIcon(16, 16, MessageCard)};
  return icons[static_cast<std::size_t>(kind >= 0 && kind < 5 ? kind : 0)];
}

QIcon ToolbarImage(int command) {
  if (!IsToolbarPicture(command)) return {};
  return DrawnIcon(16, 15, [command](QPainter& p) { ToolbarPicture(p, command); });
}

}  // namespace numora
