#!/usr/bin/env bash
# Many paths handed over at once to a running window, under a virtual X server.
#
#   bench/handover/handover.sh VYR_BINARY [DISTINCT] [PATHS]
#
# vyr runs on a generated folder of DISTINCT small files (default 3,000); a second `vyr` hands it
# PATHS absolute paths (default 20,000) in one message, as the shell command hands them over
# (`vyr --open-documents PATH...`): the DISTINCT files over and over, each round in another order.
# Meanwhile xdotool types a key every 50 ms.
#   opened       the hand-over until recent.toml lists, newest first, the last 50 distinct files
#                of the message: the window has opened every file and recorded it.
#   key latency  for each typed key, the X server's stamp on the press to the end of the present
#                of the first frame that shows it (VYR_KEY_LATENCY_LOG, as the keystroke benchmark).
set -euo pipefail

vyr="${1:?usage: handover.sh VYR_BINARY [DISTINCT] [PATHS]}"
distinct="${2:-3000}"
total="${3:-20000}"
vyr="$(realpath "$vyr")"

source "$(dirname "$0")/../common/desktop_session.sh" "$0" "$@"
app_pid=""
typist_pid=""
on_exit='[ -n "$typist_pid" ] && kill "$typist_pid" 2>/dev/null; [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true'

dir="$work/project"
for ((i = 0; i < distinct; i++)); do
  sub="$dir/src/mod$((i / 100))"
  mkdir -p "$sub"
  printf 'pub fn f%d() -> u32 {\n    %d\n}\n' "$i" "$i" >"$sub/file$i.rs"
done
printf '# project\n' >"$dir/README.md"

# Rounds of the distinct files, each shuffled with its own seed, cut at $total paths.
paths_file="$work/paths"
: >"$paths_file"
for ((round = 0; $(wc -l <"$paths_file") < total; round++)); do
  find "$dir/src" -type f | sort | shuf --random-source=<(yes "$round") >>"$paths_file"
done
head -n "$total" "$paths_file" >"$paths_file.cut"
mapfile -t paths <"$paths_file.cut"
# The last 50 distinct keys of the message, newest first, as recent.toml will list them.
expected="$(tac "$paths_file.cut" | awk '!seen[$0]++' | awk 'NR <= 50' | sed "s|^$dir/||" | paste -sd' ')"

recent_front() {
  awk -F'= ' -v ws="\"$dir\"" '$1 == ws " " { print $2 }' "$XDG_CONFIG_HOME/vyr/recent.toml" 2>/dev/null |
    tr -d '[]"' | sed 's/, /\n/g' | awk 'NR <= 50' | paste -sd' '
}
median_p90() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "no samples"; exit }
    printf "%d keys  median %.2f ms  p90 %.2f ms  max %.2f ms\n", NR, v[int((NR + 1) / 2)] / 1000, v[int((NR * 9 + 9) / 10)] / 1000, v[NR] / 1000
  }'
}

echo "folder: $distinct files; message: ${#paths[@]} paths"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
log="$work/keys.log"
: >"$log"
(cd "$dir" && exec env VYR_KEY_LATENCY_LOG="$log" "$vyr" README.md >/dev/null 2>&1) &
app_pid=$!
id=$(xdotool search --sync --onlyvisible --class '^vyr$' | head -1)
xdotool windowfocus --sync "$id"
wait_idle "$app_pid"
: >"$log"

start=$(date +%s%N)
(cd "$dir" && "$vyr" --open-documents "${paths[@]}" >/dev/null 2>&1)
handed=$(date +%s%N)
(for _ in $(seq 600); do xdotool type --delay 50 "x"; done) &
typist_pid=$!
opened=""
limit=$((start + 180 * 1000000000))
while [ "$(date +%s%N)" -lt "$limit" ]; do
  if [ "$(recent_front)" = "$expected" ]; then
    opened=$(date +%s%N)
    break
  fi
  sleep 0.05
done
kill "$typist_pid" 2>/dev/null || true
wait "$typist_pid" 2>/dev/null || true
typist_pid=""
printf 'hand-over (second vyr process)  %.0f ms\n' "$(((handed - start) / 1000000))"
if [ -n "$opened" ]; then
  printf 'opened                          %.0f ms\n' "$(((opened - start) / 1000000))"
else
  echo "opened                          not within 180 s"
fi
printf 'key latency while opening       %s\n' "$(median_p90 <"$log")"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
