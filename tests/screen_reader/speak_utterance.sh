#!/bin/sh
# Fenrir's speech command: appends the utterance to $QUARVENTO_SPEECH_LOG, one a line, and
# with QUARVENTO_SPEECH_VOICE=1 speaks it with espeak-ng in Italian. With
# QUARVENTO_SPEECH_PACE=1 it takes as long as espeak-ng would take to say it, without a sound
# card, so that utterances queue up behind each other as they do for a pupil.
text="$1"
if [ -n "$QUARVENTO_SPEECH_LOG" ]; then
  printf '%s\n' "$text" | tr '\n' ' ' | sed 's/ *$//' >>"$QUARVENTO_SPEECH_LOG"
  printf '\n' >>"$QUARVENTO_SPEECH_LOG"
fi
if [ "$QUARVENTO_SPEECH_VOICE" = 1 ]; then
  exec espeak-ng -v it -s 175 -- "$text"
fi
if [ "$QUARVENTO_SPEECH_PACE" = 1 ]; then
  # With QUARVENTO_SPEECH_PACE_CACHE, a file of lengths already measured (seconds, a tab, the
  # text): readers say the same keys and words again and again, and espeak-ng takes 20 ms of
  # processor time to measure one.
  cache="$QUARVENTO_SPEECH_PACE_CACHE"
  key=$(printf '%s' "$text" | tr '\n\t' '  ')
  seconds=
  if [ -n "$cache" ] && [ -f "$cache" ]; then
    seconds=$(KEY="$key" awk -F '\t' '$2 == ENVIRON["KEY"] { print $1; exit }' "$cache")
  fi
  if [ -z "$seconds" ]; then
    # 16-bit mono at 22050 Hz: the sound's length from the size of its data.
    bytes=$(espeak-ng -v it -s 175 --stdout -- "$text" | wc -c)
    seconds=$(awk -v b="$bytes" 'BEGIN { printf "%.2f", (b > 44 ? b - 44 : 0) / 44100 }')
    if [ -n "$cache" ]; then printf '%s\t%s\n' "$seconds" "$key" >>"$cache"; fi
  fi
  exec sleep "$seconds"
fi
