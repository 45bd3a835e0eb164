// Builds the window: the compact bar, the full face and the settings pages,
// with every control at its place, and wires each control to its handler.
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "titles/SearchUrl.h"
#include "ui/AccessibleLabel.h"
#include "window/DesktopComforts.h"
#include "window/MainWindow.h"
#include "window/ScheduleRunner.h"
#include "ui/widgets/Theme.h"

namespace {

// The one live window, returned by instance(). It is set near the end of the constructor and
// cleared by the destructor.
std::atomic<TZUNO_VORTAK *> g_window{nullptr};

template <typename W>
W *named(W *w, const char *name, const QRect &r) {
  // Object names are Latin-1 and match the member names, so controls can be found by name.
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(r);
  return w;
}

// With visible false the label is created hidden; callers show it later.
QLabel *label(QWidget *p, const char *name, const QString &text, const QRect &r, bool visible = true) {
  auto *l = named(new QLabel(text, p), name, r);
  // Plain text always: captions, titles, station names and list rows are
  // shown as they are, never as markup.
  l->setTextFormat(Qt::PlainText);
  l->setVisible(visible);
  return l;
}

ClickLabel *clickLabel(QWidget *p, const char *name, const QString &text, const QRect &r) {
  return named(new ClickLabel(text, p), name, r);
}

// Each LED gets its own lit colour: red for the recording LEDs, green for the others.
Led *led(QWidget *p, const char *name, const QRect &r, const QColor &lit) {
  auto *l = named(new Led(p), name, r);
  l->setLitColor(lit);
  return l;
}

SmoothButton *smooth(QWidget *p, const char *name, const QString &caption, const QRect &r) {
  return named(new SmoothButton(caption, p), name, r);
}

// An empty tip leaves the button with no tool tip at all.
GlassButton *glass(QWidget *p, const char *name, GlassButton::Symbol s, const QRect &r, const QString &tip = {}) {
  auto *b = named(new GlassButton(s, p), name, r);
  if (!tip.isEmpty()) b->setToolTip(tip);
  return b;
}

QCheckBox *check(QWidget *p, const char *name, const QString &text, const QRect &r) {
  return named(new QCheckBox(text, p), name, r);
}

QLineEdit *edit(QWidget *p, const char *name, const QString &text, const QRect &r, bool digitsOnly = false) {
  auto *e = named(new QLineEdit(text, p), name, r);
  // The validator is a child of the edit, so it is deleted with it. Because of the * it accepts
  // the empty string and any number of digits, with no range limit, so handlers must still cope
  // with an empty or very large value.
  if (digitsOnly) {
    e->setAlignment(Qt::AlignCenter);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  }
  return e;
}

// kRed marks the three recording LEDs on each face; kGreen, defined below, marks the status and
// list LEDs.
const QColor kRed(255, 0, 0);

// Label looks by role; a label's own style sheet wins over the window's.
void styleByRole(QWidget *root) {
  // findChildren searches recursively, so it reaches labels on both faces and on the tab pages,
  // which panel6 owns after addTab. A label with no role property reads as an empty string and
  // keeps the window's style sheet.
  const QList<QLabel *> labels = root->findChildren<QLabel *>();
  for (QLabel *l : labels) {
    const QString role = l->property("role").toString();
    if (role == QLatin1String("logo"))
      l->setStyleSheet(QStringLiteral("color:#3d8bff; font-weight:bold; font-style:italic; font-size:17px;"));
    else if (role == QLatin1String("display"))
      l->setStyleSheet(QStringLiteral("color:#00ff00; background:#000; font-weight:bold; font-size:13px; padding-left:4px;"));
    else if (role == QLatin1String("title"))
      l->setStyleSheet(QStringLiteral("color:#00ff00; background:#000; font-size:15px; padding:0 4px;"));
    else if (role == QLatin1String("status"))
      l->setStyleSheet(QStringLiteral("color:#ffd23c; background:transparent; font-weight:bold;"));
    else if (role == QLatin1String("small"))
      l->setStyleSheet(QStringLiteral("color:#9aa3ab; font-size:10px;"));
    else if (role == QLatin1String("warning"))
      l->setStyleSheet(QStringLiteral("color:#ff3b3b; font-weight:bold;"));
    else if (role == QLatin1String("sleep"))
      l->setStyleSheet(QStringLiteral("color:#ffd23c; font-size:15px;"));
    else if (role == QLatin1String("art"))
      l->setStyleSheet(QStringLiteral("color:#3d8bff; font-size:44px;"));
  }
}
const QColor kGreen(0, 255, 0);

}  // namespace


// Null before the constructor stores the window and after its destructor clears it.
TZUNO_VORTAK *TZUNO_VORTAK::instance() { return g_window.load(); }

