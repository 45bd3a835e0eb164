// The DESKTOP settings page: UTF-8 detection of titles, title notifications,
// the tray icon.
#include "window/DesktopComforts.h"

#include <QCheckBox>
#include <QLabel>

#include "storage/ProgramSettings.h"
#include "window/MainWindow.h"

namespace {

QCheckBox *settingBox(QWidget *page, const char *name, const QString &caption, int row) {
  auto *box = new QCheckBox(caption, page);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(10, 8 + row * 26, 386, 22);
  return box;
}

}  // namespace

DesktopComforts::DesktopComforts(TZUNO_VORTAK *window) : QObject(window), w_(window) {
  page_ = new QWidget;
  page_->setObjectName(QStringLiteral("DesktopSettingsPage"));
  detectUtf8Box = settingBox(page_, "DetectUtf8Box", QStringLiteral("Detect UTF-8 titles"), 0);
  detectUtf8Box->setToolTip(
      QStringLiteral("Stations without a text mode: titles sent as UTF-8 read right without CODE"));
  detectUtf8Box->setChecked(true);

  connect(detectUtf8Box, &QCheckBox::toggled, this,
          [this](bool on) { w_->programSettings.setFlag(programsettings::kDetectUtf8Titles, on); });
}

DesktopComforts::~DesktopComforts() = default;

void DesktopComforts::settingsLoaded() {
  const QSignalBlocker block(detectUtf8Box);
  detectUtf8Box->setChecked(w_->programSettings.flag(programsettings::kDetectUtf8Titles, true));
}
