#!/usr/bin/env bash
# The register's page of the class fixture (3B) opened in headless chromium: it must render
# without a console error, with every pupil in the rendered page, and print on A4 (a PDF,
# whose first pages are kept as PNG when pdftoppm is there, to be looked at); the
# certificates print too. Everything stays in the artifacts folder. With
# QUARVENTO_ONLY_THE_PROGRAM set (the sanitizer builds), only the program writes them.
# Arguments: the quarvento program, the fixture folder, the artifacts folder, chromium.
set -euo pipefail
program=$1 fixture=$2/3B out=$3 chromium=${4:-}
only_the_program=${QUARVENTO_ONLY_THE_PROGRAM:-}
if [[ -z "$chromium" || ! -x "$chromium" ]]; then chromium=$(command -v chromium || true); fi
if [[ -z "$chromium" && -z $only_the_program ]]; then
  echo "chromium non c'è: lo installa scripts/install-dependencies.sh" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out"
"$program" --registro "$fixture" --al 18/12/2026 --html "$out/registro.html" --csv "$out/registro.csv" \
  --attestati "$out/attestati.html" >"$out/registro.txt"
if [[ -n $only_the_program ]]; then
  for file in registro.html registro.csv attestati.html registro.txt; do
    [[ -s $out/$file ]] || { echo "il programma non ha scritto $file" >&2; exit 1; }
  done
  echo "il programma ha scritto la pagina, il foglio e gli attestati"
  exit 0
fi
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
for name in registro attestati; do
  timeout 120 "$chromium" "${flags[@]}" --no-pdf-header-footer --print-to-pdf="$out/$name.pdf" \
    "file://$out/$name.html" >/dev/null 2>>"$out/console.log"
done

failed=0
if grep -E "Uncaught|:CONSOLE|Failed to load resource" "$out/console.log"; then
  echo "la pagina ha dato errori nella console del browser" >&2
  failed=1
fi
# Every pupil with figures has a section of its own; the rest are lines of the table.
for name in "Alice Bassi" "Elena Fabbri" "Marco Ferri" "Niccolò Pellegrini" Ospite; do
  grep -q "<h2>$name</h2>" "$out/dom.html" || { echo "manca $name nella pagina resa" >&2; failed=1; }
done
for name in "Pietro Gatti" "Rita Longo" "Lorenzo Serra"; do
  grep -q "<tr class=\"una-riga\"><td>$name</td>" "$out/dom.html" ||
    { echo "$name non è una riga della tabella" >&2; failed=1; }
done
[[ $(grep -o "<svg " "$out/dom.html" | wc -l) == 38 ]] || { echo "i grafici resi non sono 38" >&2; failed=1; }
# A PNG whose header says 794 pixels wide.
signature=$(od -An -tx1 -N8 "$out/registro-a4.png" | tr -d ' \n')
width=$(od -An -tu1 -j16 -N4 "$out/registro-a4.png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
[[ $signature == 89504e470d0a1a0a && $width == 794 ]] ||
  { echo "la schermata non è un PNG largo 794 (firma $signature, larghezza $width)" >&2; failed=1; }
# Printed on A4 (595 x 842 points): the class table first, then a page for each of 19 pupils;
# a certificate a page.
for pdf in registro:20 attestati:19; do
  file=$out/${pdf%%:*}.pdf least=${pdf##*:}
  head -c 5 "$file" | grep -q '%PDF-' || { echo "$file non è un PDF" >&2; failed=1; continue; }
  pages=$(grep -ac '/Type /Page$\|/Type /Page[^s]' "$file" || true)
  if command -v pdfinfo >/dev/null; then
    pages=$(pdfinfo "$file" | awk '/^Pages:/ {print $2}')
    pdfinfo "$file" | grep -q 'Page size: *59[45].* x 84[12].*(A4)' || { echo "$file non è in A4" >&2; failed=1; }
  fi
  (( pages >= least )) || { echo "$file ha $pages pagine, meno di $least" >&2; failed=1; }
done
if command -v pdftoppm >/dev/null; then
  pdftoppm -r 70 -png -f 1 -l 3 "$out/registro.pdf" "$out/registro-stampa"
  pdftoppm -r 50 -png -f 1 -l 1 "$out/attestati.pdf" "$out/attestati-stampa"
fi
[[ $failed == 0 ]] && echo "pagina resa e stampata senza errori; pagine in $out"
exit $failed
