#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing, telling
# each one as it is set up (a first install takes a while); then the browser walk's Node
# modules, from its lock file, without any browser (the walk drives Debian's chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(cmake ninja-build g++ clang libclang-rt-dev pkg-config dpkg-dev libncurses-dev libsdl2-dev
          libvterm-dev libgtest-dev hunspell hunspell-it chromium fenrir espeak-ng emscripten nodejs)
# The class folder on a WebDAV server: two servers, the logins' file, the terminal beside them.
packages+=(apache2 apache2-utils rclone tmux)
# The register's printed page looked at as images (pdftoppm, pdfinfo).
packages+=(poppler-utils)
# The register's sheet opened in LibreOffice Calc with Italian settings.
packages+=(libreoffice-calc)
# The files written under an Italian locale (the tests make it_IT.UTF-8 with localedef).
packages+=(locales)
# The lesson checks (scripts/lesson_checks.py).
packages+=(python3)
# Class folders on USB sticks, mounted by the reliability suite: exFAT and FAT through FUSE.
packages+=(exfat-fuse exfatprogs fusefat dosfstools)
# The speech page under Orca in Chromium and Firefox, on a desktop of its own (tests/web/orca.mjs).
packages+=(orca at-spi2-core speech-dispatcher speech-dispatcher-audio-plugins xvfb xdotool x11-xkb-utils dbus firefox-esr)
# The DSA mode's voice: espeak-ng's headers to build it, its library loaded when spoken.
packages+=(libespeak-ng-dev)
# The DSA mode's font in the browser edition, copied into the site (scripts/web.sh).
packages+=(fonts-opendyslexic)
# The site's files precompressed for servers that send them (scripts/web.sh).
packages+=(brotli)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# Some builds of nodejs bring npm with them; Debian's comes apart.
if ! command -v npm >/dev/null; then missing+=(npm); fi
if ((${#missing[@]})); then
  echo "Installo i pacchetti mancanti: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  echo "  leggo l'elenco dei pacchetti..."
  apt-get update -qq
  echo "  scarico i pacchetti con quelli da cui dipendono..."
  # apt's own lines, one for each package as it is set up; errors come through whole.
  apt-get install -y -q "${missing[@]}" |
    awk '/^Setting up / { sub(/:.*/, "", $3); print "  installato: " $3; fflush() }'
  echo "Pacchetti installati."
fi

modules=tests/web/node_modules/.package-lock.json
if [[ ! -f $modules || tests/web/package-lock.json -nt $modules ]]; then
  echo "Installo i moduli di Node della prova nel browser (tests/web)..."
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
