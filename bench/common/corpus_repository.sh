#!/usr/bin/env bash
# Prints the path of a repository holding the benchmarks' source tree (the argument) as one
# commit, making it first when needed: a copy of the tree under the cache folder, `git init`,
# everything it does not ignore added and committed. VYR_BENCH_GIT_REPO, when set, names a
# repository prepared already and is printed as it is.
set -euo pipefail

if [ -n "${VYR_BENCH_GIT_REPO:-}" ]; then
  echo "$VYR_BENCH_GIT_REPO"
  exit 0
fi

tree="${1:?usage: corpus_repository.sh TREE}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/vyr-bench"
repo="$cache/$(basename "$tree")-repo"
stamp="$repo.ready"

if [ -f "$stamp" ]; then
  echo "$repo"
  exit 0
fi

echo "corpus: committing $tree into $repo (once)" >&2
mkdir -p "$cache"
scratch="$(mktemp -d "$cache/repo.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cp -a "$tree/." "$scratch/"
export GIT_AUTHOR_NAME=bench GIT_AUTHOR_EMAIL=bench@localhost GIT_COMMITTER_NAME=bench GIT_COMMITTER_EMAIL=bench@localhost
git -C "$scratch" init -q -b main
git -C "$scratch" add -A
git -C "$scratch" commit -q -m "source tree"
rm -rf "$repo" "$stamp"
mv "$scratch" "$repo"
touch "$stamp"
echo "$repo"
