#pragma once
// The DESKTOP settings page and what its boxes switch: reading the titles of
// stations without a text mode as UTF-8 when they are UTF-8 (on by default),
// a desktop notification on each title change and an icon in the system tray
// (both off by default). Every box shows a value of kestrova.ini
// (ProgramSettings) and writes it back when the user changes it; the program
// reads the value, never the box.
//
// Made by the window while it is built (its page goes on the settings tabs);
// settingsLoaded() runs once FormCreate has read kestrova.ini; titleShown()
// runs from the play stream's title handler. UI thread only.
#include <QObject>
#include <QString>

class QCheckBox;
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

  QCheckBox *detectUtf8Box = nullptr;  // "Detect UTF-8 titles"

 private:
  TZUNO_VORTAK *w_;
  QWidget *page_ = nullptr;
};
