#!/usr/bin/env bash
# Runs one fuzz target for a fixed time from a fixed seed. New inputs go to a corpus
# folder in the build tree; the committed seeds (if any) are only read.
#
# The target runs with its own temporary folder (TMPDIR), in shared memory where the
# machine has it so the files a target writes for each input cost no disk. What a
# target makes it removes by the time it exits: anything left there, or named after
# the target's process in /dev/shm, fails the run (and is removed all the same).
set -euo pipefail
target=$1 work=$2 seeds=$3 seconds=$4
mkdir -p "$work"
dirs=("$work")
[ -d "$seeds" ] && dirs+=("$seeds")
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$base/kalmora-fuzz.XXXXXX")
mkdir "$scratch/tmp"
touch "$scratch/started"
pid= running=
# Entries of /dev/shm named after the target's process and made during this run.
shm_left() {
  [ -n "$pid" ] && [ -d /dev/shm ] && find /dev/shm -maxdepth 1 -newer "$scratch/started" -regex ".*[-_.]$pid" "$@"
  return 0
}
cleanup() {
  [ -n "$running" ] && kill "$pid" 2>/dev/null
  shm_left -exec rm -rf {} +
  rm -rf "$scratch"
  return 0
}
trap cleanup EXIT
trap 'exit 143' TERM INT
export TMPDIR=$scratch/tmp
# Qt keeps its runtime folder there too when the session names none (it would make one
# in the temporary folder).
mkdir -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR=$scratch/runtime
export QT_QPA_PLATFORM=offscreen
# Qt keeps a few allocations until exit on purpose; leaks are not what these look for.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$target" -seed=1 -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$work/" -print_final_stats=1 "${dirs[@]}" &
pid=$! running=1
status=0
wait "$pid" || status=$?
running=
[ "$status" -eq 0 ] || exit "$status"

left=$(find "$scratch/tmp" -mindepth 1 -maxdepth 1; shm_left)
if [ -n "$left" ]; then
  echo "the fuzz target left behind what it made:" >&2
  echo "$left" >&2
  exit 1
fi
