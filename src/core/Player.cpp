#include "core/Player.h"

#include <QCoreApplication>
#include <QSet>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/Settings.h"
#include "core/StationLists.h"
#include "storage/CodePage.h"
#include "titles/TitleText.h"

namespace core {

namespace {

// The players alive, touched on the UI thread only: an event the engine
// posted for a player destroyed since is dropped.
QSet<const Player *> &livePlayers() {
  static QSet<const Player *> players;
  return players;
}

void IgnoreDownload(const void *, DWORD, void *) {}

// Reads a stream's tag and splits it; the split text is the tag memory.
SplitTag readStreamTitle(HSTREAM stream, bool wma, Rows &memory) {
  const char *tag = BASS_ChannelGetTags(stream, wma ? BASS_TAG_WMA_META : BASS_TAG_META);
  SplitTag split = splitStreamTag(codepage::toUnicode(tag), wma);
  memory.setItems({split.fields.join(QChar('\t'))});
  return split;
}

std::atomic<int> g_workers{0};

}  // namespace

Player::Player(QObject *parent) : QObject(parent), Timer6(new IntervalTimer(4000, this)) {
  livePlayers().insert(this);
  Timer6->setObjectName(QStringLiteral("Timer6"));
  connect(Timer6, &IntervalTimer::timeout, this, &Player::Timer6Timer);
  bufferPoll_.setInterval(kBufferPollMs);
  connect(&bufferPoll_, &QTimer::timeout, this, &Player::pollBuffer);
}

Player::~Player() {
  livePlayers().remove(this);
  ++openingGeneration;
}

int Player::workersRunning() { return g_workers.load(); }

// ---- The engine's events ---------------------------------------------------

// The syncs are called on engine threads: each hands its event to the UI
// thread and returns.
namespace {

// Hands a sync of channel to the UI thread, where it becomes the player's
// signal unless the player is gone or channel is no longer its stream.
void forward(Player *p, DWORD channel, HSTREAM Player::*synced, void (Player::*signal)()) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [p, channel, synced, signal] {
        if (livePlayers().contains(p) && channel == p->*synced) (p->*signal)();
      },
      Qt::QueuedConnection);
}

}  // namespace

void Player::titleSync(HSYNC, DWORD channel, DWORD, void *user) {
  forward(static_cast<Player *>(user), channel, &Player::SyncedPlayStream, &Player::playTitleChanged);
}

void Player::recTitleSync(HSYNC, DWORD channel, DWORD, void *user) {
  forward(static_cast<Player *>(user), channel, &Player::SyncedRecStream, &Player::recTitleChanged);
}

void Player::downloadSync(HSYNC, DWORD channel, DWORD, void *user) {
  forward(static_cast<Player *>(user), channel, &Player::SyncedPlayStream, &Player::downloadEnded);
}

// ---- The opening -----------------------------------------------------------

void Player::freeStreams() {
  SyncedPlayStream = SyncedRecStream = 0;
  BASS_StreamFree(PlayStream);
  BASS_StreamFree(RecStream);
  BASS_Encode_Stop(RecStream);
  PlayStream = RecStream = 0;
}

void Player::setOpening(Opening s) {
  if (s == opening_) return;
  opening_ = s;
  emit openingChanged(s);
}

void Player::open(const QByteArray &url) {
  const quint64 generation = ++openingGeneration;
  bufferPoll_.stop();
  IsWmaStream = false;
  freeStreams();
  OpenedStationName.clear();
  LMDListBox1.clear();
  LMDListBox5.clear();
  bufferPercent_ = 0;
  setOpening(Opening::Connecting);
  emit stateChanged();

  // Both connections are made on a worker thread, the audible one first, so
  // the caller's thread goes on while a server is slow to reply. When the
  // audible connection fails the opening fails anyway: a second attempt
  // would only add another network time-out.
  const Player *key = this;  // only compared and used on the UI thread
  ++g_workers;
  std::thread([key, generation, url] {
    const HSTREAM play = BASS_StreamCreateURL(url.constData(), 0, BASS_STREAM_STATUS, IgnoreDownload, nullptr);
    const std::string why = play == 0 ? BASS_ErrorGetText() : std::string();  // the error is this thread's
    const HSTREAM rec =
        play != 0 ? BASS_StreamCreateURL(url.constData(), 0, BASS_STREAM_STATUS, IgnoreDownload, nullptr) : 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [key, generation, url, play, rec, why] {
          auto *p = const_cast<Player *>(key);
          if (!livePlayers().contains(key) || generation != p->openingGeneration) {
            // Superseded by a newer opening, a close, or the player's end.
            BASS_StreamFree(play);
            BASS_StreamFree(rec);
            return;
          }
          p->OpenedStationUrl = codepage::toUnicode(url);
          p->connected(play, rec, QString::fromStdString(why));
        },
        Qt::QueuedConnection);
    --g_workers;
  }).detach();
}

