#!/usr/bin/env bash
# The register's sheet opened by LibreOffice Calc with Italian settings (headless), also
# with the comma taken as a separator as well: the decimal comma must give a number, the
# Italian date a date of the right day, the accents must stay. Skipped (77) without Calc
# (scripts/install-dependencies.sh installs it). With QUARVENTO_ONLY_THE_PROGRAM set (the
# sanitizer builds), only the program writes the sheets, and Calc opens none.
# Arguments: the quarvento program, the fixture folder, the artifacts folder.
set -euo pipefail
program=$1 fixture=$2 out=$3
only_the_program=${QUARVENTO_ONLY_THE_PROGRAM:-}
soffice=$(command -v soffice || command -v libreoffice || true)
if [[ -z "$soffice" && -z $only_the_program ]]; then
  echo "LibreOffice Calc non c'è: prova saltata"
  exit 77
fi
mkdir -p "$out"
profile=$(mktemp -d)
names=$(mktemp -d)  # pupils whose names look like formulas or numbers
trap 'rm -rf "$profile" "$names"' EXIT
for name in '=1+1' '+39' '-2' '@Pia'; do : >"$names/$name.rec"; done
"$program" --registro "$fixture" --csv "$out/registro.csv" >/dev/null
"$program" --registro "$names" --csv "$out/nomi.csv" >/dev/null
"$program" --registro "$fixture/3B" --al 18/12/2026 --csv "$out/classe.csv" >/dev/null
if [[ -n $only_the_program ]]; then
  for file in registro.csv nomi.csv classe.csv; do
    [[ -s $out/$file ]] || { echo "il programma non ha scritto $file" >&2; exit 1; }
  done
  echo "il programma ha scritto i fogli"
  exit 0
fi
failed=0
# Semicolon only, then semicolon, comma and tab; quote ", UTF-8 (76), from line 1, Italian (1040).
for separators in 59 44/59/9; do
  rm -f "$out/registro.fods"
  timeout 180 "$soffice" --headless "-env:UserInstallation=file://$profile" \
    --infilter="CSV:$separators,34,76,1,,1040" --convert-to fods --outdir "$out" \
    "$out/registro.csv" >/dev/null 2>&1
  sheet="$out/registro.fods"
  grep -q 'office:value-type="float" office:value="2.7"' "$sheet" ||
    { echo "separatori $separators: 2,7 non è diventato il numero 2.7" >&2; failed=1; }
  grep -q 'office:date-value="2026-12-10"' "$sheet" ||
    { echo "separatori $separators: 10/12/2026 non è il 10 dicembre" >&2; failed=1; }
  grep -q 'Élia' "$sheet" ||
    { echo "separatori $separators: l'accento di Élia si è perso" >&2; failed=1; }
  grep -q 'e 3 su 24 (r)' "$sheet" ||
    { echo "separatori $separators: la cella dei tasti deboli si è persa" >&2; failed=1; }
  grep -q 'archivio danneggiato, riga 3' "$sheet" ||
    { echo "separatori $separators: la cella della nota è stata divisa alla virgola" >&2; failed=1; }
  mv "$sheet" "$out/registro-$(tr / - <<<"$separators").fods"
done
# Pupils whose names look like formulas or numbers: text in the sheet, never computed.
rm -f "$out/nomi.fods"
timeout 180 "$soffice" --headless "-env:UserInstallation=file://$profile" \
  --infilter="CSV:59,34,76,1,,1040" --convert-to fods --outdir "$out" "$out/nomi.csv" >/dev/null 2>&1
if grep -q 'table:formula=' "$out/nomi.fods"; then
  echo "un nome è diventato una formula" >&2; failed=1
fi
for name in '=1+1' '+39' '-2' '@Pia'; do
  grep -q "<text:p>&apos;$name</text:p>" "$out/nomi.fods" ||
    { echo "il nome $name non è rimasto testo" >&2; failed=1; }
done
# The class of 3B: its column of pupils to follow, a list's accented name, a percentage.
rm -f "$out/classe.fods"
timeout 180 "$soffice" --headless "-env:UserInstallation=file://$profile" \
  --infilter="CSV:59,34,76,1,,1040" --convert-to fods --outdir "$out" "$out/classe.csv" >/dev/null 2>&1
grep -q '<text:p>fermo da 64 giorni; alla lezione 3, la classe alla 9</text:p>' "$out/classe.fods" ||
  { echo "3B: la cella Da seguire di Marco manca" >&2; failed=1; }
grep -q 'Niccolò Pellegrini' "$out/classe.fods" || { echo "3B: Niccolò si è perso" >&2; failed=1; }
grep -q 'office:value-type="float" office:value="97.8"' "$out/classe.fods" ||
  { echo "3B: la precisione 97,8 non è un numero" >&2; failed=1; }
[[ $failed == 0 ]] && echo "il foglio si apre in Calc con le impostazioni italiane"
exit $failed
