#!/usr/bin/env bash
# Builds and starts a program in run/, a working folder of its own that git ignores, so
# pupil archives never land among the sources. "quarventos" starts the speech variant.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-quarvento}
scripts/build.sh >/dev/null
mkdir -p run
cd run
exec "../build/programs/$program"
