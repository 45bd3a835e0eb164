#pragma once
// A throw-away HLS station on loopback for tests and benchmarks: runs
// tests/station/hlsstation (ffmpeg writing live AAC segments, MPEG-TS or
// ADTS, republished with titles and served over HTTP) in a temporary folder
// and ends it when it goes out of scope. Used on the test's own thread.
//
//   LocalHlsStation::Options o;  o.kind = "aac";  o.titlesIn = "id3";
//   LocalHlsStation hls(o);
//   ASSERT_TRUE(hls.ok()) << hls.error();
//   BASS_StreamCreateURL(hls.masterUrl().c_str(), ...);
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

class LocalHlsStation {
 public:
  struct Options {
    std::string kind = "ts";          // ts | aac (ADTS segments) | fmp4 (fragmented MP4, no ID3)
    std::string codec = "aac";        // aac | mp3 (MPEG-TS only)
    std::string titlesIn = "extinf";  // extinf | id3 | both
    std::vector<std::string> titles;  // cycled; default "HLS Artist N - Song N", N = 1..3
    double titleEvery = 3;            // seconds of audio per title
    double segment = 1;               // seconds per segment
    std::string fault;                // "" | missing | discontinuity
    double stallAfter = 0;            // the playlist stops advancing this long after the start; 0 = never
  };

  // True when python3 and ffmpeg are installed; otherwise *why says what is missing.
  static bool available(std::string *why = nullptr);

  explicit LocalHlsStation(const Options &options);
  ~LocalHlsStation();
  LocalHlsStation(const LocalHlsStation &) = delete;
  LocalHlsStation &operator=(const LocalHlsStation &) = delete;

  bool ok() const { return ok_; }
  const std::string &error() const { return error_; }
  const std::string &masterUrl() const { return master_; }  // two variants: a video one and the audio one
  const std::string &mediaUrl() const { return media_; }
  std::string dir() const { return dir_.path().toStdString(); }
  // The titles the station cycles through, in order.
  const std::vector<std::string> &titles() const { return titles_; }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  std::vector<std::string> titles_;
  std::string master_, media_, error_;
  bool ok_ = false;
};

#define KESTROVA_REQUIRE_HLS_STATION()                                                 \
  do {                                                                                 \
    std::string kestrova_hls_why;                                                      \
    if (!LocalHlsStation::available(&kestrova_hls_why))                                \
      GTEST_SKIP() << "local HLS station unavailable: " << kestrova_hls_why;           \
  } while (0)
