#!/bin/bash
# A 200-run sweep at the default step, killed (SIGKILL) halfway through with
# --resume and then resumed: prints the wall and processor times of the
# uninterrupted sweep, of the killed one and of the resumption, the runs
# kept at the kill, and whether the resumed file equals the uninterrupted one.
#
# Usage: bench/resume_halfway.sh path/to/kestrova-run [jobs]   (jobs: 6 by default)
# Not a test: it prints figures.
set -u

program=${1:?usage: resume_halfway.sh path/to/kestrova-run [jobs]}
jobs=${2:-6}
sweep=(--sweep angle=0:6.2832:200 --smooth --jobs "$jobs")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TIMEFORMAT='%R s wall, %U s user'

# Distinct curves run1, run2, ... among the kept rows.
kept_runs() { grep -a -o '^run[0-9]*,' "$1" | sort -u | wc -l; }

exec 2>&1
echo "uninterrupted:"
time "$program" "${sweep[@]}" --output "$work/whole.csv"
whole_seconds=$( { TIMEFORMAT=%R; time "$program" "${sweep[@]}" --output "$work/again.csv"; } 2>&1 )
cmp -s "$work/whole.csv" "$work/again.csv" || echo "two uninterrupted sweeps differ"

half=$(awk -v s="$whole_seconds" 'BEGIN { print s / 2 }')
echo "killed after ${half} s:"
time {
    "$program" "${sweep[@]}" --resume --output "$work/study.csv" &
    pid=$!
    sleep "$half"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
}
kept=$(kept_runs "$work/study.csv.resume")
echo "runs kept: $kept of 200, left to compute: $((200 - kept))"

echo "resumed:"
time "$program" "${sweep[@]}" --resume --output "$work/study.csv"
if cmp -s "$work/whole.csv" "$work/study.csv"; then
    echo "resumed output equals the uninterrupted one: $(stat -c %s "$work/study.csv") bytes"
else
    echo "resumed output DIFFERS"
fi
[ -e "$work/study.csv.resume" ] && echo "the kept runs were not removed"
exit 0
