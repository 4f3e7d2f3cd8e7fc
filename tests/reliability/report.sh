#!/usr/bin/env bash
# The reliability suite's closing line: the faults injected and the inputs tried, summed over
# the tally files given (the suite's in each build it ran in, the fuzz targets' own).
# Usage: tests/reliability/report.sh TALLY...; a tally missing counts as nothing.
set -euo pipefail
for tally in "$@"; do
  if [[ -f $tally ]]; then cat "$tally"; fi
done | awk '$1 == "guasti" { faults += $2 } $1 == "input" { inputs += $2 } $1 == "saltati" { skipped += $2 }
  END { printf "affidabilità: %d guasti iniettati, %d input provati, %d prove saltate (file system che la macchina non lascia montare)\n", faults, inputs, skipped }'
