#!/usr/bin/env bash
# Start-up of `vyr DIR` on a generated 10,000-file folder, under a virtual X server.
#
#   bench/startup/startup.sh VYR_BINARY [RUNS]
#
# Figures for vyr, medians of RUNS starts:
#   first frame   process start to the first frame presented. VYR_EXIT_AFTER_FIRST_FRAME=1 is a
#                 measurement aid: the process ends as soon as that frame has reached the X server,
#                 so hyperfine times the start-up and the end of a process, not a shutdown.
#   traced        launch to the first frame taken by the X server, from vyr's own clock:
#                 VYR_STARTUP_TRACE carries the launch time and vyr prints each start-up phase against
#                 it; the phases' medians follow.
#   mapped window process start to its window being mapped and viewable, polled with xdotool.
# The second figure is also taken for another editor when one is installed (mousepad, else gedit;
# they open files, not folders, so they get the folder's README.md). Install it by hand for the
# comparison, e.g. `apt-get install --no-install-recommends mousepad`; it is not a dependency.
set -euo pipefail

vyr="${1:?usage: startup.sh VYR_BINARY [RUNS]}"
runs="${2:-20}"
vyr="$(realpath "$vyr")"

source "$(dirname "$0")/../common/desktop_session.sh" "$0" "$@"
bus_pid=""
on_exit='[ -n "$bus_pid" ] && kill "$bus_pid" || true'

# 100 folders of 100 small source files, and a README at the top.
dir="$work/project"
for d in $(seq -w 0 99); do
  mkdir -p "$dir/src/mod$d"
  for f in $(seq -w 0 99); do
    printf 'pub fn f%s() -> u32 {\n    %s\n}\n' "$f" "$((10#$f))" >"$dir/src/mod$d/file$f.rs"
  done
done
printf '# project\n\nA generated folder of 10,000 files.\n' >"$dir/README.md"
# A private session bus for the run, so that no editor waits for one or hands over to another.
if command -v dbus-daemon >/dev/null; then
  bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=1)"
  export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")"
  bus_pid="$(sed -n 2p <<<"$bus")"
fi
echo "folder: $(find "$dir" -type f | wc -l) files"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Milliseconds from starting "$@" until a viewable window of X class $class exists; then ends it.
time_to_mapped_window() {
  local class="$1"
  shift
  local start end pid
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --class "$class" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "NaN"
      return
    fi
  done
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Wait for the window to go, so the next start does not find it.
  while xdotool search --onlyvisible --class "$class" >/dev/null 2>&1; do sleep 0.01; done
  echo $(((end - start) / 1000))
}

mapped_median() {
  local class="$1"
  shift
  for _ in 1 2; do time_to_mapped_window "$class" "$@" >/dev/null; done  # warm the caches
  for _ in $(seq "$runs"); do time_to_mapped_window "$class" "$@"; done | median | awk '{ printf "%.1f", $1 / 1000 }'
}

echo "== vyr: process start to first presented frame (hyperfine, $runs runs)"
hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/first_frame.json" \
  "env VYR_EXIT_AFTER_FIRST_FRAME=1 $vyr $dir"
first_frame=$(python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' \
  "$work/first_frame.json")

echo "== vyr: start-up phases ($runs runs, ms since launch)"
for i in $(seq "$runs"); do
  VYR_EXIT_AFTER_FIRST_FRAME=1 VYR_STARTUP_TRACE="$(date +%s%N)" "$vyr" "$dir" 2>&1 >/dev/null | grep '^vyr: startup ' || true
done >"$work/phases.txt"
python3 - "$work/phases.txt" <<'PY'
import collections, statistics, sys
phases = collections.OrderedDict()
for line in open(sys.argv[1]):
    _, _, ms, name = line.rstrip("\n").split(" ", 3)
    phases.setdefault(name, []).append(float(ms))
for name, values in phases.items():
    print("%8.1f  %s" % (statistics.median(values), name))
PY
traced="n/a"  # a build without the trace prints no phases
if grep -q ' first frame on the display$' "$work/phases.txt"; then
  traced=$(grep ' first frame on the display$' "$work/phases.txt" | awk '{ print $3 }' | median)
fi

echo "== process start to mapped window ($runs runs each)"
vyr_mapped=$(mapped_median vyr "$vyr" "$dir")
other="" other_mapped=""
for candidate in mousepad gedit; do
  if command -v "$candidate" >/dev/null; then
    other="$candidate"
    other_mapped=$(mapped_median "$candidate" "$candidate" "$dir/README.md")
    break
  fi
done

echo
printf '%-34s %10s\n' "start-up, 10,000-file folder" "median ms"
printf '%-34s %10s\n' "vyr first frame" "$first_frame"
printf '%-34s %10s\n' "vyr first frame, traced" "$traced"
printf '%-34s %10s\n' "vyr mapped window" "$vyr_mapped"
if [ -n "$other" ]; then
  printf '%-34s %10s\n' "$other mapped window" "$other_mapped"
else
  echo "(no mousepad or gedit installed: no comparison)"
fi
