#pragma once
// The encoders the recorders started and have not stopped on purpose, watched
// so that an encoder that ends by itself (a full disk, a crash) is noticed.
// An encoder belongs to one recording run: a track run of the track recorder
// or a stream recording; once its run is over it is no longer watched.
#include <QString>
#include <functional>
#include <vector>

#include "audio/AudioApi.h"
#include "recording/OutputNames.h"

struct RunningEncoder {
  HENCODE handle = 0;
  DWORD stream = 0;   // the stream it encodes
  RecordFormat format = RecordFormat::Mp3;
  QString file;       // absolute path of its output
  bool track = true;  // track recorder, else stream recorder
  quint64 run = 0;    // the run it belongs to
};

class RunningEncoders {
 public:
  void add(const RunningEncoder &e) { list_.push_back(e); }
  bool empty() const { return list_.empty(); }
  size_t size() const { return list_.size(); }

  // Forgets the encoders of runs other than the current ones, and those of a
  // stream that is no longer the recorder's (both were stopped on purpose),
  // then returns, and forgets, those that isActive says have ended.
  std::vector<RunningEncoder> takeEnded(quint64 trackRun, DWORD trackStream, quint64 streamRun, DWORD playStream,
                                        const std::function<bool(HENCODE)> &isActive) {
    std::vector<RunningEncoder> ended, kept;
    for (const RunningEncoder &e : list_) {
      if (e.run != (e.track ? trackRun : streamRun) || e.stream != (e.track ? trackStream : playStream)) continue;
      (isActive(e.handle) ? kept : ended).push_back(e);
    }
    list_ = std::move(kept);
    return ended;
  }

 private:
  std::vector<RunningEncoder> list_;
};
