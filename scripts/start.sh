#!/usr/bin/env bash
# Builds and starts a program in run/, a working folder of its own that git ignores, so
# pupil archives never land among the sources. "quarventos" starts the speech variant.
# On a new machine the packages and the build take a minute or two: each step says so.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-quarvento}
case "$program" in
  quarvento | quarventos) ;;
  *) echo "Uso: scripts/start.sh [quarvento | quarventos]" >&2; exit 2 ;;
esac
echo "Preparo $program: controllo i pacchetti, poi compilo (la prima volta ci vuole un po')."
scripts/install-dependencies.sh
echo "Configuro la compilazione..."
cmake --preset default >/dev/null
echo "Compilo $program..."
cmake --build --preset default --target "$program"
echo "Avvio $program."
mkdir -p run
cd run
exec "../build/programs/$program"
