#!/usr/bin/env bash
# The browser edition's figures: what a pupil's browser fetches (the wasm and its
# JavaScript, as served and as gzip would send them), and the time from opening a page to its
# title screen, both in the walk of tests/web and over 10 loads of each page.
# Usage: bench/web.sh (bench/run.sh calls it)
set -euo pipefail
cd "$(dirname "$0")/.."
walk=$(mktemp -d)
trap 'rm -rf "$walk"' EXIT
scripts/web.sh >"$walk/build.log" 2>&1 || { cat "$walk/build.log"; exit 1; }
site=build-web/site
figure() { printf '%-11s %-52s %10.1f %s\n' "$@"; }
kilobytes() { awk -v bytes="$1" 'BEGIN { printf "%.1f", bytes / 1024 }'; }
wasm=$(stat -c %s "$site/quarvento.wasm")
js=$(stat -c %s "$site/quarvento.js")
figure web "quarvento.wasm" "$(kilobytes "$wasm")" KB
figure web "quarvento.js" "$(kilobytes "$js")" KB
figure web "wasm + js" "$(kilobytes $((wasm + js)))" KB
zipped=$(( $(gzip -9c "$site/quarvento.wasm" | wc -c) + $(gzip -9c "$site/quarvento.js" | wc -c) ))
figure web "wasm + js, gzip -9 (as a compressing server sends)" "$(kilobytes "$zipped")" KB
others=0
for file in "$site"/*; do
  case $file in
    *quarvento.wasm|*quarvento.js|*.gz|*.br|*-chiavetta.html) ;;
    *) others=$((others + $(stat -c %s "$file")));;
  esac
done
figure web "the rest of the site (pages, scripts, style)" "$(kilobytes "$others")" KB
figure web "quarvento-chiavetta.html (one page, program inside)" "$(kilobytes "$(stat -c %s "$site/quarvento-chiavetta.html")")" KB
node tests/web/walk.mjs "$site" "$walk" >"$walk/walk.log" || { cat "$walk/walk.log"; exit 1; }
cat "$walk/figures.txt"
node tests/web/walk.mjs --title-starts 10 "$site" "$walk"
