// Scheduled recordings in the window: the SCHEDULE page with its list and
// entry dialog, and the run of each entry (see ScheduleRunner.h).
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/StreamRecorder.h"
#include "window/MainWindow.h"
#include "window/ScheduleRunner.h"

namespace {
// Day names in bit order: the box for kDayNames[d] stands for bit 1 << d of an entry's weekdays,
// so Mon is bit 0 and Sun is bit 6.
const char *const kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The last few missed recordings, the older ones summed up.
QString missedText(QStringList missed) {
  // Keeps only the newest kShown lines. With 13 missed, more is 3, mid(3) keeps the last 10, and
  // the text opens with "(3 more before)".
  constexpr int kShown = 10;
  if (missed.size() <= kShown) return missed.join("\r\n");
  const qsizetype more = missed.size() - kShown;
  missed = missed.mid(more);
  return QStringLiteral("(%1 more before)\r\n").arg(more) + missed.join("\r\n");
}
}  // namespace

ScheduleRunner::ScheduleRunner(TZUNO_VORTAK *window) : w_(window) {}

// Made on first use and owned by the window, so every caller gets the same runner with its
// schedule and run state.
ScheduleRunner &TZUNO_VORTAK::scheduleRunner() {
  if (!scheduleRunner_) scheduleRunner_ = std::make_unique<ScheduleRunner>(this);
  return *scheduleRunner_;
}

QString ScheduleRunner::describe(const ScheduleEntry &e) const {
  return QStringLiteral("%1 %2, %3 min, %4")
      .arg(e.station.isEmpty() ? e.url : e.station, e.whenText(), QString::number(e.minutes),
           e.mode == ScheduleMode::Group ? QStringLiteral("group") : QStringLiteral("stream"));
}

void ScheduleRunner::say(const QString &text) {
  status_ = text;
  w_->VrScrollText1->setLines({text});
  if (statusLabel_) statusLabel_->setText(text);
}

// Runs only once. After this, tick() and stop() do their work because started_ is set.
void ScheduleRunner::start() {
  if (started_) return;
  started_ = true;
  path_ = w_->AppDir + QStringLiteral("data/schedule.ini");
  QString why;
  // On a load failure the runner still starts, with whatever schedule_ holds. The user is only
  // told.
  if (!loadSchedule(path_, &schedule_, &why))
    w_->tellUser(QStringLiteral("The schedule of recordings (data/schedule.ini) %1; it is left as it is.").arg(why));
  const QDateTime t = now();
  // Judges everything between the last saved check time and now. Occurrences that fall due now are
  // reported as missed, not queued in waiting_.
  const ScheduleDecision d = decideSchedule(schedule_.entries, schedule_.checked, t, 0);
  QStringList missed;
  for (const ScheduleOccurrence &o : d.missed)
    missed << describe(schedule_.entries[size_t(o.entry)]) + QStringLiteral(" at ") + o.start.toString("yyyy-MM-dd HH:mm");
  // A recording that is still within its time when the program starts is missed too: never recorded late.
  for (const ScheduleOccurrence &o : d.due)
    missed << describe(schedule_.entries[size_t(o.entry)]) + QStringLiteral(" at ") + o.start.toString("yyyy-MM-dd HH:mm");
  if (!missed.isEmpty())
    w_->tellUser(QStringLiteral("Scheduled recordings missed while the program was closed:\r\n") + missedText(missed));
  // Both marks move to now, so the first tick only looks at time after this start and nothing is
  // reported twice.
  watchedUntil_ = t;
  schedule_.checked = t;
  // Saves only when there is something to keep, so a program with no schedule never writes an
  // empty file.
  if (!schedule_.entries.empty() || QFileInfo::exists(path_)) save();
  timer_ = new QTimer(w_);
  timer_->setInterval(1000);
  QObject::connect(timer_, &QTimer::timeout, w_, [this] { tick(); });
  timer_->start();
  // A run's recording starts as soon as its station plays.
  QObject::connect(&w_->player(), &core::Player::opened, timer_, [this] { tick(); });
  refreshList();
}

