#!/usr/bin/env bash
# Recording benchmark against the local station, with a baseline measured in
# the same run:   bench/recording.sh [SECONDS] [BUILD_DIR]
#  - CPU: the program playing the station with its track recorder writing MP3
#    (bench_recording) against `mpv --no-video --ao=null URL` playing plus
#    `ffmpeg -i URL -c:a libmp3lame -b:a <the program's rate>k out.mp3`
#    recording the same stream. Goal: ratio <= 1.0.
#  - The longest event the UI thread handled while recording (the track
#    recorder's runs, the title events that write CUE sheets). Goal: <= 5 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-60}
BUILD=${2:-build}
BIN=$BUILD/bench/bench_recording
[ -x "$BIN" ] || { echo "recording.sh: build $BIN first" >&2; exit 2; }
command -v mpv >/dev/null || { echo "recording.sh: mpv is missing (scripts/deps --bench)" >&2; exit 2; }
. bench/station.sh

echo "program: playing $URL for ${SECS}s with the track recorder writing MP3, then 30s with a stream recording..." >&2
PROGRAM=$("$BIN" "$URL" "$SECS" 30 "$WORK/app")
eval "$PROGRAM"

echo "baseline: mpv playing and ffmpeg recording MP3 at ${rate_k}k for ${SECS}s..." >&2
times > "$WORK/times0"
mpv --no-config --no-video --ao=null --really-quiet --length="$SECS" "$URL" >/dev/null 2>&1 &
ffmpeg -nostdin -hide_banner -loglevel error -i "$URL" -t "$SECS" -c:a libmp3lame -b:a "${rate_k}k" -y "$WORK/out.mp3" &
wait
times > "$WORK/times1"
BASE_CPU=$(awk -v a="$(children_cpu "$WORK/times1")" -v b="$(children_cpu "$WORK/times0")" 'BEGIN { printf "%.3f", a - b }')

awk -v cpu="$cpu_s" -v enc="$encoder_cpu_s" -v min="$audio_min" -v base="$BASE_CPU" -v runs="$track_runs" \
    -v cue="$cue_entries" -v ev="$longest_event_ms" -v what="$longest_event_what" -v t3="$longest_timer3_ms" \
    -v posted="$longest_posted_ms" -v table="${KESTROVA_BENCH_TABLE:-}" 'BEGIN {
  p = cpu / min; b = base / min;
  printf "CPU per minute, playing + one MP3 track recording:  program %.2f s (of which lame %.2f s)   mpv + ffmpeg %.2f s   ratio %.2f (goal <= 1.0)\n", p, enc / min, b, (b > 0 ? p / b : 0)
  printf "Longest UI-thread event while recording:  %.2f ms (%s); track recorder run %.2f ms over %d runs; title event with CUE write %.2f ms over %d entries (goal <= 5 ms)\n", ev, what, t3, runs, posted, cue
  if (table != "") {
    printf "CPU per minute, playing + MP3 track recording\t%.2f s\t%.2f s (mpv + ffmpeg)\t%.2f\t<= 1.0\n", p, b, (b > 0 ? p / b : 0) >> table
    printf "longest UI-thread event while recording\t%.2f ms\t\t\t<= 5 ms\n", ev >> table
  }
}'
