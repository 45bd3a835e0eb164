#!/usr/bin/env bash
# HLS benchmark against the local HLS station (tests/station/hlsstation: AAC
# in MPEG-TS segments of 2 s, titles in #EXTINF lines), with ffmpeg as the
# baseline in the same run:   bench/hls.sh [SECONDS] [BUILD_DIR]
#  - CPU per minute of audio: the engine opening the station twice (audible +
#    muted record stream, one lame encoder) vs two `ffmpeg -i URL -f null -`.
#  - Time from creation to the first audible sample vs ffmpeg's time to its
#    first decoded frame.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-60}
BUILD=${2:-build}
BIN=$BUILD/bench/bench_engine
[ -x "$BIN" ] || { echo "hls.sh: build $BIN first (cmake --build $BUILD --target bench_engine)" >&2; exit 2; }
WORK=$(mktemp -d /tmp/kestrova-bench-hls-XXXXXX)
mkdir -p "$WORK/station" "$WORK/rec"
python3 tests/station/hlsstation --dir "$WORK/station" --segment 2 --title-every 10 > "$WORK/urls" 2> "$WORK/station.log" &
STATION=$!
cleanup() { kill -TERM "$STATION" 2>/dev/null || true; wait "$STATION" 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
for _ in $(seq 300); do [ "$(grep -c . "$WORK/urls" 2>/dev/null)" -ge 2 ] && break; sleep 0.1; done
URL=$(head -n 1 "$WORK/urls")
[ -n "$URL" ] || { echo "hls.sh: the HLS station did not start: $(cat "$WORK/station.log")" >&2; exit 2; }

children_cpu() {  # user+sys CPU seconds of this shell's finished children, read from `times` output in $1
  tail -n 1 "$1" | awk '{ split($1,u,"m"); split($2,s,"m"); sub("s","",u[2]); sub("s","",s[2]); print u[1]*60+u[2]+s[1]*60+s[2] }'
}

echo "engine: playing $URL twice for ${SECS}s with one lame encoder..." >&2
ENGINE=$("$BIN" "$URL" "$SECS" "$WORK/rec")
eval "$ENGINE"

echo "ffmpeg: decoding the same station twice for ${SECS}s..." >&2
times > "$WORK/times0"
ffmpeg -nostdin -hide_banner -loglevel error -i "$URL" -t "$SECS" -f null - &
A=$!
ffmpeg -nostdin -hide_banner -loglevel error -i "$URL" -t "$SECS" -f null - &
B=$!
wait "$A" "$B"
times > "$WORK/times1"
FF_CPU=$(awk -v a="$(children_cpu "$WORK/times1")" -v b="$(children_cpu "$WORK/times0")" 'BEGIN { printf "%.3f", a - b }')

first_frame_ms() {  # best of 3: fetch the playlists, probe, decode one frame
  local best=999999 t0 t
  for _ in 1 2 3; do
    t0=${EPOCHREALTIME/./}
    ffmpeg -nostdin -hide_banner -loglevel error -i "$URL" -frames:a 1 -f null - 2>/dev/null
    t=$(( (${EPOCHREALTIME/./} - t0) / 1000 ))
    (( t < best )) && best=$t
  done
  echo "$best"
}
FF_FIRST=$(first_frame_ms)

awk -v cpu="$cpu_s" -v enc="$encoder_cpu_s" -v min="$audio_min" -v ff="$FF_CPU" -v first="$first_audio_ms" \
    -v open="$open_ms" -v fffirst="$FF_FIRST" -v table="${KESTROVA_BENCH_TABLE:-}" 'BEGIN {
  e = cpu / min; f = ff / min;
  printf "HLS CPU per minute of audio (2 streams): engine %.2f s (+ lame %.2f s)   ffmpeg x2 %.2f s   ratio %.2f (goal <= 1.0)\n", e, enc / min, f, (f > 0 ? e / f : 0)
  printf "HLS creation to first audible sample:    %.0f ms (open %.0f ms)\n", first, open
  printf "ffmpeg to first decoded frame (HLS):     %d ms (difference %+.0f ms, goal <= 0)\n", fffirst, first - fffirst
  if (table != "") {
    printf "HLS CPU per minute of audio (2 streams)\t%.2f s\t%.2f s (ffmpeg -f null x2)\t%.2f\t<= 1.0\n", e, f, (f > 0 ? e / f : 0) >> table
    printf "HLS creation to first audible sample\t%.0f ms\t%d ms (ffmpeg first frame)\t%.2f\t<= 1.0\n", first, fffirst, (fffirst > 0 ? first / fffirst : 0) >> table
  }
}'
