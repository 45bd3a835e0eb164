/*
 * Publishes the main window as an MPRIS2 media player on the session bus. The file has one adaptor
 * per MPRIS interface; each is a child of an Mpris object and forwards every property read and
 * method call to it. Mpris then reads the window's player and runs the window's own button
 * handlers. registerOnSessionBus() exports the object, claims a bus name and starts listening to
 * the player's stateChanged(). Those notifications are merged per event-loop pass into one
 * PropertiesChanged signal, which carries only the values that differ from the last ones sent.
 * Commands are deferred through a zero-delay timer, so each D-Bus call is answered first.
 */
#include "app/Mpris.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <unistd.h>

#include "app/StartupStation.h"
#include "lists/Playlist.h"
#include "titles/ArtistTitle.h"
#include "window/MainWindow.h"

namespace {
// Object path and interface names fixed by the MPRIS specification.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
}  // namespace

// org.mpris.MediaPlayer2
class MprisRoot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
 public:
  // Parented to holder, so it dies with the Mpris object and is exported with it through
  // ExportAdaptors.
  MprisRoot(QObject *holder, Mpris *m) : QDBusAbstractAdaptor(holder), m_(m) {}
  bool canQuit() const { return true; }
  bool canRaise() const { return true; }
  bool hasTrackList() const { return false; }
  QString identity() const { return QStringLiteral("Kestrova"); }
  QString desktopEntry() const { return QStringLiteral("kestrova"); }
  QStringList supportedUriSchemes() const { return lists::stationAddressSchemes(); }
  QStringList supportedMimeTypes() const { return {"audio/x-mpegurl", "audio/x-scpls"}; }
 public slots:
  void Raise() { m_->raise(); }
  void Quit() { m_->quit(); }

 private:
  Mpris *m_;
};

// org.mpris.MediaPlayer2.Player
class MprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(double MinimumRate READ rate)
  Q_PROPERTY(double MaximumRate READ rate)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(bool CanGoNext READ yes)
  Q_PROPERTY(bool CanGoPrevious READ yes)
  Q_PROPERTY(bool CanPlay READ yes)
  Q_PROPERTY(bool CanPause READ yes)
  Q_PROPERTY(bool CanSeek READ no)
  Q_PROPERTY(bool CanControl READ yes)
 public:
  MprisPlayer(QObject *holder, Mpris *m) : QDBusAbstractAdaptor(holder), m_(m) {}
  QString playbackStatus() const { return m_->playbackStatus(); }
  // MinimumRate and MaximumRate also read this, so all three rates are 1.0 and clients offer no
  // rate control.
  double rate() const { return 1.0; }
  void setRate(double) {}  // a live stream plays at its own pace
  QVariantMap metadata() const { return m_->metadata(); }
  double volume() const { return m_->volume(); }
  void setVolume(double v) { m_->setVolume(v); }
  // Always 0: CanSeek is false, and Seek and SetPosition do nothing.
  qlonglong position() const { return 0; }
  bool yes() const { return true; }
  bool no() const { return false; }
 public slots:
  void Play() { m_->play(); }
  void Pause() { m_->pause(); }
  void PlayPause() { m_->playPause(); }
  void Stop() { m_->stop(); }
  void Next() { m_->next(); }
  void Previous() { m_->previous(); }
  void Seek(qlonglong) {}
  void SetPosition(const QDBusObjectPath &, qlonglong) {}
  // An address that is refused gets a D-Bus error as its reply.
  void OpenUri(const QString &uri, const QDBusMessage &call) {
    // The address is checked synchronously so a refusal can go back as the reply; an accepted
    // address is opened later.
    const QString why = m_->openUri(uri);
    if (why.isEmpty()) return;
    // Marking the reply as delayed stops Qt from sending its own empty success reply, so the
    // caller receives only the error.
    call.setDelayedReply(true);
    QDBusConnection::sessionBus().send(call.createErrorReply(QDBusError::InvalidArgs, why));
  }

 private:
  Mpris *m_;
};

