/*
 * Exercises the skinned widgets one by one through their setters, signals and synthetic mouse and
 * wheel events, and compares grabbed images to check that each state change shows in the picture.
 * The Emissions helper connects a lambda to a signal and keeps the arguments of every emission as
 * QVariants, so counts and values can be checked afterwards. Tests of ScrollText and DigitalClock
 * put the widget in a window that is shown and hidden, since their timers are checked against
 * visibility. The last tests compare cached against direct seven-segment drawing, and the
 * on-screen meter against a full repaint.
 */
#include <gtest/gtest.h>

#include <QWheelEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QImage>
#include <QPainter>

#include "ui/widgets/CountdownClock.h"
#include "ui/widgets/DigitalClock.h"
#include "ui/widgets/FacePanel.h"
#include "ui/widgets/GlassButton.h"
#include "ui/widgets/Led.h"
#include "ui/widgets/NeedleMeter.h"
#include "ui/widgets/ScrollText.h"
#include "ui/widgets/SevenSegment.h"
#include "ui/widgets/SmoothButton.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TrackBar.h"
#include "ui/widgets/VolumeWheel.h"

namespace {
// Records the arguments of every emission of a signal with at most one argument.
template <typename... Args>
struct Emissions {
  // One entry per emission, holding that emission's arguments in order; a signal without arguments
  // gives empty inner lists.
  QList<QList<QVariant>> calls;
  template <typename Obj, typename Sig>
  Emissions(Obj* o, Sig sig) {
    // The emitter is also the context object, so the connection ends when the widget is destroyed;
    // each argument is wrapped with QVariant::fromValue, which for a QMouseEvent* keeps the
    // pointer.
    QObject::connect(o, sig, o, [this](Args... a) { calls.push_back({QVariant::fromValue(a)...}); });
  }
  qsizetype count() const { return calls.size(); }
};
}  // namespace

TEST(Led, StartsOffAndFollowsSetLitAndToggle) {
  Led led;
  EXPECT_FALSE(led.isLit());
  // A new Led uses the theme's red as its lit colour.
  EXPECT_EQ(led.litColor(), theme::ledRed());
  EXPECT_EQ(led.accessibleDescription(), "off");  // what a screen reader says of it
  led.toggle();
  EXPECT_TRUE(led.isLit());
  EXPECT_EQ(led.accessibleDescription(), "on");
  led.setLit(true);
  EXPECT_TRUE(led.isLit());
  led.toggle();
  EXPECT_FALSE(led.isLit());
  EXPECT_EQ(led.accessibleDescription(), "off");
  led.setLitColor(theme::lime());
  EXPECT_EQ(led.litColor(), theme::lime());
  EXPECT_FALSE(led.isLit());  // a colour change does not light it
}

TEST(Led, LitAndOffLookDifferent) {
  Led led;
  led.resize(16, 16);
  const QImage off = led.grab().toImage();
  led.setLit(true);
  const QImage red = led.grab().toImage();
  led.setLitColor(theme::ledGreen());
  const QImage green = led.grab().toImage();
  EXPECT_NE(off, red);
  EXPECT_NE(red, green);
  // Point (8, 9) lies near the middle of the 16 by 16 picture, where the lit lamp's colour decides
  // the pixel: lit green, it has more green than red.
  const QColor centre = green.pixelColor(8, 9);
  EXPECT_GT(centre.green(), centre.red());
}

TEST(NeedleMeter, ClampsToItsRange) {
  NeedleMeter m;
  m.resize(150, 90);
  // Values below 0 clamp to 0 and values above 32768 clamp to 32768; both ends themselves are
  // kept.
  const struct { int in, out; } cases[] = {{-5, 0}, {0, 0}, {16384, 16384}, {32768, 32768}, {40000, 32768}};
  for (auto c : cases) {
    m.setValue(c.in);
    EXPECT_EQ(m.value(), c.out) << c.in;
  }
}

TEST(NeedleMeter, NeedleStepFollowsValueAndIgnoresInvisibleChanges) {
  NeedleMeter m;
  m.resize(150, 90);
  m.setValue(0);
  EXPECT_EQ(m.drawnStep(), 0);
  m.setValue(1);  // far less than a pixel at the tip: the needle stays
  EXPECT_EQ(m.drawnStep(), 0);
  m.setValue(32768);
  const int full = m.drawnStep();
  // At full scale on a 150-wide meter the needle crosses more than 100 drawn steps, so half scale
  // lands within one step of half of them.
  EXPECT_GT(full, 100);
  m.setValue(16384);
  EXPECT_NEAR(m.drawnStep(), full / 2, 1);
  // The needle is drawn where the value says: the picture changes with it.
  const QImage half = m.grab().toImage();
  m.setValue(32768);
  EXPECT_NE(m.grab().toImage(), half);
}

