#!/usr/bin/env bash
# Runs one fuzz target for a fixed time from a fixed seed. New inputs go to a corpus
# folder in the build tree; the committed seeds (if any) are only read.
set -euo pipefail
target=$1 work=$2 seeds=$3 seconds=$4
mkdir -p "$work"
dirs=("$work")
[ -d "$seeds" ] && dirs+=("$seeds")
export QT_QPA_PLATFORM=offscreen
# Qt keeps a few allocations until exit on purpose; leaks are not what these look for.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$target" -seed=1 -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
     -artifact_prefix="$work/" -print_final_stats=1 "${dirs[@]}"
