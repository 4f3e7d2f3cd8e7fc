#!/usr/bin/env bash
# The register's page opened in headless chromium: it must render without a console error,
# with every pupil in the rendered page; a screenshot at A4 width (794 px at 96 dpi) is
# kept beside the page, the sheet and the terminal table, in the artifacts folder.
# Arguments: the quarvento program, the fixture folder, the artifacts folder, chromium.
set -euo pipefail
program=$1 fixture=$2 out=$3 chromium=${4:-}
if [[ -z "$chromium" || ! -x "$chromium" ]]; then chromium=$(command -v chromium || true); fi
if [[ -z "$chromium" ]]; then
  echo "chromium non c'è: lo installa scripts/install-dependencies.sh" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out"
"$program" --registro "$fixture" --html "$out/registro.html" --csv "$out/registro.csv" >"$out/registro.txt"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync "--user-data-dir=$profile")
if [[ $(id -u) == 0 ]]; then flags+=(--no-sandbox); fi
page="file://$out/registro.html"
timeout 120 "$chromium" "${flags[@]}" --enable-logging=stderr --v=0 --dump-dom "$page" \
  >"$out/dom.html" 2>"$out/console.log"
timeout 120 "$chromium" "${flags[@]}" --enable-logging=stderr --v=0 \
  --screenshot="$out/registro-a4.png" --window-size=794,1123 "$page" >/dev/null 2>>"$out/console.log"

failed=0
if grep -E "Uncaught|:CONSOLE|Failed to load resource" "$out/console.log"; then
  echo "la pagina ha dato errori nella console del browser" >&2
  failed=1
fi
for name in "Anna Bianchi" bruno Carla "Élia" Guasto Vecchio Vuoto; do
  grep -q "<h2>$name</h2>" "$out/dom.html" || { echo "manca $name nella pagina resa" >&2; failed=1; }
done
[[ $(grep -o "<svg " "$out/dom.html" | wc -l) == 14 ]] || { echo "i grafici resi non sono 14" >&2; failed=1; }
# A PNG whose header says 794 pixels wide.
signature=$(od -An -tx1 -N8 "$out/registro-a4.png" | tr -d ' \n')
width=$(od -An -tu1 -j16 -N4 "$out/registro-a4.png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
[[ $signature == 89504e470d0a1a0a && $width == 794 ]] ||
  { echo "la schermata non è un PNG largo 794 (firma $signature, larghezza $width)" >&2; failed=1; }
[[ $failed == 0 ]] && echo "pagina resa senza errori; schermata in $out/registro-a4.png"
exit $failed
