// Recording benchmark (run by bench/recording.sh against the local station):
//   bench_recording URL SECONDS STALL_SECONDS FOLDER
// The real window and the real engine (null output) play the station with the
// track recorder writing MP3 (every title change stops one lame and starts the
// next) for SECONDS, then STALL_SECONDS more with a stream recording and its
// CUE sheet as well. Prints key=value figures:
//   cpu_s            CPU seconds of the program and its encoders during SECONDS
//   encoder_cpu_s    of which the encoders (lame)
//   audio_min        minutes played in the CPU phase
//   track_runs       runs of the track recorder in both phases
//   cue_entries      CUE entries written in the stall phase
//   longest_event_ms the longest single event the UI thread handled in both
//                    phases (wall time), and what it was
//   longest_recorder_ms  the longest run of the track recorder's timer, and of
//                    a title event (which writes CUE entries), wall time
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "core/StreamRecorder.h"
#include "audio/engine/RealAudioEngine.h"
#include "storage/TextFile.h"
#include "window/MainWindow.h"

namespace {

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times every event the UI thread handles at the outermost level.
class TimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool measuring = false;
  const int *timer3Runs = nullptr;  // counts the track recorder's runs
  double longestMs = 0, longestTimer3Ms = 0, longestPostedMs = 0;
  QString longestWhat;
  int depth = 0;

  bool notify(QObject *receiver, QEvent *event) override {
    if (!measuring || depth > 0) {
      ++depth;
      const bool r = QApplication::notify(receiver, event);
      --depth;
      return r;
    }
    ++depth;
    const int runsBefore = timer3Runs ? *timer3Runs : 0;
    QElapsedTimer t;
    t.start();
    const bool r = QApplication::notify(receiver, event);
    const double ms = t.nsecsElapsed() / 1e6;
    --depth;
    if (ms > longestMs) {
      longestMs = ms;
      longestWhat = QString("%1 event %2").arg(receiver->metaObject()->className()).arg(int(event->type()));
    }
    if (timer3Runs && *timer3Runs != runsBefore) longestTimer3Ms = std::max(longestTimer3Ms, ms);
    if (event->type() == QEvent::MetaCall && receiver == QCoreApplication::instance())
      longestPostedMs = std::max(longestPostedMs, ms);
    return r;
  }
};

void runFor(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: bench_recording URL SECONDS STALL_SECONDS FOLDER\n");
    return 1;
  }
  setenv("KESTROVA_AUDIO", "null", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TimedApp app(argc, argv);
  const QString url = QString::fromLocal8Bit(argv[1]);
  const double seconds = std::atof(argv[2]);
  const double stallSeconds = std::atof(argv[3]);
  const QString folder = QDir(QString::fromLocal8Bit(argv[4])).absolutePath() + "/";
  QDir(folder).mkpath("data");
  textfile::writeLines(folder + "data/alllist.ini", {"Bench;" + url});
  MessageDialog::setRecording(true);  // a message would wait for a click

  RealAudioEngine engine;
  setAudioApi(&engine);
  auto *w = new TZUNO_VORTAK(folder);
  if (!w->startedOk()) return 1;
  w->CheckBox12->setChecked(true);  // Save MP3 at the default rate
  const QString rate = "256";       // ElRadioButton7, "-b 256"
  w->stationLists().alllist.setSelected(0);
  w->LMDSpeedButton1Click();
  if (w->player().PlayStream == 0) {
    std::fprintf(stderr, "bench_recording: the station did not open\n");
    return 1;
  }
  runFor(1.0);

  // CPU phase: playing, the track recorder writing MP3.
  int runs = 0;
  QObject::connect(w->trackRecorder().Timer3, &IntervalTimer::timeout, [&] { ++runs; });
  app.timer3Runs = &runs;
  app.measuring = true;
  const double cpu0 = cpuSeconds(RUSAGE_SELF), children0 = cpuSeconds(RUSAGE_CHILDREN);
  runFor(seconds);
  // The lame of the running track ends here, so its CPU is counted.
  w->recorderJobs().waitIdle();
  BASS_Encode_Stop(w->player().RecStream);
  const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
  const double encoders = cpuSeconds(RUSAGE_CHILDREN) - children0;

  // Stall phase: a stream recording with its CUE sheet as well.
  w->LMDSpeedButton4Click();
  const int cue0 = w->streamRecorder().CueTrackNumber;
  runFor(stallSeconds);
  const int cueEntries = w->streamRecorder().CueTrackNumber - cue0 + 1;
  w->LMDSpeedButton4Click();
  runFor(0.5);
  app.measuring = false;

  std::printf("cpu_s=%.3f\nencoder_cpu_s=%.3f\naudio_min=%.3f\nrate_k=%s\ntrack_runs=%d\ncue_entries=%d\n",
              cpu + encoders, encoders, seconds / 60.0, qPrintable(rate), runs, cueEntries);
  std::printf("longest_event_ms=%.2f\nlongest_event_what=\"%s\"\nlongest_timer3_ms=%.2f\nlongest_posted_ms=%.2f\n",
              app.longestMs, qPrintable(app.longestWhat), app.longestTimer3Ms, app.longestPostedMs);
  w->close();
  delete w;
  return 0;
}