void ScheduleRunner::stop() {
  if (!started_) return;
  if (timer_) timer_->stop();
  // Saves the moment watching ended, so the next start() can report what fell between closing and
  // reopening.
  schedule_.checked = now();
  if (!schedule_.entries.empty()) save();
}

void ScheduleRunner::save() {
  QString why;
  if (!saveSchedule(path_, schedule_, &why))
    w_->tellUser(QStringLiteral("Could not save the schedule of recordings: %1").arg(why));
}

void ScheduleRunner::tick() {
  if (!started_) return;
  const QDateTime t = now();
  // Each tick decides only the span since the last tick. Due occurrences queue in waiting_ because
  // a single run is held at a time.
  const ScheduleDecision d = decideSchedule(schedule_.entries, watchedUntil_, t);
  watchedUntil_ = t;
  QStringList missed;
  for (const ScheduleOccurrence &o : d.missed)
    missed << describe(schedule_.entries[size_t(o.entry)]) + QStringLiteral(" at ") + o.start.toString("yyyy-MM-dd HH:mm");
  for (const ScheduleOccurrence &o : d.due) waiting_.push_back(o);

  // The running recording: started once its station plays, ended on time.
  if (running_) {
    // A run ends at its occurrence's end even if its recording never started.
    if (t >= running_->occurrence.end()) {
      finish();
    } else if (!running_->recording && w_->player().PlayStream != 0 && w_->player().OpenedStationUrl == running_->entry.url.trimmed()) {
      running_->recording = true;
      if (running_->entry.mode == ScheduleMode::Stream) {
        // The buttons toggle, so each is pressed only when its recording is off. This keeps a
        // recording the user already started running instead of stopping it.
        if (!w_->streamRecorder().recording()) w_->LMDSpeedButton4Click();  // RECORD STREAM
      } else if (!w_->trackRecorder().groupRecording()) {
        w_->LMDSpeedButton19Click();  // RECORD GROUP
      }
      say(QStringLiteral("Scheduled recording until %1: %2")
              .arg(running_->occurrence.end().toString("HH:mm"), describe(running_->entry)));
    }
  }
  // The next waiting start, unless its time is over by now.
  while (!running_ && !waiting_.empty()) {
    // Takes the waiting occurrences in order. Those whose end has passed are reported missed.
    // Those whose entry index no longer exists are dropped without a word.
    const ScheduleOccurrence o = waiting_.front();
    waiting_.erase(waiting_.begin());
    if (t >= o.end() || o.entry >= int(schedule_.entries.size())) {
      if (o.entry < int(schedule_.entries.size()))
        missed << describe(schedule_.entries[size_t(o.entry)]) + QStringLiteral(" at ") + o.start.toString("yyyy-MM-dd HH:mm");
      continue;
    }
    // begin() sets running_ before its own tick(), so this loop stops after one start.
    begin(o);
  }
  if (!missed.isEmpty())
    w_->tellUser(QStringLiteral("Scheduled recordings missed (the computer slept or another recording ran):\r\n") +
                 missedText(missed));
}

void ScheduleRunner::begin(const ScheduleOccurrence &o) {
  Run r;
  r.occurrence = o;
  // The entry is copied into the run, so editing or removing the list entry does not change the
  // run's URL, mode or description.
  r.entry = schedule_.entries[size_t(o.entry)];
  // The station that played before is remembered, so finish() can play it again.
  r.previousPlaying = w_->player().PlayStream != 0;
  r.previousName = w_->player().OpenedStationName;
  r.previousUrl = w_->player().OpenedStationUrl;
  running_ = r;
  say(QStringLiteral("Scheduled recording starts: ") + describe(r.entry));
  // The station opens (what played is stopped by the opening); the
  // recording starts at a tick once it plays.
  if (w_->player().PlayStream == 0 || w_->player().OpenedStationUrl != r.entry.url.trimmed()) {
    w_->playStartupStation(r.entry.station, r.entry.url);
  }
  tick();
}