void Player::connected(HSTREAM play, HSTREAM rec, const QString &why) {
  PlayStream = play;
  RecStream = rec;
  if (PlayStream == 0) {
    setOpening(Opening::Failed);
    emit failed(why.isEmpty() ? QStringLiteral("the station could not be opened") : why);
    emit stateChanged();
    return;
  }
  StationFailure.clear();
  setOpening(Opening::Buffering);
  bufferPoll_.start();
}

void Player::pollBuffer() {
  // More than three quarters of the buffer filled. A server that stops
  // sending ends the download after the network time-out, and the end
  // position then reads -1: the wait ends, and the download sync attached
  // below reports the loss.
  const QWORD end = BASS_StreamGetFilePosition(PlayStream, BASS_FILEPOS_END);
  if (end == QWORD(-1)) {
    start();
    return;
  }
  const QWORD download = BASS_StreamGetFilePosition(PlayStream, BASS_FILEPOS_DOWNLOAD);
  const QWORD current = BASS_StreamGetFilePosition(PlayStream, BASS_FILEPOS_CURRENT);
  const quint32 end32 = static_cast<quint32>(end);
  // An end of 0 gives no share to wait for: the buffer is taken as ready.
  const qint64 share = end32 == 0 ? 100 : (static_cast<qint64>(download - current) * 100) / static_cast<qint64>(end32);
  bufferPercent_ = static_cast<int>(share);
  emit buffering(bufferPercent_);
  if (static_cast<quint32>(share) > 75) start();
}

void Player::start() {
  bufferPoll_.stop();
  // WMA stations carry their header tags as a list of texts.
  const char *wmaTags = BASS_ChannelGetTags(PlayStream, BASS_TAG_WMA);
  if (wmaTags && *wmaTags) IsWmaStream = true;

  SyncedPlayStream = PlayStream;
  SyncedRecStream = RecStream;
  BASS_ChannelSetSync(PlayStream, IsWmaStream ? BASS_SYNC_WMA_META : BASS_SYNC_META, 0, &Player::titleSync, this);
  BASS_ChannelSetSync(RecStream, BASS_SYNC_META, 0, &Player::recTitleSync, this);
  BASS_ChannelSetSync(PlayStream, BASS_SYNC_DOWNLOAD, 0, &Player::downloadSync, this);

  // Both start; the silent one at volume 0, behind its delay line.
  BASS_ChannelSetAttribute(PlayStream, BASS_ATTRIB_VOL, volume_);
  BASS_ChannelPlay(PlayStream, false);
  BASS_ChannelSetAttribute(RecStream, BASS_ATTRIB_VOL, 0.0f);
  if (RecStream != 0) BASS_ChannelSetAttribute(RecStream, BASS_ATTRIB_ENCODE_LAG, float(recordLag_));
  BASS_ChannelPlay(RecStream, false);

  setOpening(Opening::Playing);
  emit opened();
}

void Player::close() {
  ++openingGeneration;
  bufferPoll_.stop();
  freeStreams();
  setOpening(Opening::Idle);
  emit stateChanged();
}

void Player::abandonOpening() {
  if (!openingBusy()) return;
  ++openingGeneration;
  bufferPoll_.stop();
  setOpening(Opening::Idle);
}

// ---- Settings and shown facts ------------------------------------------------

void Player::setVolume(float volume) {
  volume_ = volume;
  if (PlayState == QLatin1String("play")) BASS_ChannelSetAttribute(PlayStream, BASS_ATTRIB_VOL, volume_);
  emit stateChanged();
}

void Player::setRecordLag(int seconds) {
  recordLag_ = seconds;
  if (RecStream != 0) BASS_ChannelSetAttribute(RecStream, BASS_ATTRIB_ENCODE_LAG, float(seconds));
}

void Player::setPlayState(const QString &state) {
  if (state == PlayState) return;
  PlayState = state;
  emit stateChanged();
}

void Player::setAudible(bool on) {
  if (on == audible_) return;
  audible_ = on;
  emit audibleChanged(on);
  emit stateChanged();
}

