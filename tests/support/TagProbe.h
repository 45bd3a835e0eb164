#pragma once
// Reading a recording's tags back the way other programs do: with ffprobe
// (FFmpeg's reader, independent of the TagLib the program writes with).
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>

// The file's tags by lower-case key, the container's and every stream's
// (Ogg keeps them on the stream). Empty when ffprobe cannot read the file.
inline QMap<QString, QString> probedTags(const QString &file) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries", "format_tags:stream_tags", "-of", "json", file});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  QMap<QString, QString> out;
  auto take = [&out](const QJsonObject &tags) {
    for (auto it = tags.begin(); it != tags.end(); ++it) out.insert(it.key().toLower(), it.value().toString());
  };
  take(root.value("format").toObject().value("tags").toObject());
  for (const QJsonValue &s : root.value("streams").toArray()) take(s.toObject().value("tags").toObject());
  return out;
}

// The major version of the ID3v2 tag at the file's start; 0 without one.
inline int id3v2Version(const QString &file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray head = f.read(4);
  return head.size() == 4 && head.startsWith("ID3") ? head[3] : 0;
}