// Both adaptors are owned by this object through QObject parenting and use it as m_.
Mpris::Mpris(TZUNO_VORTAK *window) : w_(window) {
  new MprisRoot(this, this);
  new MprisPlayer(this, this);
}

Mpris::~Mpris() {
  // service_ is set only by a successful registration, so an unregistered object leaves the bus
  // alone.
  if (!service_.isEmpty()) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kPath);
    bus.unregisterService(service_);
  }
}

bool Mpris::registerOnSessionBus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // The object is exported before a name is claimed; if no name can be had, it is withdrawn again
  // below.
  if (!bus.registerObject(kPath, this, QDBusConnection::ExportAdaptors)) return false;
  // A second running copy takes a name of its own, as MPRIS allows.
  for (const QString &name : {QStringLiteral("org.mpris.MediaPlayer2.kestrova"),
                              QStringLiteral("org.mpris.MediaPlayer2.kestrova.instance%1").arg(::getpid())}) {
    if (bus.registerService(name)) {
      service_ = name;
      break;
    }
  }
  if (service_.isEmpty()) {
    bus.unregisterObject(kPath);
    return false;
  }
  // Starting from the current values means the first PropertiesChanged carries only what changes
  // after registration. Reading metadata() here also hands out the first track id when a stream is
  // open.
  lastStatus_ = playbackStatus();
  lastMetadata_ = metadata();
  lastVolume_ = volume();
  // Connected after the snapshot, so no announcement is ever compared against empty last values.
  connect(&w_->player(), &core::Player::stateChanged, this, &Mpris::stateMayHaveChanged);
  return true;
}

