#include "ui/widgets/SevenSegment.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace sevenseg {
namespace {

constexpr qreal kDigitW = 1.0;
constexpr qreal kDigitH = 1.8;
constexpr qreal kColonW = 0.42;
constexpr qreal kGap = 0.26;
constexpr qreal kSlant = 0.09;  // forward lean

// Segments a..g as bits 0..6.
int maskFor(QChar ch) {
  static const int masks[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) return masks[ch.unicode() - '0'];
  if (ch == QLatin1Char('-')) return 0x40;
  return 0;
}

qreal widthOf(QChar ch) { return ch == QLatin1Char(':') ? kColonW : kDigitW; }

QPolygonF horizontal(qreal x0, qreal x1, qreal y, qreal t) {
  const qreal h = t / 2;
  return QPolygonF({QPointF(x0, y), QPointF(x0 + h, y - h), QPointF(x1 - h, y - h), QPointF(x1, y),
                    QPointF(x1 - h, y + h), QPointF(x0 + h, y + h)});
}

QPolygonF vertical(qreal x, qreal y0, qreal y1, qreal t) {
  const qreal h = t / 2;
  return QPolygonF({QPointF(x, y0), QPointF(x + h, y0 + h), QPointF(x + h, y1 - h), QPointF(x, y1),
                    QPointF(x - h, y1 - h), QPointF(x - h, y0 + h)});
}

// The seven segment outlines of one digit cell.
void segments(qreal ox, qreal oy, qreal w, qreal hgt, QPolygonF out[7]) {
  const qreal t = w * 0.2;
  const qreal h2 = t / 2;
  const qreal gap = t * 0.14;
  const qreal l = ox + h2, r = ox + w - h2;
  const qreal top = oy + h2, mid = oy + hgt / 2, bot = oy + hgt - h2;
  out[0] = horizontal(l + gap, r - gap, top, t);
  out[1] = vertical(r, top + gap, mid - gap, t);
  out[2] = vertical(r, mid + gap, bot - gap, t);
  out[3] = horizontal(l + gap, r - gap, bot, t);
  out[4] = vertical(l, mid + gap, bot - gap, t);
  out[5] = vertical(l, top + gap, mid - gap, t);
  out[6] = horizontal(l + gap, r - gap, mid, t);
}

}  // namespace

qreal aspect(const QString& text) {
  qreal units = 0;
  for (int i = 0; i < text.size(); ++i) units += widthOf(text.at(i)) + (i ? kGap : 0);
  return units / kDigitH + kSlant;
}

namespace {

// Rendered pieces are kept and blitted: a clock changes a digit or two each
// second, and drawing the anti-aliased, stroked segments again every time
// costs far more than copying them. A piece is rendered at the same
// sub-pixel offset it is drawn at, so the copy matches direct drawing.
struct PieceCache {
  QHash<QString, QPixmap> pieces;
  QPixmap* find(const QString& key) {
    auto it = pieces.find(key);
    return it == pieces.end() ? nullptr : &it.value();
  }
  QPixmap& insert(const QString& key, QPixmap pm) {
    if (pieces.size() >= 512) pieces.clear();  // sizes or colours came and went
    return pieces.insert(key, std::move(pm)).value();
  }
};

PieceCache& cache() {
  static PieceCache c;
  return c;
}

// Whether what is painted can be copied from a piece rendered on its own:
// the painter only scales by the device's pixel ratio and moves by whole
// device pixels.
bool blittable(const QPainter& p, qreal dpr) {
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxScale || t.m11() != dpr || t.m22() != dpr || dpr <= 0) return false;
  auto whole = [](qreal v) { return qAbs(v - std::round(v)) < 1e-6; };
  return whole(t.dx()) && whole(t.dy());
}

qreal deviceRatio(const QPainter& p) { return p.device() ? p.device()->devicePixelRatioF() : 1.0; }

// Renders draw() (in the painter's coordinates, covering `bounds`) once into a
// pixmap that keeps its offset within the device pixel, and copies it.
template <typename Draw>
void paintPiece(QPainter& p, const QString& key, const QRectF& bounds, Draw draw) {
  const qreal dpr = deviceRatio(p);
  if (!blittable(p, dpr)) {
    draw(p);
    return;
  }
  const QPointF origin(std::floor(bounds.left() * dpr) / dpr, std::floor(bounds.top() * dpr) / dpr);
  const QString fullKey = key + QStringLiteral("|%1|%2|%3").arg(bounds.left() - origin.x()).arg(bounds.top() - origin.y()).arg(dpr);
  QPixmap* pm = cache().find(fullKey);
  if (!pm) {
    const QSize px(int(std::ceil((bounds.right() - origin.x()) * dpr)) + 1,
                   int(std::ceil((bounds.bottom() - origin.y()) * dpr)) + 1);
    QPixmap piece(px);
    piece.setDevicePixelRatio(dpr);
    piece.fill(Qt::transparent);
    QPainter q(&piece);
    q.translate(-origin);
    draw(q);
    q.end();
    pm = &cache().insert(fullKey, std::move(piece));
  }
  p.drawPixmap(origin, *pm);
}

}  // namespace

