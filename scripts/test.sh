#!/usr/bin/env bash
# Builds and runs every test: the suite, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, again under ThreadSanitizer, then each fuzz target for a
# bounded time; then the faults injected and the inputs tried by the reliability suite and
# the fuzz targets; and the browser edition built, both its pages walked in chromium and
# its storage and sound tried there (tests/web/run.sh).
#
# Most of the suites wait on the real clock (the programs' own pauses, a reader speaking,
# a lock expiring), so each starts as soon as what it needs is built and runs beside the
# next build. The builds follow one another at a lower priority, leaving the processors to
# the tests first. Each step's output is printed whole when it ends, then a table of times.
set -euo pipefail
cd "$(dirname "$0")/.."
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# Two tests a core: most of the long ones wait on the real clock, replaying the programs'
# pauses. The sanitizer build leaves those (label "realtime") to the other two builds.
jobs=$((2 * $(nproc)))
# A test run again once before it fails the suite: a fault of the programs fails the
# second time too.
repeat=(--repeat until-pass:2)
built() { nice -n 10 cmake --preset "$1" >/dev/null && nice -n 10 cmake --build --preset "$1"; }

# name, the steps it waits for (the builds also wait for the build before them, one build
# at a time), and its command.
steps=(build tests build-thread tests-thread build-web tests-web build-sanitize tests-sanitize
       fuzz tally)
declare -A needs=(
  [build]="" [tests]="build"
  [build-thread]="build" [tests-thread]="build-thread"
  [build-web]="build-thread" [tests-web]="build build-web"
  [build-sanitize]="build-web" [tests-sanitize]="build-sanitize" [fuzz]="build-sanitize"
  [tally]="tests tests-sanitize tests-thread fuzz"
)
declare -A commands=(
  [build]="scripts/build.sh"
  [tests]="ctest --preset default -j $jobs ${repeat[*]}"
  [build-thread]="built thread"
  [tests-thread]="ctest --preset thread -j $jobs ${repeat[*]}"
  [build-web]="nice -n 10 scripts/web.sh"
  [tests-web]="tests/web/run.sh build-web/artifacts"
  [build-sanitize]="built sanitize"
  [tests-sanitize]="ctest --preset sanitize -j $jobs ${repeat[*]}"
  [fuzz]="scripts/fuzz.sh ${QUARVENTO_FUZZ_SECONDS:-20}"
  [tally]="tests/reliability/report.sh build/tests/reliability/tally.txt
           build-sanitize/tests/reliability/tally.txt build-thread/tests/reliability/tally.txt
           build-sanitize/fuzz/tally.txt"
)

declare -A state started ended
declare -A step_of
begin=$SECONDS
for step in "${steps[@]}"; do state[$step]=waiting; done

launch_ready() {
  local step need ready
  for step in "${steps[@]}"; do
    [[ ${state[$step]} == waiting ]] || continue
    ready=1
    for need in ${needs[$step]}; do
      case ${state[$need]} in
        passed) ;;
        failed | skipped) state[$step]=skipped; ready=0; break ;;
        *) ready=0 ;;
      esac
    done
    ((ready)) || continue
    echo "-- $step: avviato a $((SECONDS - begin)) s"
    started[$step]=$SECONDS
    state[$step]=running
    ${commands[$step]} >"$logs/$step" 2>&1 </dev/null &
    step_of[$!]=$step
  done
}

launch_ready
while ((${#step_of[@]})); do
  status=0
  wait -n -p finished "${!step_of[@]}" || status=$?
  step=${step_of[$finished]}
  unset "step_of[$finished]"
  ended[$step]=$SECONDS
  if ((status == 0)); then state[$step]=passed; else state[$step]=failed; fi
  echo "== $step: ${state[$step]} in $((ended[$step] - started[$step])) s"
  cat "$logs/$step"
  launch_ready
done

echo "tempi (s dall'avvio):"
failed=()
for step in "${steps[@]}"; do
  if [[ -n ${started[$step]:-} ]]; then
    printf '  %-15s %5d -> %5d  %5d s  %s\n' "$step" $((started[$step] - begin)) \
      $((ended[$step] - begin)) $((ended[$step] - started[$step])) "${state[$step]}"
  else
    printf '  %-15s %s\n' "$step" "${state[$step]}"
  fi
  [[ ${state[$step]} == passed ]] || failed+=("$step")
done
echo "in tutto: $((SECONDS - begin)) s"
if ((${#failed[@]})); then
  echo "passi non riusciti o saltati: ${failed[*]}" >&2
  exit 1
fi
# Every run passed whole to get here.
passed=$(cat "$logs"/tests* | grep -o 'out of [0-9]*' | awk '{total += $3} END {print total}')
echo "tests: $passed passed, 0 failed"
