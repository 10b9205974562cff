# Sourced by the desktop benchmarks: `source desktop_session.sh "$0" "$@"`.
# Without a display, runs the calling script again under a virtual X server. With one, makes a
# scratch folder `$work` (removed on exit after `on_exit`, which the caller may set) holding the
# home, config and runtime folders, so that no user setting or running instance takes part; and
# gives the helpers that wait for a process to settle.

if [ -z "${DISPLAY:-}" ]; then
  # -noreset: a desktop's X server keeps running between programs (its window manager and panels stay
  # connected); by default Xvfb resets when its last client leaves, and the next start would wait for that.
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$@"
fi

work="$(mktemp -d)"
on_exit=":"
trap 'eval "$on_exit"; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"

# CPU ticks (user + system) the process has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Waits until the process has used under a third of a core for a second: whatever it was
# loading or parsing is done (an idle program still takes some CPU time).
wait_idle() {
  local before after
  for _ in $(seq 600); do
    before=$(cpu_ticks "$1")
    sleep 1
    after=$(cpu_ticks "$1")
    [ $((after - before)) -le 33 ] && return 0
  done
  echo "still busy after 10 minutes" >&2
  return 1
}
