#include "storage/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/CodePage.h"

namespace textfile {
namespace {

std::mutex g_mutex;  // guards the three below
QSet<QString> g_unreadable;
WriteObserver g_observer;
std::optional<WriteFault> g_fault;

thread_local QString t_lastWriteError;

QString key(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

void rememberUnreadable(const QString& path, bool unreadable) {
  const std::lock_guard lock(g_mutex);
  if (unreadable) g_unreadable.insert(key(path));
  else g_unreadable.remove(key(path));
}

bool isRememberedUnreadable(const QString& path) {
  const std::lock_guard lock(g_mutex);
  return g_unreadable.contains(key(path));
}

std::optional<WriteFault> currentFault() {
  const std::lock_guard lock(g_mutex);
  return g_fault;
}

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> mark) {
  if (bytes.size() < static_cast<qsizetype>(mark.size())) return false;
  qsizetype i = 0;
  for (unsigned char c : mark)
    if (static_cast<unsigned char>(bytes[i++]) != c) return false;
  return true;
}

// Text in any 8-bit code page or in UTF-8 holds no zero bytes; UTF-16 holds
// one in every character below U+0100 (the line breaks, ";", URLs), all on
// the same side of each pair. Returns the byte order so found, if any.
std::optional<QStringConverter::Encoding> markLessUtf16(const QByteArray& bytes) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0 || !bytes.contains('\0')) return std::nullopt;
  qsizetype even = 0, odd = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\0') ++(i % 2 == 0 ? even : odd);
  const qsizetype pairs = bytes.size() / 2;
  const auto oneSided = [&](qsizetype many, qsizetype few) {
    return many > 0 && many * 16 >= pairs && few * 16 <= many;
  };
  std::optional<QStringConverter::Encoding> enc;
  if (oneSided(odd, even)) enc = QStringConverter::Utf16LE;
  else if (oneSided(even, odd)) enc = QStringConverter::Utf16BE;
  if (!enc) return std::nullopt;
  QStringDecoder dec(*enc, QStringConverter::Flag::Stateless);
  (void)dec.decode(bytes);
  if (dec.hasError()) return std::nullopt;
  return enc;
}

// Writes all bytes to fd, honouring an injected fault. errno is set on failure.
bool writeAll(int fd, const QByteArray& bytes, const std::optional<WriteFault>& fault) {
  qint64 done = 0;
  const qint64 size = bytes.size();
  while (done < size) {
    qint64 chunk = size - done;
    if (fault && fault->step == WriteStep::Write) {
      const qint64 allowed = fault->atByte - done;
      if (allowed <= 0) {
        errno = fault->error;
        return false;
      }
      chunk = qMin(chunk, allowed);
    }
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(chunk));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

bool isNonAsciiUtf8(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  bool high = false;
  for (qsizetype i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    high = true;
    int more;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) more = 1;
    else if (c == 0xE0) more = 2, lo = 0xA0;
    else if (c == 0xED) more = 2, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) more = 2;
    else if (c == 0xF0) more = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) more = 3;
    else if (c == 0xF4) more = 3, hi = 0x8F;
    else return false;
    if (n - i <= more) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (int k = 2; k <= more; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return high;
}

void syncFolder(const QString& folder) {
  const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  (void)::fsync(dfd);
  ::close(dfd);
}

QString replaceFile(const QString& target, const QByteArray& bytes) {
  const std::optional<WriteFault> fault = currentFault();
  const QByteArray dest = QFile::encodeName(target);

  // A new file beside the target, so the rename stays on one file system.
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dest + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return errnoText(errno);

  const auto fail = [&](int e) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.constData());
    return errnoText(e);
  };
  if (fault && fault->step == WriteStep::Create) return fail(fault->error);

  // The replacement keeps the permissions of the file it replaces.
  struct stat st {};
  if (::stat(dest.constData(), &st) == 0) (void)::fchmod(fd, st.st_mode & 07777);

  if (!writeAll(fd, bytes, fault)) return fail(errno);
  // A full disk may only show when the data reaches it: sync before the rename.
  if (fault && fault->step == WriteStep::Sync) return fail(fault->error);
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (fault && fault->step == WriteStep::Close) return fail(fault->error);
  if (closed != 0) return fail(errno);
  if (fault && fault->step == WriteStep::Rename) return fail(fault->error);
  if (::rename(temp.constData(), dest.constData()) != 0) return fail(errno);

  // The rename itself reaches the disk with the folder.
  syncFolder(QFileInfo(target).absolutePath());
  return {};
}

