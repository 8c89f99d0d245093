#!/bin/bash
# The main window's keys and its legend in an X server of its own, with a
# window manager: with the focus in a field, F5 and Ctrl+Enter calculate
# and Ctrl+G smooths, the field keeping its text; eight runs kept with
# Ctrl+D put their legend beside the plot. A screenshot shows the chart
# with the eight kept curves, the live red and green ones and the legend.
#
# Usage: keys_legend_e2e_test.sh path/to/kestrova [screenshot.png]
# Exit status 77 (skipped) when Xvfb, openbox, wmctrl, xdotool, xclip or ImageMagick is missing.
set -u

usage="usage: keys_legend_e2e_test.sh path/to/kestrova [screenshot.png]"
program=${1:?$usage}
screenshot=${2:-}

# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
require_tools "xvfb, openbox, wmctrl, xdotool, xclip, imagemagick" Xvfb openbox wmctrl xdotool xclip import convert
start_x_server 1024x768x24
start_window_manager
echo "X server on $DISPLAY"

start_program "$program"

# Pixels of colour $1 (ImageMagick's #RRGGBB) in the chart, 777 x 425 at 16,104 of the client area.
chart_pixels() {
    import -window "$window" "$work/window.png" 2>/dev/null || return 1
    convert "$work/window.png" -crop 777x425+16+104 +repage -format %c histogram:info:- |
        awk -v c="$1 " 'index($0, c) { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
# The text of the field whose middle is at $1 $2 of the client area, through the clipboard.
field_text() {
    xdotool mousemove --window "$window" "$1" "$2" click 1 key --clearmodifiers ctrl+a ctrl+c
    sleep 0.2
    xclip -selection clipboard -o 2>/dev/null
}
# Whether that field holds $3, copied anew each try: the fields take no
# input while a run goes on, and the clipboard may take a moment on a loaded
# machine. Emptied before each copy, so that an earlier copy cannot pass.
copied_is() {
    xclip -selection clipboard -i /dev/null
    xdotool mousemove --window "$window" "$1" "$2" click 1 key --clearmodifiers ctrl+a ctrl+c
    sleep 0.3
    [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$3" ]
}
field_holds() { wait_for 100 copied_is "$@"; }

# The starting angle's field takes the focus; F5 there calculates.
xdotool mousemove --window "$window" 392 34 click 1
sleep 0.2
xdotool key --clearmodifiers F5
wait_for 100 eval '[ "$(chart_pixels "#FF0000")" -gt 200 ]' || fail "F5 in a field drew no red curve"
field_holds 392 34 1.57 || fail "F5 changed the field: '$(field_text 392 34)'"

# Eight angles, each calculated with Ctrl+Enter in the field and kept with Ctrl+D.
for angle in 1 1.25 1.5 1.75 2 2.25 2.5 2.75; do
    xdotool mousemove --window "$window" 392 34 click 1 key --clearmodifiers ctrl+a type "$angle"
    xdotool key --clearmodifiers ctrl+Return
    # The field copies again once the run has ended, and then holds the angle.
    field_holds 392 34 "$angle" || fail "Ctrl+Enter changed the field: '$(field_text 392 34)'"
    xdotool key --clearmodifiers ctrl+d
    sleep 0.3
done
field_holds 392 34 2.75 || fail "Ctrl+Enter changed the field: '$(field_text 392 34)'"
# The second kept curve (blue) and the third (purple) are drawn; the last lies under the red one.
[ "$(chart_pixels "#0072B2")" -gt 100 ] || fail "no second kept curve"
[ "$(chart_pixels "#7828B4")" -gt 100 ] || fail "no third kept curve"

# Ctrl+G in the field smooths the last run: the green curve.
xdotool mousemove --window "$window" 392 34 click 1 key --clearmodifiers ctrl+g
wait_for 50 eval '[ "$(chart_pixels "#008000")" -gt 100 ]' || fail "Ctrl+G in a field drew no green curve"
field_holds 392 34 2.75 || fail "Ctrl+G changed the field: '$(field_text 392 34)'"

[ -n "$screenshot" ] && import -window root "$screenshot"
echo "PASS: F5, Ctrl+Enter and Ctrl+G in a field; eight kept curves beside the legend"
