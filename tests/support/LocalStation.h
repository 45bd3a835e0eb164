#pragma once
// A throw-away radio station on loopback for tests: runs tests/station/station
// (icecast2 + an ffmpeg sine-tone source per mount, or a fed Ogg file) on a free port in a
// temporary folder, and stops everything it started when it goes out of scope.
//
//   KESTROVA_REQUIRE_STATION();            // skips the test when icecast2/ffmpeg are missing
//   LocalStation station;                  // mp3, one mount, title "Artist 1 - Song 1"
//   ASSERT_TRUE(station.ok()) << station.error();
//   BASS_StreamCreateURL(station.url().c_str(), ...);
//   station.setTitle("Next - Title");
#include <string>
#include <vector>

class LocalStation {
 public:
  struct Options {
    std::string format = "mp3";        // mp3 | ogg | aac
    std::vector<std::string> mounts;   // default: one mount "stream.<format>"
    double titleEvery = 0;             // seconds between scheduled titles; 0 = only setTitle()
    std::vector<std::string> titles;   // scheduled titles, cycled; default "Artist N - Song N"
    int metaint = 0;                   // icy-metaint in bytes; 0 = icecast's default (16000)
    int bitrate = 128;                 // kbit/s
    std::string charset;               // mount charset; empty = UTF-8
    std::string name;                  // icy-name prefix; empty = the script's default
    std::string feed;                  // a ready-made Ogg file (format "ogg") sent at real-time pace,
                                       // over and over, instead of a tone; titles are its own comments
  };

  // True when icecast2, ffmpeg and curl are installed; otherwise *why says what is missing.
  static bool available(std::string *why = nullptr);

  LocalStation();
  explicit LocalStation(const Options &options);
  ~LocalStation();
  LocalStation(const LocalStation &) = delete;
  LocalStation &operator=(const LocalStation &) = delete;

  bool ok() const { return ok_; }
  const std::string &error() const { return error_; }
  int port() const { return port_; }
  const std::string &dir() const { return dir_; }

  // Stream URL of a mount (default: the first one).
  std::string url(const std::string &mount = {}) const;
  // Sets the ICY title of a mount now; true when icecast accepted it.
  bool setTitle(const std::string &text, const std::string &mount = {});
  // Ends the mount's source: listeners see their connection close.
  bool stopSource(const std::string &mount = {});
  // Starts a stopped mount's source again; true once the mount serves, with
  // title (or the first title) as its title.
  bool startSource(const std::string &mount = {}, const std::string &title = {});
  // A fed mount sends nothing for `seconds` from now on (a network stall).
  bool stall(double seconds, const std::string &mount = {});
  // Stops everything (the destructor does it too).
  void stop();

 private:
  bool run(const std::vector<std::string> &args, std::string *out = nullptr) const;
  std::string mount(const std::string &m) const;
  Options options_;
  std::vector<std::string> mounts_;
  std::string dir_;
  std::string error_;
  int port_ = 0;
  bool ok_ = false;
  bool started_ = false;
};

// Skips the current test with a clear message when the station cannot run here.
#define KESTROVA_REQUIRE_STATION()                                                     \
  do {                                                                                 \
    std::string kestrova_station_why;                                                  \
    if (!LocalStation::available(&kestrova_station_why))                               \
      GTEST_SKIP() << "local test station unavailable: " << kestrova_station_why;      \
  } while (0)
