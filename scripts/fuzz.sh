#!/usr/bin/env bash
# Runs every fuzz target of build-sanitize/ for a bounded time over its corpus.
# Usage: scripts/fuzz.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
inputs=0
for target in build-sanitize/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  corpus=fuzz/corpus/$name
  work=$(mktemp -d)
  log=$work/log
  if ! ASAN_OPTIONS=detect_leaks=0 "$target" -max_total_time="$seconds" -max_len=4096 \
       -artifact_prefix="$work/" "$work" "$corpus" >"$log" 2>&1; then
    tail -40 "$log"
    echo "Il fuzzing di $name ha trovato un errore: $(ls "$work"/crash-* "$work"/leak-* 2>/dev/null)"
    exit 1
  fi
  runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || echo 0)
  inputs=$((inputs + runs))
  echo "fuzz $name: $runs inputs in ${seconds}s, nessun errore"
  rm -rf "$work"
done
echo "fuzz: $inputs inputs tried in all"
# For the reliability suite's closing line (tests/reliability/report.sh).
echo "input $inputs" >build-sanitize/fuzz/tally.txt
