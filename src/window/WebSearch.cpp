// Web search of the current title on the checked music sites, and the
// links that open the record folders, the maker's site and the tutorial.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/ShellOpen.h"
#include "titles/SearchUrl.h"
#include "window/MainWindow.h"

QCheckBox *TZUNO_VORTAK::searchSiteBox(int number) const {
  QCheckBox *const boxes[] = {LMDRadioButton1, LMDRadioButton2, CheckBox4, CheckBox5,
                              CheckBox6,       CheckBox7,       CheckBox8, CheckBox9};
  return (number >= 1 && number <= 8) ? boxes[number - 1] : nullptr;
}

bool TZUNO_VORTAK::openShown(const QUrl &url) {
  const QString error = ShellOpen(url);
  if (error.isEmpty()) return true;
  AdvSmoothMessageDialog1.show(error);
  return false;
}

bool TZUNO_VORTAK::openFolderShown(const QString &path) {
  const QString error = ShellOpenPath(path);
  if (error.isEmpty()) return true;
  AdvSmoothMessageDialog1.show(error + QStringLiteral("\r\n") + path);
  return false;
}

void TZUNO_VORTAK::openSearchSites(const QString &firstLine, const QString &whole) {
  for (const SearchSite &site : searchSitesInPageOrder()) {
    if (!settings().value().searchSites[site.number - 1]) continue;
    if (!openShown(searchUrl(site, firstLine, whole))) return;  // the rest of the press is skipped
  }
}

// SEARCH: the current title on every checked site.
void TZUNO_VORTAK::AdvSmoothButton2Click() {
  const QStringList lines = VrScrollText1->lines();
  if (lines.isEmpty() || lines.first().isEmpty()) return;
  openSearchSites(lines.first(), wholeText(lines));
}

// SEARCH of the waiting view: the selected waiting title, both query forms
// taken from it.
void TZUNO_VORTAK::AdvGlassButton18Click() {
  const int row = stationLists_.waitlist.selected();
  if (row < 0) return;
  const QString title = stationLists_.waitlist.field(row, 0);
  openSearchSites(title, title);
}

// OPEN RECORD FOLDER: the stream recordings, then the track recordings,
// each in a file manager window of its own; a folder that does not exist yet
// (nothing of its kind recorded) is not made, only the others open.
void TZUNO_VORTAK::AdvSmoothButton21Click() {
  QStringList existing;
  for (const char *folder : {"record stream/", "record track/"})
    if (QFileInfo(RecordDir + QLatin1String(folder)).isDir()) existing << RecordDir + QLatin1String(folder);
  if (existing.isEmpty()) {
    AdvSmoothMessageDialog1.show(QStringLiteral("Nothing has been recorded yet: the recordings will be in\r\n") +
                                 QDir::toNativeSeparators(RecordDir + QStringLiteral("record stream")) +
                                 QStringLiteral("\r\n") +
                                 QDir::toNativeSeparators(RecordDir + QStringLiteral("record track")));
    return;
  }
  for (const QString &folder : existing)
    if (!openFolderShown(folder)) return;
}

// The user guide shipped with the program, at a section ("" for its top).
void TZUNO_VORTAK::openUserGuide(const QString &section) {
  const QString file = userGuideFile(QCoreApplication::applicationDirPath());
  if (file.isEmpty()) {
    AdvSmoothMessageDialog1.show(QStringLiteral("The user guide is not installed."));
    return;
  }
  QUrl url = QUrl::fromLocalFile(file);
  if (!section.isEmpty()) url.setFragment(section);
  openShown(url);
}

// OPEN SITE: the user guide.
void TZUNO_VORTAK::AdvSmoothButton23Click() { openUserGuide(QString()); }

// OPEN TUTORIAL: the guide's first steps.
void TZUNO_VORTAK::AdvSmoothButton29Click() { openUserGuide(QStringLiteral("first-steps")); }
