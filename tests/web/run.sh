#!/usr/bin/env bash
# The browser edition's suites in headless chromium, side by side (most of their time is the
# programs' own waits): the walk of both pages, the storage, the sound, the class folder on
# two WebDAV servers (two minutes of it wait for a lock to expire; it also runs the terminal
# program of scripts/build.sh), the school's computers (zoom, no keyboard, a US keyboard,
# offline, a USB stick, a tab hidden two minutes, at rest), the DSA mode (font, voice, the
# mode kept and carried by export and import), and the speech page under Orca in
# Chromium and Firefox on desktops of their own. Each prints its own closing line, "... out
# of N" as ctest does; the script fails when any of them fails.
# Two suites a processor run at once (all of them from four processors on). With fewer, the
# sound runs first on its own: its bounds are tens of milliseconds, and other browsers
# starting beside it on two processors hold up its audio past them. Then Orca, given half a
# minute to start its two desktops and browsers before the others start theirs; then the
# rest, the long waits first, the short suites following one another beside them.
# The site must be built first (scripts/web.sh); the storage suite builds its own probe page.
# Usage: tests/web/run.sh [artifacts folder, default build-web/artifacts]
set -euo pipefail
cd "$(dirname "$0")/../.."
artifacts=${1:-build-web/artifacts}
site=build-web/site
rm -rf "$artifacts"
mkdir -p "$artifacts"

# The order they start in. Alone on two processors: Orca 170 s, dav 140, school 135, walk 40,
# sound 33, storage 30, DSA 11.
suites=(sound orca dav school walk storage dsa)
alone=sound
first=orca
head_start=30
at_once=$((2 * $(nproc)))
declare -A commands=(
  [walk]="node tests/web/walk.mjs $site $artifacts"
  [orca]="node tests/web/orca.mjs $site $artifacts"
  [storage]="tests/web/storage.sh"
  [sound]="node tests/web/sound.mjs $site $artifacts"
  [dav]="node tests/web/dav.mjs $site $artifacts build/programs/quarvento"
  [school]="node tests/web/school.mjs $site $artifacts"
  [dsa]="node tests/web/dsa.mjs $site $artifacts"
)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
declare -A pid_of=()
failed=()
# The suite that ended, its log printed whole and kept.
collect() {
  local finished status=0 suite
  wait -n -p finished "${!pid_of[@]}" || status=$?
  suite=${pid_of[$finished]}
  unset "pid_of[$finished]"
  ((status == 0)) || failed+=("$suite")
  cat "$logs/$suite"
  cp "$logs/$suite" "$artifacts/$suite.log"
}
# The next suite that may start now, if any: a slot free and, when the suites run in turns,
# none of them beside the sound.
next_suite() {
  local suite
  ((${#pid_of[@]} < at_once)) || return 1
  suite=${queue[0]}
  if ((at_once < ${#suites[@]})); then
    [[ " ${pid_of[*]} " == *" $alone "* ]] && return 1
    [[ $suite == "$alone" ]] && ((${#pid_of[@]})) && return 1
    [[ -n ${started_first:-} ]] && ((SECONDS < started_first + head_start)) && return 1
  fi
  echo "$suite"
}
queue=("${suites[@]}")
while ((${#queue[@]})); do
  if suite=$(next_suite); then
    ${commands[$suite]} >"$logs/$suite" 2>&1 </dev/null &
    pid_of[$!]=$suite
    queue=("${queue[@]:1}")
    [[ $suite == "$first" ]] && started_first=$SECONDS
  elif [[ -n ${started_first:-} ]] && ((SECONDS < started_first + head_start)); then
    sleep $((started_first + head_start - SECONDS))
  else
    collect
  fi
done
while ((${#pid_of[@]})); do collect; done
if ((${#failed[@]})); then
  echo "prove nel browser fallite: ${failed[*]} (registri in $artifacts)" >&2
  exit 1
fi
