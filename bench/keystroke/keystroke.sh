#!/usr/bin/env bash
# Keystroke to frame on the desktop backend, under a virtual X server, timed twice for the same keys
# in the same run:
#   outside  vyr-key-timer (built beside vyr, in bin/) presses each key through the X server's test
#            extension and waits for the window's next drawing to reach the server: everything the
#            user waits for, a key that waited in the X connection while the program was busy too;
#   log      VYR_KEY_LATENCY_LOG=PATH, the program's own measurement aid: per key, from the X
#            server's time stamp on the key press (or, without an X server time, from SDL taking
#            the key off the connection; such lines end in "queue") to the end of the present of
#            the first frame that shows it.
#
#   bench/keystroke/keystroke.sh VYR_BINARY [KEYS]
#
# vyr opens a generated Rust file at its middle line and KEYS keys are typed into it, the next a
# pause after the previous one drew. Two files: 100,000 lines (as the headless keystroke benchmark)
# and about 100 MB, each in a folder that holds little else. A third file of about 200 MB takes
# keys 0.3 s after another program wrote a file beside it, against the same keys with nothing
# written, and reports its peak resident memory over those keys against the settled figure. With
# VYR_BENCH_CORPUS naming a prepared source tree (scripts/bench --corpus), the same keys also go
# into one of its files (the largest source under 300 KB), in the layout that shows the explorer:
# with the tree as the workspace (listed, every folder open in the explorer) and with a copy of the
# file in a folder of its own, interleaved twice. Then keys typed into the file finder over the
# tree, and the CPU time a window at rest uses in 10 s, on the tree against the one-file folder.
# Keys into the 100,000-line file while the program is stopped for 0.3 s show that both figures
# hold a wait in the X connection.
set -euo pipefail

vyr="${1:?usage: keystroke.sh VYR_BINARY [KEYS]}"
keys="${2:-300}"
vyr="$(realpath "$vyr")"
key_timer="${VYR_KEY_TIMER:-$(dirname "$vyr")/../bin/vyr-key-timer}"
[ -x "$key_timer" ] || { echo "no key timer at $key_timer (build the vyr-key-timer target)" >&2; exit 1; }

source "$(dirname "$0")/../common/desktop_session.sh" "$0" "$@"
app_pid=""
on_exit='[ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true'

# The same five-line cycle as the headless render benchmark's Rust source.
rust_source() {
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++) {
      m = i % 5
      if (m == 0) print "fn step_" i "(count: u32) -> u32 {"
      else if (m == 1) print "    // doubles the count and adds the line number"
      else if (m == 2) print "    let label = \"n\"; let factor = 0x2f + count.pow(2);"
      else if (m == 3) print "    count * 2 + " i " // tail"
      else print "}"
    }
  }'
}

# Median, p95 and max of a list of microseconds (the first field of each line); "none" lines are
# keys that drew nothing in time.
summary() {
  awk '$1 == "none" { none++; next } $1 ~ /^[0-9]+$/ { print $1 }
       END { if (none) print "none " none > "/dev/stderr" }' 2>"$work/none" | sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { printf "no samples"; exit }
    printf "%d keys  median %.2f ms  p95 %.2f ms  max %.2f ms", NR, v[int((NR + 1) / 2)] / 1000, v[int((NR * 19 + 19) / 20)] / 1000, v[NR] / 1000
  }'
  [ -s "$work/none" ] && printf '  (%s drew nothing)' "$(cut -d' ' -f2 "$work/none")"
  return 0
}

# One figure from outside and one from the log for the same keys.
report() {
  printf '%-34s outside %s\n' "$1" "$(summary <"$2")"
  printf '%-34s log     %s\n' "" "$(summary <"$3")"
}

