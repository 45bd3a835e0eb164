#!/usr/bin/env bash
# Whole-program benchmark: the real program (build/kestrova) on a virtual
# display with a private session bus, against mpv in the same run.
#   bench/program.sh [SECONDS] [BUILD_DIR]
#  - Playing: the program plays the local station (its two connections, the
#    audible and the muted record stream) beside
#    `mpv --no-config --no-video --ao=null URL` on the same URL, both at once.
#    After a 15 s warm-up, CPU (user + system, from /proc) over SECONDS and
#    the resident memory at the end, for both; goals: CPU <= 0.6x mpv's,
#    memory <= 0.8x mpv's.
#  - Idle: the window shown, nothing playing: CPU per minute and wake-ups
#    per second of the whole process (every thread's context switches) over
#    30 s after a 15 s warm-up. Goal: <= 5 wake-ups a second.
# Per-thread figures of both program runs go to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-60}
BUILD=${2:-build}
BIN=$(readlink -f "$BUILD/kestrova")
[ -x "$BIN" ] || { echo "program.sh: build $BUILD/kestrova first" >&2; exit 2; }
for tool in mpv Xvfb dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "program.sh: $tool is missing (scripts/deps --test --bench)" >&2; exit 2; }
done
. bench/station.sh
WARMUP=15
IDLE_WARMUP=15
IDLE_SECS=30
TICK=$(getconf CLK_TCK)

PIDS=()   # the players of the current measure
INFRA=()  # the display and the bus
stop_all() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  PIDS=()
}
trap 'stop_all; PIDS=("${INFRA[@]}"); stop_all; cleanup' EXIT