void ScheduleRunner::finish() {
  const Run r = *running_;
  // running_ is cleared before the buttons are pressed. The run is over even if stopping reaches
  // the tick again through the player.
  running_.reset();
  if (r.entry.mode == ScheduleMode::Stream) {
    if (w_->streamRecorder().recording()) w_->LMDSpeedButton4Click();  // its stop button: CUE sheet and tags finished
  } else if (w_->trackRecorder().groupRecording()) {
    w_->LMDSpeedButton19Click();
  }
  say(QStringLiteral("Scheduled recording ended: ") + describe(r.entry));
  // The station that played before plays again.
  const bool otherStation = r.previousUrl.trimmed() != r.entry.url.trimmed();
  // The previous station comes back only if something played, it is a different URL, and that URL
  // is known.
  if (r.previousPlaying && otherStation && !r.previousUrl.isEmpty()) w_->playStartupStation(r.previousName, r.previousUrl);
}

bool ScheduleRunner::putEntry(const ScheduleEntry &entry, int index) {
  if (!entry.valid()) {
    w_->tellUser(QStringLiteral("The scheduled recording needs a station URL, a start, a day and a duration of 1 to 1440 minutes."));
    return false;
  }
  // The overlap is checked against the entries before the edit. index is passed too, so an edited
  // entry can leave itself out of the check. The entry is stored either way and the user is only
  // warned.
  const int other = overlappingEntry(schedule_.entries, entry, now(), index);
  // An index of -1, or any index out of range, appends a new entry. A valid index replaces that
  // entry.
  if (index >= 0 && index < int(schedule_.entries.size())) schedule_.entries[size_t(index)] = entry;
  else schedule_.entries.push_back(entry);
  if (other >= 0)
    w_->tellUser(QStringLiteral("This recording overlaps \"%1\": the later one starts when the earlier one ends.")
                     .arg(describe(schedule_.entries[size_t(other)])));
  // The check time saved with the change is how far the runner has watched, or now before start().
  schedule_.checked = watchedUntil_.isValid() ? watchedUntil_ : now();
  save();
  refreshList();
  return true;
}

bool ScheduleRunner::removeEntry(int index) {
  if (index < 0 || index >= int(schedule_.entries.size())) return false;
  // Removing the entry that is running ends its run first: the recording stops and the previous
  // station returns.
  if (running_ && running_->occurrence.entry == index) finish();
  schedule_.entries.erase(schedule_.entries.begin() + index);
  // Indexes after the removed entry move down by one.
  std::vector<ScheduleOccurrence> kept;
  // Waiting occurrences point at entries by index. The removed entry's occurrences go, and later
  // indexes move down by one. For example, removing entry 1 turns waiting 3 into 2.
  for (ScheduleOccurrence o : waiting_) {
    if (o.entry == index) continue;
    if (o.entry > index) --o.entry;
    kept.push_back(o);
  }
  waiting_ = kept;
  if (running_ && running_->occurrence.entry > index) --running_->occurrence.entry;
  save();
  refreshList();
  return true;
}

void ScheduleRunner::refreshList() {
  // The list widget exists only after page() has been built. Until then only schedule_ changes.
  if (!list_) return;
  list_->clear();
  for (const ScheduleEntry &e : schedule_.entries) list_->addItem(describe(e));
}

QWidget *ScheduleRunner::page() {
  // The page is built once and kept. Later calls return the same widget.
  if (page_) return page_;
  page_ = new QWidget;
  page_->setObjectName(QStringLiteral("SchedulePage"));
  auto *layout = new QVBoxLayout(page_);
  list_ = new QListWidget(page_);
  list_->setObjectName(QStringLiteral("ScheduleList"));
  layout->addWidget(list_);
  auto *buttons = new QHBoxLayout;
  auto *add = new QPushButton(QStringLiteral("ADD"), page_);
  auto *edit = new QPushButton(QStringLiteral("EDIT"), page_);
  auto *remove = new QPushButton(QStringLiteral("DELETE"), page_);
  for (QPushButton *b : {add, edit, remove}) buttons->addWidget(b);
  layout->addLayout(buttons);
  // The label starts with the last status said, so a run announced before the page existed is
  // still shown.
  statusLabel_ = new QLabel(status_, page_);
  statusLabel_->setObjectName(QStringLiteral("ScheduleStatus"));
  statusLabel_->setWordWrap(true);
  statusLabel_->setTextFormat(Qt::PlainText);  // station names are shown as they are
  layout->addWidget(statusLabel_);
  QObject::connect(add, &QPushButton::clicked, page_, [this] { editDialog(-1); });
  QObject::connect(edit, &QPushButton::clicked, page_, [this] {
    if (list_->currentRow() >= 0) editDialog(list_->currentRow());
  });
  QObject::connect(list_, &QListWidget::itemDoubleClicked, page_, [this] { editDialog(list_->currentRow()); });
  // With no row selected, currentRow() is -1 and removeEntry refuses it.
  QObject::connect(remove, &QPushButton::clicked, page_, [this] { removeEntry(list_->currentRow()); });
  refreshList();
  return page_;
}

