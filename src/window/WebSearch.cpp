// Web search of the current title and the external links.
#include <QDesktopServices>
#include <QUrl>

#include "window/MainWindow.h"

void TZUNO_VORTAK::AdvSmoothButton21Click() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(AppDir));
}

// Searching the music sites is built on these handlers.
void TZUNO_VORTAK::AdvSmoothButton2Click() {}
void TZUNO_VORTAK::AdvGlassButton18Click() {}
void TZUNO_VORTAK::AdvSmoothButton23Click() {}
void TZUNO_VORTAK::AdvSmoothButton29Click() {}