TEST(VolumeWheel, StartsAtDesignValueAndClamps) {
  VolumeWheel w;
  // The wheel starts at 100 on a 0..120 range, so it can also be turned above its start.
  EXPECT_EQ(w.position(), 100);
  EXPECT_EQ(w.minimum(), 0);
  EXPECT_EQ(w.maximum(), 120);
  const struct { int in, out; } cases[] = {{-1, 0}, {0, 0}, {57, 57}, {120, 120}, {500, 120}};
  for (auto c : cases) {
    w.setPosition(c.in);
    EXPECT_EQ(w.position(), c.out) << c.in;
  }
}

TEST(VolumeWheel, EmitsOncePerRealChange) {
  VolumeWheel w;
  Emissions<int> spy(&w, &VolumeWheel::positionChanged);
  w.setPosition(100);  // equal: nothing
  EXPECT_EQ(spy.count(), 0);
  w.setPosition(60);
  w.setPosition(60);
  w.setPosition(200);  // clamps to 120
  w.setPosition(121);  // clamps to 120 again: no change
  // Of the five calls only 100 to 60 and 60 to 120 change the position; the current value, or one
  // that clamps to it, emits nothing.
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.calls.at(0).at(0).toInt(), 60);
  EXPECT_EQ(spy.calls.at(1).at(0).toInt(), 120);
}

