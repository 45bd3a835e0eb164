#!/usr/bin/env bash
# Engine benchmark against the local station, with ffmpeg as the baseline in
# the same run:   bench/engine.sh [SECONDS] [BUILD_DIR]
#  - CPU per minute of audio: the engine playing one station twice (audible +
#    muted record stream, one lame encoder) vs two `ffmpeg -i URL -f null -`.
#  - Peak memory of the engine process.
#  - Time to the first audible sample vs ffmpeg's time to its first decoded frame.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-60}
BUILD=${2:-build}
BIN=$BUILD/bench/bench_engine
[ -x "$BIN" ] || { echo "engine.sh: build $BIN first (cmake --build $BUILD --target bench_engine)" >&2; exit 2; }
. bench/station.sh
mkdir -p "$WORK/rec"

echo "engine: playing $URL twice for ${SECS}s with one lame encoder..." >&2
ENGINE=$("$BIN" "$URL" "$SECS" "$WORK/rec")
eval "$ENGINE"

echo "ffmpeg: decoding the same stream twice for ${SECS}s..." >&2
times > "$WORK/times0"   # in this shell: a subshell has no children of its own
ffmpeg -nostdin -hide_banner -loglevel error -i "$URL" -t "$SECS" -f null - &
ffmpeg -nostdin -hide_banner -loglevel error -i "$URL" -t "$SECS" -f null - &
wait
times > "$WORK/times1"
FF_CPU=$(awk -v a="$(children_cpu "$WORK/times1")" -v b="$(children_cpu "$WORK/times0")" 'BEGIN { printf "%.3f", a - b }')

# ffmpeg's time to its first decoded frame: connect, probe, decode one frame
# (best of 3), with its default probing and with probing as short as ours.
first_frame_ms() {
  local best=999999 t0 t
  for _ in 1 2 3; do
    t0=${EPOCHREALTIME/./}
    ffmpeg -nostdin -hide_banner -loglevel error "$@" -i "$URL" -frames:a 1 -f null - 2>/dev/null
    t=$(( (${EPOCHREALTIME/./} - t0) / 1000 ))
    (( t < best )) && best=$t
  done
  echo "$best"
}
FF_FIRST=$(first_frame_ms)
FF_FIRST_FAST=$(first_frame_ms -formatprobesize 32768 -probesize 32768 -analyzeduration 300000)

awk -v cpu="$cpu_s" -v enc="$encoder_cpu_s" -v min="$audio_min" -v ff="$FF_CPU" -v rss="$peak_rss_mb" \
    -v first="$first_audio_ms" -v open="$open_ms" -v fffirst="$FF_FIRST" -v fast="$FF_FIRST_FAST" \
    -v table="${KESTROVA_BENCH_TABLE:-}" 'BEGIN {
  e = cpu / min; f = ff / min;
  printf "CPU per minute of audio (2 streams):  engine %.2f s (+ lame %.2f s)   ffmpeg x2 %.2f s   ratio %.2f (goal <= 1.2)\n", e, enc / min, f, (f > 0 ? e / f : 0)
  printf "Peak memory of the engine process:    %.1f MB (goal < 60)\n", rss
  printf "Creation to first audible sample:     %.0f ms (open %.0f ms)\n", first, open
  printf "ffmpeg to first decoded frame:        %d ms with short probing (difference %+.0f ms, goal <= +100); %d ms with its defaults\n", fast, first - fast, fffirst
  if (table != "") {
    printf "engine CPU per minute of audio (2 streams)\t%.2f s\t%.2f s (ffmpeg -f null x2)\t%.2f\t<= 1.2\n", e, f, (f > 0 ? e / f : 0) >> table
    printf "engine peak memory\t%.1f MB\t\t\t< 60 MB\n", rss >> table
    printf "creation to first audible sample\t%.0f ms\t%d ms (ffmpeg first frame)\t%.2f\t<= +100 ms\n", first, fast, (fast > 0 ? first / fast : 0) >> table
  }
}'
