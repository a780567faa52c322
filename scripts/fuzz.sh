#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer tree (preset "fuzz" = "asan") at the same time, each for
# the given number of seconds (default 30), starting from its seed files (SEEDS in
# fuzz/<name>.cmake). Any crash, sanitizer report, leak, time-out or memory blow-up fails; the
# input that caused it is kept under build-asan/fuzz-findings, each target's log under
# build-asan/fuzz-logs, and the corpus it grew under build-asan/fuzz-corpus.
# Reproduce a finding with: build-asan/bin/<target> build-asan/fuzz-findings/<file>
# TVX_ASAN_DIR names another tree than build-asan.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${TVX_ASAN_DIR:-build-asan}
cmake --preset fuzz -B "$build" >/dev/null
targets=()
for s in "$build"/fuzz/*.seeds; do
  targets+=("$(basename "$s" .seeds)")
done
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz targets configured in $build" >&2
  exit 1
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
. scripts/sanitizer-env.sh

findings=$build/fuzz-findings
logs=$build/fuzz-logs
mkdir -p "$findings" "$logs"
pids=()
for t in "${targets[@]}"; do
  corpus=$build/fuzz-corpus/$t
  mkdir -p "$corpus"
  while IFS= read -r seed; do
    [ -n "$seed" ] || continue
    if [ ! -e "$seed" ]; then
      # A clone without ../shared beside it lacks the shared sample files: start without them.
      echo "$t: seed folder $seed is absent, skipped"
      continue
    fi
    find "$seed" -type f -size -1M -exec cp -n -t "$corpus" {} +
  done <"$build/fuzz/$t.seeds"
  "$build/bin/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$t-" "$corpus" >"$logs/$t.log" 2>&1 &
  pids+=("$!")
done

failed=()
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/${targets[$i]}.log" | grep -o '[0-9]*$' || true)
    echo "${targets[$i]}: no findings (${runs:-?} inputs)"
  else
    failed+=("${targets[$i]}")
  fi
done
for t in "${failed[@]}"; do
  echo "==== $t: finding (log $logs/$t.log)"
  grep -v '^#[0-9]' "$logs/$t.log" | tail -n 60
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs under $findings)" >&2
  exit 1
fi
