#!/usr/bin/env bash
# Prints the path of the benchmarks' real source tree, preparing it first when needed: the
# Linux kernel sources from Debian, unpacked into a cache folder shared by every checkout.
# Debian's top-level .gitignore ends with two packaging rules ("/*" and "!/debian/") that
# ignore the whole tree; they are dropped, so the tree is listed as its own repository would be.
# VYR_BENCH_CORPUS, when set, names an already prepared tree and is printed as it is.
set -euo pipefail

if [ -n "${VYR_BENCH_CORPUS:-}" ]; then
  echo "$VYR_BENCH_CORPUS"
  exit 0
fi

package=linux-source-6.1
tarball="/usr/src/$package.tar.xz"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/vyr-bench"
tree="$cache/$package"
stamp="$tree.ready"  # beside the tree, so that it is no file of the workspace

if [ -f "$stamp" ]; then
  echo "$tree"
  exit 0
fi

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ! -f "$tarball" ]; then
  echo "corpus: installing $package" >&2
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$package" >/dev/null
fi

echo "corpus: unpacking $tarball into $cache" >&2
mkdir -p "$cache"
scratch="$(mktemp -d "$cache/unpack.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
tar -xJf "$tarball" -C "$scratch"
ignore="$scratch/$package/.gitignore"
if [ "$(tail -n 2 "$ignore")" = $'/*\n!/debian/' ]; then
  head -n -2 "$ignore" >"$ignore.new"
  mv "$ignore.new" "$ignore"
fi
rm -rf "$tree" "$stamp"
mv "$scratch/$package" "$tree"
touch "$stamp"
echo "$tree"
