/*
 * Draws a VU meter as two cached pixmaps, the face under the needle and the shroud and glass over
 * it, with the needle painted live between them in paintEvent. rebuildCache rebuilds both pixmaps
 * on each resize. setValue maps the 0..kMaximum level to one of m_steps positions and repaints
 * only the union of the old and new needleBounds. geometry() derives the pivot and arc radius from
 * the widget size, and paintEvent, needleBounds and rebuildCache all start from it, so the needle,
 * its repaint strip and the scale stay in line. resizeEvent sets the step count from the arc
 * length before rebuilding.
 */
#include "ui/widgets/NeedleMeter.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

#include "ui/widgets/Theme.h"

namespace {

constexpr qreal kHalfSweep = 48.0;  // degrees each side of vertical
// +3 VU is full scale, so 0 VU sits at 10^(-3/20) of it, as on a real meter.
constexpr qreal kZeroVu = 0.70794578;

// Fraction of the scale (0..1) for a VU mark in dB.
qreal fractionForVu(qreal db) { return kZeroVu * std::pow(10.0, db / 20.0); }

// Maps a scale fraction linearly onto the 96° sweep: 0 gives -48°, 1 gives +48°, and 0 VU (about
// 0.708) gives about +20°. fractionForVu above turns -20 dB into about 0.071 and +3 dB into about
// 1.0.
qreal angleFor(qreal fraction) { return -kHalfSweep + 2.0 * kHalfSweep * fraction; }

// Angles are degrees clockwise from straight up, so 0° lands radius pixels directly above the
// pivot. The y term is subtracted because screen y grows downward.
QPointF onArc(QPointF pivot, qreal radius, qreal angleDeg) {
  const qreal a = qDegreesToRadians(angleDeg);
  return {pivot.x() + radius * qSin(a), pivot.y() - radius * qCos(a)};
}

}  // namespace

NeedleMeter::NeedleMeter(QWidget* parent) : QWidget(parent) {
  setFont(theme::faceFont());
}

int NeedleMeter::value() const { return m_value; }

int NeedleMeter::drawnStep() const { return m_step; }

QSize NeedleMeter::sizeHint() const { return {150, 90}; }

// Rounds the level to the nearest step. With 400 steps, 16384 of 32768 gives step 200, and any
// level within about 41 of it gives the same step.
int NeedleMeter::stepFor(int v) const { return int(std::lround(double(v) * m_steps / kMaximum)); }

void NeedleMeter::setValue(int v) {
  v = qBound(0, v, kMaximum);
  m_value = v;
  const int step = stepFor(v);
  // m_value is stored even when the step stays the same, so value() reports the exact level while
  // nothing is repainted.
  if (step == m_step) return;
  // Only where the needle was and where it goes is painted again.
  const QRect before = needleBounds(m_step);
  m_step = step;
  update(before | needleBounds(m_step));
}

// Uses the same scale clamp and the same tip and base radii as paintEvent. If the two drift apart,
// parts of the old needle stay on screen after a move. The result is clipped to the widget so
// update() gets no area outside it.
QRect NeedleMeter::needleBounds(int step) const {
  const Geometry g = geometry();
  const qreal a = angleFor(qreal(step) / m_steps);
  const qreal scale = qBound<qreal>(0.6, g.radius / 60.0, 2.0);
  const QPointF tip = onArc(g.pivot, g.radius + 4.0 * scale, a);
  const QPointF base = onArc(g.pivot, g.radius * 0.12, a);
  // The needle, its shadow (1.5, 2 px away) and the widest pen with its round caps.
  const QRectF line = QRectF(base, tip).normalized().united(QRectF(base, tip).normalized().translated(1.5, 2.0));
  const qreal pad = 1.6 * scale + 2.0;
  return line.adjusted(-pad, -pad, pad, pad).toAlignedRect().intersected(rect());
}

NeedleMeter::Geometry NeedleMeter::geometry() const {
  Geometry g;
  const qreal w = width(), h = height();
  g.pivot = QPointF(w / 2.0, h + h * 0.04);  // just below the face, as on a real meter
  // Worked for the 150×90 size hint: the pivot is (75, 93.6), and byWidth = 65 / sin 48° ≈ 87.5
  // keeps the arc ends 10 px inside the sides. byHeight = 93.6 − max(24, 23.4) = 69.6 leaves room
  // above the arc for the numbers. The radius is the smaller of the two, 69.6, and never less than
  // 8.
  const qreal byWidth = (w / 2.0 - 10.0) / qSin(qDegreesToRadians(kHalfSweep));
  const qreal byHeight = g.pivot.y() - qMax<qreal>(24.0, h * 0.26);
  g.radius = qMax<qreal>(8.0, qMin(byWidth, byHeight));
  return g;
}

