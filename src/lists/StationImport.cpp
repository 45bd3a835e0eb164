/*
 * Walks the imported rows one at a time, skipping any row whose lower-cased storable URL is
 * already in urls_, and appending the rest as name;URL. The lambda marks urls_ stale on any radio
 * change that its own add() did not cause, so step() reads the set again from the radio rows
 * before its next row.
 */
#include "lists/StationImport.h"

#include "lists/ListOps.h"
#include "storage/Placeholders.h"

namespace lists {

StationImport::StationImport(Rows &radio, QList<PlaylistRow> rows) : radio_(radio), rows_(std::move(rows)) {
  const auto changed = [this] {
    if (!appending_) stale_ = true;
  };
  QObject::connect(&radio_, &Rows::rowChanged, &watch_, changed);
  QObject::connect(&radio_, &Rows::inserted, &watch_, changed);
  QObject::connect(&radio_, &Rows::removed, &watch_, changed);
  QObject::connect(&radio_, &Rows::reset, &watch_, changed);
}

void StationImport::readUrls() {
  urls_.clear();
  urls_.reserve(radio_.count() + count());
  for (int i = 0; i < radio_.count(); ++i) urls_.insert(radio_.field(i, 1).toLower());
  stale_ = false;
}

void StationImport::step() {
  if (done()) return;
  if (stale_) readUrls();
  // next_ moves on before the duplicate check, so handled() counts skipped rows as well as added
  // ones.
  const PlaylistRow &row = rows_.at(next_++);
  const QString url = storableUrl(row.url);
  const QString key = url.toLower();
  if (urls_.contains(key)) return;
  // appending_ keeps the signals raised by this add() from marking the set stale, since the new
  // key is put into urls_ just below.
  appending_ = true;
  radio_.add(storableName(row.name) + QLatin1Char(';') + url);
  appending_ = false;
  urls_.insert(key);
  ++added_;
}

void StationImport::run() {
  while (!done()) step();
}

void StationImport::finish() {
  if (radio_.count() > 1) removeRowsNamedExactly(radio_, placeholder::radio);
}

QString StationImport::statusText() const {
  return QStringLiteral("ADD %1 from %2 TRACK").arg(added_).arg(handled());
}

}  // namespace lists