QString Mpris::playbackStatus() const {
  // PlayStream 0 means no stream is open.
  if (w_->player().PlayStream == 0) return QStringLiteral("Stopped");
  return w_->player().audible() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QVariantMap Mpris::metadata() const {
  QVariantMap m;
  const core::Player &p = w_->player();
  if (p.PlayStream == 0) {
    // Nothing plays: the title says why, when a station failed.
    if (!p.StationFailure.isEmpty()) {
      m.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
      m.insert(QStringLiteral("xesam:title"), p.StationFailure);
    }
    return m;
  }
  const QString shown = p.titleLine();
  const QString station = p.stationLine();
  // Each new title (or station) is a new track for the desktop.
  const QString key = station + QChar(0) + shown;
  if (key != lastTitleKey_) {
    lastTitleKey_ = key;
    // The key and counter are mutable so this const getter can hand out a fresh id.
    ++trackNumber_;
  }
  m.insert(QStringLiteral("mpris:trackid"),
           QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/kestrova/track/%1").arg(trackNumber_))));
  const ArtistTitle parts = splitArtistTitle(shown);
  // When the split yields no title, the whole line is the title; an artist is sent only when one
  // was found.
  m.insert(QStringLiteral("xesam:title"), parts.title.isEmpty() ? shown : parts.title);
  if (!parts.artist.isEmpty()) m.insert(QStringLiteral("xesam:artist"), QStringList{parts.artist});
  if (!station.isEmpty()) m.insert(QStringLiteral("xesam:album"), station);
  return m;
}

// Rounding to two decimals keeps tiny float differences from counting as a volume change in
// announceChanges. Example: 0.503 is reported as 0.5.
double Mpris::volume() const { return qBound(0.0, std::round(double(w_->player().volume()) * 100) / 100.0, 1.0); }

void Mpris::setVolume(double v) {
  // NaN and infinities are dropped before they can reach the wheel.
  if (!std::isfinite(v)) return;
  // Example: 0.5 becomes lround(50) + 10 = wheel 60, and 2.0 is clamped to 1.0, giving 110.
  w_->VrWheel1->setPosition(static_cast<int>(std::lround(qBound(0.0, v, 1.0) * 100)) + 10);
}

// The commands run after their call has been answered: a command that
// opens a station or shows a message never keeps the caller (or the next
// call) waiting for it, nor for a message's Ok.
void Mpris::later(std::function<void(TZUNO_VORTAK *)> fn) {
  // The window may be gone when the timer fires, and QPointer turns that into a skipped call.
  // Using this object as the timer's context drops the call if Mpris is deleted first.
  QPointer<TZUNO_VORTAK> w(w_);
  QTimer::singleShot(0, this, [w, fn] {
    if (w) fn(w.data());
  });
}

void Mpris::play() {
  later([](TZUNO_VORTAK *w) {
    if (w->player().PlayStream == 0) w->LMDSpeedButton1Click();          // Play: open the selected station
    else if (!w->player().audible()) w->LMDSpeedButton2Click();  // muted: the toggle brings the sound back
  });
}

void Mpris::pause() {
  later([](TZUNO_VORTAK *w) {
    if (w->player().PlayStream != 0 && w->player().audible()) w->LMDSpeedButton2Click();
  });
}

void Mpris::playPause() {
  later([](TZUNO_VORTAK *w) {
    // Button 2 toggles in either direction, so PlayPause mutes or unmutes an open stream.
    if (w->player().PlayStream == 0) w->LMDSpeedButton1Click();
    else w->LMDSpeedButton2Click();
  });
}

// The stop button only mutes; so does Stop.
void Mpris::stop() { pause(); }

void Mpris::next() { later([](TZUNO_VORTAK *w) { w->LMDSpeedButton11Click(); }); }
void Mpris::previous() { later([](TZUNO_VORTAK *w) { w->LMDSpeedButton10Click(); }); }

void Mpris::raise() {
  // Runs at once, not through later(): show, raise, then activate, so a hidden or buried window
  // comes forward.
  w_->show();
  w_->raise();
  w_->activateWindow();
}

void Mpris::quit() {
  later([](TZUNO_VORTAK *w) { w->close(); });
}

QString Mpris::openUri(const QString &uri) {
  // Checked before resolving, so the reason reaches the D-Bus caller as the error text.
  if (isOverlongAddress(uri))
    return QStringLiteral("The address is longer than %1 characters.").arg(lists::kMaxStationAddressLength);
  // Only the first 200 characters of a refused address are echoed back.
  if (!isStationUrl(uri)) return QStringLiteral("Not a station address (http, https, mms, mmsh): ") + uri.left(200);
  const StartupStation s = resolveStartupStation(uri);
  if (s.url.isEmpty()) return s.error;
  // The resolved station is captured by value and plays after the reply has gone out.
  later([s](TZUNO_VORTAK *w) { w->playStartupStation(s.name, s.url); });
  return {};
}

void Mpris::stateMayHaveChanged() {
  // A handler may change several things in a row: one look after it returned.
  if (checkQueued_) return;
  // The flag stays set until the queued check runs, so any number of stateChanged() calls in one
  // pass queue a single check.
  checkQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    checkQueued_ = false;
    announceChanges();
  });
}

void Mpris::announceChanges() {
  QVariantMap changed;
  const QString status = playbackStatus();
  // The assignment inside insert both records the new value and sends it.
  if (status != lastStatus_) changed.insert(QStringLiteral("PlaybackStatus"), lastStatus_ = status);
  const QVariantMap meta = metadata();
  if (meta != lastMetadata_) changed.insert(QStringLiteral("Metadata"), lastMetadata_ = meta);
  const double vol = volume();
  if (vol != lastVolume_) changed.insert(QStringLiteral("Volume"), lastVolume_ = vol);
  if (!changed.isEmpty()) announce(kPlayerInterface, changed);
}

void Mpris::announce(const QString &interface, const QVariantMap &changed) {
  QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // Arguments in the order PropertiesChanged expects: interface, changed properties, and an empty
  // list of invalidated ones.
  signal << interface << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

#include "Mpris.moc"
