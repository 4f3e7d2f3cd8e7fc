#!/bin/sh
# speech-dispatcher's logging output module runs this for each utterance (desktop.mjs): a
# line "S, time, text" when it starts, then as long as espeak-ng would take to say it (the
# terminal screen reader tests' pacing), then "E, time". An utterance that Orca cuts short is
# killed on the way and has no "E".
log="$QUARVENTO_SPEECH_LOG"
printf 'S\t%s\t%s\n' "$(date +%s.%N)" "$(printf '%s' "$1" | tr '\n\t' '  ')" >>"$log"
QUARVENTO_SPEECH_LOG='' QUARVENTO_SPEECH_PACE=1 QUARVENTO_SPEECH_PACE_CACHE="$log.lengths" \
  "$(dirname "$0")/../screen_reader/speak_utterance.sh" "$1"
printf 'E\t%s\n' "$(date +%s.%N)" >>"$log"
