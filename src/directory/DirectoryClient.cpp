/*
 * Runs one directory search at a time as a chain of steps that share one awaited reply (reply_),
 * one deadline timer and its flags. search() either uses the configured base server or fetches the
 * server list, and askServer() sends the search itself. Each finished reply passes through
 * takeReply() before serverListDone() or searchDone() decides what comes next. A failing server
 * goes to failServer(), which moves on to the next server until all of them have been tried, and
 * finish() stamps the result and emits finished(). countClick() works outside this chain with its
 * own reply.
 */
#include "directory/DirectoryClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>

// The version macro must expand to a string literal, because it is joined to the prefix at compile
// time.
QByteArray DirectoryClient::defaultUserAgent() { return QByteArrayLiteral("Kestrova/" KESTROVA_VERSION); }

DirectoryClient::DirectoryClient(QObject *parent)
    : QObject(parent), net_(new QNetworkAccessManager(this)), deadline_(new QTimer(this)) {
  // Registered so a DirectoryResult can travel through queued signal connections.
  qRegisterMetaType<DirectoryResult>();
  // Redirects that would lower security, such as https to http, are refused.
  net_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  // No proxy at all until setOptions() sets one, so system proxy settings never apply.
  net_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  deadline_->setSingleShot(true);
  // abort() makes the reply emit finished. timedOut_ is set first so that failureOf() reports a
  // time-out and marks it offline.
  connect(deadline_, &QTimer::timeout, this, [this] {
    if (!reply_) return;
    timedOut_ = true;
    reply_->abort();  // finished follows, read as a time-out
  });
}

DirectoryClient::~DirectoryClient() { dropReply(); }

// Disconnecting before abort() keeps the finished signal that abort() raises from reaching
// searchDone(), so a dropped search emits nothing. reply_ is cleared first so no lambda still
// treats the reply as current.
void DirectoryClient::dropReply() {
  deadline_->stop();
  if (QNetworkReply *r = reply_.data()) {
    reply_ = nullptr;
    disconnect(r, nullptr, this, nullptr);
    r->abort();
    r->deleteLater();
  }
}

// A change in where servers come from makes both the server list and the remembered good server
// stale. The proxy is set again on every call and applies to later requests.
void DirectoryClient::setOptions(const Options &options) {
  if (options.baseUrl != options_.baseUrl || options.serverListUrl != options_.serverListUrl ||
      options.serverScheme != options_.serverScheme) {
    servers_.clear();
    goodServer_.clear();
  }
  options_ = options;
  net_->setProxy(proxyFor(options_.proxy));
}

QNetworkProxy DirectoryClient::proxyFor(const QString &text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return QNetworkProxy(QNetworkProxy::NoProxy);
  QNetworkProxy::ProxyType type = QNetworkProxy::HttpProxy;
  const qsizetype sep = t.indexOf(QLatin1String("://"));
  if (sep >= 0) {
    const QString scheme = t.left(sep).toLower();
    if (scheme.startsWith(QLatin1String("socks5"))) type = QNetworkProxy::Socks5Proxy;
    t = t.mid(sep + 3);
  }
  const QUrl u(QStringLiteral("http://") + t, QUrl::TolerantMode);
  if (!u.isValid() || u.host().isEmpty()) return QNetworkProxy(QNetworkProxy::NoProxy);
  return QNetworkProxy(type, u.host(), static_cast<quint16>(u.port(type == QNetworkProxy::Socks5Proxy ? 1080 : 8080)),
                       u.userName(), u.password());
}

// Each request resets the time-out and size flags and becomes the reply_ awaited. The progress
// handler checks against reply_, so progress from a reply given up on is ignored. An unknown total
// arrives as -1 and never trips the limit. A timeoutMs of 0 or below still arms a 1 ms deadline.
QNetworkReply *DirectoryClient::get(const QUrl &url) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, options_.userAgent);
  request.setRawHeader("Accept", "application/json");
  request.setMaximumRedirectsAllowed(5);
  timedOut_ = false;
  tooLarge_ = false;
  QNetworkReply *reply = net_->get(request);
  reply_ = reply;
  // An answer that says or grows beyond the limit is dropped as it comes.
  connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
    if (reply != reply_ || tooLarge_) return;
    if (received > options_.maxAnswerBytes || total > options_.maxAnswerBytes) {
      tooLarge_ = true;
      reply->abort();
    }
  });
  deadline_->start(qMax(1, options_.timeoutMs));
  return reply;
}

