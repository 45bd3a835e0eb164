/*
 * Lets one copy per application folder run: a start that finds the folder's bus name owned sends
 * that owner Raise or Open and stops, otherwise claim exports this object's slots and takes the
 * name, which the destructor gives back. Incoming calls only queue the callbacks.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace {

const QString kPath = QStringLiteral("/org/kestrova/Instance");
const QString kInterface = QStringLiteral("org.kestrova.Instance");

}  // namespace

QString SingleInstance::serviceName(const QString &appFolder) {
  // canonicalFilePath is empty for a folder that does not exist, so the cleaned absolute path
  // stands in; for an existing folder, symlinked or slash-ended spellings give one name.
  QString folder = QFileInfo(appFolder).canonicalFilePath();
  if (folder.isEmpty()) folder = QDir::cleanPath(QFileInfo(appFolder).absoluteFilePath());
  const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  // A bus name element may not begin with a digit and the hex hash may, so the f keeps the name
  // valid.
  return QStringLiteral("org.kestrova.Kestrova.f") + QString::fromLatin1(hash);
}

QString SingleInstance::handedArgument(const QString &arg) {
  if (arg.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    const QUrl url(arg);
    if (url.isLocalFile()) return QFileInfo(url.toLocalFile()).absoluteFilePath();
  }
  // Text holding :// is never tested as a file; an existing relative path is made absolute, a
  // missing one passes unchanged.
  if (!arg.contains(QLatin1String("://")) && QFileInfo::exists(arg)) return QFileInfo(arg).absoluteFilePath();
  return arg;
}

bool SingleInstance::handToRunning(const QString &appFolder, const QString &arg) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  const QString service = serviceName(appFolder);
  if (!bus.interface()->isServiceRegistered(service).value()) return false;
  QDBusMessage call = arg.isEmpty() ? QDBusMessage::createMethodCall(service, kPath, kInterface, QStringLiteral("Raise"))
                                    : QDBusMessage::createMethodCall(service, kPath, kInterface, QStringLiteral("Open"));
  if (!arg.isEmpty()) call << arg;
  // Blocks up to 10 s; an error reply or a timeout gives false, so this start runs on its own.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

SingleInstance::SingleInstance(std::function<void(const QString &)> open, std::function<void()> raise, QObject *parent)
    : QObject(parent), open_(std::move(open)), raise_(std::move(raise)) {}

SingleInstance::~SingleInstance() {
  if (service_.isEmpty()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(kPath);
  bus.unregisterService(service_);
}

bool SingleInstance::claim(const QString &appFolder) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // The object is exported before the name is taken, so a call that arrives as soon as the name is
  // visible finds it.
  if (!bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots)) return false;
  const QString service = serviceName(appFolder);
  if (!bus.registerService(service)) {
    bus.unregisterObject(kPath);
    return false;
  }
  service_ = service;
  return true;
}

void SingleInstance::Open(const QString &arg) {
  // Answer first; the opening may take as long as the network needs.
  QTimer::singleShot(0, this, [this, arg] {
    // Raise runs before open_, so the window is in front when the station starts.
    if (raise_) raise_();
    if (open_) open_(arg);
  });
}

void SingleInstance::Raise() {
  QTimer::singleShot(0, this, [this] {
    if (raise_) raise_();
  });
}
