// The DESKTOP settings page: UTF-8 detection of titles, the cut at the silence, title notifications,
// the tray icon; Ctrl+Q and Ctrl+F for every page.
#include "window/DesktopComforts.h"

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSystemTrayIcon>

#include "storage/ProgramSettings.h"
#include "window/MainWindow.h"

namespace {

// Places a check box on row `row` of the settings page, rows 26 px apart from y = 8 with 22 px
// boxes, so row 3 sits at y = 86 with a 4 px gap above and below.
QCheckBox *settingBox(QWidget *page, const char *name, const QString &caption, int row) {
  auto *box = new QCheckBox(caption, page);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(10, 8 + row * 26, 386, 22);
  return box;
}

// The advert find field: Return finds the next match, Escape closes it.
class AdvertFindKeys : public QObject {
 public:
  // The filter is parented to the find field, so it is destroyed with the field and needs no
  // deletion of its own.
  AdvertFindKeys(TZUNO_VORTAK *w, QLineEdit *edit) : QObject(edit), w_(w), edit_(edit) {}

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(e)->key();
      // Escape hides the field and gives focus back to the advert list; returning true keeps the
      // key from reaching the field.
      if (key == Qt::Key_Escape) {
        edit_->hide();
        w_->LMDListBox8->setFocus(Qt::OtherFocusReason);
        return true;
      }
      // Return searches with Find::Next, while typing (the textChanged handler) searches with
      // Find::First; Return is consumed so the field does nothing further with it.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        w_->stationLists().find(w_->stationLists().reklamalist, edit_->text(), core::StationLists::Find::Next);
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  TZUNO_VORTAK *w_;
  QLineEdit *edit_;
};

}  // namespace

DesktopComforts::DesktopComforts(TZUNO_VORTAK *window) : QObject(window), w_(window) {
  page_ = new QWidget;
  page_->setObjectName(QStringLiteral("DesktopSettingsPage"));
  detectUtf8Box = settingBox(page_, "DetectUtf8Box", QStringLiteral("Detect UTF-8 titles"), 0);
  detectUtf8Box->setToolTip(
      QStringLiteral("Stations without a text mode: titles sent as UTF-8 read right without CODE"));
  // Checked only until settingsLoaded, which replaces it with the stored value while signals are
  // blocked.
  detectUtf8Box->setChecked(true);
  notifyBox = settingBox(page_, "NotifyBox", QStringLiteral("Notify on each title"), 1);
  notifyBox->setToolTip(QStringLiteral("A desktop notification shows each new title"));
  trayBox = settingBox(page_, "TrayBox", QStringLiteral("Icon in the system tray"), 2);
  trayBox->setToolTip(QStringLiteral("Click the icon to show or hide the window"));
  cutAtSilenceBox = settingBox(page_, "CutAtSilenceBox", QStringLiteral("Cut tracks at the silence between songs"), 3);
  cutAtSilenceBox->setToolTip(QStringLiteral(
      "Recorded tracks begin and end at the quiet moment between two songs (within 4 s of the title change)"));

  connect(detectUtf8Box, &QCheckBox::toggled, this,
          [this](bool on) { w_->settings().setProgramFlag(programsettings::kDetectUtf8Titles, on); });
  connect(notifyBox, &QCheckBox::toggled, this, [this](bool on) {
    w_->settings().setProgramFlag(programsettings::kTitleNotifications, on);
    // Forgetting the last notified title means that, after the box is switched, the next title
    // notifies even if it repeats the last one notified.
    lastNotified_.clear();
  });
  connect(cutAtSilenceBox, &QCheckBox::toggled, this, [this](bool on) {
    w_->settings().setProgramFlag(programsettings::kCutAtSilence, on);
    // The flag is stored before applyTrackCutLag runs.
    w_->applyTrackCutLag();
  });
  connect(trayBox, &QCheckBox::toggled, this, [this](bool on) {
    w_->settings().setProgramFlag(programsettings::kTrayIcon, on);
    applyTray(on);
  });
  // The boxes show the settings, whoever changed them (a box set here runs
  // its handler as a click does).
  connect(&w_->settings(), &core::Settings::changed, this, [this] {
    // Only boxes that differ from the settings are set, so each one runs its toggled handler once
    // with the value already stored; if that store emits changed again, the next pass finds every
    // box equal and sets nothing.
    const core::Settings &s = w_->settings();
    const std::pair<QCheckBox *, bool> shown[] = {{detectUtf8Box, s.detectUtf8Titles()},
                                                  {notifyBox, s.titleNotifications()},
                                                  {trayBox, s.trayIcon()},
                                                  {cutAtSilenceBox, s.cutAtSilence()}};
    for (auto [box, on] : shown)
      if (box->isChecked() != on) box->setChecked(on);
  });

  // Ctrl+Q closes as the Close button does.
  auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), w_);
  quit->setContext(Qt::WindowShortcut);
  connect(quit, &QShortcut::activated, w_, [this] { w_->LMDSpeedButton9Click(); });

  // The advert list's find field, over the foot of the list while used.
  advertFind = new QLineEdit(w_->AdvSmoothTabPage2);
  advertFind->setObjectName(QStringLiteral("AdvertFind"));
  // Same width as the settings boxes, placed over the foot of the advert list; hidden until find()
  // shows it.
  advertFind->setGeometry(10, 218, 386, 24);
  advertFind->setPlaceholderText(QStringLiteral("search"));
  advertFind->setAccessibleName(QStringLiteral("Find advert"));
  advertFind->hide();
  advertFind->installEventFilter(new AdvertFindKeys(w_, advertFind));
  connect(advertFind, &QLineEdit::textChanged, this, [this](const QString &text) {
    w_->stationLists().find(w_->stationLists().reklamalist, text, core::StationLists::Find::First);
  });
}