# CPU ticks the process has used so far.
# Key names for words, spaces and line breaks, none of them shifted.
key_names() {
  local typed=0 word words=(let value = 42 ";" fn call step count tail)
  while [ "$typed" -lt "$keys" ]; do
    word="${words[$((RANDOM % ${#words[@]}))]} "
    word="${word:0:$((keys - typed))}"
    for ((c = 0; c < ${#word}; c++)); do
      case "${word:c:1}" in
        " ") echo space ;;
        "=") echo equal ;;
        ";") echo semicolon ;;
        *) echo "${word:c:1}" ;;
      esac
    done
    typed=$((typed + ${#word}))
    if [ "$typed" -lt "$keys" ] && [ $((RANDOM % 6)) = 0 ]; then
      echo Return
      typed=$((typed + 1))
    fi
  done
}

# Key names that type queries into the file finder letter by letter and erase each again: every
# letter narrows the last query's matches, every erased one goes back to a query typed before.
finder_key_names() {
  local typed=0 query queries=(schedcore gpudrmi915 ext4inode netcoredev usbhcd mmpagealloc)
  while [ "$typed" -lt "$keys" ]; do
    query="${queries[$((RANDOM % ${#queries[@]}))]}"
    for ((c = 0; c < ${#query}; c++)); do echo "${query:c:1}"; done
    for ((c = 0; c < ${#query}; c++)); do echo BackSpace; done
    typed=$((typed + 2 * ${#query}))
  done
}

# Starts vyr on FILE at LINE from FOLDER (the workspace when FILE lies inside it) and waits until
# it is idle; "full" as LAYOUT leaves the one-file layout a file opens in, so the explorer shows
# the workspace. Sets app_pid and window_id.
start_window() {
  local file="$1" line="$2" folder="$3" log="$4" layout="${5:-}"
  (cd "$folder" && exec env VYR_KEY_LATENCY_LOG="$log" "$vyr" --line "$line" "$file" >/dev/null 2>&1) &
  app_pid=$!
  window_id=$(xdotool search --sync --onlyvisible --class '^vyr$' | head -1)
  xdotool windowfocus --sync "$window_id"
  wait_idle "$app_pid"
  if [ "$layout" = full ]; then
    xdotool key Escape
    wait_idle "$app_pid"
  fi
}

stop_window() {
  kill "$app_pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# measure NAME FILE LINE [FOLDER [LAYOUT]]: keys typed into FILE, opened from FOLDER (default:
# here), in LAYOUT (start_window).
measure() {
  local name="$1" file="$2" line="$3" folder="${4:-.}" layout="${5:-}"
  local log="$work/$name.log"
  : >"$log"
  start_window "$file" "$line" "$folder" "$log" "$layout"
  # Warm-up: the first keys fill the glyph cache; the parse of the edit settles.
  xdotool type --delay 50 "warm "
  wait_idle "$app_pid"
  : >"$log"
  # The same keys timed from outside; the pause lets the parse of each edit settle.
  mapfile -t names < <(key_names)
  "$key_timer" --window "$window_id" --pause 50 "${names[@]}" >"$work/$name.outside" 2>/dev/null
  sleep 1
  stop_window
  report "$name" "$work/$name.outside" "$log"
}

# measure_finder NAME FILE LINE FOLDER: keys typed into the file finder over FOLDER's files
# (finder_key_names), in the window as the user meets it.
measure_finder() {
  local name="$1" file="$2" line="$3" folder="$4"
  local log="$work/$name.log"
  : >"$log"
  start_window "$file" "$line" "$folder" "$log" full
  xdotool key ctrl+p
  # Warm-up: the first rows fill the glyph cache.
  xdotool type --delay 50 "warm"
  xdotool key --delay 50 BackSpace BackSpace BackSpace BackSpace
  wait_idle "$app_pid"
  : >"$log"
  mapfile -t names < <(finder_key_names)
  "$key_timer" --window "$window_id" --pause 50 "${names[@]}" >"$work/$name.outside" 2>/dev/null
  sleep 1
  stop_window
  report "$name" "$work/$name.outside" "$log"
}

# measure_idle NAME FILE LINE FOLDER: the CPU time the window uses in 10 s at rest, once its
# workspace is listed and its file read and coloured (from /proc: user and system time).
measure_idle() {
  local name="$1" file="$2" line="$3" folder="$4"
  start_window "$file" "$line" "$folder" /dev/null full
  sleep 2
  local before after
  before=$(cpu_ticks "$app_pid")
  sleep 10
  after=$(cpu_ticks "$app_pid")
  stop_window
  printf '%-34s idle 10 s: %.2f CPU s\n' "$name" "$(echo "($after - $before) / $(getconf CLK_TCK)" | bc -l)"
}

# KiB of a process's resident memory: "VmHWM" (its peak so far) or "VmRSS" (now).
resident_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# Keys in a large clean file while another program writes a file nothing shows, 0.3 s before
# each key, against the same keys with nothing written; the peak resident memory over the
# written keys against the settled figure before them. The keys move the cursor (Down, then Up):
# typed text would make the tab dirty, and a dirty tab is never read again.
measure_beside_writes() {
  local name="$1" file="$2" line="$3" folder="$4"
  local log="$work/$name.log" quiet="$work/$name.quiet.log"
  : >"$log"
  (cd "$folder" && exec env VYR_KEY_LATENCY_LOG="$log" "$vyr" --line "$line" "$file" >/dev/null 2>&1) &
  app_pid=$!
  local id
  id=$(xdotool search --sync --onlyvisible --class '^vyr$' | head -1)
  xdotool windowfocus --sync "$id"
  wait_idle "$app_pid"
  xdotool key --delay 50 Down Up Down Up
  wait_idle "$app_pid"
  local settled
  settled=$(resident_kb "$app_pid" VmRSS)
  echo 5 >"/proc/$app_pid/clear_refs"  # the peak from here on, not the open's
  : >"$log"
  local outside="$work/$name.outside" quiet_outside="$work/$name.quiet.outside"
  : >"$quiet_outside"
  for i in $(seq "$keys"); do
    sleep 0.5
    "$key_timer" --window "$id" --pause 0 "$( ((i % 2)) && echo Down || echo Up)" >>"$quiet_outside" 2>/dev/null
  done
  sleep 1
  cp "$log" "$quiet"  # the program keeps the log open: copied, then emptied in place
  : >"$log"
  : >"$outside"
  for i in $(seq "$keys"); do
    echo "$i" >"$folder/unrelated-$((i % 3)).txt"
    sleep 0.3
    "$key_timer" --window "$id" --pause 0 "$( ((i % 2)) && echo Down || echo Up)" >>"$outside" 2>/dev/null
    sleep 0.2
  done
  sleep 1
  local peak
  peak=$(resident_kb "$app_pid" VmHWM)
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  rm -f "$folder"/unrelated-*.txt
  report "$name, nothing written" "$quiet_outside" "$quiet"
  report "$name, after a write" "$outside" "$log"
  printf '%-34s settled %d MB, peak %d MB (%.2fx)\n' "$name" $((settled / 1024)) $((peak / 1024)) \
    "$(echo "$peak / $settled" | bc -l)"
}

# Keys pressed while the program is stopped (SIGSTOP) for 0.3 s, the way a long task on its UI
# thread holds it: the key waits in the X connection, and both figures must hold that wait.
measure_stalled() {
  local name="$1" file="$2" line="$3"
  local log="$work/$name.log" outside="$work/$name.outside"
  : >"$log"
  env VYR_KEY_LATENCY_LOG="$log" "$vyr" --line "$line" "$file" >/dev/null 2>&1 &
  app_pid=$!
  local id
  id=$(xdotool search --sync --onlyvisible --class '^vyr$' | head -1)
  xdotool windowfocus --sync "$id"
  wait_idle "$app_pid"
  xdotool key --delay 50 Down Up Down Up
  sleep 1
  : >"$log"
  : >"$outside"
  for i in $(seq "$((keys < 30 ? keys : 30))"); do
    kill -STOP "$app_pid"
    (sleep 0.3 && kill -CONT "$app_pid") &
    "$key_timer" --window "$id" --pause 0 "$( ((i % 2)) && echo Down || echo Up)" >>"$outside" 2>/dev/null
    wait $!
    sleep 0.2
  done
  sleep 1
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  report "$name" "$outside" "$log"
}

rust_source 100000 >"$work/lines_100k.rs"
rust_source 3200000 >"$work/large_100mb.rs"
echo "files: lines_100k.rs $(du -m "$work/lines_100k.rs" | cut -f1) MB, large_100mb.rs $(du -m "$work/large_100mb.rs" | cut -f1) MB"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== keystroke to presented frame, $keys keys each"
measure "100,000 lines" "$work/lines_100k.rs" 50000
measure_stalled "100,000 lines, stopped 0.3 s" "$work/lines_100k.rs" 50000
measure "100 MB (3,200,000 lines)" "$work/large_100mb.rs" 1600000
mkdir -p "$work/large"
rust_source 6400000 >"$work/large/large_200mb.rs"
measure_beside_writes "200 MB" "large_200mb.rs" 3200000 "$work/large"
corpus="${VYR_BENCH_CORPUS:-}"
# The tree's file to type into: its largest C, C++ or Rust source under 300 KB (outside .git), at
# its middle line; on the kernel tree a file of the size of kernel/sched/core.c.
tree_file=""
if [ -n "$corpus" ]; then
  tree_file=$(cd "$corpus" && find . -name .git -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.rs' \) \
    -size -300k -printf '%s %P\n' | sort -n | tail -1 | cut -d' ' -f2-)
fi
if [ -n "$tree_file" ]; then
  name="$(basename "$tree_file")"
  line=$(( $(wc -l <"$corpus/$tree_file") / 2 + 1 ))
  mkdir -p "$work/one"
  cp "$corpus/$tree_file" "$work/one/$name"
  echo "source tree: $corpus, $(find "$corpus" -mindepth 1 | wc -l) entries; file $tree_file"
  echo "(both in the full layout, the explorer showing the workspace)"
  measure "$name, one-file workspace" "$name" "$line" "$work/one" full
  measure "$name, source tree open" "$tree_file" "$line" "$corpus" full
  measure "$name, one-file again" "$name" "$line" "$work/one" full
  measure "$name, source tree again" "$tree_file" "$line" "$corpus" full
  echo "== the file finder over the tree's files, queries typed and erased ($keys keys; the tree's typing above)"
  measure_finder "file finder, source tree" "$tree_file" "$line" "$corpus"
  echo "== a window at rest"
  measure_idle "$name, one-file workspace" "$name" "$line" "$work/one"
  measure_idle "$name, source tree open" "$tree_file" "$line" "$corpus"
elif [ -n "$corpus" ]; then
  echo "(no C, C++ or Rust source under 300 KB in $corpus: no source-tree figures)"
else
  echo "(VYR_BENCH_CORPUS unset: no source-tree figures; scripts/bench --corpus prepares the tree)"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
