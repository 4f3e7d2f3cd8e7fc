#!/usr/bin/env bash
# Builds with the default preset and prints every performance figure, one a line, with its
# target where it has one. Sound goes to SDL's dummy driver. Takes about five minutes, the
# last of them the browser edition's size and time to the title (bench/web.sh).
# gtypist, when installed (apt-get install -y gtypist), is measured next to quarvento at rest.
# Usage: bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# The default build leaves the benchmarks out (the tests never run them).
cmake --preset default -DQUARVENTO_BENCH=ON >/dev/null
cmake --build --preset default --target bench_terminal bench_exercise bench_sound bench_rest bench_register bench_yardstick >/dev/null
export SDL_AUDIODRIVER=dummy
build/bench/bench_terminal
build/bench/bench_exercise
build/bench/bench_sound
build/bench/bench_rest
build/bench/bench_register
build/bench/bench_yardstick
bench/web.sh
