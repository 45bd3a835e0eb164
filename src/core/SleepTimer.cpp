#include "core/SleepTimer.h"

#include "core/Settings.h"

namespace core {

SleepTimer::SleepTimer(QObject *parent) : QObject(parent), Timer4(new IntervalTimer(4000, this)) {
  Timer4->setObjectName(QStringLiteral("Timer4"));
  connect(Timer4, &IntervalTimer::timeout, this, &SleepTimer::expire);
}

void SleepTimer::toggle(const QString &minutes) {
  if (armed_)
    disarm();
  else
    arm(minutes);
}

bool SleepTimer::arm(const QString &minutes) {
  // Refused before anything changes, so nothing shows armed without a timer
  // behind it.
  const std::optional<qint64> number = settingsEditNumber(minutes);
  if (!number) {
    emit message(QStringLiteral("Неверное число минут."));
    return false;
  }
  const qint64 m = *number;
  if (m > kMaxMinutes) {
    emit message(settingsTooLargeMessage(kMaxMinutes, QStringLiteral("мин.")));
    return false;
  }
  Timer4->setInterval(static_cast<int>(m * 60000));  // 0 never fires: armed until disarmed
  armed_ = true;
  Timer4->setEnabled(true);
  emit armedChanged(true, static_cast<int>(m * 60));
  return true;
}

void SleepTimer::disarm() {
  Timer4->setEnabled(false);
  armed_ = false;
  emit armedChanged(false, 0);
}

void SleepTimer::expire() {
  // Off first: the action may run the event loop while a station opens.
  Timer4->setEnabled(false);
  emit expired();
  disarm();
}

}  // namespace core
