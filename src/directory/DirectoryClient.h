#pragma once
// The station directory client: finds a directory server, runs one search at
// a time and hands back the stations of one page, and calls the click
// counter when asked. Widget-free (QtCore and QtNetwork only).
//
// Who calls it: the window's DIRECTORY page, on the UI thread. Everything
// here runs on the thread that owns the object; requests never block it
// (Qt's network access works in the background and reports through the
// event loop). Nothing is sent until search() or countClick() is called.
//
// Where it asks:
// - options.baseUrl, when set (a setting or KESTROVA_DIRECTORY_URL): that
//   server only;
// - otherwise the server list (options.serverListUrl) is fetched once, its
//   servers are put in random order, and a search that fails on one (no
//   connection, time-out, HTTP error, unreadable answer) is tried on the
//   next; once every server failed, the list is fetched again at the next
//   search.
// Every request carries the user agent, goes through the proxy given (or
// none: environment proxies are never used), checks certificates (Qt's
// defaults; errors are never ignored), ends after options.timeoutMs, follows
// only redirects that stay as safe, and is dropped when its answer grows
// beyond options.maxAnswerBytes.
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include "directory/DirectoryStation.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The end of one search.
struct DirectoryResult {
  enum class Outcome { Stations, Offline, ServerError };
  Outcome outcome = Outcome::Offline;
  QString detail;                          // what went wrong, for the status line
  DirectoryQuery query;
  int offset = 0;                          // of the page asked for
  std::vector<DirectoryStation> stations;  // the page's usable stations
  int records = 0;                         // records in the answer (a full page may have more after it)
  int skipped = 0;                         // records without a usable stream address
  QString server;                          // the base address that answered
};

class DirectoryClient : public QObject {
  Q_OBJECT
 public:
  static QByteArray defaultUserAgent();
  struct Options {
    QString baseUrl;                                     // "" = find a server through the list
    QString serverListUrl = QString::fromLatin1(directory::kServerListUrl);
    QString serverScheme = QStringLiteral("https");      // scheme for the listed servers' names
    QString proxy;                                       // "" = direct; "[scheme://][user:pass@]host:port"
    QByteArray userAgent = defaultUserAgent();  // "Kestrova/<version>"
    int timeoutMs = 15000;
    qint64 maxAnswerBytes = 16 * 1024 * 1024;
  };

  explicit DirectoryClient(QObject *parent = nullptr);
  ~DirectoryClient() override;  // aborts what runs; no signal follows

  // Takes effect from the next request. A changed base or list address
  // forgets the servers found before.
  void setOptions(const Options &options);
  const Options &options() const { return options_; }

  // Starts a search for one page. False (and nothing sent) while a search
  // runs. Ends with exactly one finished() signal, never inside this call.
  bool search(const DirectoryQuery &query, int offset = 0);
  bool busy() const { return busy_; }
  // Ends a running search without a finished() signal.
  void cancel();

  // Tells the directory that the station with this id was played. Fire and
  // forget; needs a known server (the one that answered the last search, or
  // the base address). False when none is known or uuid is empty.
  bool countClick(const QString &uuid);

  // The proxy text as a Qt proxy: "" = no proxy; "socks5://" or "socks5h://"
  // a SOCKS 5 proxy, anything else an HTTP proxy. Credentials are taken
  // from "user:pass@".
  static QNetworkProxy proxyFor(const QString &text);

 signals:
  void finished(const DirectoryResult &result);

 private:
  QNetworkReply *get(const QUrl &url);
  void fetchServerList();
  void serverListDone(QNetworkReply *reply);
  void askServer();
  void searchDone(QNetworkReply *reply);
  void failServer(bool offline, const QString &detail);
  void finish(DirectoryResult r);
  void dropReply();
  // The reply's failure as a status detail; offline is set for failures of
  // the network (no connection, time-out) rather than of the server.
  QString failureOf(QNetworkReply *reply, bool *offline) const;
  // The reply the client waits for has finished: it stops waiting, lets the
  // reply go and reads its failure (empty when none). False for any other
  // reply (one given up on), which is ignored.
  bool takeReply(QNetworkReply *reply, QString *failure, bool *offline);

  Options options_;
  QNetworkAccessManager *net_;
  QPointer<QNetworkReply> reply_;
  QTimer *deadline_;
  bool timedOut_ = false;
  bool tooLarge_ = false;
  bool busy_ = false;
  QStringList servers_;      // base addresses in the order they are tried
  int serverIndex_ = 0;      // the server asked now
  int tried_ = 0;            // servers tried for this search
  bool anyServerError_ = false;
  QString lastDetail_;
  QString goodServer_;       // the server that answered last
  DirectoryQuery query_;
  int offset_ = 0;
};

Q_DECLARE_METATYPE(DirectoryResult)
