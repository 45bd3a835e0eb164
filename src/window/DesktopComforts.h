#pragma once
// The DESKTOP settings page and the comforts its boxes switch:
//  - "Detect UTF-8 titles" (on by default): stations without a text mode
//    read titles that are UTF-8 as UTF-8 (the window's title handlers read
//    the value);
//  - "Notify on each title" (off): a desktop notification through
//    org.freedesktop.Notifications on the session bus for each new title,
//    replacing the previous one, without sound;
//  - "Icon in the system tray" (off): a tray icon whose click shows or hides
//    the window, whose menu holds play/stop, RECORD TRACK, the compact bar
//    and quit, and whose tool tip is the current title;
//  - "Cut tracks at the silence between songs" (off): the track recorder cuts
//    at the quiet moment near the title change (the window's recorder reads
//    the value; toggling sets the record stream's delay line at once).
// Every box shows a value of kestrova.ini (ProgramSettings) and writes it
// back when it changes; the program reads the value, never the box.
// Also here, for every page: Ctrl+Q closes the window as Close does, and
// Ctrl+F finds in the list the page shows (the station lists and the waiting
// list through the find field, the advert list through a find field of its
// own on the REKLAMA page).
//
// Made by the window while it is built (its page joins the settings tabs);
// settingsLoaded() runs once FormCreate has read kestrova.ini; titleShown()
// runs from the play stream's title handler. UI thread only.
#include <QObject>
#include <QString>

class QAction;
class QCheckBox;
class QLineEdit;
class QSystemTrayIcon;
class QWidget;
class TZUNO_VORTAK;

class DesktopComforts : public QObject {
  Q_OBJECT
 public:
  explicit DesktopComforts(TZUNO_VORTAK *window);
  ~DesktopComforts() override;

  // The settings page, for the window's settings tabs.
  QWidget *page() const { return page_; }
  // The boxes show what kestrova.ini holds, and what they switch follows.
  void settingsLoaded();
  // A title was shown for the playing station: the tray's tool tip follows,
  // and a notification tells it when notifications are on and it is new.
  void titleShown(const QString &station, const QString &title);
  // Ctrl+F: the find field of the list the window shows, if any.
  void find();

  QCheckBox *cutAtSilenceBox = nullptr;  // "Cut tracks at the silence between songs"
  QCheckBox *detectUtf8Box = nullptr;  // "Detect UTF-8 titles"
  QCheckBox *notifyBox = nullptr;      // "Notify on each title"
  QCheckBox *trayBox = nullptr;        // "Icon in the system tray"
  QLineEdit *advertFind = nullptr;     // the advert list's find field (REKLAMA)

  // The tray icon while it is switched on, else null; its menu's actions.
  QSystemTrayIcon *tray() const { return tray_; }
  QAction *trayPlayStop = nullptr, *trayRecordTrack = nullptr, *trayCompact = nullptr, *trayQuit = nullptr;
  // What a click on the tray icon does: hides a shown window, shows a hidden one.
  void trayClicked();
  // The id of the last notification the notification service gave (0: none yet).
  uint notificationId() const { return notificationId_; }

 private:
  void applyTray(bool on);
  void notify(const QString &summary, const QString &body);

  TZUNO_VORTAK *w_;
  QWidget *page_ = nullptr;
  QSystemTrayIcon *tray_ = nullptr;
  QString lastNotified_;
  uint notificationId_ = 0;
};
