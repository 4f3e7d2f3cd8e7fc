#!/usr/bin/env bash
# Runs every fuzz target of build-sanitize/ for a bounded time over its corpus, all at once:
# each has the same time whatever the number of cores, and the step takes that time only once.
# Usage: scripts/fuzz.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

names=()
for target in build-sanitize/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  names+=("$name")
  mkdir -p "$work/$name/found"
  ASAN_OPTIONS=detect_leaks=0 "$target" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$work/$name/" "$work/$name/found" "fuzz/corpus/$name" \
    >"$work/$name/log" 2>&1 &
  echo $! >"$work/$name/pid"
done

inputs=0
failed=0
for name in "${names[@]}"; do
  log=$work/$name/log
  if ! wait "$(cat "$work/$name/pid")"; then
    tail -40 "$log"
    # The temporary folder goes at exit: the input that failed is kept beside the build.
    mkdir -p build-sanitize/fuzz/found
    cp "$work/$name"/crash-* "$work/$name"/leak-* "$work/$name"/timeout-* build-sanitize/fuzz/found/ 2>/dev/null || true
    echo "Il fuzzing di $name ha trovato un errore; l'input è in build-sanitize/fuzz/found/"
    failed=1
    continue
  fi
  runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || echo 0)
  inputs=$((inputs + runs))
  echo "fuzz $name: $runs inputs in ${seconds}s, nessun errore"
done
[ "$failed" = 0 ] || exit 1
echo "fuzz: $inputs inputs tried in all"
# For the reliability suite's closing line (tests/reliability/report.sh).
echo "input $inputs" >build-sanitize/fuzz/tally.txt