TEST(VolumeWheel, MouseWheelAndVerticalDragTurnIt) {
  VolumeWheel w;
  w.resize(90, 90);
  Emissions<int> spy(&w, &VolumeWheel::positionChanged);
  const QPointF centre(45, 45);
  // An angle delta of 240 is two notches of 120, raising the wheel by 2, from 100 to 102.
  QWheelEvent up(centre, w.mapToGlobal(centre), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &up);
  EXPECT_EQ(w.position(), 102);
  // Half notches add up.
  for (int i = 0; i < 2; ++i) {
    // Two deltas of -60 make one notch between them and lower the wheel by one in all: 102 to 101.
    QWheelEvent half(centre, w.mapToGlobal(centre), {}, QPoint(0, -60), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &half);
  }
  EXPECT_EQ(w.position(), 101);

  // Grabbed at the middle, dragging up raises it, down lowers it.
  QMouseEvent press(QEvent::MouseButtonPress, centre, w.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
  // Twenty pixels above the press point; the later move goes to 40 below the centre, 20 below the
  // press point.
  const QPointF higher = centre - QPointF(0, 20);
  QMouseEvent move(QEvent::MouseMove, higher, w.mapToGlobal(higher), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
  EXPECT_GT(w.position(), 101);
  const QPointF lower = centre + QPointF(0, 40);
  QMouseEvent back(QEvent::MouseMove, lower, w.mapToGlobal(lower), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &back);
  EXPECT_LT(w.position(), 101);
  QMouseEvent release(QEvent::MouseButtonRelease, lower, w.mapToGlobal(lower), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&w, &release);
  for (const auto& args : spy.calls) EXPECT_NE(args.at(0).toInt(), 0);  // every emission was a real change
}

TEST(VolumeWheel, CircularDragFollowsTheRim) {
  VolumeWheel w;
  w.resize(90, 90);
  w.setPosition(60);  // pointing straight up
  // Grab the rim at the top and move clockwise to the right side: a quarter turn.
  const QPointF top(45, 10), right(80, 45);
  QMouseEvent press(QEvent::MouseButtonPress, top, w.mapToGlobal(top), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
  QMouseEvent move(QEvent::MouseMove, right, w.mapToGlobal(right), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
  EXPECT_EQ(w.position(), 60 + 40);  // 90 degrees of a 270-degree sweep over 120 steps
}

TEST(ScrollText, TimerRunsOnlyWhileActiveVisibleAndNotEmpty) {
  QWidget window;
  auto* s = new ScrollText(&window);
  s->resize(200, 20);
  s->setLines({"Artist", "Title"});
  // setLines joins the lines with one blank into the text that scrolls.
  EXPECT_EQ(s->text(), "Artist Title");
  EXPECT_FALSE(s->isScrolling());  // inactive, hidden

  s->setActive(true);
  EXPECT_FALSE(s->isScrolling());  // active but hidden

  window.show();
  EXPECT_TRUE(s->isScrolling());

  window.hide();
  EXPECT_FALSE(s->isScrolling());

  window.show();
  s->setActive(false);
  EXPECT_FALSE(s->isScrolling());
  s->setActive(true);
  EXPECT_TRUE(s->isScrolling());

  s->clearLines();
  EXPECT_TRUE(s->lines().isEmpty());
  EXPECT_FALSE(s->isScrolling());  // nothing to move
  s->setLines({"Next"});
  EXPECT_TRUE(s->isScrolling());

  // Hiding the scroller itself, and not only its window, also stops it.
  s->hide();
  EXPECT_FALSE(s->isScrolling());
}

TEST(ScrollText, StepsMoveTheTextLeftAndWrap) {
  ScrollText s;
  s.resize(100, 20);
  s.setLines({"A title"});
  EXPECT_EQ(s.offset(), 0);
  const QImage before = s.grab().toImage();
  s.advance();
  // Each advance moves the offset by step(); the loop below runs until the offset wraps back to 0,
  // capped at 10000 steps so a text that never wraps fails the check instead of looping forever.
  EXPECT_EQ(s.offset(), s.step());
  EXPECT_NE(s.grab().toImage(), before);
  for (int i = 0; i < 10000 && s.offset() != 0; ++i) s.advance();
  EXPECT_EQ(s.offset(), 0);  // it comes round again
  // The same lines again do not restart the text; new ones do.
  s.advance();
  s.setLines({"A title"});
  EXPECT_EQ(s.offset(), s.step());
  s.setLines({"Another"});
  EXPECT_EQ(s.offset(), 0);
}

TEST(ScrollText, ReportsMousePresses) {
  ScrollText s;
  // Only the count is checked; the stored argument is a pointer to the event on this stack.
  Emissions<QMouseEvent*> spy(&s, &ScrollText::mousePressed);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&s, &press);
  EXPECT_EQ(spy.count(), 1);
}

TEST(CountdownClock, CountsDownToZeroAndStops) {
  CountdownClock c;
  Emissions<> done(&c, &CountdownClock::finished);
  EXPECT_FALSE(c.running());
  c.start(3);
  EXPECT_TRUE(c.running());
  EXPECT_EQ(c.remainingSeconds(), 3);
  // Under an hour the time shows as two-digit minutes and seconds.
  EXPECT_EQ(c.text(), "00:03");
  c.tick();
  c.tick();
  EXPECT_EQ(c.remainingSeconds(), 1);
  EXPECT_EQ(done.count(), 0);
  // The tick that reaches 0 stops the clock and emits finished once; later ticks leave it at 0 and
  // emit nothing more.
  c.tick();
  EXPECT_EQ(c.remainingSeconds(), 0);
  EXPECT_FALSE(c.running());
  EXPECT_EQ(done.count(), 1);
  c.tick();  // no further counting
  EXPECT_EQ(c.remainingSeconds(), 0);
  EXPECT_EQ(done.count(), 1);
}

TEST(CountdownClock, StopFreezesAndBadStartsDoNotRun) {
  CountdownClock c;
  c.start(90);
  c.tick();
  c.stop();
  EXPECT_FALSE(c.running());
  c.tick();
  // Stopping keeps the time left: 90 less the one tick before stop gives 89, and the tick after
  // stop does not count.
  EXPECT_EQ(c.remainingSeconds(), 89);
  // A negative start neither runs nor keeps the frozen 89 seconds: the time left becomes 0.
  c.start(-4);
  EXPECT_FALSE(c.running());
  EXPECT_EQ(c.remainingSeconds(), 0);
}

TEST(CountdownClock, Format) {
  const struct { int s; const char* text; } cases[] = {
      {0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {36000 + 62, "10:01:02"}};
  for (auto c : cases) EXPECT_EQ(CountdownClock::format(c.s), QString::fromLatin1(c.text)) << c.s;
}

TEST(DigitalClock, TicksOnlyWhileVisible) {
  QWidget window;
  auto* clock = new DigitalClock(&window);
  EXPECT_FALSE(clock->isTicking());
  // Before the window is shown the text already has eight characters with ':' at index 2, the
  // shape of hh:mm:ss.
  EXPECT_EQ(clock->text().size(), 8);
  EXPECT_EQ(clock->text().at(2), QLatin1Char(':'));
  window.show();
  EXPECT_TRUE(clock->isTicking());
  window.hide();
  EXPECT_FALSE(clock->isTicking());
}

TEST(TrackBar, RangeAndChangeOnlyWhenDifferent) {
  // The arguments are minimum, maximum and starting position.
  TrackBar t(0, 100, 90);
  EXPECT_EQ(t.minimum(), 0);
  EXPECT_EQ(t.maximum(), 100);
  EXPECT_EQ(t.position(), 90);
  Emissions<int> spy(&t, &QSlider::valueChanged);
  t.setPosition(90);
  t.setPosition(150);
  t.setPosition(100);
  // Setting 90 repeats the start, 150 clamps to the maximum 100 and emits, and the following 100
  // is then no change.
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(t.position(), 100);
}

TEST(TrackBar, ClickOnTheGrooveMovesTheThumbThere) {
  TrackBar t(0, 10, 5);
  t.resize(110, 20);
  // On a 110-wide bar with range 0..10, a press at x 5 maps to 0 and a drag to x 105 maps to 10,
  // so the thumb goes straight to the pressed point.
  const QPointF left(5, 10), right(105, 10);
  QMouseEvent press(QEvent::MouseButtonPress, left, t.mapToGlobal(left), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&t, &press);
  EXPECT_EQ(t.position(), 0);
  QMouseEvent move(QEvent::MouseMove, right, t.mapToGlobal(right), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&t, &move);
  EXPECT_EQ(t.position(), 10);
  QMouseEvent release(QEvent::MouseButtonRelease, right, t.mapToGlobal(right), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&t, &release);
  // After the release the slider is no longer held down.
  EXPECT_FALSE(t.isSliderDown());
}

TEST(Buttons, CaptionsSymbolsAndClicks) {
  SmoothButton b(QStringLiteral("CLEAR \r\nRADIO LIST"));
  // A new SmoothButton draws its caption in this grey until setCaptionColor changes it.
  EXPECT_EQ(b.captionColor(), QColor(200, 204, 208));
  b.setCaptionColor(theme::green());
  EXPECT_EQ(b.captionColor(), QColor(0, 128, 0));
  b.resize(100, 34);
  const QImage text = b.grab().toImage();
  b.setSymbol(GlassButton::Symbol::Play);
  // Adding a symbol changes the picture of a button that already has a caption.
  EXPECT_NE(b.grab().toImage(), text);
  Emissions<> clicked(&b, &QAbstractButton::clicked);
  b.click();
  EXPECT_EQ(clicked.count(), 1);

  GlassButton g(GlassButton::Symbol::Record);
  EXPECT_EQ(g.symbol(), GlassButton::Symbol::Record);
  g.setSymbol(GlassButton::Symbol::Close);
  EXPECT_EQ(g.symbol(), GlassButton::Symbol::Close);
}

TEST(Theme, ColoursAndFont) {
  EXPECT_EQ(theme::green(), QColor(0, 128, 0));
  EXPECT_EQ(theme::grey(), QColor(90, 90, 90));
  EXPECT_EQ(theme::faceFont().pixelSize(), 11);
  EXPECT_FALSE(theme::styleSheet().isEmpty());
}

TEST(AllControls, PaintAtAnySizeAndWithOddText) {
  // Odd sizes and odd text must never crash a paint or make it hang.
  ScrollText scroll;
  // A 100000-character line and embedded CR LF and tab check that painting copes with very long
  // text and control characters.
  scroll.setLines({QString(100000, QLatin1Char('x')), QStringLiteral("line\r\nbreak\ttab")});
  // A track bar whose minimum, maximum and position are all equal has no range to divide.
  TrackBar flat(5, 5, 5);
  CountdownClock countdown;
  // One hundred hours needs an hours field of three digits, as the final check shows.
  countdown.start(100 * 3600);
  SmoothButton caption(QStringLiteral("\r\n\r\nADD TO FAVORITES AND MORE\r\n"));
  GlassButton pill(GlassButton::Symbol::None);
  pill.setText(QStringLiteral("SAVE"));
  Led led;
  NeedleMeter meter;
  VolumeWheel wheel;
  DigitalClock clock;
  FacePanel full(FacePanel::Kind::Full), compact(FacePanel::Kind::Compact);
  // The bezel starts outside the widget and is far larger than any size tried below.
  full.addBezel(QRect(-10, -10, 5000, 5000));
  QList<QWidget*> all{&scroll, &flat, &countdown, &caption, &pill, &led, &meter, &wheel, &clock, &full, &compact};
  // Each size, from empty to wide, is applied to every widget before grab forces a paint; the
  // scroll text also advances once per size.
  for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(7, 3), QSize(3, 40), QSize(300, 60)}) {
    for (QWidget* w : all) {
      w->resize(size);
      w->grab();
    }
    scroll.advance();
  }
  EXPECT_EQ(countdown.text(), "100:00:00");
}

// The keyboard focus shows as a bright ring on both skinned buttons, and
// only while the button has the focus.
TEST(Buttons, FocusRingIsClearlyVisible) {
  // Counts pixels with red above 200, green between 150 and 230 and blue below 80, the colour band
  // the test takes as the ring.
  auto ringPixels = [](QWidget &w) {
    // Converting to RGB32 makes pixelColor read the same opaque colours whatever format grab
    // returns.
    const QImage img = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() > 200 && c.green() > 150 && c.green() < 230 && c.blue() < 80) ++n;
      }
    return n;
  };
  QWidget window;
  window.resize(200, 100);
  auto *smooth = new SmoothButton(QStringLiteral("RECORD TRACK"), &window);
  smooth->setGeometry(10, 10, 120, 30);
  auto *glass = new GlassButton(GlassButton::Symbol::Play, &window);
  glass->setGeometry(140, 10, 28, 28);
  auto *other = new SmoothButton(QStringLiteral("OTHER"), &window);
  other->setGeometry(10, 50, 120, 30);
  window.show();
  // hasFocus reports true only in the active window, so the window is made active before focus is
  // moved.
  QApplication::setActiveWindow(&window);
  for (QWidget *b : {static_cast<QWidget *>(smooth), static_cast<QWidget *>(glass)}) {
    // The other button takes the focus first, so the button under test starts without a ring;
    // processEvents runs the focus-change repaints before the grab.
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(ringPixels(*b), 0);
    b->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(b->hasFocus());
    // The threshold is half the perimeter: 150 pixels for the 120 by 30 button and 56 for the 28
    // by 28 one, more than a few stray pixels could give.
    EXPECT_GT(ringPixels(*b), 2 * (b->width() + b->height()) / 2) << "a ring around the button";
  }
}

