/*
 * Paints a panel background once into a pixmap at the screen's pixel ratio, then serves every
 * repaint by copying the exposed part of that pixmap. Adding or clearing bezels and resizing drop
 * the pixmap; the next paint rebuilds it, with the bezels drawn over the face.
 */
#include "ui/widgets/FacePanel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

FacePanel::FacePanel(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
  // Every pixel comes from the pixmap, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

FacePanel::Kind FacePanel::kind() const { return m_kind; }

void FacePanel::addBezel(const QRect& area, int radius) {
  m_bezels.push_back({area, radius});
  m_cache = QPixmap();
  // The two-pixel margin covers the bevel stroke that reaches just outside the area.
  update(area.adjusted(-2, -2, 2, 2));
}

void FacePanel::clearBezels() {
  if (m_bezels.isEmpty()) return;
  m_bezels.clear();
  m_cache = QPixmap();
  update();
}

void FacePanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_cache = QPixmap();
}

namespace {

void paintBevel(QPainter& p, const QRectF& r, qreal radius, const QColor& light, const QColor& dark) {
  // Light from above: upper-left edges catch it, lower-right edges fall in shade.
  QLinearGradient edge(r.topLeft(), r.bottomRight());
  edge.setColorAt(0.0, light);
  // The middle of the edge fades to a third of the light's alpha: 150 gives 50.
  edge.setColorAt(0.5, QColor(light.red(), light.green(), light.blue(), light.alpha() / 3));
  edge.setColorAt(1.0, dark);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QBrush(edge), 1.0));
  p.drawRoundedRect(r, radius, radius);
}

}  // namespace

void FacePanel::rebuild() {
  const qreal dpr = devicePixelRatioF();
  // Sized in device pixels so the face stays sharp on high-density screens, while r stays in
  // widget units.
  m_cache = QPixmap((QSizeF(size()) * dpr).toSize());
  m_cache.setDevicePixelRatio(dpr);
  const QRectF r(QPointF(0, 0), QSizeF(size()));
  QPainter p(&m_cache);
  p.setRenderHint(QPainter::Antialiasing);

  if (m_kind == Kind::Full) {
    QLinearGradient base(r.topLeft(), r.bottomLeft());
    base.setColorAt(0.0, QColor(50, 53, 58));
    base.setColorAt(0.18, QColor(38, 40, 44));
    base.setColorAt(1.0, QColor(20, 21, 24));
    p.fillRect(r, base);

    // Brushed grain: faint horizontal strokes of random length and tone.
    QRandomGenerator rng(0x4b657374);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int w = width(), h = height();
    for (int y = 0; y < h; ++y) {
      const int tone = int(rng.bounded(9));
      // Each row gets a full-width base line: tones 0 to 3 lighten it with white at alpha 3 to 6,
      // tones 4 to 8 darken it with black at alpha 6 to 10.
      p.setPen(tone < 4 ? QColor(255, 255, 255, 3 + tone) : QColor(0, 0, 0, tone + 2));
      p.drawLine(0, y, w, y);
      // One stroke per 60 pixels of width, each 20 to 159 pixels long: a 600-pixel panel gets 10
      // per row.
      const int strokes = w / 60;
      for (int i = 0; i < strokes; ++i) {
        const int x = int(rng.bounded(w));
        const int len = 20 + int(rng.bounded(140));
        const bool lightStroke = rng.bounded(2) == 0;
        p.setPen(lightStroke ? QColor(255, 255, 255, 5 + int(rng.bounded(6))) : QColor(0, 0, 0, 8 + int(rng.bounded(8))));
        p.drawLine(x, y, x + len, y);
      }
    }
    p.setRenderHint(QPainter::Antialiasing);

    // A broad soft sheen across the upper face.
    QLinearGradient sheen(QPointF(0, 0), QPointF(r.width(), r.height() * 0.6));
    sheen.setColorAt(0.0, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.35, QColor(255, 255, 255, 16));
    sheen.setColorAt(0.6, QColor(255, 255, 255, 0));
    p.fillRect(r, sheen);

    // Outer bezel: a dark rim, a lit bevel and a faint inner line.
    p.setPen(QPen(QColor(0, 0, 0), 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(1, 1, -1, -1));
    // Half-pixel insets put the one-pixel bevel lines on pixel centres; the inner bevel swaps dark
    // and light.
    paintBevel(p, r.adjusted(2.5, 2.5, -2.5, -2.5), 4, QColor(150, 156, 166, 150), QColor(0, 0, 0, 200));
    paintBevel(p, r.adjusted(5.5, 5.5, -5.5, -5.5), 3, QColor(0, 0, 0, 150), QColor(120, 126, 136, 90));
  } else {
    QLinearGradient base(r.topLeft(), r.bottomLeft());
    base.setColorAt(0.0, QColor(30, 48, 98));
    base.setColorAt(0.48, QColor(16, 28, 66));
    // The close stops at 0.48 and 0.52 make a sharp step in tone across the middle.
    base.setColorAt(0.52, QColor(11, 21, 52));
    base.setColorAt(1.0, QColor(6, 12, 32));
    p.fillRect(r, base);
    QLinearGradient gloss(r.topLeft(), QPointF(0, r.height() * 0.5));
    gloss.setColorAt(0.0, QColor(255, 255, 255, 34));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 4));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.5), gloss);
    p.setPen(QPen(QColor(0, 0, 0), 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(1, 1, -1, -1));
    paintBevel(p, r.adjusted(2.5, 2.5, -2.5, -2.5), 3, QColor(140, 170, 230, 150), QColor(0, 0, 0, 200));
  }

  // Recessed areas behind groups of controls.
  for (const Bezel& b : m_bezels) {
    const QRectF a = QRectF(b.area);
    QPainterPath path;
    path.addRoundedRect(a, b.radius, b.radius);
    p.fillPath(path, QColor(0, 0, 0, m_kind == Kind::Full ? 70 : 60));
    QLinearGradient inner(a.topLeft(), QPointF(a.left(), a.top() + 8));
    inner.setColorAt(0.0, QColor(0, 0, 0, 90));
    inner.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillPath(path, inner);
    // Dark at upper left and light at lower right, the reverse of the outer edge, so the area
    // reads as sunk into the face.
    paintBevel(p, a.adjusted(-0.5, -0.5, 0.5, 0.5), b.radius, QColor(0, 0, 0, 190), QColor(150, 156, 166, 110));
  }
}

void FacePanel::paintEvent(QPaintEvent* e) {
  if (m_cache.isNull() || m_cache.deviceIndependentSize().toSize() != size()) rebuild();
  QPainter p(this);
  const QRect r = e->rect();
  const qreal dpr = m_cache.devicePixelRatio();
  // The exposed rectangle is in widget units and the source scales it by the pixmap's ratio: at
  // ratio 2 a 10×10 exposure copies 20×20 device pixels.
  p.drawPixmap(r, m_cache, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
}