// The tray icon is created without a parent, so it is deleted here; its menu goes with it through
// the destroyed connection made in applyTray.
DesktopComforts::~DesktopComforts() { delete tray_; }

void DesktopComforts::settingsLoaded() {
  const core::Settings &s = w_->settings();
  {
    // The blockers keep loading from writing the flags back and from running applyTrackCutLag or
    // applyTray through the toggled handlers; the tray alone is then applied once, explicitly.
    const QSignalBlocker a(detectUtf8Box), b(notifyBox), c(trayBox), d(cutAtSilenceBox);
    cutAtSilenceBox->setChecked(s.cutAtSilence());
    detectUtf8Box->setChecked(s.detectUtf8Titles());
    notifyBox->setChecked(s.titleNotifications());
    trayBox->setChecked(s.trayIcon());
  }
  applyTray(trayBox->isChecked());
}

void DesktopComforts::find() {
  // While panel6 shows, Ctrl+F opens the advert find field only on AdvSmoothTabPage2 and does
  // nothing on other pages.
  if (!w_->panel6->isHidden()) {
    // A settings page: only REKLAMA holds a list.
    if (w_->panel6->currentWidget() == w_->AdvSmoothTabPage2) {
      advertFind->show();
      advertFind->raise();
      advertFind->setFocus(Qt::ShortcutFocusReason);
      advertFind->selectAll();
    }
    return;
  }
  if (w_->CurvyEdit1->isVisible()) {
    w_->CurvyEdit1->setFocus(Qt::ShortcutFocusReason);
    w_->CurvyEdit1->selectAll();
  }
}

void DesktopComforts::titleShown(const QString &station, const QString &title) {
  // The tray tooltip follows the title whether or not notifications are on.
  if (tray_) tray_->setToolTip(title.isEmpty() ? QStringLiteral("Kestrova") : title);
  if (!w_->settings().titleNotifications()) return;
  if (title.isEmpty() || title == QLatin1String("-")) return;
  // The NUL separator keeps station "A" with title "BC" apart from station "AB" with title "C",
  // which would both join to "ABC" without it.
  const QString key = station + QChar(0) + title;
  if (key == lastNotified_) return;
  lastNotified_ = key;
  notify(title, station);
}