void NeedleMeter::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Half a pixel of travel at the needle tip per step.
  const Geometry g = geometry();
  // For radius 69.6 the arc is 69.6 × 1.676 ≈ 116.6 px long, which gives ceil(233.2) = 234 steps,
  // kept within 50..4000.
  const qreal arc = g.radius * qDegreesToRadians(2 * kHalfSweep);
  m_steps = qBound(50, int(std::ceil(arc * 2.0)), 4000);
  // The step count may have changed, so the drawn step is taken again from the stored level rather
  // than kept.
  m_step = stepFor(m_value);
  rebuildCache();
}

void NeedleMeter::rebuildCache() {
  // Both pixmaps are sized in device pixels with the ratio set, so the drawing below uses widget
  // coordinates and stays sharp on high-density screens. A zero-size widget leaves the previous
  // pixmaps as they were.
  const qreal dpr = devicePixelRatioF();
  const QSize px = (QSizeF(size()) * dpr).toSize();
  if (px.isEmpty()) return;
  const QRectF r(QPointF(0, 0), QSizeF(size()));
  const Geometry g = geometry();
  const qreal radius = g.radius;
  const QPointF pivot = g.pivot;
  const qreal corner = qMin<qreal>(6.0, r.height() * 0.08);

  // --- face ---
  m_face = QPixmap(px);
  m_face.setDevicePixelRatio(dpr);
  m_face.fill(Qt::transparent);
  {
    QPainter p(&m_face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Bezel: a black frame with a lit lower lip.
    QLinearGradient frame(r.topLeft(), r.bottomLeft());
    frame.setColorAt(0.0, QColor(8, 8, 9));
    frame.setColorAt(1.0, QColor(84, 88, 94));
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRoundedRect(r, corner, corner);
    p.setBrush(QColor(14, 14, 15));
    const QRectF inner = r.adjusted(1.5, 1.5, -1.5, -1.5);
    p.drawRoundedRect(inner, corner - 1, corner - 1);

    // Back-lit parchment face.
    const QRectF face = r.adjusted(3, 3, -3, -3);
    QRadialGradient lamp(QPointF(face.center().x(), face.bottom()), face.width() * 0.75);
    lamp.setColorAt(0.0, QColor(255, 226, 160));
    lamp.setColorAt(0.55, QColor(246, 198, 112));
    lamp.setColorAt(1.0, QColor(168, 112, 44));
    p.setBrush(lamp);
    p.drawRoundedRect(face, corner - 2, corner - 2);

    const qreal scale = qBound<qreal>(0.6, radius / 60.0, 2.0);
    const QColor ink(34, 26, 18);
    const QColor red(196, 24, 18);

    // Main arc: black up to 0 VU, a heavy red band above it.
    const qreal a0 = angleFor(0.0), aZero = angleFor(kZeroVu), a1 = angleFor(1.0);
    const QRectF arcRect(pivot.x() - radius, pivot.y() - radius, 2 * radius, 2 * radius);
    // Qt arcs take sixteenths of a degree counter-clockwise from three o'clock, while meter angles
    // run clockwise from twelve o'clock, hence 90 minus the angle. Example: -48° gives 2208 and
    // +20° gives about 1120, so the span of -1088 is negative and the arc runs clockwise.
    auto qtAngle = [](qreal meterDeg) { return int((90.0 - meterDeg) * 16); };
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.1 * scale, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(arcRect, qtAngle(a0), qtAngle(aZero) - qtAngle(a0));
    const qreal band = 3.2 * scale;
    // The rect grows by half the band width, so the thick pen, centred on its rect, covers from
    // the main arc outward instead of straddling it.
    const QRectF bandRect = arcRect.adjusted(-band / 2, -band / 2, band / 2, band / 2);
    p.setPen(QPen(red, band, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(bandRect, qtAngle(aZero), qtAngle(a1) - qtAngle(aZero));
    p.setPen(QPen(red, 1.1 * scale, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(arcRect, qtAngle(aZero), qtAngle(a1) - qtAngle(aZero));

    // VU marks with numbers above the arc. Numbers go on in order of
    // importance and are left out where they would crowd a placed one.
    struct Mark { qreal db; const char* label; int priority; };
    static const Mark marks[] = {{-20, "20", 1}, {-10, "10", 3}, {-7, "7", 6}, {-5, "5", 4},
                                 {-3, "3", 5},   {-2, "2", 9},   {-1, "1", 10}, {0, "0", 0},
                                 {1, "1", 7},    {2, "2", 8},    {3, "3", 2}};
    QFont numbers = theme::faceFont();
    numbers.setBold(true);
    numbers.setPixelSize(qMax(7, int(std::lround(8.0 * scale))));
    p.setFont(numbers);
    const QFontMetricsF fm(numbers);
    // Numbers sit outside the 5×scale major ticks, about half a text height further out.
    const qreal labelR = radius + 5.0 * scale + fm.height() * 0.55;
    QVector<QRectF> placed;
    // Labels claim room in priority order, 0 VU first, then -20, then +3. The overlap test uses an
    // unrotated box around each label point, and a number whose box touches one already placed is
    // dropped.
    for (int prio = 0; prio <= 10; ++prio) {
      for (const Mark& m : marks) {
        if (m.priority != prio) continue;
        const qreal a = angleFor(fractionForVu(m.db));
        const QString label = QString::fromLatin1(m.label);
        const QPointF at = onArc(pivot, labelR, a);
        const qreal lw = fm.horizontalAdvance(label);
        const QRectF box(at.x() - lw / 2 - 1.5, at.y() - fm.height() / 2, lw + 3, fm.height());
        bool crowded = false;
        for (const QRectF& other : placed) crowded = crowded || box.intersects(other);
        if (crowded) continue;
        placed.push_back(box);
        const QColor c = m.db > 0 ? red : ink;
        p.save();
        p.translate(at);
        p.rotate(a);
        p.setPen(c);
        p.drawText(QRectF(-lw, -fm.height() / 2, 2 * lw, fm.height()), Qt::AlignCenter, label);
        p.restore();
      }
    }
    // Every mark gets a tick whether or not its number was placed, and the 0 VU tick is the
    // heaviest.
    for (const Mark& m : marks) {
      const qreal a = angleFor(fractionForVu(m.db));
      p.setPen(QPen(m.db > 0 ? red : ink, (m.db == 0 ? 1.6 : 1.1) * scale, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(onArc(pivot, radius, a), onArc(pivot, radius + 5.0 * scale, a));
    }
    // When the radius is 34 or less, the percent numbers and the sign hints are left out.
    const bool roomy = radius > 34;
    // Fine ticks between the main marks.
    p.setPen(QPen(ink, 0.8 * scale));
    for (qreal db : {-15.0, -8.5, -6.0, -4.0, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5}) {
      const qreal a = angleFor(fractionForVu(db));
      p.setPen(QPen(db > 0 ? red : ink, 0.8 * scale));
      p.drawLine(onArc(pivot, radius, a), onArc(pivot, radius + 3.0 * scale, a));
    }
    // Percent scale under the arc.
    QFont small = theme::faceFont();
    small.setPixelSize(qMax(6, int(std::lround(6.0 * scale))));
    p.setFont(small);
    const QFontMetricsF sfm(small);
    // The percent scale runs from the start of the scale up to 0 VU, so 100 % shares its angle
    // with the 0 mark. These ticks point inward from the arc.
    for (int pct = 0; pct <= 100; pct += 20) {
      const qreal a = angleFor(kZeroVu * pct / 100.0);
      p.setPen(QPen(ink, 0.9 * scale));
      p.drawLine(onArc(pivot, radius - 1.0, a), onArc(pivot, radius - 4.0 * scale, a));
    }
    if (roomy) {
      for (int pct : {50, 100}) {
        const qreal a = angleFor(kZeroVu * pct / 100.0);
        const QString label = QString::number(pct);
        const QPointF at = onArc(pivot, radius - 4.0 * scale - sfm.height() * 0.6, a);
        p.save();
        p.translate(at);
        p.rotate(a);
        p.setPen(ink);
        p.drawText(QRectF(-20, -sfm.height() / 2, 40, sfm.height()), Qt::AlignCenter, label);
        p.restore();
      }
    }

    // "VU" legend and the minus/plus hints.
    QFont legend = theme::faceFont();
    legend.setBold(true);
    legend.setPixelSize(qMax(8, int(std::lround(12.0 * scale))));
    p.setFont(legend);
    p.setPen(ink);
    // The legend sits between the pivot and the arc, 46 % of the radius above the pivot.
    const qreal legendY = pivot.y() - radius * 0.46;
    p.drawText(QRectF(pivot.x() - 40, legendY - legend.pixelSize(), 80, legend.pixelSize() * 1.4), Qt::AlignCenter,
               QStringLiteral("VU"));
    if (roomy) {
      QFont sign = numbers;
      sign.setPixelSize(qMax(8, int(std::lround(11.0 * scale))));
      p.setFont(sign);
      // The sign hints sit at 70 % of the radius, 2 % and 96 % of the way along the sweep.
      const QPointF minus = onArc(pivot, radius * 0.7, angleFor(0.02));
      const QPointF plus = onArc(pivot, radius * 0.7, angleFor(0.96));
      p.setPen(ink);
      p.drawText(QRectF(minus.x() - 8, minus.y() - 8, 16, 16), Qt::AlignCenter, QStringLiteral("\u2212"));
      p.setPen(red);
      p.drawText(QRectF(plus.x() - 8, plus.y() - 8, 16, 16), Qt::AlignCenter, QStringLiteral("+"));
    }
  }

  // --- glass and shroud over the needle ---
  m_glass = QPixmap(px);
  m_glass.setDevicePixelRatio(dpr);
  m_glass.fill(Qt::transparent);
  {
    QPainter p(&m_glass);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = r.adjusted(3, 3, -3, -3);
    // Shroud hiding the needle's pivot.
    const qreal sr = qMax<qreal>(5.0, radius * 0.15);
    p.save();
    // The clip to the face keeps the part of the ellipse below the face, around the pivot, from
    // painting over the bezel.
    p.setClipRect(face);
    QLinearGradient shroud(QPointF(0, pivot.y() - sr), QPointF(0, pivot.y()));
    shroud.setColorAt(0.0, QColor(72, 74, 80));
    shroud.setColorAt(0.35, QColor(34, 35, 38));
    shroud.setColorAt(1.0, QColor(12, 12, 14));
    p.setPen(QPen(QColor(0, 0, 0, 160), 1.0));
    p.setBrush(shroud);
    // The ellipse is centred a quarter of sr below the pivot and reaches high enough to cover the
    // needle's base at 0.12 of the radius at any angle.
    p.drawEllipse(pivot + QPointF(0, sr * 0.25), sr * 2.4, sr * 1.25);
    p.restore();

    // Glass: a sheen over the upper part and a dim vignette at the edges.
    QPainterPath clip;
    clip.addRoundedRect(face, corner - 2, corner - 2);
    // All glass effects after this stay inside the rounded face.
    p.setClipPath(clip);
    QLinearGradient sheen(face.topLeft(), QPointF(face.left(), face.top() + face.height() * 0.55));
    sheen.setColorAt(0.0, QColor(255, 255, 255, 70));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    QPainterPath curve;
    curve.moveTo(face.topLeft());
    curve.lineTo(face.topRight());
    curve.lineTo(face.right(), face.top() + face.height() * 0.32);
    curve.quadTo(face.center().x(), face.top() + face.height() * 0.5, face.left(), face.top() + face.height() * 0.32);
    curve.closeSubpath();
    p.drawPath(curve);
    // A 6 px dark fade under the top edge of the face.
    QLinearGradient inset(face.topLeft(), QPointF(face.left(), face.top() + 6));
    inset.setColorAt(0.0, QColor(0, 0, 0, 120));
    inset.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(inset);
    p.drawRect(face);
  }
}

void NeedleMeter::paintEvent(QPaintEvent*) {
  // Builds the cache on demand if no resize has built it yet.
  if (m_face.isNull()) rebuildCache();
  QPainter p(this);
  // Paint order matters: the face first, then the needle's shadow and the needle, then the glass
  // pixmap. This way the shroud hides the needle's base and the sheen lies over the needle.
  p.drawPixmap(0, 0, m_face);

  const Geometry g = geometry();
  const qreal fraction = qreal(m_step) / m_steps;
  const qreal a = angleFor(fraction);
  const qreal scale = qBound<qreal>(0.6, g.radius / 60.0, 2.0);
  const QPointF tip = onArc(g.pivot, g.radius + 4.0 * scale, a);
  const QPointF base = onArc(g.pivot, g.radius * 0.12, a);

  p.setRenderHint(QPainter::Antialiasing);
  // Shadow of the needle on the face, then the needle.
  p.setPen(QPen(QColor(60, 30, 0, 70), 1.6 * scale, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(base + QPointF(1.5, 2.0), tip + QPointF(1.5, 2.0));
  p.setPen(QPen(QColor(18, 14, 12), 1.3 * scale, Qt::SolidLine, Qt::RoundCap));
  // The needle is heavier up to 78 % of the radius and thinner from there to its tip, which sits
  // 4×scale beyond the arc.
  p.drawLine(base, onArc(g.pivot, g.radius * 0.78, a));
  p.setPen(QPen(QColor(18, 14, 12), 0.9 * scale, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(onArc(g.pivot, g.radius * 0.78, a), tip);

  p.drawPixmap(0, 0, m_glass);
}
