#!/usr/bin/env bash
# Builds the browser edition into build-web/site/: the two pages, their scripts and one
# quarvento.js + quarvento.wasm for both. Static files only; serve the folder as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
if ! command -v emcmake >/dev/null; then
  echo "Per il sito serve emscripten: apt-get install emscripten" >&2
  exit 1
fi
# Debian's emcc finds its own JavaScript modules only through NODE_PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# -O2: of -O2, -O3, -Os and -Oz it gave the smallest wasm (-Os and -Oz grow it by 8 %
# under ASYNCIFY's instrumentation), and the program is never short of speed.
# emcmake tells its command line on stderr: only a failure's output is shown.
if ! configured=$(emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
                    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
                    -DQUARVENTO_FRONT_ENDS=OFF -DQUARVENTO_TESTS=OFF -DQUARVENTO_WEB=ON 2>&1); then
  echo "$configured" >&2
  exit 1
fi
cmake --build build-web --target quarvento_web quarvento_web_register -j "${QUARVENTO_JOBS:-6}"
site=build-web/site
rm -rf "$site"
mkdir -p "$site"
cp -r web/site/. "$site"/
cp build-web/web/quarvento.js build-web/web/quarvento.wasm "$site"/
cp build-web/web/quarvento_registro.js build-web/web/quarvento_registro.wasm "$site"/
# The DSA mode's font, Debian's, with its licence (CC-BY 3.0 and Bitstream Vera's), which
# asks to travel with it.
dyslexic=/usr/share/fonts/woff/opendyslexic
mkdir -p "$site/fonts"
cp "$dyslexic/OpenDyslexic-Regular.woff" "$dyslexic/OpenDyslexic-Bold.woff" "$site/fonts/"
cp /usr/share/doc/fonts-opendyslexic/copyright "$site/fonts/OpenDyslexic-LICENZA.txt"

# The pages for a USB stick, each one file with the program inside.
node scripts/web_single_page.mjs "$site" index.html quarvento-chiavetta.html
node scripts/web_single_page.mjs "$site" quarventos.html quarventos-chiavetta.html

# What the service worker keeps: the site's files (not the USB pages, which are downloads),
# under a version that changes with any of them.
kept=()
while IFS= read -r file; do kept+=("$file"); done < <(
  cd "$site" && find . -type f ! -name sw.js ! -name '*-chiavetta.html' -printf '%P\n' | LC_ALL=C sort)
version=$(cd "$site" && cat "${kept[@]}" | sha256sum | cut -c1-16)
list=$(printf '"%s", ' "${kept[@]}")
list=${list%, }
sed -i -e "s|\"@VERSION@\"|\"$version\"|" -e "s|\\[\"@FILES@\"\\]|[$list]|" "$site/sw.js"
grep -q '@VERSION@\|@FILES@' "$site/sw.js" && { echo "sw.js: versione o elenco non scritti" >&2; exit 1; }

# Precompressed copies for servers that send them as they are (nginx gzip_static and
# brotli_static, Apache with its rewrite rules): the same bytes, smaller on the way.
while IFS= read -r file; do
  gzip -9 -n -k -f "$file"
  brotli -q 11 -k -f "$file"
done < <(find "$site" -type f \( -name '*.html' -o -name '*.js' -o -name '*.css' -o -name '*.wasm' \))

# The sizes the README tells, as a browser receives the program (index.html, its scripts and
# style, quarvento.wasm) from a plain server, with gzip and with brotli.
sent=(index.html quarvento.css quarvento.wasm)
for script in $(grep -o 'src="[^"]*"' "$site/index.html" | cut -d'"' -f2); do sent+=("$script"); done
bytes() { local total=0 file; for file; do total=$((total + $(stat -c %s "$site/$file"))); done; echo "$total"; }
kilobytes() { echo $((($1 + 512) / 1024)); }
plain=$(bytes "${sent[@]}")
gzipped=$(bytes "${sent[@]/%/.gz}")
brotlied=$(bytes "${sent[@]/%/.br}")
echo "index.html con il programma: $(kilobytes "$plain") kB, $(kilobytes "$gzipped") kB con gzip, $(kilobytes "$brotlied") kB con brotli"
echo "Sito pronto in $site"
