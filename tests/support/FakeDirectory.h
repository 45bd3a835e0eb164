#pragma once
// The fake station directory (tests/directory/fake_directory.py) on
// loopback for the length of a test: started with python3, stopped when the
// object goes. Its stations' "Kestrova Jazz Local" plays `stream`.
//
//   FakeDirectory dir("http://127.0.0.1:8000/stream.mp3");
//   ASSERT_TRUE(dir.ok()) << dir.error();
//   qputenv("KESTROVA_DIRECTORY_URL", dir.base().toUtf8());
//   ... dir.requests() lists what was asked, with the user agent.
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>

class FakeDirectory {
 public:
  explicit FakeDirectory(const QString &stream = QString()) {
    QStringList args{QStringLiteral(KESTROVA_SOURCE_DIR "/tests/directory/fake_directory.py")};
    if (!stream.isEmpty()) args << QStringLiteral("--stream") << stream;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("python3"), args);
    if (!process_.waitForStarted(10000)) {
      error_ = QStringLiteral("python3 did not start: ") + process_.errorString();
      return;
    }
    QByteArray out;
    while (!out.contains('\n') && process_.waitForReadyRead(20000)) out += process_.readAllStandardOutput();
    const QByteArray line = out.trimmed();
    if (!line.startsWith("PORT ")) {
      error_ = QStringLiteral("the fake directory did not start: ") + QString::fromUtf8(out);
      return;
    }
    port_ = line.mid(5).toInt();
  }
  ~FakeDirectory() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  bool ok() const { return port_ > 0; }
  QString error() const { return error_; }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  // Every request so far: "path" and "agent" of each.
  QJsonArray requests() const {
    QNetworkAccessManager net;
    net.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkReply *reply = net.get(QNetworkRequest(QUrl(base() + QStringLiteral("/_log"))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonArray a = QJsonDocument::fromJson(reply->readAll()).array();
    reply->deleteLater();
    return a;
  }
  // The paths asked for, in order.
  QStringList paths() const {
    QStringList out;
    for (const QJsonValue &v : requests()) out << v.toObject().value(QStringLiteral("path")).toString();
    return out;
  }

 private:
  QProcess process_;
  QString error_;
  int port_ = 0;
};