namespace {

QString writeFailure(const QString& path, const QStringList& lines) {
  if (path.isEmpty()) return QStringLiteral("no file name");
  if (isRememberedUnreadable(path))
    return QStringLiteral("the file could not be read, so it is kept as it is");
  QFileInfo fi(path);
  // A link is followed: its target is replaced, the link stays.
  QString target = fi.absoluteFilePath();
  if (fi.isSymLink()) {
    target = fi.symLinkTarget();
    if (isRememberedUnreadable(target))
      return QStringLiteral("the file could not be read, so it is kept as it is");
    fi = QFileInfo(target);
  }
  if (fi.isDir()) return QStringLiteral("a folder has that name");
  // The folder must already exist; it is never created here.
  if (!fi.absoluteDir().exists()) return QStringLiteral("the folder does not exist");
  if (fi.exists()) {
    // A file marked read-only stays untouched, even for a privileged user
    // (who would otherwise be able to rename over it). Only the mode bits
    // count here; WriteUser reflects the current user's access.
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!(fi.permissions() & writeBits) || !fi.isWritable()) return QStringLiteral("the file is read-only");
  }
  return replaceFile(target, encode(lines));
}

}  // namespace

QString decode(const QByteArray& bytes) {
  if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
  if (startsWith(bytes, {0xFF, 0xFE}) || startsWith(bytes, {0xFE, 0xFF})) {
    QStringDecoder dec(startsWith(bytes, {0xFF, 0xFE}) ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                       QStringConverter::Flag::Stateless);
    return dec.decode(QByteArrayView(bytes).sliced(2));
  }
  if (const auto utf16 = markLessUtf16(bytes)) {
    QStringDecoder dec(*utf16, QStringConverter::Flag::Stateless);
    return dec.decode(bytes);
  }
  // Plain ASCII reads the same either way; text with high bytes that is
  // valid UTF-8 is UTF-8 (code page text practically never is).
  if (isNonAsciiUtf8(bytes)) return QString::fromUtf8(bytes);
  return codepage::toUnicode(bytes);
}

QStringList splitLines(QStringView text) {
  QStringList lines;
  const qsizetype n = text.size();
  const QChar* d = text.data();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = d[i].unicode();
    if (c != u'\n' && c != u'\r') continue;
    lines.append(text.sliced(start, i - start).toString());
    if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(text.sliced(start).toString());
  return lines;
}

QByteArray encode(const QStringList& lines) {
  qsizetype chars = 0;
  for (const QString& l : lines) chars += l.size() + 2;
  QString all;
  all.reserve(chars);
  for (const QString& l : lines) {
    all += l;
    all += QLatin1String("\r\n");
  }
  QByteArray out("\xEF\xBB\xBF");
  out += all.toUtf8();
  return out;
}

ReadResult read(const QString& path) {
  ReadResult r;
  if (path.isEmpty()) return r;
  const QFileInfo fi(path);
  if (!fi.exists() && !fi.isSymLink()) {
    rememberUnreadable(path, false);
    return r;
  }
  const auto unreadable = [&](const QString& why) {
    r.status = ReadStatus::Unreadable;
    r.reason = why;
    rememberUnreadable(path, true);
    return r;
  };
  // Only regular files: a folder, a pipe or a device is never read.
  if (!fi.isFile()) return unreadable(fi.isSymLink() && !fi.exists() ? QStringLiteral("a broken link")
                                                                     : QStringLiteral("not a regular file"));
  if (fi.size() > kMaxReadBytes)
    return unreadable(QStringLiteral("larger than %1 MB").arg(kMaxReadBytes / (1024 * 1024)));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return unreadable(f.errorString());
  // Read at most one byte past the cap, in case the file grew meanwhile.
  const QByteArray bytes = f.read(kMaxReadBytes + 1);
  if (f.error() != QFileDevice::NoError) return unreadable(f.errorString());
  if (bytes.size() > kMaxReadBytes)
    return unreadable(QStringLiteral("larger than %1 MB").arg(kMaxReadBytes / (1024 * 1024)));
  rememberUnreadable(path, false);
  r.status = ReadStatus::Read;
  r.lines = splitLines(decode(bytes));
  return r;
}

std::optional<QStringList> readLines(const QString& path) {
  ReadResult r = read(path);
  if (r.status != ReadStatus::Read) return std::nullopt;
  return std::move(r.lines);
}

bool writeLines(const QString& path, const QStringList& lines) {
  const QString why = writeFailure(path, lines);
  t_lastWriteError = why;
  WriteObserver observer;
  {
    const std::lock_guard lock(g_mutex);
    observer = g_observer;
  }
  if (observer) observer(path, why.isEmpty(), why);
  return why.isEmpty();
}

QString lastWriteError() { return t_lastWriteError; }

void setWriteObserver(WriteObserver observer) {
  const std::lock_guard lock(g_mutex);
  g_observer = std::move(observer);
}

void injectWriteFaultForTests(std::optional<WriteFault> fault) {
  const std::lock_guard lock(g_mutex);
  g_fault = fault;
}

void forgetUnreadableForTests() {
  const std::lock_guard lock(g_mutex);
  g_unreadable.clear();
}

}  // namespace textfile