void Player::setStationLine(const QString &text) {
  if (text == stationLine_) return;
  stationLine_ = text;
  emit stationLineChanged(text);
  emit stateChanged();
}

void Player::setTitleLine(const QString &text) {
  if (text == titleLine_) return;
  titleLine_ = text;
  emit titleLineChanged(text);
  emit stateChanged();
}

void Player::setStationFailure(const QString &text) {
  StationFailure = text;
  emit stateChanged();
}

// ---- The audible stream's title ----------------------------------------------

Rows *Player::playingStationList() const { return lists_ ? lists_->stationList(PlayingList) : nullptr; }

QString Player::playingStationMode() const {
  const Rows *list = playingStationList();
  return list ? list->field(PlayingRow, 4) : QString();
}

QString Player::decodeForPlayingStation(const QString &raw) {
  const bool detect = settings_ ? settings_->detectUtf8Titles() : true;
  if (!playingStationList()) return detect ? DetectTitleText(raw) : raw;
  const QString mode = playingStationMode();
  TextMode = mode;
  if (mode.isEmpty() && detect) return DetectTitleText(raw);
  return DecodeTitleText(raw, mode);
}

std::optional<QString> Player::readRecTitle() {
  if (IsWmaStream) return std::nullopt;
  const QString text = codepage::toUnicode(BASS_ChannelGetTags(RecStream, BASS_TAG_META));
  if (LMDListBox5.count() > 0 && LMDListBox5.field(0, 0) + QLatin1Char('=') + LMDListBox5.field(0, 1) == text)
    return std::nullopt;
  const SplitTag tag = readStreamTitle(RecStream, false, LMDListBox5);
  return decodeForPlayingStation(tag.raw);
}

QString Player::readPlayTitle() {
  // Forget the last tag and the advert state; one more track played.
  LMDListBox1.clear();
  AdvertPlaying = false;
  setPlayCount(PlayCount + 1);

  // Read (the split text is the tag memory), decode, clean, show.
  const SplitTag split = readStreamTitle(PlayStream, IsWmaStream, LMDListBox1);
  const QString title = CleanTitleText(decodeForPlayingStation(split.raw));
  setTitleLine(title);

  // The advert list, then the delayed volume.
  if (lists_ && lists_->isAdvert(title)) AdvertPlaying = true;
  Timer6->setEnabled(true);
  emit playTitleRead(title);
  return title;
}

std::optional<QString> Player::switchTextMode() {
  // Only with a selected station and a tag read since the opening.
  const bool selected = lists_ && (lists_->alllist.selected() >= 0 || lists_->favlist.selected() >= 0);
  if (!selected || LMDListBox1.count() == 0) return std::nullopt;

  QString mode, title;
  const QString raw = LMDListBox1.field(0, 1);
  if (TextMode == QLatin1String("original") || TextMode.isEmpty()) {
    mode = QStringLiteral("utf8");
    title = CleanTitleText(DecodeTitleText(raw, mode));
  } else if (TextMode == QLatin1String("utf8")) {
    mode = QStringLiteral("original");
    title = CleanTitleText(raw);
  } else {
    return std::nullopt;
  }
  if (Rows *list = playingStationList(); list && PlayingRow >= 0 && PlayingRow < list->count())
    list->setField(PlayingRow, 4, mode);
  TextMode = mode;
  return title;
}

void Player::Timer6Timer() {
  if (PlayState == QLatin1String("play")) {
    if (AdvertPlaying) {
      const int percent = settings_ ? settings_->value().advertVolume : SettingsValue().advertVolume;
      BASS_ChannelSetAttribute(PlayStream, BASS_ATTRIB_VOL, percent / 100.0f);
    } else {
      BASS_ChannelSetAttribute(PlayStream, BASS_ATTRIB_VOL, volume_);
    }
  }
  Timer6->setEnabled(false);
}

// ---- Counters, resume, names ---------------------------------------------------

void Player::setPlayCount(int count) {
  PlayCount = count;
  emit playCountChanged(count);
}

void Player::rememberForResume(bool playback, bool streamRecord, bool groupRecord) {
  const auto flag = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
  ResumePlayback = flag(playback);
  ResumeStreamRecord = flag(streamRecord);
  ResumeGroupRecord = flag(groupRecord);
}

void Player::clearResume() {
  ResumePlayback.clear();
  ResumeStreamRecord.clear();
  ResumeGroupRecord.clear();
}

void Player::setOpenedStationName(const QString &name) {
  OpenedStationName = name;
  setStationLine(CleanTitleText(name));
}

}  // namespace core