void ScheduleRunner::editDialog(int index) {
  ScheduleEntry e;
  // An index out of range means a new entry. It is filled with the station now open and a start
  // ten minutes ahead with seconds dropped, so 14:37:52 becomes 14:47.
  if (index >= 0 && index < int(schedule_.entries.size())) {
    e = schedule_.entries[size_t(index)];
  } else {
    e.station = w_->player().OpenedStationName;
    e.url = w_->player().OpenedStationUrl;
    e.date = now().date();
    e.start = QTime(now().time().hour(), now().time().minute()).addSecs(600);
  }
  QDialog dialog(w_);
  dialog.setWindowTitle(QStringLiteral("Scheduled recording"));
  auto *form = new QFormLayout(&dialog);
  auto *station = new QLineEdit(e.station, &dialog);
  auto *url = new QLineEdit(e.url, &dialog);
  auto *weekly = new QCheckBox(QStringLiteral("Every week"), &dialog);
  weekly->setChecked(e.repeats());
  auto *date = new QDateEdit(e.date.isValid() ? e.date : now().date(), &dialog);
  date->setCalendarPopup(true);
  auto *days = new QHBoxLayout;
  QCheckBox *day[7];
  for (int d = 0; d < 7; ++d) {
    day[d] = new QCheckBox(QString::fromLatin1(kDayNames[d]), &dialog);
    // Each day box is checked from the weekday bit of the same index.
    day[d]->setChecked(e.weekdays & (1 << d));
    days->addWidget(day[d]);
  }
  auto *time = new QTimeEdit(e.start.isValid() ? e.start : QTime(20, 0), &dialog);
  time->setDisplayFormat(QStringLiteral("HH:mm"));
  auto *minutes = new QSpinBox(&dialog);
  minutes->setRange(1, 1440);
  minutes->setValue(e.minutes);
  auto *mode = new QComboBox(&dialog);
  mode->addItems({QStringLiteral("Stream recording"), QStringLiteral("Group recording into tracks")});
  mode->setCurrentIndex(e.mode == ScheduleMode::Group ? 1 : 0);
  form->addRow(QStringLiteral("Station"), station);
  form->addRow(QStringLiteral("URL"), url);
  form->addRow(QString(), weekly);
  form->addRow(QStringLiteral("Date"), date);
  form->addRow(QStringLiteral("Days"), days);
  form->addRow(QStringLiteral("Start"), time);
  form->addRow(QStringLiteral("Minutes"), minutes);
  form->addRow(QStringLiteral("Record"), mode);
  auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(box);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return;
  ScheduleEntry out;
  out.station = station->text().trimmed();
  out.url = url->text().trimmed();
  // A weekly entry keeps only weekday bits and a one-off keeps only a date. Which of the two is
  // set tells the entry's kind.
  if (weekly->isChecked()) {
    for (int d = 0; d < 7; ++d)
      if (day[d]->isChecked()) out.weekdays |= 1 << d;
  } else {
    out.date = date->date();
  }
  out.start = time->time();
  out.minutes = minutes->value();
  out.mode = mode->currentIndex() == 1 ? ScheduleMode::Group : ScheduleMode::Stream;
  // putEntry rejects an invalid entry with a message. The dialog is already closed, so what was
  // typed is not kept.
  putEntry(out, index);
}
