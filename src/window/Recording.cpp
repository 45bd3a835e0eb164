// Record settings and the pieces of the recorders the rest of the window uses.
#include <QFile>

#include "lists/RowSearch.h"
#include "recording/OutputNames.h"
#include "storage/Placeholders.h"
#include "window/MainWindow.h"

void TZUNO_VORTAK::CheckBox11Click() {
  if (CheckBox11->isChecked()) {
    // NO RECORD: everything that records stops.
    SavingTrack = false;
    CheckBox2->setChecked(false);
    for (Led *l : {VrLed6, VrLed13, VrLed1, VrLed3, VrLed5, VrLed2}) l->setLit(false);
    Timer3->setEnabled(false);
    Timer2->setEnabled(false);
    Timer8->setEnabled(false);
    StreamRecordSeconds = 0;
    BASS_Encode_Stop(PlayStream);
  } else {
    AdvSmoothMessageDialog1.show(QStringLiteral("В данном режиме возможно закрытие программы\r\n          "
                                                "из-за нестабильности трансляции"));
  }
}

// The three format boxes exclude each other.
void TZUNO_VORTAK::CheckBox12Click() {
  if (CheckBox12->isChecked()) {
    CheckBox13->setChecked(false);
    CheckBox14->setChecked(false);
  }
}

void TZUNO_VORTAK::CheckBox13Click() {
  if (CheckBox13->isChecked()) {
    CheckBox12->setChecked(false);
    CheckBox14->setChecked(false);
  }
}

void TZUNO_VORTAK::CheckBox14Click() {
  if (CheckBox14->isChecked()) {
    CheckBox12->setChecked(false);
    CheckBox13->setChecked(false);
  }
}

void TZUNO_VORTAK::AdvTrackBar2Change() { Label63->setText(QString::number(AdvTrackBar2->position())); }

void TZUNO_VORTAK::AdvTrackBar3Change() { Label65->setText(oggBitrateCaption(AdvTrackBar3->position())); }

void TZUNO_VORTAK::CheckBox2Click() {}

QString TZUNO_VORTAK::trackFilePath(const QString &title, int format) const {
  static const RecordFormat formats[] = {RecordFormat::Mp3, RecordFormat::Flac, RecordFormat::Ogg};
  return AppDir + trackRelativePath(VrLabel1->text(), title, formats[qBound(0, format, 2)]);
}

void TZUNO_VORTAK::saveWaitingList() { waitlist.save(AppDir + "data/waiting.ini"); }

void TZUNO_VORTAK::QueueTitle(const QString &title, bool *wasQueued) {
  const bool queued = firstRowNamed(waitlist, title) >= 0;
  if (wasQueued) *wasQueued = queued;
  if (queued) return;
  waitlist.add(title);
  for (int i = waitlist.count() - 1; i >= 0; --i) {
    if (waitlist.text(i) == placeholder::waiting) {
      waitlist.remove(i);
      break;
    }
  }
}

void TZUNO_VORTAK::DiscardInterruptedTrack() {
  // Only a file still being written is removed; a finished, kept recording
  // that TrackFilePath still names stays.
  if (TrackFileUnfinished && !TrackFilePath.isEmpty() && QFile::exists(TrackFilePath)) QFile::remove(TrackFilePath);
  TrackFileUnfinished = false;
}

// The track, group and stream recorders are built on these handlers.
void TZUNO_VORTAK::LMDSpeedButton1Click9() {}
void TZUNO_VORTAK::LMDSpeedButton19Click() {}
void TZUNO_VORTAK::LMDSpeedButton4Click() {}
void TZUNO_VORTAK::Timer3Timer() { Timer3->setEnabled(false); }
void TZUNO_VORTAK::Timer8Timer() { ++StreamRecordSeconds; }
