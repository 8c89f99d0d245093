#!/bin/bash
# How true the curve is, in an X server of its own with a window manager:
# with the focus in a field, F7 and F8 switch on the band of the step's
# error and the physical reference; a default Calculate then draws both,
# the band stays around the apsis points of a zoomed chart, and F7 and F8
# again take both away. A screenshot shows the zoomed chart with the band.
#
# Usage: accuracy_e2e_test.sh path/to/kestrova [screenshot.png]
# Exit status 77 (skipped) when Xvfb, openbox, wmctrl, xdotool or ImageMagick is missing.
set -u

usage="usage: accuracy_e2e_test.sh path/to/kestrova [screenshot.png]"
program=${1:?$usage}
screenshot=${2:-}

# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
require_tools "xvfb, openbox, wmctrl, xdotool, imagemagick" Xvfb openbox wmctrl xdotool import convert
start_x_server 1024x768x24
start_window_manager
echo "X server on $DISPLAY"

start_program "$program"

# The chart's pixels, 777 x 425 at 16,104 of the client area, as "count r g b" lines.
chart_colours() {
    import -window "$window" "$work/window.png" 2>/dev/null || return 1
    convert "$work/window.png" -crop 777x425+16+104 +repage -format %c histogram:info:- |
        sed -n 's/^ *\([0-9]*\): *( *\([0-9]*\), *\([0-9]*\), *\([0-9]*\)).*/\1 \2 \3 \4/p'
}
# Pixels of the reference's dark orange, #BE5F00.
reference_pixels() { chart_colours | awk '$2 == 190 && $3 == 95 && $4 == 0 { n += $1 } END { print n + 0 }'; }
# Pixels of the light red band over the panel: red at 80/255 over the
# green-to-yellow panel, whose red and blue add up to 256, leaves green at
# 175 and red and blue adding up to about 256.
band_pixels() { chart_colours | awk '$3 == 175 && $2 + $4 >= 253 && $2 + $4 <= 258 { n += $1 } END { print n + 0 }'; }
red_pixels() { chart_colours | awk '$2 == 255 && $3 == 0 && $4 == 0 { n += $1 } END { print n + 0 }'; }

# The starting angle's field takes the focus; the keys work there.
xdotool mousemove --window "$window" 392 34 click 1
sleep 0.2
xdotool key --clearmodifiers F7 F8 F5
wait_for 100 eval '[ "$(red_pixels)" -gt 200 ]' || fail "F5 in a field drew no red curve"
wait_for 100 eval '[ "$(reference_pixels)" -gt 200 ]' || fail "F8 in a field drew no reference"

# Zoomed in about the middle of the chart, the band surrounds the apsis
# points; on the whole chart it is about as wide as the red line.
xdotool mousemove --window "$window" 400 300
for _ in $(seq 12); do
    xdotool click 4
    sleep 0.2
done
wait_for 100 eval '[ "$(band_pixels)" -gt 500 ]' || fail "F7 in a field drew no band: $(band_pixels) pixels"
[ -n "$screenshot" ] && import -window root "$screenshot"

# Switched off, each takes away what it drew; the red curve stays.
xdotool mousemove --window "$window" 392 34 click 1
sleep 0.2
xdotool key --clearmodifiers F7
wait_for 50 eval '[ "$(band_pixels)" -lt 100 ]' || fail "F7 left $(band_pixels) band pixels"
[ "$(reference_pixels)" -gt 200 ] || fail "F7 took the reference away"
xdotool key --clearmodifiers F8
wait_for 50 eval '[ "$(reference_pixels)" -eq 0 ]' || fail "F8 left $(reference_pixels) reference pixels"
[ "$(red_pixels)" -gt 100 ] || fail "switching off took the red curve away"
echo "PASS"