// Only one search runs at a time. The query and offset are kept so finish() can stamp them on the
// result. A negative offset is asked as 0.
bool DirectoryClient::search(const DirectoryQuery &query, int offset) {
  if (busy_) return false;
  busy_ = true;
  query_ = query;
  offset_ = qMax(0, offset);
  tried_ = 0;
  anyServerError_ = false;
  lastDetail_.clear();
  const QString override = options_.baseUrl.trimmed();
  if (!override.isEmpty()) {
    const QString base = directory::normalizedBase(override);
    if (base.isEmpty()) {
      // Told after this call returns, like any other end.
      QMetaObject::invokeMethod(this, [this, override] {
        DirectoryResult r;
        r.outcome = DirectoryResult::Outcome::ServerError;
        r.detail = QStringLiteral("not a directory address: %1").arg(override.left(100));
        finish(std::move(r));
      }, Qt::QueuedConnection);
      return true;
    }
    servers_ = {base};
    serverIndex_ = 0;
    askServer();
    return true;
  }
  if (servers_.isEmpty()) {
    fetchServerList();
    return true;
  }
  // The server that answered last is asked first.
  askServer();
  // When a server list is already held, askServer() starts from it without fetching the list
  // again.
  return true;
}

// Because dropReply() disconnects the reply, no finished() follows. Clearing busy_ lets search()
// start again at once.
void DirectoryClient::cancel() {
  dropReply();
  busy_ = false;
}

void DirectoryClient::fetchServerList() {
  QNetworkReply *reply = get(QUrl(options_.serverListUrl));
  // get() only starts the request, and finished arrives later through the event loop, so
  // connecting after get() misses nothing.
  connect(reply, &QNetworkReply::finished, this, [this, reply] { serverListDone(reply); });
}

// deleteLater() keeps the reply readable for the rest of the caller's handler.
bool DirectoryClient::takeReply(QNetworkReply *reply, QString *failure, bool *offline) {
  if (reply != reply_) return false;  // an answer nobody waits for any more
  deadline_->stop();
  reply_ = nullptr;
  reply->deleteLater();
  *offline = false;
  *failure = failureOf(reply, offline);
  return true;
}

// An empty or unreadable list ends the search with a ServerError. Each name is turned into a base
// address with serverScheme. Because tried_ is still 0, askServer() still prefers a good server
// that is in the new list.
void DirectoryClient::serverListDone(QNetworkReply *reply) {
  QString failure;
  bool offline = false;
  if (!takeReply(reply, &failure, &offline)) return;
  if (!failure.isEmpty()) {
    DirectoryResult r;
    r.outcome = offline ? DirectoryResult::Outcome::Offline : DirectoryResult::Outcome::ServerError;
    r.detail = QStringLiteral("server list: ") + failure;
    finish(std::move(r));
    return;
  }
  const QStringList names = directory::parseServerNames(reply->readAll());
  servers_.clear();
  for (const QString &name : names) {
    const QString base = directory::normalizedBase(options_.serverScheme + QStringLiteral("://") + name);
    if (!base.isEmpty()) servers_ << base;
  }
  if (servers_.isEmpty()) {
    DirectoryResult r;
    r.outcome = DirectoryResult::Outcome::ServerError;
    r.detail = QStringLiteral("the server list names no server");
    finish(std::move(r));
    return;
  }
  std::shuffle(servers_.begin(), servers_.end(), *QRandomGenerator::global());
  serverIndex_ = 0;
  askServer();
}

