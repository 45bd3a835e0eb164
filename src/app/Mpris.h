#pragma once
// The window on the session bus as an MPRIS2 media player
// (org.mpris.MediaPlayer2.kestrova), so media keys, desktop media widgets
// and phone remotes control it. Every method runs the window's own handler
// for the matching button; the properties read the player's facts
// (core/Player.h), and a PropertiesChanged signal follows each change: the
// adaptor listens to the player's stateChanged(), and the changes of one
// pass of the event loop go out as one signal.
// Commands run just after their call is answered, so no caller waits for an
// opening or for a message's Ok.
//
//   PlaybackStatus  "Stopped" with no stream open, "Paused" while muted by
//                   the stop/play toggle, else "Playing"
//   Metadata        xesam:title / xesam:artist from the track title split at
//                   its first " - ", xesam:album the station name,
//                   mpris:trackid a new path for each title; with no stream
//                   open after a failure, xesam:title is the reason
//   Volume          the volume wheel, 0.0 .. 1.0 (wheel 10 .. 110)
#include <QObject>
#include <functional>
#include <QVariantMap>

class TZUNO_VORTAK;

class Mpris : public QObject {
  Q_OBJECT
 public:
  explicit Mpris(TZUNO_VORTAK *window);
  ~Mpris() override;
  // Registers on the session bus; false (and the program goes on without
  // it) when there is no session bus.
  bool registerOnSessionBus();
  QString serviceName() const { return service_; }

  // State as the properties show it.
  QString playbackStatus() const;
  QVariantMap metadata() const;
  double volume() const;
  void setVolume(double v);

  // Methods, through the window's handlers.
  void play();
  void pause();
  void playPause();
  void stop();
  void next();
  void previous();
  void raise();
  void quit();
  // Empty when the address was taken; otherwise why not (the D-Bus error).
  QString openUri(const QString &uri);

 private:
  void stateMayHaveChanged();  // on the player's stateChanged()
  void announceChanges();
  void later(std::function<void(TZUNO_VORTAK *)> fn);
  void announce(const QString &interface, const QVariantMap &changed);

  TZUNO_VORTAK *w_;
  bool checkQueued_ = false;
  QString service_;
  QString lastStatus_;
  QVariantMap lastMetadata_;
  double lastVolume_ = -1;
  // The title the track id belongs to; a new title gets the next id.
  mutable QString lastTitleKey_;
  mutable quint64 trackNumber_ = 0;
};
