#!/bin/bash
# The built program in an X server of its own: Calculate, then Copy; the
# clipboard must hold the 777 x 425 chart with the red curve on the gradient
# while the program runs; the notice closes; the chart's context menu copies
# the points as text; Exit ends it with status 0.
#
# Usage: e2e_test.sh path/to/kestrova
# Exit status 77 (skipped) when Xvfb, xdotool, xclip or ImageMagick is missing.
set -u

program=${1:?usage: e2e_test.sh path/to/kestrova}

missing=""
for tool in Xvfb xdotool xclip convert identify; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "SKIP: missing$missing (Debian packages xvfb, xdotool, xclip, imagemagick)"
    exit 77
fi

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 300 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
echo "X server on $DISPLAY"

# The default fields are written with a point: run under a locale that reads one.
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
program_pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -n 1)
[ -n "$window" ] || fail "no window named Kestrova; program output: $(cat "$work/program.log")"

# Client coordinates: the centres of "РАССЧИТАТЬ!", "Сохр. в буфер" and "ВЫЙТИ".
xdotool mousemove --window "$window" 592 32 click 1
xdotool mousemove --window "$window" 736 72 click 1

# The notice: the other visible window (names match without regard to case).
notice_window() {
    notice=$(xdotool search --onlyvisible --name '^kestrova$' 2>/dev/null | grep -vx "$window" | head -n 1)
    [ -n "$notice" ]
}
wait_for 1200 notice_window || fail "no notice after Copy"

# Read the clipboard while the program owns it.
read_clipboard() {
    timeout 10 xclip -selection clipboard -t image/png -o >"$work/chart.png" 2>/dev/null && test -s "$work/chart.png"
}
wait_for 100 read_clipboard || fail "no image/png on the clipboard"

size=$(identify -format '%w x %h' "$work/chart.png")
[ "$size" = "777 x 425" ] || fail "clipboard picture is $size, not 777 x 425"

red=$(convert "$work/chart.png" -format %c histogram:info:- | awk '/#FF0000 / { sub(":", "", $1); print $1 }')
[ "${red:-0}" -gt 100 ] || fail "no red curve in the picture (${red:-0} red pixels)"

corners=$(convert "$work/chart.png" -format '%[hex:p{2,0}] %[hex:p{2,424}]' info:-)
[ "$corners" = "80FF80 FFFF00" ] || fail "no gradient from (128, 255, 128) to yellow: corners $corners"
echo "clipboard: $size, $red red pixels, gradient corners $corners"

# Without a window manager nothing has the keyboard: give it to the notice.
xdotool windowfocus --sync "$notice" key Return
notice_closed() { ! xdotool search --onlyvisible --name '^kestrova$' 2>/dev/null | grep -qvx "$window"; }
wait_for 300 notice_closed || fail "the notice did not close on Return"

# A right click in the middle of the chart opens its menu; the first entry,
# "Копировать данные", puts the points on the clipboard as text.
program_windows() { xdotool search --onlyvisible --class '^kestrova$' 2>/dev/null | wc -l; }
xdotool mousemove --window "$window" 404 316 click 3
wait_for 300 eval '[ "$(program_windows)" -ge 2 ]' || fail "no context menu on a right click"
xdotool key Down Return
wait_for 300 eval '[ "$(program_windows)" -eq 1 ]' || fail "the context menu did not close"

read_text() {
    timeout 10 xclip -selection clipboard -t UTF8_STRING -o >"$work/points.txt" 2>/dev/null \
        && head -n 1 "$work/points.txt" | grep -q $'^дни\tметры$'
}
wait_for 100 read_text || fail "no points on the clipboard as text: $(head -c 200 "$work/points.txt")"
lines=$(wc -l <"$work/points.txt")
[ "$lines" -eq 110 ] || fail "the copied text has $lines lines, not 110 (a header and 109 half-sums)"
# The first half-sum of the run at the defaults: at 0.25 days, 26 656 005.38 m.
first=$(sed -n 2p "$work/points.txt")
awk -F '\t' 'NF == 2 && $1 > 0.249 && $1 < 0.251 && $2 > 26656005.37 && $2 < 26656005.39 { ok = 1 } END { exit !ok }' \
    <<<"$first" || fail "first copied point is '$first'"
bad=$(awk -F '\t' 'NR > 1 && !(NF == 2 && $1 ~ /^[0-9.e+-]+$/ && $2 ~ /^[0-9.e+-]+$/)' "$work/points.txt" | head -n 1)
[ -z "$bad" ] || fail "a copied line is not two numbers: '$bad'"
echo "clipboard text: $lines lines, first point $first"

xdotool mousemove --window "$window" 736 32 click 1
wait_for 300 eval '! kill -0 "$program_pid" 2>/dev/null' || fail "Exit did not end the program"
wait "$program_pid"
status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASS: Calculate, Copy, notice, copied points and Exit in a real X server"
