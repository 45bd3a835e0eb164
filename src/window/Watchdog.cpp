// Reconnect watchdog, sleep timer, proxy choice, and the setting edits that
// time them.
#include "window/MainWindow.h"

namespace {
// The value of a digits-only setting edit, or 0 when it holds none.
qint64 editValue(const QLineEdit *e) {
  bool ok = false;
  const qint64 v = e->text().toLongLong(&ok);
  return ok ? v : 0;
}
constexpr qint64 kMaxInterval = 0x7FFFFFFF;
}  // namespace

void TZUNO_VORTAK::CurvyEdit7Change() {
  const qint64 v = editValue(CurvyEdit7);
  if (v >= 1) Timer5->setInterval(static_cast<int>(qMin(v * 1000, kMaxInterval)));
}

void TZUNO_VORTAK::CurvyEdit5Change() {
  const qint64 v = editValue(CurvyEdit5);
  if (v >= 1) Timer4->setInterval(static_cast<int>(qMin(v * 60000, kMaxInterval)));
}

void TZUNO_VORTAK::CurvyEdit6Change() {
  const qint64 v = editValue(CurvyEdit6);
  if (v >= 1) {
    Timer3->setInterval(static_cast<int>(qMin(v, kMaxInterval)));
    Timer6->setInterval(static_cast<int>(qMin(v + 200, kMaxInterval)));
  }
}

void TZUNO_VORTAK::cbDirectConnectionClick() {
  BASS_SetConfigPtr(BASS_CONFIG_NET_PROXY, cbDirectConnection->isChecked() ? nullptr : ProxyBuffer);
}

// The watchdog, the sleep timer and EXTREME RELOAD are built on these handlers.
void TZUNO_VORTAK::Timer4Timer() {}
void TZUNO_VORTAK::Timer5Timer() {}
void TZUNO_VORTAK::Timer7Timer() {}
void TZUNO_VORTAK::AdvGlassButton8Click() {}
void TZUNO_VORTAK::Image1Click() {}
void TZUNO_VORTAK::Image3Click() {}
void TZUNO_VORTAK::AdvSmoothButton18Click() {}