// Only the first try of a search jumps to the server that answered last. Example: servers A, B, C
// with good server B. B is asked first; if it fails, C is asked, then A, and tried_ reaching 3
// ends the search.
void DirectoryClient::askServer() {
  if (!goodServer_.isEmpty() && tried_ == 0) {
    const int known = static_cast<int>(servers_.indexOf(goodServer_));
    if (known >= 0) serverIndex_ = known;
  }
  ++tried_;
  QNetworkReply *reply = get(directory::searchUrl(servers_.at(serverIndex_), query_, offset_));
  connect(reply, &QNetworkReply::finished, this, [this, reply] { searchDone(reply); });
}

// An answer that is not a station list counts as a server failure, not as offline, and the next
// server is tried.
void DirectoryClient::searchDone(QNetworkReply *reply) {
  QString failure;
  bool offline = false;
  if (!takeReply(reply, &failure, &offline)) return;
  if (!failure.isEmpty()) {
    failServer(offline, failure);
    return;
  }
  directory::ParsedStations parsed = directory::parseStations(reply->readAll());
  if (!parsed.ok) {
    failServer(false, parsed.error);
    return;
  }
  DirectoryResult r;
  r.outcome = DirectoryResult::Outcome::Stations;
  r.stations = std::move(parsed.stations);
  r.records = parsed.records;
  r.skipped = parsed.skipped;
  r.server = servers_.at(serverIndex_);
  goodServer_ = r.server;
  finish(std::move(r));
}

// Any failure of a server itself turns the final outcome into ServerError. Only when every failure
// was of the network is it Offline. The detail given is the last failure's. A failing server stops
// being the preferred one.
void DirectoryClient::failServer(bool offline, const QString &detail) {
  if (!offline) anyServerError_ = true;
  lastDetail_ = detail;
  if (goodServer_ == servers_.at(serverIndex_)) goodServer_.clear();
  if (tried_ < servers_.size()) {
    serverIndex_ = (serverIndex_ + 1) % static_cast<int>(servers_.size());
    askServer();
    return;
  }
  DirectoryResult r;
  r.outcome = anyServerError_ ? DirectoryResult::Outcome::ServerError : DirectoryResult::Outcome::Offline;
  r.detail = lastDetail_;
  // Every server failed: the next search asks for the list again.
  if (options_.baseUrl.trimmed().isEmpty()) servers_.clear();
  finish(std::move(r));
}

// busy_ is cleared before the signal, so a slot connected to finished() may start the next search.
void DirectoryClient::finish(DirectoryResult r) {
  busy_ = false;
  r.query = query_;
  r.offset = offset_;
  emit finished(r);
}

// The too-large check comes before the time-out check, since both come from an abort. A time-out
// is shown rounded up to whole seconds: 1500 ms reads "2 s". Any HTTP status of 300 or more is
// named by its code. Without one, only the listed connection-level errors count as offline, and
// anything else counts as a server failure.
QString DirectoryClient::failureOf(QNetworkReply *reply, bool *offline) const {
  *offline = false;
  if (tooLarge_) return QStringLiteral("answer too large");
  if (timedOut_) {
    *offline = true;
    return QStringLiteral("no answer in %1 s").arg((options_.timeoutMs + 999) / 1000);
  }
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) return QString();
  if (status >= 300) return QStringLiteral("HTTP %1").arg(status);
  switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownNetworkError:
      *offline = true;
      break;
    default:
      break;
  }
  QString text = reply->errorString();
  return directory::cleanText(text.isEmpty() ? QStringLiteral("request failed") : text, 120);
}

// Uses neither reply_ nor the deadline, so it can run alongside a search. The transfer time-out
// bounds it instead. The reply deletes itself when it finishes.
bool DirectoryClient::countClick(const QString &uuid) {
  if (uuid.trimmed().isEmpty()) return false;
  QString base = goodServer_;
  if (base.isEmpty()) base = directory::normalizedBase(options_.baseUrl);
  if (base.isEmpty()) return false;
  QNetworkRequest request(directory::clickUrl(base, uuid.trimmed()));
  request.setHeader(QNetworkRequest::UserAgentHeader, options_.userAgent);
  request.setTransferTimeout(qMax(1, options_.timeoutMs));
  QNetworkReply *reply = net_->get(request);
  connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
  // Only the status matters; an answer is never read.
  connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->skip(reply->bytesAvailable()); });
  return true;
}