void paint(QPainter& p, const QRectF& area, const QString& text, const QColor& on) {
  if (text.isEmpty() || area.width() < 4 || area.height() < 4) return;
  qreal units = 0;
  for (int i = 0; i < text.size(); ++i) units += widthOf(text.at(i)) + (i ? kGap : 0);
  units += kSlant * kDigitH;
  const qreal unit = qMin(area.width() / units, area.height() / kDigitH);
  const qreal totalW = units * unit, totalH = kDigitH * unit;
  const qreal x0 = area.center().x() - totalW / 2, y0 = area.center().y() - totalH / 2;

  // Lean the digits forward about their baseline.
  QTransform lean;
  lean.translate(0, y0 + totalH);
  lean.shear(-kSlant, 0);
  lean.translate(kSlant * totalH, -(y0 + totalH));

  QColor ghost = on;
  ghost.setAlpha(24);
  QColor bloom = on;
  bloom.setAlpha(55);
  const qreal t = unit * kDigitW * 0.2;
  const qreal bloomWidth = qMax<qreal>(1.0, t * 0.55);

  // Each character is its own piece: its unlit segments faintly, a soft
  // bloom around the lit ones, then the lit segments with a hot core.
  qreal x = x0;
  for (int i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    if (i) x += kGap * unit;
    QPainterPath litPath, offPath;
    if (ch == QLatin1Char(':')) {
      const qreal d = t * 1.05;
      const qreal cx = x + kColonW * unit / 2;
      litPath.addRect(QRectF(cx - d / 2, y0 + totalH * 0.30 - d / 2, d, d));
      litPath.addRect(QRectF(cx - d / 2, y0 + totalH * 0.70 - d / 2, d, d));
    } else {
      QPolygonF seg[7];
      segments(x, y0, kDigitW * unit, totalH, seg);
      const int mask = maskFor(ch);
      for (int s = 0; s < 7; ++s) {
        QPainterPath& target = (mask >> s) & 1 ? litPath : offPath;
        target.addPolygon(seg[s]);
        target.closeSubpath();
      }
    }
    const QRectF cell(x, y0, widthOf(ch) * unit, totalH);
    x += widthOf(ch) * unit;
    if (litPath.isEmpty() && offPath.isEmpty()) continue;
    const QRectF bounds = lean.mapRect(cell).adjusted(-bloomWidth - 1, -bloomWidth - 1, bloomWidth + 1, bloomWidth + 1);
    const QString key = QStringLiteral("seg|%1|%2|%3|%4|%5|%6")
                            .arg(ch)
                            .arg(cell.left(), 0, 'g', 17)
                            .arg(cell.top(), 0, 'g', 17)
                            .arg(unit, 0, 'g', 17)
                            .arg(totalH, 0, 'g', 17)
                            .arg(on.rgba());
    paintPiece(p, key, bounds, [&](QPainter& q) {
      q.save();
      q.setRenderHint(QPainter::Antialiasing);
      q.setTransform(lean, true);
      q.setPen(Qt::NoPen);
      q.setBrush(ghost);
      q.drawPath(offPath);
      q.setPen(QPen(bloom, bloomWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      q.setBrush(Qt::NoBrush);
      q.drawPath(litPath);
      q.setPen(Qt::NoPen);
      q.setBrush(on);
      q.drawPath(litPath);
      q.restore();
    });
  }
}

namespace {
void paintWindowDirect(QPainter& p, const QRectF& r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const qreal radius = qMin<qreal>(4.0, r.height() * 0.18);
  QLinearGradient lip(r.topLeft(), r.bottomLeft());
  lip.setColorAt(0.0, QColor(0, 0, 0));
  lip.setColorAt(1.0, QColor(92, 96, 104));
  p.setPen(Qt::NoPen);
  p.setBrush(lip);
  p.drawRoundedRect(r, radius, radius);
  const QRectF glass = r.adjusted(1, 1, -1, -1);
  QLinearGradient bg(glass.topLeft(), glass.bottomLeft());
  bg.setColorAt(0.0, QColor(2, 4, 3));
  bg.setColorAt(1.0, QColor(10, 16, 12));
  p.setBrush(bg);
  p.drawRoundedRect(glass, radius - 1, radius - 1);
  p.restore();
}
}  // namespace

void paintWindow(QPainter& p, const QRectF& r) {
  const QString key = QStringLiteral("window|%1|%2|%3|%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  paintPiece(p, key, r, [&](QPainter& q) { paintWindowDirect(q, r); });
}


}  // namespace sevenseg
