#!/usr/bin/env bash
# Builds and runs every test: the suite, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, again under ThreadSanitizer, then each fuzz target for a
# bounded time; then the faults injected and the inputs tried by the reliability suite and
# the fuzz targets; and the browser edition built, both its pages walked in chromium and
# its storage and sound tried there (tests/web/run.sh).
#
# Much of the suite waits on the real clock (the programs' own pauses replayed, a reader
# speaking, a lock expiring, the sound output keeping time, a program ending at a signal)
# and holds bounds on it; the builds and the fuzz targets only need processor time. So
# every test starts as soon as what it needs is built and runs at normal priority; the
# builds, one after the other in the order that lets the longest waits start first, at a
# lower one; the fuzz targets lowest, filling what is left. Each step's output is printed
# whole when it ends, then a table of its times and the processor time it used.
set -euo pipefail
cd "$(dirname "$0")/.."
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
cores=$(nproc)
# The real-time tests (label "realtime") mostly sleep: four a core. The others, two a core:
# many of them wait too (on programs they kill, on mounted folders).
waiting_jobs=$((4 * cores))
jobs=$((2 * cores))
# A test run again once before it fails the suite: a fault of the programs fails the
# second time too.
repeat=(--repeat until-pass:2)
built() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1"; }

# name, the steps it waits for, its priority (nice) and its command. The builds also wait
# for the build before them: default (everything else needs its tools and programs), web
# (the browser suites are the longest wait), thread (its real-time tests), sanitize (only
# processor time after it).
steps=(build tests-realtime tests build-web tests-web build-thread tests-thread-realtime
       tests-thread build-sanitize tests-sanitize fuzz tally)
declare -A needs=(
  [build]="" [tests-realtime]="build" [tests]="build"
  [build-web]="build" [tests-web]="build build-web"
  [build-thread]="build-web" [tests-thread-realtime]="build-thread" [tests-thread]="build-thread"
  [build-sanitize]="build-thread" [tests-sanitize]="build-sanitize" [fuzz]="build-sanitize"
  [tally]="tests tests-realtime tests-thread tests-thread-realtime tests-sanitize fuzz"
)
# Steps that wait for others to end, passed or not: the ThreadSanitizer's real-time tests
# would take from the browser suites the processor time their bounds need, and the other way
# round.
declare -A after=(
  [tests-thread-realtime]="tests-web"
)
declare -A priority=(
  [build]=10 [build-web]=10 [build-thread]=10 [build-sanitize]=10 [fuzz]=15
)
declare -A commands=(
  [build]="scripts/build.sh"
  [tests-realtime]="ctest --preset default -L realtime -j $waiting_jobs ${repeat[*]}"
  [tests]="ctest --preset default -LE realtime -j $jobs ${repeat[*]}"
  [build-web]="env QUARVENTO_JOBS=${QUARVENTO_JOBS:-$((cores + 2))} scripts/web.sh"
  [tests-web]="tests/web/run.sh build-web/artifacts"
  [build-thread]="built thread"
  [tests-thread-realtime]="ctest --preset thread -L realtime -j $waiting_jobs ${repeat[*]}"
  [tests-thread]="ctest --preset thread -LE realtime -j $jobs ${repeat[*]}"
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
own_niceness=$(nice)
for step in "${steps[@]}"; do state[$step]=waiting; done

# A step in a subshell of its own, at its priority; its processor time (its children's, as
# `times` reports them) is kept beside its log.
run_step() {
  local step=$1 status=0
  renice -n $((own_niceness + ${priority[$step]:-0})) -p "$BASHPID" >/dev/null
  ${commands[$step]} >"$logs/$step" 2>&1 </dev/null || status=$?
  # Not in a pipeline: its subshell would count no children.
  times >"$logs/$step.cpu"
  return "$status"
}

# The children's line of `times`, "0m1.250s 0m0.500s" -> 2
cpu_seconds() {
  local user sys
  { read -r _ && read -r user sys; } <"$1" || return 0
  awk -v u="$user" -v s="$sys" 'function sec(t, m) { gsub(",", ".", t); split(t, m, /[ms]/); return m[1] * 60 + m[2] }
    BEGIN { printf "%d", sec(u) + sec(s) + 0.5 }'
}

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
    for need in ${after[$step]:-}; do
      [[ ${state[$need]} == waiting || ${state[$need]} == running ]] && ready=0
    done
    ((ready)) || continue
    echo "-- $step: avviato a $((SECONDS - begin)) s"
    started[$step]=$SECONDS
    state[$step]=running
    run_step "$step" &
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

echo "tempi (s dall'avvio; tempo di processore in s, su $cores processori):"
failed=()
for step in "${steps[@]}"; do
  if [[ -n ${started[$step]:-} ]]; then
    printf '  %-22s %5d -> %5d  %5d s  cpu %5s s  %s\n' "$step" $((started[$step] - begin)) \
      $((ended[$step] - begin)) $((ended[$step] - started[$step])) \
      "$(cpu_seconds "$logs/$step.cpu")" "${state[$step]}"
  else
    printf '  %-22s %s\n' "$step" "${state[$step]}"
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
