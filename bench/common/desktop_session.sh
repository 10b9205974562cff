# Sourced by the desktop benchmarks: `source desktop_session.sh "$0" "$@"`.
# Without a display, runs the calling script again under a virtual X server. With one, makes a
# scratch folder `$work` (removed on exit after `on_exit`, which the caller may set) holding the
# home, config and runtime folders, so that no user setting or running instance takes part.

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
