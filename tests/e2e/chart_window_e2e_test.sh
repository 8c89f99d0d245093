#!/bin/bash
# The chart's own window in an X server of its own, under a window manager:
# F9 opens it with the run's curve, it maximises to the screen, a picture
# saved from it with Ctrl+S has twice its size, and F9 gives the chart back.
#
# Usage: chart_window_e2e_test.sh path/to/kestrova [screenshot.png]
# Exit status 77 (skipped) when Xvfb, openbox, wmctrl, xdotool or ImageMagick is missing.
set -u

usage="usage: chart_window_e2e_test.sh path/to/kestrova [screenshot.png]"
program=${1:?$usage}
screenshot=${2:-}

# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
require_tools "xvfb, openbox, wmctrl, xdotool, imagemagick" Xvfb openbox wmctrl xdotool import convert identify
start_x_server 1280x800x24
start_window_manager
echo "X server on $DISPLAY"

start_program "$program"

# Pixels of colour $1 (ImageMagick's #RRGGBB) in window $2.
window_pixels() {
    import -window "$2" "$work/shot.png" 2>/dev/null || return 1
    convert "$work/shot.png" -format %c histogram:info:- |
        awk -v c="$1 " 'index($0, c) { sub(":", "", $1); n += $1 } END { print n + 0 }'
}

xdotool key --clearmodifiers F5
wait_for 200 eval '[ "$(window_pixels "#FF0000" "$window")" -gt 200 ]' || fail "F5 drew no red curve"

xdotool key --clearmodifiers F9
chart_window() { chart=$(xdotool search --onlyvisible --name '^Kestrova — график$' 2>/dev/null | head -n 1); [ -n "$chart" ]; }
wait_for 100 chart_window || fail "F9 opened no chart window"
wmctrl -i -r "$chart" -b add,maximized_vert,maximized_horz
chart_width() { xdotool getwindowgeometry "$chart" | awk '/Geometry/ { split($2, s, "x"); print s[1] }'; }
wait_for 100 eval '[ "$(chart_width)" -ge 1200 ]' || fail "the chart window did not maximise: $(xdotool getwindowgeometry "$chart")"
sleep 0.5
wait_for 100 eval '[ "$(window_pixels "#FF0000" "$chart")" -gt 400 ]' || fail "the maximised chart shows no red curve"
geometry=$(xdotool getwindowgeometry "$chart" | awk '/Geometry/ { print $2 }')
echo "chart window maximised: $geometry"

# Ctrl+S there, the name typed over the one offered, the size as shown.
xdotool windowactivate --sync "$chart"
xdotool key --clearmodifiers ctrl+s
save_dialog() { dialog=$(xdotool search --onlyvisible --name '^Сохранить рисунок$' 2>/dev/null | head -n 1); [ -n "$dialog" ]; }
wait_for 300 save_dialog || fail "Ctrl+S showed no save dialog"
sleep 0.5
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "$work/maximised.png"
xdotool key --clearmodifiers Return
wait_for 300 test -s "$work/maximised.png" || fail "the picture was not saved"
width=${geometry%x*}
height=${geometry#*x}
saved=$(identify -format %wx%h "$work/maximised.png")
# The chart is the window less the status strip below it.
saved_width=${saved%x*}
saved_height=${saved#*x}
[ "$saved_width" = "$((2 * width))" ] && [ "$saved_height" -le "$((2 * height))" ] &&
    [ "$saved_height" -ge "$((2 * (height - 120)))" ] || fail "saved $saved, the chart window is $geometry"
echo "saved from the chart window: $saved"

[ -n "$screenshot" ] && import -window root "$screenshot"
xdotool key --clearmodifiers F9
wait_for 100 eval '! chart_window' || fail "F9 left the chart window open"
wait_for 100 eval '[ "$(window_pixels "#FF0000" "$window")" -gt 200 ]' || fail "the chart did not come back"
echo "PASS: the chart window maximises, saves at its size and gives the chart back"