// The clocks copy their digits and window from pieces rendered once; the
// copies look as drawing them directly does, to a few levels of rounding in
// the blend (a painter moved by a hair's breadth cannot copy pieces and
// draws directly).
TEST(SevenSegment, CopiedPiecesLookAsDrawnDirectly) {
  for (const QString text : {QStringLiteral("12:34:56"), QStringLiteral("0:07"), QStringLiteral("88:88")}) {
    for (const QSize size : {QSize(100, 26), QSize(80, 26), QSize(131, 37)}) {
      // Each rendering paints the window and the digits on the same background; a nudge of 1e-4
      // pixel moves the painter off whole pixels.
      auto render = [&](qreal nudge, int times) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(40, 60, 80));
        for (int i = 0; i < times; ++i) {
          QPainter p(&img);
          p.translate(nudge, 0);
          const QRectF r(QPointF(0, 0), QSizeF(size));
          sevenseg::paintWindow(p, r);
          sevenseg::paint(p, r.adjusted(5, 4, -5, -4), text, QColor(0, 255, 0));
        }
        return img;
      };
      const QImage direct = render(1e-4, 1), copied = render(0, 1), again = render(0, 1);
      // worst is the largest difference in any channel over all pixels; a missing or moved green
      // segment on this background would differ far more than 6.
      int worst = 0;
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
          const QRgb a = direct.pixel(x, y), b = copied.pixel(x, y);
          worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                            std::abs(qBlue(a) - qBlue(b))});
        }
      EXPECT_LE(worst, 6) << text.toStdString() << " " << size.width() << "x" << size.height();
      // Two copied renderings must match exactly, so the pieces rendered once give the same
      // picture every time.
      EXPECT_EQ(copied, again);
    }
  }
}

// A needle that moves repaints only the strip it leaves and enters; what the
// screen then shows is the meter drawn whole at the new value.
TEST(NeedleMeter, MovingNeedleLeavesTheScreenAsAWholePaintWould) {
  NeedleMeter meter;
  meter.resize(200, 124);
  meter.show();
  // The meter must be shown and exposed for its paints to reach the window system and the screen
  // grab below.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
  for (int v : {0, 30000, 5000, 20000, 32768, 12345}) {
    meter.setValue(v);
    // Events are run twice after each value so the partial repaints it causes are done before the
    // next value is set.
    QApplication::processEvents();
    QApplication::processEvents();
  }
  // The screen grab shows what the partial repaints left, while grab() paints the whole meter
  // afresh; equal images mean no trace of an earlier needle remains.
  const QImage onScreen = QGuiApplication::primaryScreen()->grabWindow(meter.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage whole = meter.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(onScreen.size(), whole.size());
  EXPECT_EQ(onScreen, whole);
}
