#!/usr/bin/env bash
# Autopilot soak: plays levels 1, 10, 20 and 30 with two ships over a few seeds, each to its end,
# and fails on a non-zero exit or any sanitizer report. Usage: scripts/soak.sh path/to/novaline [seeds]
set -euo pipefail
bin=$1
seeds=${2:-4}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
runs=0
failed=0
for level in 1 10 20 30; do
  for ship in 1 5; do
    for seed in $(seq 1 "$seeds"); do
      runs=$((runs + 1))
      log="$tmp/run.log"
      if ! "$bin" --headless --level "$level" --ship "$ship" --seed "$seed" --autopilot --seconds 600 \
           --settings "$tmp/settings-$runs.json" --screenshot "$tmp/last.png" --report > "$log" 2>&1 ||
         grep -qE "runtime error|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer" "$log"; then
        failed=$((failed + 1))
        echo "soak: level $level ship $ship seed $seed failed:"
        tail -n 40 "$log"
      fi
    done
  done
done
echo "soak: $runs runs, $failed with a crash or a sanitizer report"
[ "$failed" -eq 0 ]
