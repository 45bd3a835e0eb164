/*
 * Tracks the last track recording as a small state machine. started resets everything and enters
 * Writing, ended moves Writing to Ended, and judge (from Ended) or cutOff (from Writing) returns
 * the files to delete and resets the object to None.
 */
#include "recording/TrackRecordings.h"

void TrackRecordings::started(const QString &title, const QStringList &files) {
  state_ = State::Writing;
  title_ = title;
  files_ = files;
  marked_ = false;
  fromWaitingList_ = false;
}

void TrackRecordings::dropFile(const QString &file) { files_.removeAll(file); }

void TrackRecordings::ended() {
  if (state_ == State::Writing) state_ = State::Ended;
}

void TrackRecordings::mark(bool fromWaitingList) {
  if (state_ == State::None) return;
  marked_ = true;
  // fromWaitingList is only ever set here; a later plain mark does not clear it.
  if (fromWaitingList) fromWaitingList_ = true;
}

QStringList TrackRecordings::judge(bool keepAnyway) {
  if (state_ != State::Ended) return {};
  // Marked or kept anyway means nothing to delete; otherwise every file still listed (after
  // dropFile removals) is returned.
  const QStringList doomed = (keepAnyway || marked_) ? QStringList() : files_;
  *this = TrackRecordings();
  return doomed;
}

QStringList TrackRecordings::cutOff() {
  if (state_ != State::Writing) return {};
  const QStringList doomed = files_;
  *this = TrackRecordings();
  return doomed;
}
