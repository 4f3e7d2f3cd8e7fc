#!/usr/bin/env bash
# Builds and runs every test: the suite, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, again under ThreadSanitizer, then each fuzz target for a
# bounded time; then the faults injected and the inputs tried by the reliability suite and
# the fuzz targets; last, the browser edition built, both its pages walked in chromium and
# its storage and sound tried there (tests/web/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
results=$(mktemp)
trap 'rm -f "$results"' EXIT
# Two tests a core: most of the long ones wait on the real clock, replaying the programs'
# pauses. The sanitizer build leaves those (label "realtime") to the other two builds.
jobs=$((2 * $(nproc)))
# A test run again once before it fails the suite: under that load Fenrir, reading the
# pseudo-terminal as it comes, now and then takes a screen drawn in two pieces for a blank
# one. A fault of the programs fails the second time too.
repeat=(--repeat until-pass:2)
scripts/build.sh
ctest --preset default -j "$jobs" "${repeat[@]}" | tee -a "$results"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$jobs" "${repeat[@]}" | tee -a "$results"
cmake --preset thread >/dev/null
cmake --build --preset thread
ctest --preset thread -j "$jobs" "${repeat[@]}" | tee -a "$results"
scripts/fuzz.sh "${QUARVENTO_FUZZ_SECONDS:-20}"
tests/reliability/report.sh build/tests/reliability/tally.txt \
  build-sanitize/tests/reliability/tally.txt build-thread/tests/reliability/tally.txt \
  build-sanitize/fuzz/tally.txt
scripts/web.sh
tests/web/run.sh build-web/artifacts | tee -a "$results"
# Every run passed whole to get here (a failure ends the script above).
passed=$(grep -o 'out of [0-9]*' "$results" | awk '{total += $3} END {print total}')
echo "tests: $passed passed, 0 failed"
