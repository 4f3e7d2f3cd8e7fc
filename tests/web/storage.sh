#!/bin/sh
# The browser storage's checks in headless chromium: the probe page is built here, the
# program's site must be there already (scripts/web.sh). Closes with "... out of N".
set -eu
cd "$(dirname "$0")"
./build-storage-probe.sh
exec node storage.mjs "$@"
