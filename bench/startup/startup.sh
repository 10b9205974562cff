#!/usr/bin/env bash
# Start-up of `vyr DIR` on a generated 10,000-file folder and, when VYR_BENCH_CORPUS names a
# prepared source tree (scripts/bench --corpus), on that tree; under a virtual X server.
#
#   bench/startup/startup.sh VYR_BINARY [RUNS]
#
# Figures for vyr, medians of RUNS starts:
#   first frame   process start to the first frame presented, which shows the window before the
#                 folder is listed. VYR_EXIT_AFTER_FIRST_FRAME=1 is a measurement aid: the process
#                 ends as soon as that frame has reached the X server, so hyperfine times the
#                 start-up and the end of a process, not a shutdown.
#   traced        launch to the first frame taken by the X server, from vyr's own clock:
#                 VYR_STARTUP_TRACE carries the launch time and vyr prints each start-up phase against
#                 it; the phases' medians follow.
#   listed        launch until the first frame that shows the folder's listing has been presented
#                 (the explorer draws it), each start followed by one `rg --files` process on the same
#                 folder, and the ratio of the two taken per start; in other starts, until the file
#                 finder, opened on the listing with a query (VYR_STARTUP_FINDER_QUERY, a measurement
#                 aid), has its answer, and the resident memory then against that of a window on an
#                 empty folder.
#   mapped window process start to its window being mapped and viewable, polled with xdotool, for
#                 `vyr README.md` (one file). Also taken for another editor on the same file when one
#                 is installed (mousepad, else gedit); install it by hand for the comparison, e.g.
#                 `apt-get install --no-install-recommends mousepad`; it is not a dependency.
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
  # Polled every 5 ms, so the polling takes little from the program it times.
  until xdotool search --onlyvisible --class "$class" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "NaN"
      return
    fi
    sleep 0.005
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

# One start of vyr on folder $1: "<listed ms> <finder answered ms> <resident KiB>", the times since
# launch from vyr's own clock. Listed is when the first frame that shows the listing was presented.
# With a finder query $2 the finder is opened on the listing and typed into, and the memory is taken
# when it has answered; without one the start ends once the listing is presented (the finder's work
# would delay that frame).
listed_run() {
  local folder="$1" query="$2" log="$work/listed.err" pid rss="" until=' listing presented$'
  [ -n "$query" ] && until=' finder answered$'
  : >"$log"
  env ${query:+VYR_STARTUP_FINDER_QUERY="$query"} VYR_STARTUP_TRACE="$(date +%s%N)" "$vyr" "$folder" \
    >/dev/null 2>"$log" &
  pid=$!
  for _ in $(seq 12000); do
    if grep -q "$until" "$log"; then
      rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local listed finder
  listed=$(awk '$4 == "listing" && $5 == "presented" { print $3 }' "$log")
  finder=$(awk '$4 == "finder" && $5 == "answered" { print $3 }' "$log")
  echo "${listed:-NaN} ${finder:-NaN} ${rss:-NaN}"
}

# Milliseconds `rg --files` takes as a process over folder $1, walking as the workspace scan does
# (hidden entries, ignore files also outside a repository).
rg_files_run() {
  local start end
  start=$(date +%s%N)
  rg --files --hidden --no-require-git "$1" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.1f\n", ns / 1e6 }'
}

# Medians of one column of $1: space-separated figures, "NaN" where a start gave none.
column_median() {
  cut -d' ' -f"$2" "$1" | median | awk '{ if ($1 == "NaN") printf "NaN"; else printf "%.2f", $1 }'
}

# $2 starts of vyr on folder $1, each followed by one `rg --files` run in the same moment:
# "<listed ms> <rg ms> <listed / rg>", each the median over the runs (the ratio taken per run).
listed_against_rg() {
  local folder="$1" n="$2" listed rg
  listed_run "$folder" "" >/dev/null  # warm the caches
  command -v rg >/dev/null && rg_files_run "$folder" >/dev/null
  for _ in $(seq "$n"); do
    read -r listed _ _ <<<"$(listed_run "$folder" "")"
    rg="n/a"
    command -v rg >/dev/null && rg=$(rg_files_run "$folder")
    echo "$listed $rg $(ratio "$listed" "$rg")"
  done >"$work/listed.txt"
  echo "$(column_median "$work/listed.txt" 1) $(column_median "$work/listed.txt" 2) $(column_median "$work/listed.txt" 3)"
}

