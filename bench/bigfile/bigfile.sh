#!/usr/bin/env bash
# Opening a large file: time to the first screen of its text and peak resident memory, vyr beside
# `vim -u NONE` in the same run, under a virtual X server.
#
#   bench/bigfile/bigfile.sh VYR_BINARY [RUNS]
#
# Generates Rust source of 200 MB and of 1 GiB in a scratch folder (not timed), each in a folder
# of its own, which is vyr's workspace. Each file is opened RUNS times (default 3) by each
# program, interleaved; first_text.py says how each figure is taken. vyr's peak memory is also
# taken with a stand-in Rust language server on PATH that takes the whole text (quiet_server.py).
set -euo pipefail

vyr="${1:?usage: bigfile.sh VYR_BINARY [RUNS]}"
runs="${2:-3}"
vyr="$(realpath "$vyr")"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/../common/desktop_session.sh" "$0" "$@"
command -v vim >/dev/null || { echo "vim is not installed: no comparison"; exit 1; }

# Twelve-line functions with comments, literals and nesting, numbered so no two are alike, until
# the file holds `bytes` bytes.
rust_source() {
  awk -v bytes="$1" 'BEGIN {
    written = 0
    for (i = 0; written < bytes; i++) {
      m = i % 12; k = int(i / 12)
      if (m == 0) line = "/// Applies step " k " to the running total and reports overflow."
      else if (m == 1) line = "pub fn step_" k "(total: &mut u64, input: &[u8]) -> Result<usize, StepError> {"
      else if (m == 2) line = "    let mut seen = 0usize; // bytes taken so far"
      else if (m == 3) line = "    for (index, byte) in input.iter().enumerate() {"
      else if (m == 4) line = "        if *byte == b'"'"'\\n'"'"' { continue; }"
      else if (m == 5) line = "        *total = total.checked_add(u64::from(*byte) * " (k % 977) ").ok_or(StepError::Overflow { at: index })?;"
      else if (m == 6) line = "        seen += 1;"
      else if (m == 7) line = "    }"
      else if (m == 8) line = "    log::debug!(\"step_" k " took {} bytes\", seen);"
      else if (m == 9) line = "    Ok(seen)"
      else if (m == 10) line = "}"
      else line = ""
      print line
      written += length(line) + 1
    }
  }'
}

mkdir -p "$work/200mb" "$work/1gb"
rust_source 200000000 >"$work/200mb/large.rs"
rust_source 1073741824 >"$work/1gb/large.rs"
echo "files: $(du -m "$work/200mb/large.rs" | cut -f1) MB and $(du -m "$work/1gb/large.rs" | cut -f1) MB, $(nproc) cores"
mkdir -p "$work/server"
printf '#!/bin/sh\nexec python3 %q\n' "$here/quiet_server.py" >"$work/server/rust-analyzer"
chmod +x "$work/server/rust-analyzer"
SERVER_PATH="$work/server" python3 "$here/first_text.py" "$vyr" "$runs" "$work/200mb/large.rs" "$work/1gb/large.rs"
