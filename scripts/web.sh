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
echo "Sito pronto in $site"
