#!/usr/bin/env bash
# Runs quarventos (or the program given) under the Fenrir screen reader in its
# pseudo-terminal mode, in this terminal, with the settings shipped for schools
# (packaging/fenrir), as a blind pupil hears it: every utterance is appended to the log
# given by QUARVENTO_SPEECH_LOG (default: screen-reader.log here) and, with
# QUARVENTO_SPEECH_VOICE=1, spoken with espeak-ng. Fenrir ends when the program does.
set -euo pipefail
tree="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$tree/build/programs/quarventos}")"
export QUARVENTO_SPEECH_LOG="${QUARVENTO_SPEECH_LOG:-$PWD/screen-reader.log}"
speak="$tree/tests/screen_reader/speak_utterance.sh"
settings="$tree/packaging/fenrir"
exec /usr/bin/fenrir -e -s "$settings/quarventos.conf" \
  -o "general#shell=$program;speech#genericSpeechCommand=$speak fenrirText;general#punctuationProfile=$settings/punteggiatura.conf"