// The build order matters. Timers and core objects come first. Timer1 can follow VrMeter1 only
// once the full face exists. styleByRole needs every page. wireHandlers connects to every control.
// FormCreate runs last, with instance() already set.
TZUNO_VORTAK::TZUNO_VORTAK(const QString &appDir, QWidget *parent)
    : QWidget(parent),
      player_(std::make_unique<core::Player>()),
      settings_(new core::Settings(this)) {
  setObjectName(QStringLiteral("ZUNO_VORTAK"));
  // Named labels tell screen readers what they show (the title, a counter).
  installAccessibleLabels(this);
  setWindowTitle(QStringLiteral("ZUNO_VORTAK"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // Closing does not delete the window; closeEvent only shuts it down, and the owner deletes the
  // object later.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFont(theme::faceFont());
  setStyleSheet(theme::styleSheet());
  // Design size of the full face; LMDSpeedButton7Click and LMDSpeedButton8Click switch between
  // this and the compact bar's size.
  setFixedSize(594, 687);
  move(200, 100);  // the design position

  Timer1 = new IntervalTimer(30, this);
  Timer2 = new IntervalTimer(500, this);
  Timer7 = new IntervalTimer(10000, this);
  // The two arrays are parallel: timerNames[i] names timers[i], and the loop count 3 covers both.
  const char *timerNames[] = {"Timer1", "Timer2", "Timer7"};
  IntervalTimer *timers[] = {Timer1, Timer2, Timer7};
  for (int i = 0; i < 3; ++i) timers[i]->setObjectName(QString::fromLatin1(timerNames[i]));
  // The reconnect watchdog (Timer5), the sleep timer (Timer4) and the stream
  // recorder (Timer8): core objects, children of the window.
  watchdog_ = new core::Watchdog(this);
  sleepTimer_ = new core::SleepTimer(this);
  // Both recorders are built before the faces and before wireHandlers.
  buildStreamRecorder();
  buildTrackRecorder();  // the track recorder and its delay Timer3

  buildCompactBar();
  buildFullFace();
  // The level meters' timer shows nothing else: it ticks only while they are
  // shown (not behind the compact bar or a settings page, not minimised).
  Timer1->followVisibilityOf(VrMeter1);
  buildSettingsPages();
  // Runs after all the pages exist, so their labels are styled too. Labels created later, after
  // this call, get no role style.
  styleByRole(this);
  // Needs every control built, including the settings pages and the search-site boxes.
  wireHandlers();
  buildDesktopAccess();

  // The player reports; the window shows, and takes the opening's own steps.
  core::Player *p = player_.get();
  // These connections are made before the player gets its settings and lists and before
  // FormCreate, so reports sent while starting up already reach the window.
  connect(p, &core::Player::failed, this, &TZUNO_VORTAK::stationOpeningFailed);
  connect(p, &core::Player::buffering, this, &TZUNO_VORTAK::stationBuffering);
  connect(p, &core::Player::opened, this, &TZUNO_VORTAK::stationOpened);
  connect(p, &core::Player::playTitleChanged, this, &TZUNO_VORTAK::PlayTitleChanged);
  connect(p, &core::Player::recTitleChanged, this, &TZUNO_VORTAK::RecTitleChanged);
  connect(p, &core::Player::downloadEnded, this, &TZUNO_VORTAK::DownloadEnded);
  // The LED, station line and title label are driven straight from the player's signals. Label58
  // receives the title even while hidden, so it is up to date when the scrolling title is turned
  // off.
  connect(p, &core::Player::audibleChanged, VrLed11, &Led::setLit);
  connect(p, &core::Player::stationLineChanged, VrLabel1, &QLabel::setText);
  connect(p, &core::Player::titleLineChanged, Label58, &QLabel::setText);
  connect(p, &core::Player::playCountChanged, this, &TZUNO_VORTAK::showPlayCount);
  // The player's timer (Timer6) is found among the window's, like the other
  // core objects' (the player stays owned by player_; it leaves this list
  // when it is deleted).
  p->setParent(this);
  p->useSettings(settings_);
  p->useStationLists(&stationLists_);
  // The first volume comes from the wheel, which buildFullFace set to 100.
  p->setVolume(wheelVolume());

  // An empty appDir sets no override.
  if (!appDir.isEmpty()) setApplicationFolderOverride(appDir);
  // Stored before FormCreate, so code reached from FormCreate can already use instance().
  g_window.store(this);
  FormCreate();
}

TZUNO_VORTAK::~TZUNO_VORTAK() {
  // Uses the same guard as closeEvent, so the shutdown runs at most once whichever comes first. It
  // is skipped entirely when startup did not succeed.
  if (!destroyed_ && startedOk_) FormDestroy();
  TZUNO_VORTAK *self = this;
  // The slot is cleared only if it still holds this window; if another window was registered
  // since, it is left alone.
  g_window.compare_exchange_strong(self, nullptr);
}

void TZUNO_VORTAK::closeEvent(QCloseEvent *e) {
  // Shut down once, while every control still exists.
  if (!destroyed_ && startedOk_) FormDestroy();
  // The close is always accepted; because of WA_DeleteOnClose false, the object stays alive after
  // it.
  e->accept();
}


void TZUNO_VORTAK::buildCompactBar() {
  // The compact bar is 745×65. It is wider than the full face's 594, and LMDSpeedButton7Click
  // sizes the window to it.
  Panel1 = named(new FacePanel(FacePanel::Kind::Compact, this), "Panel1", QRect(0, 0, 745, 65));
  QWidget *p = Panel1;
  // The logo doubles as a drag handle: its press runs the same handler as VrLabel2.
  VrLabel3 = clickLabel(p, "VrLabel3", QStringLiteral(" ZUNO"), QRect(6, 4, 70, 24));
  VrLabel3->setProperty("role", "logo");
  VrLabel3->setCursor(Qt::SizeAllCursor);
  AdvGlassButton12 = glass(p, "AdvGlassButton12", GlassButton::Symbol::Play, QRect(6, 33, 26, 26), "Stop / play");
  AdvGlassButton13 = glass(p, "AdvGlassButton13", GlassButton::Symbol::Backward, QRect(36, 33, 26, 26), "Previous station");
  AdvGlassButton14 = glass(p, "AdvGlassButton14", GlassButton::Symbol::Forward, QRect(66, 33, 26, 26), "Next station");
  // The spaced letters sit above the three LEDs at x 106, 147 and 188. Each LED sits above the
  // record button at x 100, 141 or 182: track, group and stream.
  Label9 = label(p, "Label9", QStringLiteral("T             G             S"), QRect(104, 2, 110, 14));
  Label9->setProperty("role", "small");
  VrLed13 = led(p, "VrLed13", QRect(106, 17, 14, 14), kRed);
  VrLed5 = led(p, "VrLed5", QRect(147, 17, 14, 14), kRed);
  VrLed2 = led(p, "VrLed2", QRect(188, 17, 14, 14), kRed);
  AdvGlassButton15 = glass(p, "AdvGlassButton15", GlassButton::Symbol::Record, QRect(100, 33, 26, 26), "Record track");
  AdvGlassButton16 = glass(p, "AdvGlassButton16", GlassButton::Symbol::Record, QRect(141, 33, 26, 26), "Record group");
  AdvGlassButton17 = glass(p, "AdvGlassButton17", GlassButton::Symbol::Record, QRect(182, 33, 26, 26), "Record stream");
  // VrScrollText2 and Label59 share one rectangle. CheckBox10Click shows one of them, and Label59
  // starts hidden.
  VrScrollText2 = named(new ScrollText(p), "VrScrollText2", QRect(220, 5, 330, 28));
  Label59 = clickLabel(p, "Label59", QString(), QRect(220, 5, 330, 28));
  Label59->setProperty("role", "title");
  Label59->setAlignment(Qt::AlignCenter);
  Label59->setFitText(true);
  Label59->hide();
  // The compact bar has its own volume bar, separate from the full face's wheel; it runs
  // AdvTrackBar8Change.
  AdvTrackBar8 = named(new TrackBar(0, 100, 90, p), "AdvTrackBar8", QRect(220, 38, 330, 20));
  AdvTrackBar8->setToolTip(QStringLiteral("Volume"));
  VrClock2 = named(new DigitalClock(p), "VrClock2", QRect(560, 5, 110, 26));
  // The sleep indicator starts hidden, as do ElClock2 below and the matching Image1 and ElClock1
  // on the full face.
  Image3 = clickLabel(p, "Image3", QStringLiteral("\u23FE"), QRect(676, 9, 20, 20));
  Image3->setProperty("role", "sleep");
  Image3->setCursor(Qt::WhatsThisCursor);
  Image3->hide();
  ElClock2 = named(new CountdownClock(p), "ElClock2", QRect(560, 33, 84, 26));
  ElClock2->hide();
  AdvGlassButton11 = glass(p, "AdvGlassButton11", GlassButton::Symbol::Timer, QRect(652, 34, 26, 26), "Sleep timer");
  AdvGlassButton9 = glass(p, "AdvGlassButton9", GlassButton::Symbol::Expand, QRect(682, 34, 26, 26), "Full window");
  AdvGlassButton10 = glass(p, "AdvGlassButton10", GlassButton::Symbol::Close, QRect(712, 34, 26, 26), "Close");
}

void TZUNO_VORTAK::buildFullFace() {
  // Panel2 is created after Panel1 at the same origin, so it lies on top of it at start. The mode
  // buttons show, hide and raise one panel or the other.
  Panel2 = named(new FacePanel(FacePanel::Kind::Full, this), "Panel2", QRect(0, 0, 599, 691));
  QWidget *p = Panel2;

  // Top bar.
  auto *logo = label(p, "logoText", QStringLiteral("KESTROVA"), QRect(14, 6, 200, 26));
  logo->setProperty("role", "logo");
  // An empty translucent label over the left 307 px of the top bar serves as the drag handle. It
  // is created after the logo, so it catches presses there; ElClock1, created after it at x 236,
  // lies above it.
  VrLabel2 = clickLabel(p, "VrLabel2", QString(), QRect(0, 0, 307, 35));
  VrLabel2->setCursor(Qt::SizeAllCursor);
  VrLabel2->setAttribute(Qt::WA_TranslucentBackground);
  ElClock1 = named(new CountdownClock(p), "ElClock1", QRect(236, 7, 84, 26));
  ElClock1->hide();
  VrClock1 = named(new DigitalClock(p), "VrClock1", QRect(326, 6, 110, 28));
  Image1 = clickLabel(p, "Image1", QStringLiteral("\u23FE"), QRect(442, 10, 20, 20));
  Image1->setProperty("role", "sleep");
  Image1->setCursor(Qt::WhatsThisCursor);
  Image1->hide();
  AdvGlassButton8 = glass(p, "AdvGlassButton8", GlassButton::Symbol::Timer, QRect(468, 6, 28, 28), "Sleep timer");
  AdvGlassButton7 = glass(p, "AdvGlassButton7", GlassButton::Symbol::Settings, QRect(498, 6, 28, 28), "Settings");
  AdvGlassButton6 = glass(p, "AdvGlassButton6", GlassButton::Symbol::Compact, QRect(528, 6, 28, 28), "Compact bar");
  AdvGlassButton5 = glass(p, "AdvGlassButton5", GlassButton::Symbol::Close, QRect(558, 6, 28, 28), "Close");

  // Meters and the volume wheel.
  VrMeter1 = named(new NeedleMeter(p), "VrMeter1", QRect(12, 42, 200, 124));
  VrMeter2 = named(new NeedleMeter(p), "VrMeter2", QRect(382, 42, 200, 124));
  // The wheel's range is 0..120, so 100 is the design position, not full scale.
  VrWheel1 = named(new VolumeWheel(p), "VrWheel1", QRect(237, 40, 120, 120));
  VrWheel1->setPosition(100);
  VrWheel1->setToolTip(QStringLiteral("Volume"));
  Label1 = label(p, "Label1", QString(), QRect(247, 160, 100, 14));
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setProperty("role", "small");

  // Station name and title display, on a dark screen.
  Panel2->addBezel(QRect(8, 176, 578, 86), 8);
  Panel2->addBezel(QRect(8, 38, 578, 134), 8);
  VrLabel1 = label(p, "VrLabel1", QString(), QRect(12, 180, 570, 24));
  VrLabel1->setProperty("role", "display");
  // VrScrollText1 and Label58 share one rectangle, as on the compact bar. Label58 starts hidden,
  // and the scroll setting decides which one shows.
  VrScrollText1 = named(new ScrollText(p), "VrScrollText1", QRect(12, 206, 570, 34));
  VrScrollText1->setToolTip(QStringLiteral("One click CODE if line not correct"));
  Label58 = clickLabel(p, "Label58", QString(), QRect(12, 206, 570, 34));
  Label58->hide();
  Label58->setProperty("role", "title");
  Label58->setAlignment(Qt::AlignCenter);
  Label58->setFitText(true);
  // Both status labels start hidden; here they are only laid out.
  Label12 = label(p, "Label12", QStringLiteral("PROXY"), QRect(12, 244, 60, 14), false);
  Label37 = label(p, "Label37", QStringLiteral("SAVE WAITING"), QRect(12, 242, 570, 16), false);
  Label37->setAlignment(Qt::AlignCenter);
  Label37->setProperty("role", "status");

  // Transport row.
  AdvSmoothButton4 = smooth(p, "AdvSmoothButton4", QString(), QRect(12, 264, 58, 40));
  AdvSmoothButton4->setSymbol(GlassButton::Symbol::Backward);
  AdvSmoothButton4->setToolTip(QStringLiteral("Previous station"));
  AdvSmoothButton6 = smooth(p, "AdvSmoothButton6", QString(), QRect(74, 264, 58, 40));
  AdvSmoothButton6->setSymbol(GlassButton::Symbol::Play);
  AdvSmoothButton6->setToolTip(QStringLiteral("Play the selected station"));
  AdvSmoothButton5 = smooth(p, "AdvSmoothButton5", QString(), QRect(136, 264, 58, 40));
  AdvSmoothButton5->setSymbol(GlassButton::Symbol::Forward);
  AdvSmoothButton5->setToolTip(QStringLiteral("Next station"));
  AdvSmoothButton7 = smooth(p, "AdvSmoothButton7", QString(), QRect(198, 264, 58, 40));
  AdvSmoothButton7->setSymbol(GlassButton::Symbol::Pause);
  AdvSmoothButton7->setToolTip(QStringLiteral("Stop / play"));
  // Lit by the player's audibleChanged signal.
  VrLed11 = led(p, "VrLed11", QRect(262, 277, 14, 14), kGreen);
  AdvSmoothButton2 = smooth(p, "AdvSmoothButton2", QStringLiteral("SEARCH"), QRect(290, 264, 94, 40));
  AdvSmoothButton1 = smooth(p, "AdvSmoothButton1", QStringLiteral("CODE"), QRect(388, 264, 94, 40));
  AdvSmoothButton28 = smooth(p, "AdvSmoothButton28", QStringLiteral("REKLAMA"), QRect(486, 264, 96, 40));

  // Lists.
  Panel2->addBezel(QRect(8, 310, 420, 330), 6);
  // All three list views occupy the same rectangle, each showing one of stationLists_'s lists.
  // Only the full radio list is visible at start; the list switches below change which one shows.
  LMDListBox2 = named(new RowsView(&stationLists_.alllist, p), "LMDListBox2", QRect(12, 314, 412, 290));
  LMDListBox3 = named(new RowsView(&stationLists_.favlist, p), "LMDListBox3", QRect(12, 314, 412, 290));
  LMDListBox3->hide();
  LMDListBox6 = named(new RowsView(&stationLists_.waitlist, p), "LMDListBox6", QRect(12, 314, 412, 290));
  LMDListBox6->hide();

  // Search row, with the line editor lying behind it.
  LMDLabel6 = label(p, "LMDLabel6", QStringLiteral("NAME"), QRect(12, 610, 40, 26), false);
  CurvyEdit3 = edit(p, "CurvyEdit3", QString(), QRect(52, 610, 140, 26));
  CurvyEdit3->hide();
  LMDLabel7 = label(p, "LMDLabel7", QStringLiteral("URL"), QRect(196, 610, 32, 26), false);
  CurvyEdit4 = edit(p, "CurvyEdit4", QString(), QRect(228, 610, 140, 26));
  CurvyEdit4->hide();
  // Despite its name, this control is built with smooth, so it is a SmoothButton; AdvGlassButton18
  // below is the same.
  AdvGlassButton4 = smooth(p, "AdvGlassButton4", QStringLiteral("SAVE"), QRect(372, 610, 52, 26));
  AdvGlassButton4->hide();
  CurvyEdit1 = edit(p, "CurvyEdit1", QString(), QRect(12, 610, 300, 26));
  CurvyEdit1->setPlaceholderText(QStringLiteral("search"));
  AdvGlassButton1 = glass(p, "AdvGlassButton1", GlassButton::Symbol::ArrowDown, QRect(318, 610, 26, 26), "Next match");
  AdvGlassButton2 = glass(p, "AdvGlassButton2", GlassButton::Symbol::ArrowUp, QRect(348, 610, 26, 26), "Previous match");
  // A hidden SEARCH button in the exact rectangle of the search edit CurvyEdit1.
  AdvGlassButton18 = smooth(p, "AdvGlassButton18", QStringLiteral("SEARCH"), QRect(12, 610, 300, 26));
  AdvGlassButton18->hide();

  // List switches.
  VrLed10 = led(p, "VrLed10", QRect(14, 653, 14, 14), kGreen);
  AdvSmoothButton8 = smooth(p, "AdvSmoothButton8", QStringLiteral("RADIO LIST"), QRect(32, 644, 118, 32));
  AdvSmoothButton8->setCaptionColor(theme::green());
  VrLed9 = led(p, "VrLed9", QRect(156, 653, 14, 14), kGreen);
  AdvSmoothButton9 = smooth(p, "AdvSmoothButton9", QStringLiteral("FAVORITES"), QRect(174, 644, 118, 32));
  AdvSmoothButton9->setCaptionColor(theme::grey());
  VrLed12 = led(p, "VrLed12", QRect(298, 653, 14, 14), kGreen);
  AdvSmoothButton10 = smooth(p, "AdvSmoothButton10", QStringLiteral("WAITING"), QRect(316, 644, 108, 32));
  AdvSmoothButton10->setCaptionColor(theme::grey());

  // Right column.
  struct Row {
    Led **led;
    const char *ledName;
    QColor lit;
    SmoothButton **button;
    const char *buttonName;
    const char *caption;
  };
  const Row rows[] = {
      {&VrLed6, "VrLed6", kRed, &AdvSmoothButton11, "AdvSmoothButton11", "RECORD TRACK"},
      {&VrLed3, "VrLed3", kRed, &AdvSmoothButton12, "AdvSmoothButton12", "RECORD GROUP"},
      {&VrLed1, "VrLed1", kRed, &AdvSmoothButton13, "AdvSmoothButton13", "RECORD STREAM"},
      {nullptr, nullptr, {}, &AdvSmoothButton18, "AdvSmoothButton18", "EXTREME RELOAD"},
      {&VrLed7, "VrLed7", kGreen, &AdvSmoothButton14, "AdvSmoothButton14", "EDIT LINE"},
      {&VrLed8, "VrLed8", kGreen, &AdvSmoothButton15, "AdvSmoothButton15", "NEW LINE"},
      {nullptr, nullptr, {}, &AdvSmoothButton16, "AdvSmoothButton16", "DELETE LINE"},
      {nullptr, nullptr, {}, &AdvSmoothButton32, "AdvSmoothButton32", "ADD TO WAITING"},
      {nullptr, nullptr, {}, &AdvSmoothButton17, "AdvSmoothButton17", "ADD TO FAVORITES"},
  };
  // Rows step 34 px, and 42 px after RECORD STREAM and after EXTREME RELOAD, which leaves gaps
  // between the groups. The rows start at y = 312, 346, 380, 422, 464, 498, 532, 566, 600. Each
  // LED sits at y + 8, centred on its 30 px button.
  int y = 312;
  for (const Row &r : rows) {
    if (r.led) *r.led = led(p, r.ledName, QRect(434, y + 8, 14, 14), r.lit);
    *r.button = smooth(p, r.buttonName, QString::fromLatin1(r.caption), QRect(452, y, 130, 30));
    // A row is told apart by the address of the member it fills, not by its caption.
    y += (r.button == &AdvSmoothButton13 || r.button == &AdvSmoothButton18) ? 42 : 34;
  }
  VrLed4 = led(p, "VrLed4", QRect(434, 653, 14, 14), kGreen);
  AdvSmoothButton3 = smooth(p, "AdvSmoothButton3", QStringLiteral("MOVE"), QRect(452, 644, 130, 32));

  // Hidden flags.
  CheckBox1 = check(p, "CheckBox1", QStringLiteral("Edit list"), QRect(0, 0, 80, 20));
  CheckBox1->hide();
  CheckBox2 = check(p, "CheckBox2", QStringLiteral("Record all track"), QRect(0, 0, 120, 20));
  CheckBox2->hide();
}

void TZUNO_VORTAK::buildSettingsPages() {
  // The settings tabs are a child of Panel2. They start at the list area's corner and are 322 px
  // tall, down to y 636, so they cover the lists and the search row while shown. They start
  // hidden.
  panel6 = named(new QTabWidget(Panel2), "panel6", QRect(12, 314, 412, 322));
  panel6->hide();

  // LIST SETTING
  AdvSmoothTabPager11 = new QWidget;
  AdvSmoothTabPager11->setObjectName(QStringLiteral("AdvSmoothTabPager11"));
  {
    QWidget *p = AdvSmoothTabPager11;
    Label3 = label(p, "Label3", QStringLiteral("PROXY"), QRect(10, 6, 190, 16));
    Label4 = label(p, "Label4", QStringLiteral("PROXY"), QRect(10, 24, 190, 16));
    Label5 = label(p, "Label5", QStringLiteral("PROXY"), QRect(10, 42, 190, 16));
    Label34 = label(p, "Label34", QString(), QRect(210, 6, 190, 16));
    Label35 = label(p, "Label35", QString(), QRect(210, 24, 190, 16));
    Label36 = label(p, "Label36", QString(), QRect(210, 42, 190, 16));
    CheckBox10 = check(p, "CheckBox10", QString(), QRect(10, 66, 20, 20));
    Label57 = label(p, "Label57", QStringLiteral("SCROLL TEXT IN NAME TRACK AREA"), QRect(34, 66, 300, 20));
    // Four maintenance buttons, each with its explanation beneath.
    AdvSmoothButton20 = smooth(p, "AdvSmoothButton20", QStringLiteral("CLEAR \r\nRADIO LIST"), QRect(10, 92, 190, 34));
    Label13 = label(p, "Label13", QStringLiteral("CLEAR RADIO LIST AND\r\n     INSERT ONE LINK"), QRect(10, 127, 190, 26));
    AdvSmoothButton22 = smooth(p, "AdvSmoothButton22", QStringLiteral("SORT \r\nRADIO LIST"), QRect(206, 92, 190, 34));
    Label14 = label(p, "Label14", QStringLiteral("SORT RADIO LIST AND\r\n     SAVE RADIO LIST"), QRect(206, 127, 190, 26));
    AdvSmoothButton19 = smooth(p, "AdvSmoothButton19", QStringLiteral("IMPORT PLAYLIST"), QRect(10, 156, 190, 30));
    Label15 = label(p, "Label15", QStringLiteral("ADD TO RADIO LIST PLAYLIST\r\nPLC, PLS, M3U, AIMPPL, ZUNO"), QRect(10, 187, 190, 26));
    AdvSmoothButton21 = smooth(p, "AdvSmoothButton21", QStringLiteral("OPEN RECORD FOLDER"), QRect(206, 156, 190, 30));
    Label16 = label(p, "Label16", QStringLiteral("OPEN FOLDER WITH RECORD\r\n      TRACK AND STREAM"), QRect(206, 187, 190, 26));
    for (QLabel *l : {Label13, Label14, Label15, Label16}) {
      l->setProperty("role", "small");
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      l->setContentsMargins(18, 0, 0, 0);
      l->setText(l->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));  // a label breaks lines at LF
    }
    AdvSmoothButton24 = smooth(p, "AdvSmoothButton24", QStringLiteral("CLEAR FAVORITES"), QRect(10, 218, 190, 30));
    AdvSmoothButton25 = smooth(p, "AdvSmoothButton25", QStringLiteral("SORT  FAVORITES"), QRect(206, 218, 190, 30));
    AdvSmoothButton26 = smooth(p, "AdvSmoothButton26", QStringLiteral("CLEAR WAITING"), QRect(10, 254, 190, 30));
    AdvSmoothButton27 = smooth(p, "AdvSmoothButton27", QStringLiteral("SORT WAITING"), QRect(206, 254, 190, 30));
    // A PLEASE WAIT overlay with a 0..100 progress bar. It is created after the maintenance
    // buttons, so it lies on top of them when shown, and it starts hidden.
    Panel3 = named(new QWidget(p), "Panel3", QRect(40, 90, 320, 110));
    Panel3->setProperty("role", "panel");
    Panel3->setAutoFillBackground(true);
    Label6 = label(Panel3, "Label6", QStringLiteral("PLEASE WAIT."), QRect(10, 8, 300, 20));
    Label7 = label(Panel3, "Label7", QStringLiteral("                    WORKING..."), QRect(10, 32, 300, 20));
    AdvSmoothProgressBar1 = named(new QProgressBar(Panel3), "AdvSmoothProgressBar1", QRect(10, 64, 300, 22));
    AdvSmoothProgressBar1->setRange(0, 100);
    AdvSmoothProgressBar1->setValue(0);
    Panel3->hide();
  }
  panel6->addTab(AdvSmoothTabPager11, QStringLiteral("LIST SETTING"));

  // NET SETTING
  AdvSmoothTabPager13 = new QWidget;
  AdvSmoothTabPager13->setObjectName(QStringLiteral("AdvSmoothTabPager13"));
  {
    QWidget *p = AdvSmoothTabPager13;
    Label11 = label(p, "Label11", QStringLiteral("OPEN SEARCH IN"), QRect(10, 6, 200, 16));
    // The names below are in site order (1..8); each check box stands where
    // its site opens in the page order, with its site's name beside it.
    const char *boxNames[] = {"LMDRadioButton1", "LMDRadioButton2", "CheckBox4", "CheckBox5",
                              "CheckBox6",       "CheckBox7",       "CheckBox8", "CheckBox9"};
    const char *labelNames[] = {"Label26", "Label27", "Label28", "Label29", "Label33", "Label32", "Label31", "Label30"};
    QCheckBox *boxes[8];
    QLabel *labels[8];
    // Columns of four: place / 4 gives the column and place % 4 the row. For example place 5 gives
    // column 1, row 1, so the box is at (210, 48) and its label at (232, 48). Index i comes from
    // the site number, so the loop needs each number 1..8 exactly once to fill all eight slots.
    for (int place = 0; place < 8; ++place) {  // created in page order, which is also the focus order
      const int i = searchSitesInPageOrder()[static_cast<size_t>(place)].number - 1;
      const int col = place / 4, row = place % 4;
      boxes[i] = check(p, boxNames[i], QString(), QRect(10 + col * 200, 26 + row * 22, 20, 20));
      labels[i] = label(p, labelNames[i], QString::fromLatin1(searchSite(i + 1).caption),
                        QRect(32 + col * 200, 26 + row * 22, 160, 20));
    }
    // Comma expressions: each line makes several plain assignments from the arrays indexed by site
    // number.
    LMDRadioButton1 = boxes[0], LMDRadioButton2 = boxes[1], CheckBox4 = boxes[2], CheckBox5 = boxes[3];
    CheckBox6 = boxes[4], CheckBox7 = boxes[5], CheckBox8 = boxes[6], CheckBox9 = boxes[7];
    Label26 = labels[0], Label27 = labels[1], Label28 = labels[2], Label29 = labels[3];
    Label33 = labels[4], Label32 = labels[5], Label31 = labels[6], Label30 = labels[7];
    // LMDRadioButton1 is a QCheckBox. It is checked here before wireHandlers connects it, so this
    // write does not reach the settings.
    LMDRadioButton1->setChecked(true);
    Label17 = label(p, "Label17", QStringLiteral("OPEN CHECKED SITE SEARCH IN DEFAULT BROWSER"), QRect(10, 116, 390, 16));
    Label17->setProperty("role", "small");
    // The run of spaces leaves room in the caption for CurvyEdit7 at x 186; the same is done for
    // CurvyEdit5 and CurvyEdit6 below.
    Label38 = label(p, "Label38", QStringLiteral("START RECONNECT AFTER                           sec"), QRect(10, 144, 390, 22));
    CurvyEdit7 = edit(p, "CurvyEdit7", QStringLiteral("30"), QRect(186, 144, 60, 22), true);
    Label39 = label(p, "Label39", QStringLiteral("(connect after disconnect play radio or lost internet)"), QRect(10, 168, 390, 16));
    Label39->setProperty("role", "small");
    // The auto-delete scan caption and its check box CheckBox3 both start hidden.
    Label18 = label(p, "Label18", QStringLiteral("SCAN RADIO LIST AND AUTO DELETE \r\n             NOT WORKING RADIO"),
                    QRect(34, 190, 300, 30), false);
    CheckBox3 = check(p, "CheckBox3", QString(), QRect(10, 194, 20, 20));
    CheckBox3->hide();
    cbDirectConnection = check(p, "cbDirectConnection", QString(), QRect(10, 232, 20, 20));
    cbDirectConnection->setToolTip(QStringLiteral("Checked: connect directly, without a proxy"));
    Label2 = label(p, "Label2", QStringLiteral("PROXY"), QRect(34, 232, 60, 20));
    ed_ProxyServer = edit(p, "ed_ProxyServer", QString(), QRect(96, 230, 300, 24));
    ed_ProxyServer->setPlaceholderText(QStringLiteral("host:port"));
  }
  panel6->addTab(AdvSmoothTabPager13, QStringLiteral("NET SETTING"));

  // OTHER SETTING
  AdvSmoothTabPager12 = new QWidget;
  AdvSmoothTabPager12->setObjectName(QStringLiteral("AdvSmoothTabPager12"));
  {
    QWidget *p = AdvSmoothTabPager12;
    Label41 = label(p, "Label41", QStringLiteral("RECORD SET:"), QRect(10, 4, 100, 18));
    CheckBox11 = check(p, "CheckBox11", QString(), QRect(120, 4, 20, 18));
    Label19 = label(p, "Label19", QStringLiteral("NO RECORD"), QRect(142, 4, 90, 18));
    Label19->setProperty("role", "warning");
    CheckBox12 = check(p, "CheckBox12", QString(), QRect(10, 26, 20, 18));
    Label60 = label(p, "Label60", QStringLiteral("Save MP3"), QRect(32, 26, 80, 18));
    CheckBox13 = check(p, "CheckBox13", QString(), QRect(120, 26, 20, 18));
    Label61 = label(p, "Label61", QStringLiteral("Save FLAC"), QRect(142, 26, 80, 18));
    CheckBox14 = check(p, "CheckBox14", QString(), QRect(230, 26, 20, 18));
    Label66 = label(p, "Label66", QStringLiteral("Save OGG"), QRect(252, 26, 80, 18));

    Label42 = label(p, "Label42", QStringLiteral("MP3 CBR"), QRect(10, 50, 60, 16));
    Label44 = label(p, "Label44", QStringLiteral("Bitrate"), QRect(10, 66, 60, 16));
    Label43 = label(p, "Label43", QStringLiteral("MP3 VBR"), QRect(10, 92, 60, 16));
    Label45 = label(p, "Label45", QStringLiteral("Bitrate"), QRect(10, 108, 60, 16));
    // n indexes ElRadioButton, 1..11. Row 0 holds the CBR rates and row 1 the VBR rates. For
    // example n = 8, 224 kbps, row 0, column 3 puts the button at (239, 52) and its label at (235,
    // 70).
    struct Rate {
      int n;
      const char *labelName;
      const char *caption;
      int row, col;
    };
    const Rate rates[] = {{2, "Label46", "128 kbps", 0, 0},  {3, "Label47", "160 kbps", 0, 1},
                          {5, "Label48", "192 kbps", 0, 2},  {8, "Label51", "224 kbps", 0, 3},
                          {7, "Label50", "256 kbps", 0, 4},  {6, "Label49", "320 kbps", 0, 5},
                          {1, "Label52", "130 kbps", 1, 0},  {4, "Label53", "165 kbps", 1, 1},
                          {9, "Label54", "175 kbps", 1, 2},  {10, "Label55", "190 kbps", 1, 3},
                          {11, "Label56", "245 kbps", 1, 4}};
    // Twelve slots so that indexes 1..11 can be used directly; slot 0 stays null.
    QLabel *rateLabels[12] = {};
    for (const Rate &r : rates) {
      const QString name = QStringLiteral("ElRadioButton%1").arg(r.n);
      auto *b = new QRadioButton(p);
      b->setObjectName(name);
      b->setGeometry(74 + r.col * 55, 52 + r.row * 42, 20, 18);
      ElRadioButton[r.n] = b;
      rateLabels[r.n] = label(p, r.labelName, QString::fromLatin1(r.caption), QRect(70 + r.col * 55, 70 + r.row * 42, 54, 16));
      rateLabels[r.n]->setProperty("role", "small");
    }
    ElRadioButton1 = ElRadioButton[1], ElRadioButton2 = ElRadioButton[2], ElRadioButton3 = ElRadioButton[3];
    ElRadioButton4 = ElRadioButton[4], ElRadioButton5 = ElRadioButton[5], ElRadioButton6 = ElRadioButton[6];
    ElRadioButton7 = ElRadioButton[7], ElRadioButton8 = ElRadioButton[8], ElRadioButton9 = ElRadioButton[9];
    ElRadioButton10 = ElRadioButton[10], ElRadioButton11 = ElRadioButton[11];
    Label46 = rateLabels[2], Label47 = rateLabels[3], Label48 = rateLabels[5], Label51 = rateLabels[8];
    Label50 = rateLabels[7], Label49 = rateLabels[6], Label52 = rateLabels[1], Label53 = rateLabels[4];
    Label54 = rateLabels[9], Label55 = rateLabels[10], Label56 = rateLabels[11];
    // Checked before wireHandlers, so this default does not call setMp3Button.
    ElRadioButton7->setChecked(true);  // one group: the buttons share this page, so Qt keeps exactly one checked

    Label62 = label(p, "Label62", QStringLiteral("FLAC COMPRESSION:"), QRect(10, 140, 130, 18));
    Label63 = label(p, "Label63", QStringLiteral("5"), QRect(142, 140, 40, 18));
    AdvTrackBar2 = named(new TrackBar(0, 8, 5, p), "AdvTrackBar2", QRect(186, 140, 210, 20));
    Label64 = label(p, "Label64", QStringLiteral("OGG Bitrate"), QRect(10, 164, 90, 18));
    Label65 = label(p, "Label65", QStringLiteral("5"), QRect(100, 164, 84, 18));
    AdvTrackBar3 = named(new TrackBar(0, 10, 5, p), "AdvTrackBar3", QRect(186, 164, 210, 20));

    Label8 = label(p, "Label8", QStringLiteral("PLAY/STOP RADIO AFTER TIME                  minut"), QRect(10, 196, 330, 22));
    CurvyEdit5 = edit(p, "CurvyEdit5", QStringLiteral("30"), QRect(200, 196, 60, 22), true);
    // Runs the same handler as the two sleep buttons on the faces.
    AdvGlassButton3 = glass(p, "AdvGlassButton3", GlassButton::Symbol::Timer, QRect(350, 192, 28, 28), "Sleep timer");
    Label10 = label(p, "Label10", QStringLiteral("START TRACK RECORD AFTER                    msec"), QRect(10, 228, 330, 22));
    CurvyEdit6 = edit(p, "CurvyEdit6", QStringLiteral("4000"), QRect(200, 228, 60, 22), true);
  }
  panel6->addTab(AdvSmoothTabPager12, QStringLiteral("OTHER SETTING"));

  // REKLAMA
  AdvSmoothTabPage2 = new QWidget;
  AdvSmoothTabPage2->setObjectName(QStringLiteral("AdvSmoothTabPage2"));
  {
    QWidget *p = AdvSmoothTabPage2;
    Label40 = label(p, "Label40", QStringLiteral("AUTO SET VOLUME FOR TRACK"), QRect(10, 6, 200, 20));
    // Advert volume, 0..100. The settings keep it, and AdvSmoothButton28Click applies it to the
    // stream as value / 100.
    AdvTrackBar1 = named(new TrackBar(0, 100, 5, p), "AdvTrackBar1", QRect(210, 6, 186, 20));
    // The advert list view over reklamalist. wireHandlers gives it LMDListBox6's mouse handlers.
    LMDListBox8 = named(new RowsView(&stationLists_.reklamalist, p), "LMDListBox8", QRect(10, 32, 386, 210));
    AdvSmoothButton30 = smooth(p, "AdvSmoothButton30", QStringLiteral("CLEAR"), QRect(10, 250, 190, 30));
    AdvSmoothButton31 = smooth(p, "AdvSmoothButton31", QStringLiteral("DELETE"), QRect(206, 250, 190, 30));
  }
  panel6->addTab(AdvSmoothTabPage2, QStringLiteral("REKLAMA"));

  // ABOUT
  AdvSmoothTabPage1 = new QWidget;
  AdvSmoothTabPage1->setObjectName(QStringLiteral("AdvSmoothTabPage1"));
  {
    QWidget *p = AdvSmoothTabPage1;
    Image4 = label(p, "Image4", QStringLiteral("\u266B"), QRect(10, 10, 60, 60));
    Image4->setProperty("role", "art");
    Image5 = label(p, "Image5", QStringLiteral("\u25C9"), QRect(336, 10, 60, 60));
    Image5->setProperty("role", "art");
    Label20 = label(p, "Label20", QString(), QRect(80, 14, 250, 22));
    Label20->setProperty("role", "display");
    Label21 = label(p, "Label21", QStringLiteral(" (Kestrova)"), QRect(80, 38, 250, 18));
    Label22 = label(p, "Label22", QStringLiteral("CODE NAME: VORTAK"), QRect(80, 58, 250, 18));
    Label23 = label(p, "Label23", QStringLiteral("Internet radio player and recorder."), QRect(10, 90, 386, 18));
    Label24 = label(p, "Label24", QStringLiteral("Built with Qt, FFmpeg, libcurl and PortAudio."), QRect(10, 110, 386, 18));
    Label25 = label(p, "Label25", QStringLiteral("Kestrova is free. If you like it, tell a friend."), QRect(10, 140, 386, 36));
    Label25->setWordWrap(true);
    AdvSmoothButton23 = smooth(p, "AdvSmoothButton23", QStringLiteral("OPEN SITE"), QRect(10, 200, 190, 32));
    AdvSmoothButton29 = smooth(p, "AdvSmoothButton29", QStringLiteral("OPEN TUTORIAL"), QRect(206, 200, 190, 32));
  }
  panel6->addTab(AdvSmoothTabPage1, QStringLiteral("ABOUT"));
  // buildDirectoryPage adds its page itself; the tab order is the order of these calls.
  buildDirectoryPage();  // DIRECTORY
  panel6->addTab(scheduleRunner().page(), QStringLiteral("SCHEDULE"));

  // DESKTOP
  desktopComforts = new DesktopComforts(this);
  panel6->addTab(desktopComforts->page(), QStringLiteral("DESKTOP"));
  // Settings open on the LIST SETTING page.
  panel6->setCurrentIndex(0);
}

void TZUNO_VORTAK::wireHandlers() {
  // Each adapter drops the signal's arguments and calls the handler through a member pointer. The
  // window is the context object, so the connections go away with it.
  auto click = [this](QAbstractButton *b, void (TZUNO_VORTAK::*h)()) {
    // clicked comes only from a click or click(), not from setChecked; handlers wired this way do
    // not run for a program's change.
    connect(b, &QAbstractButton::clicked, this, [this, h] { (this->*h)(); });
  };
  // Check boxes run their handler for a program's change as for a user's.
  auto toggled = [this](QCheckBox *b, void (TZUNO_VORTAK::*h)()) {
    connect(b, &QCheckBox::toggled, this, [this, h] { (this->*h)(); });
  };
  auto changed = [this](QLineEdit *e, void (TZUNO_VORTAK::*h)()) {
    // textChanged also fires for setText, so filling an edit from code runs its handler.
    connect(e, &QLineEdit::textChanged, this, [this, h] { (this->*h)(); });
  };
  auto slid = [this](TrackBar *t, void (TZUNO_VORTAK::*h)()) {
    // valueChanged also fires for setValue, not only for dragging.
    connect(t, &QSlider::valueChanged, this, [this, h] { (this->*h)(); });
  };
  auto timer = [this](IntervalTimer *t, void (TZUNO_VORTAK::*h)()) {
    connect(t, &IntervalTimer::timeout, this, [this, h] { (this->*h)(); });
  };
  auto press = [this](ClickLabel *l, void (TZUNO_VORTAK::*h)(QMouseEvent *)) {
    connect(l, &ClickLabel::mouseDown, this, [this, h](QMouseEvent *e) { (this->*h)(e); });
  };
  // One view's press, move and release go to three handlers, so a drag is seen from start to end.
  auto listMouse = [this](RowsView *v, void (TZUNO_VORTAK::*down)(QMouseEvent *), void (TZUNO_VORTAK::*move)(QMouseEvent *),
                          void (TZUNO_VORTAK::*up)(QMouseEvent *)) {
    connect(v, &RowsView::mouseDown, this, [this, down](QMouseEvent *e) { (this->*down)(e); });
    connect(v, &RowsView::mouseMove, this, [this, move](QMouseEvent *e) { (this->*move)(e); });
    connect(v, &RowsView::mouseUp, this, [this, up](QMouseEvent *e) { (this->*up)(e); });
  };

  // Compact bar.
  press(VrLabel3, &TZUNO_VORTAK::VrLabel2MouseDown);
  // The compact bar reuses the full face's handlers. Stop/play, previous, next and the three
  // record buttons run the same code as AdvSmoothButton7, 4 and 5 and the right-column record
  // buttons.
  click(AdvGlassButton12, &TZUNO_VORTAK::LMDSpeedButton2Click);
  click(AdvGlassButton13, &TZUNO_VORTAK::LMDSpeedButton10Click);
  click(AdvGlassButton14, &TZUNO_VORTAK::LMDSpeedButton11Click);
  click(AdvGlassButton15, &TZUNO_VORTAK::LMDSpeedButton1Click9);
  click(AdvGlassButton16, &TZUNO_VORTAK::LMDSpeedButton19Click);
  click(AdvGlassButton17, &TZUNO_VORTAK::LMDSpeedButton4Click);
  slid(AdvTrackBar8, &TZUNO_VORTAK::AdvTrackBar8Change);
  // Image3 and Image1 react to a click, while the title labels react to a press.
  connect(Image3, &ClickLabel::clicked, this, [this] { Image3Click(); });
  click(AdvGlassButton11, &TZUNO_VORTAK::AdvGlassButton8Click);
  click(AdvGlassButton9, &TZUNO_VORTAK::LMDSpeedButton8Click);
  click(AdvGlassButton10, &TZUNO_VORTAK::LMDSpeedButton9Click);
  connect(VrScrollText2, &ScrollText::mousePressed, this, [this](QMouseEvent *e) { VrScrollText6MouseDown(e); });
  press(Label59, &TZUNO_VORTAK::Label59MouseDown);

  // Full window, top.
  press(VrLabel2, &TZUNO_VORTAK::VrLabel2MouseDown);
  connect(Image1, &ClickLabel::clicked, this, [this] { Image1Click(); });
  click(AdvGlassButton8, &TZUNO_VORTAK::AdvGlassButton8Click);
  click(AdvGlassButton7, &TZUNO_VORTAK::AdvGlassButton7Click);
  click(AdvGlassButton6, &TZUNO_VORTAK::LMDSpeedButton7Click);
  click(AdvGlassButton5, &TZUNO_VORTAK::LMDSpeedButton9Click);
  // The wheel's value is dropped; VrWheel1Change reads it itself. It fires only when the position
  // actually changes.
  connect(VrWheel1, &VolumeWheel::positionChanged, this, [this] { VrWheel1Change(); });
  click(AdvSmoothButton2, &TZUNO_VORTAK::AdvSmoothButton2Click);
  click(AdvSmoothButton1, &TZUNO_VORTAK::LMDSpeedButton27Click);
  click(AdvSmoothButton28, &TZUNO_VORTAK::AdvSmoothButton28Click);
  click(AdvSmoothButton3, &TZUNO_VORTAK::LMDSpeedButton20Click);
  click(AdvSmoothButton4, &TZUNO_VORTAK::LMDSpeedButton10Click);
  click(AdvSmoothButton5, &TZUNO_VORTAK::LMDSpeedButton11Click);
  click(AdvSmoothButton6, &TZUNO_VORTAK::LMDSpeedButton1Click);
  click(AdvSmoothButton7, &TZUNO_VORTAK::LMDSpeedButton2Click);

  // Lists.
  connect(LMDListBox2, &RowsView::rowClicked, this, [this] { LMDListBox2Click(); });
  // A double click on the radio or favourites list plays the station, like AdvSmoothButton6. The
  // waiting list has no double-click action.
  connect(LMDListBox2, &RowsView::rowDoubleClicked, this, [this] { LMDSpeedButton1Click(); });
  connect(LMDListBox3, &RowsView::rowDoubleClicked, this, [this] { LMDSpeedButton1Click(); });
  listMouse(LMDListBox2, &TZUNO_VORTAK::LMDListBox2MouseDown, &TZUNO_VORTAK::LMDListBox2MouseMove,
            &TZUNO_VORTAK::LMDListBox2MouseUp);
  listMouse(LMDListBox3, &TZUNO_VORTAK::LMDListBox3MouseDown, &TZUNO_VORTAK::LMDListBox3MouseMove,
            &TZUNO_VORTAK::LMDListBox3MouseUp);
  listMouse(LMDListBox6, &TZUNO_VORTAK::LMDListBox6MouseDown, &TZUNO_VORTAK::LMDListBox6MouseMove,
            &TZUNO_VORTAK::LMDListBox6MouseUp);
  // The advert list uses the waiting list's mouse handlers.
  listMouse(LMDListBox8, &TZUNO_VORTAK::LMDListBox6MouseDown, &TZUNO_VORTAK::LMDListBox6MouseMove,
            &TZUNO_VORTAK::LMDListBox6MouseUp);
  changed(CurvyEdit1, &TZUNO_VORTAK::CurvyEdit1Change);
  click(AdvGlassButton1, &TZUNO_VORTAK::AdvGlassButton1Click);
  click(AdvGlassButton2, &TZUNO_VORTAK::AdvGlassButton2Click);
  click(AdvGlassButton4, &TZUNO_VORTAK::AdvGlassButton4Click);
  click(AdvGlassButton18, &TZUNO_VORTAK::AdvGlassButton18Click);
  click(AdvSmoothButton8, &TZUNO_VORTAK::LMDSpeedButton13Click);
  click(AdvSmoothButton9, &TZUNO_VORTAK::LMDSpeedButton14Click);
  click(AdvSmoothButton10, &TZUNO_VORTAK::AdvSmoothButton10Click);

  // Right column.
  click(AdvSmoothButton11, &TZUNO_VORTAK::LMDSpeedButton1Click9);
  click(AdvSmoothButton12, &TZUNO_VORTAK::LMDSpeedButton19Click);
  click(AdvSmoothButton13, &TZUNO_VORTAK::LMDSpeedButton4Click);
  click(AdvSmoothButton18, &TZUNO_VORTAK::AdvSmoothButton18Click);
  click(AdvSmoothButton14, &TZUNO_VORTAK::LMDSpeedButton15Click);
  click(AdvSmoothButton15, &TZUNO_VORTAK::LMDSpeedButton16Click);
  click(AdvSmoothButton16, &TZUNO_VORTAK::LMDSpeedButton17Click);
  click(AdvSmoothButton32, &TZUNO_VORTAK::AdvSmoothButton32Click);
  click(AdvSmoothButton17, &TZUNO_VORTAK::LMDSpeedButton6Click);
  // Wired to clicked, so showSettings or any setChecked on these two runs no handler.
  click(CheckBox1, &TZUNO_VORTAK::CheckBox1Click);
  click(CheckBox2, &TZUNO_VORTAK::CheckBox2Click);

  // Settings pages.
  toggled(CheckBox10, &TZUNO_VORTAK::CheckBox10Click);
  click(AdvSmoothButton20, &TZUNO_VORTAK::AdvSmoothButton20Click);
  click(AdvSmoothButton22, &TZUNO_VORTAK::AdvSmoothButton22Click);
  click(AdvSmoothButton19, &TZUNO_VORTAK::AdvSmoothButton19Click);
  click(AdvSmoothButton21, &TZUNO_VORTAK::AdvSmoothButton21Click);
  click(AdvSmoothButton24, &TZUNO_VORTAK::AdvSmoothButton24Click);
  click(AdvSmoothButton25, &TZUNO_VORTAK::AdvSmoothButton25Click);
  click(AdvSmoothButton26, &TZUNO_VORTAK::AdvSmoothButton26Click);
  click(AdvSmoothButton27, &TZUNO_VORTAK::AdvSmoothButton27Click);
  changed(CurvyEdit7, &TZUNO_VORTAK::CurvyEdit7Change);
  toggled(cbDirectConnection, &TZUNO_VORTAK::cbDirectConnectionClick);
  toggled(CheckBox11, &TZUNO_VORTAK::CheckBox11Click);
  toggled(CheckBox12, &TZUNO_VORTAK::CheckBox12Click);
  toggled(CheckBox13, &TZUNO_VORTAK::CheckBox13Click);
  toggled(CheckBox14, &TZUNO_VORTAK::CheckBox14Click);
  slid(AdvTrackBar3, &TZUNO_VORTAK::AdvTrackBar3Change);
  slid(AdvTrackBar2, &TZUNO_VORTAK::AdvTrackBar2Change);
  changed(CurvyEdit5, &TZUNO_VORTAK::CurvyEdit5Change);
  click(AdvGlassButton3, &TZUNO_VORTAK::AdvGlassButton8Click);
  changed(CurvyEdit6, &TZUNO_VORTAK::CurvyEdit6Change);
  click(AdvSmoothButton30, &TZUNO_VORTAK::AdvSmoothButton30Click);
  click(AdvSmoothButton31, &TZUNO_VORTAK::AdvSmoothButton31Click);
  click(AdvSmoothButton23, &TZUNO_VORTAK::AdvSmoothButton23Click);
  click(AdvSmoothButton29, &TZUNO_VORTAK::AdvSmoothButton29Click);
  // Controls without a handler of their own edit the settings directly; the
  // controls show every change of the settings, whoever made it.
  for (int n = 1; n <= 11; ++n)
    connect(ElRadioButton[n], &QRadioButton::toggled, this, [this, n](bool on) {
      if (on) settings().setMp3Button(n);
    });
  for (int n = 1; n <= 8; ++n)
    connect(searchSiteBox(n), &QCheckBox::toggled, this, [this, n](bool on) { settings().setSearchSite(n, on); });
  connect(AdvTrackBar1, &QSlider::valueChanged, this, [this](int v) { settings().setAdvertVolume(v); });
  connect(ed_ProxyServer, &QLineEdit::textChanged, this, [this](const QString &t) { settings().setProxy(t); });
  // Every settings change, from a handler or from these direct setters, shows again in the
  // controls.
  connect(settings_, &core::Settings::changed, this, [this] { showSettings(); });

  // Timers.
  timer(Timer1, &TZUNO_VORTAK::Timer1Timer);
  timer(Timer2, &TZUNO_VORTAK::Timer2Timer);
  // Expiry runs Timer4Timer, and the armed state and the messages go to the window's display.
  connect(sleepTimer_, &core::SleepTimer::expired, this, &TZUNO_VORTAK::Timer4Timer);
  connect(sleepTimer_, &core::SleepTimer::armedChanged, this, &TZUNO_VORTAK::showSleepTimer);
  connect(sleepTimer_, &core::SleepTimer::message, this,
          [this](const QString &text) { AdvSmoothMessageDialog1.show(text); });
  connect(watchdog_, &core::Watchdog::reopen, this, &TZUNO_VORTAK::Timer5Timer);
  // The watchdog reopens through Timer5Timer and plays through the same handler as the play
  // button. The URL source is called each time, so it reads the station selected at that moment.
  connect(watchdog_, &core::Watchdog::play, this, &TZUNO_VORTAK::LMDSpeedButton1Click);
  watchdog_->setPlayUrlSource([this] { return selectedStationUrl(); });
  timer(Timer7, &TZUNO_VORTAK::Timer7Timer);
}
