#pragma once
// What the track recorder knows about the last recording it started, so that
// keeping and deleting act on the files really written and never on a
// finished recording that is marked for keeping.
//
// A recording goes: writing (encoders started) -> ended (encoders stopped by
// the recorder's next run, not yet judged) -> judged (kept, or its files
// deleted). An opening, a reload or the shut-down may cut a writing recording
// off; its files are then removed as incomplete.
//
// The mark (RECORD TRACK, a waiting-list title) sticks to the recording it was
// given to: clearing the window's SavingTrack flag when a download ends does
// not unmark a recording that already ended complete.
//
// Paths are absolute and stored when the recording starts, so a verdict given
// after a change of station still acts on the old station's folder.
#include <QString>
#include <QStringList>

// What the track recorder knows of the title playing now (the window's
// TrackState; set when the title changes, read by the recorder's run, the
// RECORD TRACK press and the discards of an opening, a reload and the exit).
enum class TrackStateKind {
  Not,   // no recording of this title was kept before: an ordinary track
  Old,   // a recording of this title exists already (OLD TRACK)
  Wait,  // wanted from the waiting list: kept without a press (SAVE WAITING)
};

class TrackRecordings {
 public:
  enum class State { None, Writing, Ended };

  // A new recording of `title` started, writing `files` (may be empty when no
  // format is chosen). Any previous recording is forgotten.
  void started(const QString &title, const QStringList &files);
  // One file's encoder never ran or died: it is not being written any more.
  void dropFile(const QString &file);
  // The recorder's run stopped the encoders: a writing recording is ended.
  void ended();
  // RECORD TRACK or a waiting-list title: the last recording is to be kept.
  // A waiting-list title leaves the list only once its recording is kept.
  void mark(bool fromWaitingList = false);

  // The verdict on an ended recording. keepAnyway: the window's own reasons
  // (SavingTrack, group recording); the recording's mark counts too. Returns
  // the files to delete (the caller deletes those that exist). The recording
  // is forgotten either way; nothing happens unless it had ended.
  QStringList judge(bool keepAnyway);

  // The encoders of a writing recording were ended from outside (station
  // change, reload, shut-down): returns its files, to delete as incomplete,
  // and forgets the recording. Nothing for an ended or judged recording.
  QStringList cutOff();

  State state() const { return state_; }
  bool writing() const { return state_ == State::Writing; }
  bool marked() const { return marked_; }
  bool fromWaitingList() const { return fromWaitingList_; }
  QString title() const { return title_; }
  QStringList files() const { return files_; }

 private:
  State state_ = State::None;
  QString title_;
  QStringList files_;
  bool marked_ = false;
  bool fromWaitingList_ = false;
};