# A display and a session bus of our own, as on a desktop (the MPRIS adaptor
# registers on the bus).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
INFRA+=($!)
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || { echo "program.sh: Xvfb did not start: $(cat "$WORK/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$WORK/display")"
dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$WORK/bus" >/dev/null 2>&1 &
INFRA+=($!)
for _ in $(seq 100); do [ -s "$WORK/bus" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")
export DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb KESTROVA_AUDIO=null
unset SESSION_MANAGER

# One line per thread of process $1: tid, name, CPU ticks, context switches.
threads() {
  local t
  for t in /proc/"$1"/task/*; do
    [ -r "$t/stat" ] || continue
    awk -v tid="${t##*/}" '
      FNR == 1 && FILENAME ~ /stat$/ {
        name = substr($0, index($0, "(") + 1); name = substr(name, 1, match(name, /\)[^)]*$/) - 1); gsub(/ /, "_", name)
        rest = $0; sub(/^.*\) /, "", rest); split(rest, f, " "); ticks = f[12] + f[13]
      }
      /^voluntary_ctxt_switches/ { v = $2 } /^nonvoluntary_ctxt_switches/ { n = $2 }
      END { print tid, name, ticks, v + n }' "$t/stat" "$t/status" 2>/dev/null || true
  done
}
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' /proc/"$1"/stat; }
rss_mb() { awk '/^Rss:/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/smaps_rollup; }
# Per-thread CPU seconds per minute and wake-ups per second between two
# `threads` snapshots $1 and $2 taken $3 seconds apart.
per_thread() {
  awk -v secs="$3" -v tick="$TICK" '
    NR == FNR { t0[$1] = $3; w0[$1] = $4; next }
    ($1 in t0) { printf "  %-18s %6.3f s/min  %6.1f wake-ups/s\n", $2 "(" $1 ")", ($3 - t0[$1]) / tick * 60 / secs, ($4 - w0[$1]) / secs }' "$1" "$2" >&2
}
wakeups() {  # total wake-ups per second between snapshots $1 and $2, $3 seconds apart
  awk -v secs="$3" 'NR == FNR { w0[$1] = $4; next } ($1 in w0) { s += $4 - w0[$1] } END { printf "%.1f", s / secs }' "$1" "$2"
}

# --- playing, side by side with mpv ---
mkdir -p "$WORK/app"
echo "program and mpv: playing $URL, ${WARMUP}s warm-up, then ${SECS}s measured..." >&2
"$BIN" --appdir "$WORK/app" "$URL" >"$WORK/program.log" 2>&1 &
KPID=$!
PIDS+=($KPID)
mpv --no-config --no-video --ao=null --really-quiet "$URL" >/dev/null 2>&1 &
MPID=$!
PIDS+=($MPID)
sleep "$WARMUP"
for p in $KPID $MPID; do kill -0 "$p" 2>/dev/null || { echo "program.sh: a player ended early" >&2; cat "$WORK/program.log" >&2; exit 1; }; done
threads $KPID >"$WORK/k0"
K0=$(ticks $KPID) M0=$(ticks $MPID)
sleep "$SECS"
K1=$(ticks $KPID) M1=$(ticks $MPID)
threads $KPID >"$WORK/k1"
KRSS=$(rss_mb $KPID) MRSS=$(rss_mb $MPID)
echo "program threads while playing:" >&2
per_thread "$WORK/k0" "$WORK/k1" "$SECS"
stop_all

# --- idle: the window shown, nothing playing ---
rm -rf "$WORK/app" && mkdir -p "$WORK/app"
echo "program: idle window, ${IDLE_WARMUP}s warm-up, then ${IDLE_SECS}s measured..." >&2
"$BIN" --appdir "$WORK/app" >"$WORK/idle.log" 2>&1 &
IPID=$!
PIDS+=($IPID)
sleep "$IDLE_WARMUP"
kill -0 $IPID 2>/dev/null || { echo "program.sh: the idle program ended early" >&2; cat "$WORK/idle.log" >&2; exit 1; }
threads $IPID >"$WORK/i0"
I0=$(ticks $IPID)
sleep "$IDLE_SECS"
I1=$(ticks $IPID)
threads $IPID >"$WORK/i1"
IRSS=$(rss_mb $IPID)
echo "program threads while idle:" >&2
per_thread "$WORK/i0" "$WORK/i1" "$IDLE_SECS"
IWAKE=$(wakeups "$WORK/i0" "$WORK/i1" "$IDLE_SECS")
stop_all

awk -v k="$((K1 - K0))" -v m="$((M1 - M0))" -v secs="$SECS" -v tick="$TICK" -v krss="$KRSS" -v mrss="$MRSS" \
    -v i="$((I1 - I0))" -v isecs="$IDLE_SECS" -v iwake="$IWAKE" -v irss="$IRSS" \
    -v table="${KESTROVA_BENCH_TABLE:-}" 'BEGIN {
  kc = k / tick * 60 / secs; mc = m / tick * 60 / secs; ic = i / tick * 60 / isecs
  cr = mc > 0 ? kc / mc : 0; mr = mrss > 0 ? krss / mrss : 0
  printf "Whole program playing the station: CPU %.2f s per minute   mpv %.2f s   ratio %.2f (goal <= 0.6)\n", kc, mc, cr
  printf "Resident memory while playing:     program %.1f MB   mpv %.1f MB   ratio %.2f (goal <= 0.8)\n", krss, mrss, mr
  printf "Idle window (nothing playing):     CPU %.2f s per minute, %.1f wake-ups a second (goal <= 5), %.1f MB resident\n", ic, iwake, irss
  if (table != "") {
    printf "whole program playing: CPU per minute\t%.2f s\t%.2f s (mpv --no-video --ao=null)\t%.2f\t<= 0.6\n", kc, mc, cr >> table
    printf "whole program playing: resident memory\t%.1f MB\t%.1f MB (mpv)\t%.2f\t<= 0.8\n", krss, mrss, mr >> table
    printf "idle window: CPU per minute\t%.2f s\t\t\t\n", ic >> table
    printf "idle window: wake-ups per second\t%.1f\t\t\t<= 5\n", iwake >> table
  }
}'
