// Engine benchmark (run by bench/engine.sh against the local station):
//   bench_engine URL SECONDS FOLDER
// Opens the station twice like the program does (an audible stream and a
// muted record stream), records the record stream with lame, plays SECONDS
// on the null output and prints key=value figures:
//   open_ms        StreamCreateURL of the audible stream (connect + probe)
//   first_audio_ms from the creation call to the first non-silent sample the output took
//   cpu_s          the engine's own CPU seconds (user+sys) while both streams played
//   encoder_cpu_s  the lame process's CPU seconds
//   audio_min      minutes of audio each stream played
//   peak_rss_mb    peak resident memory of this process
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/AudioApi.h"
#include "audio/engine/RealAudioEngine.h"

namespace {
double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_engine URL SECONDS FOLDER\n");
    return 1;
  }
  const std::string url = argv[1];
  const double seconds = std::atof(argv[2]);
  setenv("KESTROVA_AUDIO", "null", 1);
  RealAudioEngine engine;
  setAudioApi(&engine);
  BASS_Init(-1, 44100, 0, nullptr);
  BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 5000);
  BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 5000);
  engine.SetEncoderFolder(argv[3]);

  double cpu0 = cpuSeconds(RUSAGE_SELF);
  auto t0 = std::chrono::steady_clock::now();
  HSTREAM play = BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_STATUS, nullptr, nullptr);
  double openMs = msSince(t0);
  if (!play) {
    std::fprintf(stderr, "bench_engine: cannot open %s (error %d)\n", url.c_str(), BASS_ErrorGetCode());
    return 1;
  }
  // Straight to play (the program waits for its buffer first; that wait is the station's pace, not ours).
  BASS_ChannelPlay(play, 0);
  while (BASS_ChannelGetLevel(play) == 0 && msSince(t0) < 10000) std::this_thread::sleep_for(std::chrono::microseconds(500));
  double firstAudioMs = msSince(t0);

  HSTREAM rec = BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_STATUS, nullptr, nullptr);
  BASS_ChannelSetAttribute(rec, BASS_ATTRIB_VOL, 0.0f);
  BASS_ChannelPlay(rec, 0);
  const char16_t line[] = u"lame.exe --silent -b 128 -p --noreplaygain - \"bench.mp3\"";
  if (!BASS_Encode_Start(rec, line, BASS_UNICODE | BASS_ENCODE_AUTOFREE, nullptr, nullptr))
    std::fprintf(stderr, "bench_engine: lame did not start (error %d)\n", BASS_ErrorGetCode());
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  BASS_Encode_Stop(rec);
  double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
  double encoderCpu = cpuSeconds(RUSAGE_CHILDREN);
  BASS_StreamFree(rec);
  BASS_StreamFree(play);
  BASS_Free();
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("open_ms=%.1f\nfirst_audio_ms=%.1f\ncpu_s=%.3f\nencoder_cpu_s=%.3f\naudio_min=%.3f\npeak_rss_mb=%.1f\n", openMs,
              firstAudioMs, cpu, encoderCpu, seconds / 60.0, double(u.ru_maxrss) / 1024.0);
  return 0;
}
