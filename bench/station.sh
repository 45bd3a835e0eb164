# Sourced by the benchmark scripts: a working folder and the local station
# (titles every 10 s) for one run, both removed on exit, and a CPU reader.
#   WORK   the working folder          URL   the station's stream
WORK=$(mktemp -d /tmp/kestrova-bench-XXXXXX)
chmod 0711 "$WORK"   # icecast runs as another user and must reach its log folder below
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cleanup() { tests/station/station stop --dir "$WORK/station" >/dev/null 2>&1 || true; rm -rf "$WORK"; }
trap cleanup EXIT
URL=$(tests/station/station start --port "$PORT" --dir "$WORK/station" --title-every 10 | head -n 1)

children_cpu() {  # user+sys CPU seconds of this shell's finished children, read from `times` output in $1
  tail -n 1 "$1" | awk '{ split($1,u,"m"); split($2,s,"m"); sub("s","",u[2]); sub("s","",s[2]); print u[1]*60+u[2]+s[1]*60+s[2] }'
}
