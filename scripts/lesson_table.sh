#!/usr/bin/env bash
# Prints a table of the delivered lessons: phrases, mean length in characters, the share of
# phrases holding a verb form of scripts/lesson_verb_forms.txt, and the share holding the
# lesson's new key twice or more (the space in lesson 1; blank for the Shift and Enter lessons).
set -euo pipefail
cd "$(dirname "$0")/.."
new_keys=" ghioeprtuncmzqvbòàùèì,.'"
printf '%-7s %7s %6s %6s %6s\n' lezione frasi media verbo "2+new"
for lesson in $(seq 1 28); do
  file=$(printf 'data/LIV%02d.FRA' "$lesson")
  key=""
  ((lesson <= 25)) && key=${new_keys:lesson-1:1}
  iconv -f CP437 -t UTF-8 "$file" | tr -d '\r' | sed 's/^"//; s/"$//' |
    LC_ALL=C awk -v lesson="$lesson" -v key="$key" -v verbs=scripts/lesson_verb_forms.txt '
      BEGIN {
        while ((getline line < verbs) > 0) if (line !~ /^#/ && line != "") verb[line] = 1
      }
      {
        phrases++
        line = $0
        characters += length(line) - gsub(/[\200-\277]/, "", line)  # UTF-8 continuation bytes
        words = $0
        gsub(/[,.]/, " ", words)
        gsub(/\047/, "\047 ", words)
        n = split(tolower(words), word, " ")
        for (k = 1; k <= n; k++) if (word[k] in verb) { withVerb++; break }
        if (key != "" && gsub(key == "." ? "\\." : key, "&") >= 2) twice++
      }
      END {
        share = key == "" ? "" : sprintf("%.0f%%", 100 * twice / phrases)
        printf "%-7d %7d %6.1f %5.0f%% %6s\n", lesson, phrases, characters / phrases,
               100 * withVerb / phrases, share
      }'
done
