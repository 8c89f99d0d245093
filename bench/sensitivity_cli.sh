#!/bin/bash
# kestrova-run with --sensitivity against a plain run at the defaults (dt 2):
# the two alternate five times, the output to /dev/null, and the least wall
# time of each is shown with their ratio. Run by hand on an idle machine.
#   bench/sensitivity_cli.sh build/cli/kestrova-run [extra options...]
set -euo pipefail
program=$1
shift
least() { sort -g | head -1; }
seconds() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    echo "$EPOCHREALTIME - $start" | bc
}
plain=() sensitivity=()
for _ in 1 2 3 4 5; do
    plain+=("$(seconds "$program" "$@")")
    sensitivity+=("$(seconds "$program" --sensitivity "$@")")
done
p=$(printf '%s\n' "${plain[@]}" | least)
s=$(printf '%s\n' "${sensitivity[@]}" | least)
echo "plain ${p} s, --sensitivity ${s} s, ratio $(echo "scale=3; $s / $p" | bc)"
