#pragma once
// The encoders attached to one stream, fed with its decoded PCM, and the cut
// between one set of encoders and the next.
//
// Promises: every decoded frame gets a number (0 for the stream's first).
// An encoder attached plainly starts with the next frame fed; a cut ends the
// attached encoders after a chosen frame, and an encoder attached "from the
// cut" starts with exactly the frame after the last one they got, with no gap
// and no overlap, as long as that frame is still in the feed's history (the
// last kHistoryFrames frames). The encoders may be fed a fixed lag behind the
// decoder (setLag), so a cut can also be placed up to that lag in the past.
// Memory is bounded by the history.
//
// Threads: push() runs on the stream's decoder thread; attach, cut and
// takeAll on any thread (the engine's callers). One mutex guards everything;
// no call waits on an encoder process (push never blocks, finishing is the
// caller's job, outside the lock).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class EncoderProcess;

class EncoderFeed {
 public:
  static constexpr uint64_t kNow = ~uint64_t(0);

  EncoderFeed(int sampleRate, int channels);

  // Frames kept for cuts in the past and starts from a cut: 12 s at the
  // stream's rate (a quiet cut's window of twice the lag, at most 8 s, plus
  // the time an encoder start takes).
  size_t historyFrames() const { return history_; }
  // The longest lag: a third of the history.
  size_t maxLag() const { return history_ / 3; }

  // Encoders are fed `frames` behind the decoder (at most maxLag()). A
  // shorter lag hands them what they lag behind at the next push; a longer
  // one makes them wait. Setting it also ends a waiting cutQuiet() at once,
  // with what is decoded by then.
  void setLag(size_t frames);

  void push(const int16_t *interleaved, size_t frames);

  // Attaches an encoder. FromCut: it starts at the last cut when there was one
  // that no encoder started from yet and that is still in the history;
  // otherwise at the next frame fed. ThroughCuts: cuts leave it running.
  enum class Start { Plain, FromCut, ThroughCuts };
  void attach(std::shared_ptr<EncoderProcess> encoder, Start start);

  // Ends every attached encoder (but those running through cuts) after frame
  // position - 1 (kNow: after the last frame decoded, whatever the lag) and
  // detaches them into *ended, for the caller to finish. A position before
  // what an encoder already got is raised to it; a position past the decoded
  // frames is lowered to them. Returns the cut's position: the number of the
  // first frame an encoder attached from the cut gets.
  uint64_t cut(uint64_t position, std::vector<std::shared_ptr<EncoderProcess>> *ended);

  // A cut between two songs: in the `reach` frames before and after the
  // frame decoded now (the centre), the middle of the quietest stretch
  // (quietestMiddle), or the centre when none qualifies. Waits until the
  // decoder has passed the window, at most `waitMs` (or until setLag or
  // close); then looks in what was decoded by then. Looks no earlier than
  // the frames the encoders already got (with a lag of at least `reach`
  // they have not got the window yet: it holds them at its start while it
  // waits). *offset gets the cut's distance from the centre in frames.
  uint64_t cutQuiet(size_t reach, int waitMs, std::vector<std::shared_ptr<EncoderProcess>> *ended,
                    int64_t *offset = nullptr);

  // Detaches every encoder (for stopping them all), after feeding each what
  // was decoded (the lag is not lost); forgets the cut.
  std::vector<std::shared_ptr<EncoderProcess>> takeAll();

  // The stream ends: a waiting cutQuiet() returns now.
  void close();

  // Frames decoded so far (the number of the next frame).
  uint64_t decoded() const;
  // Encoders are attached, a cut waits for the encoders that follow it, or a
  // lag is set (the next quiet cut looks back into the history): the
  // stream's PCM is wanted.
  bool wanted() const;

 private:
  struct Attached {
    std::shared_ptr<EncoderProcess> encoder;
    uint64_t next;  // number of the next frame it gets
    bool throughCuts;
  };
  uint64_t oldest() const { return decoded_ - uint64_t(fill_); }  // first frame in the history
  void feed(Attached &a, uint64_t upTo);  // frames [a.next, upTo) from the history
  uint64_t fedUpTo(const Attached &a) const;  // where the lag (and a waiting quiet cut) lets `a` be fed to
  uint64_t cutLocked(uint64_t at, std::vector<std::shared_ptr<EncoderProcess>> *ended);
  bool wantedLocked() const;
  void ensureRing();  // the history, from the first moment the PCM is wanted

  const int channels_;
  const int rate_;
  const size_t history_;
  mutable std::mutex m_;
  std::condition_variable decodedCv_;  // a waiting quiet cut sleeps on it
  std::vector<int16_t> ring_;  // history_ frames, circular by frame number; empty until wanted
  size_t fill_ = 0;            // frames held
  uint64_t decoded_ = 0;
  size_t lag_ = 0;
  std::vector<Attached> attached_;
  bool cutOpen_ = false;  // a cut that no encoder has started from yet
  uint64_t cutAt_ = 0;
  bool quietWaiting_ = false;  // a quiet cut waits for the decoder
  uint64_t quietFrom_ = 0;     // its window's first frame: cut encoders are held there meanwhile
  uint64_t lagEpoch_ = 0;      // counts setLag and close calls
  bool closed_ = false;
};

}  // namespace engine
