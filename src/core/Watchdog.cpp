#include "core/Watchdog.h"

#include "app/AppServices.h"

namespace core {

Watchdog::Watchdog(QObject *parent) : QObject(parent), Timer5(new IntervalTimer(30000, this)) {
  Timer5->setObjectName(QStringLiteral("Timer5"));
  connect(Timer5, &IntervalTimer::timeout, this, &Watchdog::tick);
  setOnlineCheck({});
}

void Watchdog::stationOpened(const QByteArray &url, const QString &name) {
  lastOpenedUrl_ = url;
  lastOpenedName_ = name;
}

void Watchdog::setOnlineCheck(OnlineCheck check) {
  online_ = check ? std::move(check) : OnlineCheck([](const QString &url) { return IsInternetConnected(url); });
}

void Watchdog::tick() {
  // Offline: ask again at the next tick.
  const QString url = lastOpenedUrl_.isEmpty() ? (playUrl_ ? playUrl_() : QString())
                                               : QString::fromLatin1(lastOpenedUrl_);
  if (!online_(url)) return;
  // Online: off first, so the opening that follows may arm it again.
  Timer5->setEnabled(false);
  if (lastOpenedUrl_.isEmpty()) {
    emit play();
    return;
  }
  // Copies: the reopening tells stationOpened() the same station again.
  const QByteArray lostUrl = lastOpenedUrl_;
  const QString lostName = lastOpenedName_;
  emit reopen(lostUrl, lostName);
}

}  // namespace core
