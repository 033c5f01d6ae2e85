#!/usr/bin/env bash
# Long fuzz runs: every target at once, each for SECONDS (default 1900), in
# the fuzz build (make fuzz-build first). Output goes to OUT (default
# /tmp/rovana-fuzz): a growing corpus, a log and any finding per target; the
# corpora start from the seeds and the kept findings. At most 2 GB of memory
# and 64 KB per input for each target; the scratch tables of a run stay
# under OUT/scratch and are removed as the run goes.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-1900}
OUT=${OUT:-/tmp/rovana-fuzz}
BUILD=${FUZZ_BUILD:-build-fuzz}
mkdir -p "$OUT/scratch"
pids=()
for exe in "$BUILD"/fuzz/fuzz_*; do
  name=$(basename "$exe")
  target=${name#fuzz_}
  mkdir -p "$OUT/corpus/$target" "fuzz/regressions/$target"
  TMPDIR="$OUT/scratch" "$exe" -max_total_time="$SECONDS_PER_TARGET" -timeout=20 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$OUT/$target-" \
    "$OUT/corpus/$target" "$BUILD/fuzz/seeds/$target" "fuzz/regressions/$target" >"$OUT/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for log in "$OUT"/*.log; do
  echo "== $(basename "$log" .log): $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)"
  grep -E 'stat::number_of_executed_units' "$log" || true
done
exit $status
