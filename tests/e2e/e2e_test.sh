#!/bin/bash
# The built program in an X server of its own: Calculate, then Copy; the
# clipboard must hold the 777 x 425 chart with the red curve on the gradient
# while the program runs; the notice closes; the chart's context menu copies
# the points as text; Exit ends it with status 0.
# Then under a window manager (openbox), a run at a step of 0.01 s (about a
# minute): two seconds in, the window repaints after being covered and after
# a resize, the chart holds points and their number grows, and a close
# request ends the program within a second with status 0.
#
# Usage: e2e_test.sh path/to/kestrova
# Exit status 77 (skipped) when Xvfb, xdotool, xclip or ImageMagick is
# missing, or, after the first part has passed, openbox or wmctrl.
set -u

program=${1:?usage: e2e_test.sh path/to/kestrova}

# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
require_tools "xvfb, xdotool, xclip, imagemagick" Xvfb xdotool xclip convert identify
start_x_server 1024x768x24
echo "X server on $DISPLAY"

# The default fields are written with a point: run under a locale that reads one.
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
program_pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -n 1)
[ -n "$window" ] || fail "no window named Kestrova; program output: $(cat "$work/program.log")"

# Client coordinates: the centres of "РАССЧИТАТЬ!", "Сохр. в буфер" and "ВЫЙТИ".
xdotool mousemove --window "$window" 592 32 click 1

# The notice: the other visible window (names match without regard to case).
notice_window() {
    notice=$(xdotool search --onlyvisible --name '^kestrova$' 2>/dev/null | grep -vx "$window" | head -n 1)
    [ -n "$notice" ]
}
# Copy takes no click while the run goes on: click until it answers.
copy_answers() {
    xdotool mousemove --window "$window" 736 72 click 1
    wait_for 5 notice_window
}
wait_for 240 copy_answers || fail "no notice after Copy"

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

# Waits up to $1 tenths of a second for the program to end after $2, and
# checks that it ended with status 0.
program_ends() {
    wait_for "$1" eval '! kill -0 "$program_pid" 2>/dev/null' || fail "$2 did not end the program in time"
    wait "$program_pid"
    local status=$?
    program_pid=""
    [ "$status" -eq 0 ] || fail "after $2 the program ended with status $status"
}

xdotool mousemove --window "$window" 736 32 click 1
program_ends 300 "Exit"
echo "pass: Calculate, Copy, notice, copied points and Exit in a real X server"

missing=""
for tool in openbox wmctrl xmessage xwininfo; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "SKIP the long run under a window manager: missing$missing (Debian packages openbox, wmctrl, x11-utils)"
    exit 77
fi

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wait_for 100 eval 'wmctrl -m >/dev/null 2>&1' || fail "openbox did not start: $(cat "$work/openbox.log")"

LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
program_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -n 1)
[ -n "$window" ] || fail "no window under openbox; program output: $(cat "$work/program.log")"
# The frame is on once openbox has set its extents.
wait_for 100 eval 'xprop -id "$window" _NET_FRAME_EXTENTS | grep -q "= 1, 1, 20, 5"' \
    || fail "openbox gave the window no frame"

# The step field (Edit2) to 0.01, then Calculate.
xdotool mousemove --window "$window" 204 34 click 1 key ctrl+a type 0.01
xdotool mousemove --window "$window" 592 32 click 1
sleep 2

# The colour at client coordinates (x, y) of the window as the screen shows it.
client_pixel() {
    import -window "$window" "$work/window.png" && convert "$work/window.png" -format "%[hex:p{$1,$2}]" info:-
}

# Covered and uncovered: the top margin of the chart's panel (client y 107)
# is one gradient colour along its width; without a repaint it would keep
# what the covering window left.
origin_x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
origin_y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
panel=$(client_pixel 40 107)
xmessage -geometry "300x150+$((origin_x + 100))+$((origin_y + 60))" "cover" >/dev/null 2>&1 &
cover_pid=$!
covered() { [ "$(client_pixel 250 107)" != "$panel" ]; }
wait_for 100 covered || fail "the covering window did not show over the chart"
kill "$cover_pid"
wait "$cover_pid" 2>/dev/null
repainted() { [ "$(client_pixel 150 107) $(client_pixel 250 107) $(client_pixel 350 107)" = "$panel $panel $panel" ]; }
wait_for 20 repainted || fail "the chart was not repainted after being covered during a run"

# Enlarged: the new part of the window gets the form's aqua.
xdotool windowsize "$window" 880 640
resized() { [ "$(client_pixel 860 620)" = "00FFFF" ]; }
wait_for 20 resized || fail "the window was not repainted after a resize during a run"
echo "during the run: repainted after a cover and after a resize"

# The chart's menu copies the points found so far; there are more later.
copied_points() {
    xdotool mousemove --window "$window" 404 316 click 3
    wait_for 100 eval '[ "$(program_windows)" -ge 2 ]' || return 1
    xdotool key Down Return
    wait_for 100 eval '[ "$(program_windows)" -eq 1 ]' || return 1
    timeout 10 xclip -selection clipboard -t UTF8_STRING -o >"$work/points.txt" 2>/dev/null || return 1
    head -n 1 "$work/points.txt" | grep -q $'^дни\tметры$' || return 1
    echo $(($(wc -l <"$work/points.txt") - 1))
}
first_count=$(copied_points) || fail "no points copied during the run"
[ "$first_count" -ge 1 ] || fail "the chart holds no point two seconds into the run"
grows() { later_count=$(copied_points) && [ "$later_count" -gt "$first_count" ]; }
wait_for 100 grows || fail "the number of points did not grow: $first_count, then ${later_count:-none}"
echo "during the run: $first_count points, then $later_count"

# A window manager's close request during the run.
kill -0 "$program_pid" 2>/dev/null || fail "the run's program ended before the close request"
wmctrl -ic "$window"
# Up to 5 s: under the sanitizers the leak check at exit alone takes a second
# on a loaded machine; a run that kept the program alive would take minutes.
program_ends 50 "a close request during a run"
echo "PASS: Calculate, Copy, copied points, Exit; and under openbox a live long run, closed with status 0"