// Sends the freedesktop Notify call; passing notificationId_ as the replaces id lets a new title
// replace the previous notification instead of stacking, and an expire timeout of -1 leaves the
// duration to the server.
void DesktopComforts::notify(const QString &summary, const QString &body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;  // no desktop to tell
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                                     QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("suppress-sound"), true);
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kestrova"));
  // The notification spec carries urgency as a byte, hence the uchar; 0 is low urgency.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(0)));
  call << QStringLiteral("Kestrova") << notificationId_ << QStringLiteral("kestrova") << summary << body
       << QStringList() << hints << int(-1);
  // Asynchronous: a slow or missing notification service never holds the window.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *wt) {
    const QDBusPendingReply<uint> reply = *wt;
    // A failed or timed-out call (5000 ms) leaves the previous id in place.
    if (!reply.isError()) notificationId_ = reply.value();
    wt->deleteLater();
  });
}

void DesktopComforts::applyTray(bool on) {
  if (!on) {
    delete tray_;
    tray_ = nullptr;
    // The action pointers are nulled with the icon so no caller holds actions of a deleted menu.
    trayPlayStop = trayRecordTrack = trayCompact = trayQuit = nullptr;
    // The window cannot stay out of reach without its icon.
    if (!w_->isVisible() && w_->startedOk()) w_->show();
    return;
  }
  // Switching the tray on again while the icon exists creates no second icon.
  if (tray_) return;
  tray_ = new QSystemTrayIcon(w_->windowIcon());
  tray_->setObjectName(QStringLiteral("TrayIcon"));
  const QString shown = w_->player().titleLine();
  tray_->setToolTip(shown.isEmpty() ? QStringLiteral("Kestrova") : shown);
  auto *menu = new QMenu(w_);
  menu->setObjectName(QStringLiteral("TrayMenu"));
  // The menu's parent is the window, so without this each tray icon built would leave a menu
  // behind.
  connect(tray_, &QObject::destroyed, menu, &QObject::deleteLater);
  trayPlayStop = menu->addAction(QStringLiteral("Play / stop"), w_, [this] {
    // PlayStream of 0 means no stream is open, so the menu item starts playback instead of
    // toggling.
    if (w_->player().PlayStream == 0) w_->LMDSpeedButton1Click();  // nothing open: Play
    else w_->LMDSpeedButton2Click();                      // the stop/play toggle
  });
  trayRecordTrack = menu->addAction(QStringLiteral("RECORD TRACK"), w_, [this] { w_->LMDSpeedButton1Click9(); });
  trayCompact = menu->addAction(QStringLiteral("Compact bar"), w_, [this] {
    // Panel2 shown means the full window; the item switches to whichever view is not showing.
    if (!w_->Panel2->isHidden()) w_->LMDSpeedButton7Click();  // the full window shows: compact bar
    else w_->LMDSpeedButton8Click();
  });
  menu->addSeparator();
  trayQuit = menu->addAction(QStringLiteral("Quit"), w_, [this] {
    w_->show();  // closing runs the normal shut-down, which wants the window
    w_->LMDSpeedButton9Click();
  });
  tray_->setContextMenu(menu);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    // Only a plain click toggles the window; the context menu opens separately through the menu
    // set above.
    if (r == QSystemTrayIcon::Trigger) trayClicked();
  });
  tray_->show();
}

// Toggles the window: hides it if visible, otherwise shows it, raises it and activates it so it
// comes to the front.
void DesktopComforts::trayClicked() {
  if (w_->isVisible()) {
    w_->hide();
    return;
  }
  w_->show();
  w_->raise();
  w_->activateWindow();
}