# Medians over $2 starts on folder $1 with the finder query: "<finder ms> <resident KiB>".
finder_medians() {
  local folder="$1" n="$2"
  listed_run "$folder" "$finder_query" >/dev/null  # warm the caches
  for _ in $(seq "$n"); do listed_run "$folder" "$finder_query"; done >"$work/finder.txt"
  echo "$(column_median "$work/finder.txt" 2) $(column_median "$work/finder.txt" 3)"
}

mib() { awk -v k="$1" 'BEGIN { if (k == "NaN") print "NaN"; else printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "NaN" || b == "NaN" || b == "n/a" || b == 0) print "NaN"; else printf "%.2f", a / b }'; }

finder_query="main"
mkdir -p "$work/empty"
echo "== vyr: launch to listed folder against rg --files, and finder answer ($runs runs; an empty folder for memory)"
read -r _ empty_rss <<<"$(finder_medians "$work/empty" 5)"
read -r gen_listed gen_rg gen_ratio <<<"$(listed_against_rg "$dir" "$runs")"
read -r gen_finder gen_rss <<<"$(finder_medians "$dir" "$runs")"
corpus="${VYR_BENCH_CORPUS:-}"
if [ -n "$corpus" ]; then
  corpus_runs=$(((runs + 1) / 2))
  corpus_entries=$(find "$corpus" -mindepth 1 \( -name .git -prune -o -print \) | wc -l)
  read -r tree_listed tree_rg tree_ratio <<<"$(listed_against_rg "$corpus" "$corpus_runs")"
  read -r tree_finder tree_rss <<<"$(finder_medians "$corpus" "$corpus_runs")"
fi

echo "== process start to mapped window ($runs runs each)"
# One file in a folder of its own for both editors: vyr's workspace is then that folder.
mkdir -p "$work/one"
cp "$dir/README.md" "$work/one/README.md"
vyr_mapped=$(mapped_median vyr "$vyr" "$work/one/README.md")
other="" other_mapped=""
for candidate in mousepad gedit; do
  if command -v "$candidate" >/dev/null; then
    other="$candidate"
    other_mapped=$(mapped_median "$candidate" "$candidate" "$work/one/README.md")
    break
  fi
done


echo
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %10s\n' "start-up, 10,000-file folder" "median ms"
printf '%-44s %10s\n' "vyr first frame (before the listing)" "$first_frame"
printf '%-44s %10s\n' "vyr first frame, traced" "$traced"
printf '%-44s %10s\n' "vyr folder listed" "$gen_listed"
printf '%-44s %10s\n' "vyr finder answered \"$finder_query\"" "$gen_finder"
printf '%-44s %10s\n' "rg --files (whole process, same runs)" "$gen_rg"
printf '%-44s %10s\n' "vyr folder listed / rg --files, per run" "$gen_ratio"
printf '%-44s %10s\n' "vyr resident MiB, listed / empty folder" "$(mib "$gen_rss") / $(mib "$empty_rss")"
if [ -n "$corpus" ]; then
  echo
  printf '%-44s %10s\n' "start-up, source tree ($corpus_entries entries)" "median ms"
  printf '%-44s %10s\n' "vyr tree listed" "$tree_listed"
  printf '%-44s %10s\n' "vyr finder answered \"$finder_query\"" "$tree_finder"
  printf '%-44s %10s\n' "rg --files (whole process, same runs)" "$tree_rg"
  printf '%-44s %10s\n' "vyr tree listed / rg --files, per run" "$tree_ratio"
  printf '%-44s %10s\n' "vyr resident MiB, tree listed / empty folder" "$(mib "$tree_rss") / $(mib "$empty_rss")"
  awk -v t="$tree_rss" -v e="$empty_rss" -v n="$corpus_entries" 'BEGIN {
    if (t == "NaN" || e == "NaN") exit
    printf "%-44s %10.1f MiB, %.0f bytes per entry\n", "vyr memory above the empty folder", (t - e) / 1024, (t - e) * 1024 / n
  }'
else
  echo "(VYR_BENCH_CORPUS unset: no source-tree figures; scripts/bench --corpus prepares the tree)"
fi
echo
printf '%-44s %10s\n' "start-up, one file (README.md)" "median ms"
printf '%-44s %10s\n' "vyr mapped window" "$vyr_mapped"
if [ -n "$other" ]; then
  printf '%-44s %10s\n' "$other mapped window" "$other_mapped"
else
  echo "(no mousepad or gedit installed: no comparison)"
fi
