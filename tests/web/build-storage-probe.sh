#!/bin/sh
# Builds the page that drives the browser storage alone: the program's WebStorage and
# web/site/storage.js, without the rest of the program, into build-web/storage-probe/.
set -eu
cd "$(dirname "$0")/../.."
out=build-web/storage-probe
mkdir -p "$out"
export NODE_PATH=/usr/share/nodejs
em++ -std=c++20 -O1 -fexceptions -Wall -Wextra -Wpedantic -I. \
  tests/web/storage_probe.cpp tests/support/storage_contract.cpp web/web_storage.cpp console/storage.cpp console/console_error.cpp text/cp437.cpp text/field_reader.cpp \
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web \
  -o "$out/storage_probe.js"
cp tests/web/storage_probe.html "$out/index.html"
cp web/site/storage.js "$out/storage.js"
