#!/bin/bash
# The run's note read without hovering, in an X server of its own: after a
# run at dt 40 with the estimate and its self-check, the words of the doubt
# are on the main window's chart, and on the chart's own window in its
# status strip beside the run's status line; at φ0 3.14159 with the
# reference and the smoothing, the points that decide the largest
# deviation are named on the chart. The screen is read by OCR.
#
# Usage: note_e2e_test.sh path/to/kestrova [folder for screenshots]
# Exit status 77 (skipped) when Xvfb, openbox, wmctrl, xdotool, ImageMagick
# or tesseract with its Russian data is missing.
set -u

usage="usage: note_e2e_test.sh path/to/kestrova [folder]"
program=${1:?$usage}
shots=${2:-}

# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
require_tools "xvfb, openbox, wmctrl, xdotool, imagemagick, tesseract-ocr" Xvfb openbox wmctrl xdotool import convert tesseract
tesseract --list-langs 2>/dev/null | grep -qx rus || { echo "SKIP: no Russian data (Debian package tesseract-ocr-rus)"; exit 77; }
start_x_server 1280x800x24
start_window_manager
echo "X server on $DISPLAY"

start_program "$program"

# The text of window $1 as OCR reads it, enlarged twice first.
window_text() {
    import -window "$1" "$work/ocr.png" 2>/dev/null || return 1
    convert "$work/ocr.png" -resize 200% "$work/ocr-big.png"
    tesseract "$work/ocr-big.png" - -l rus 2>/dev/null | tr -s ' \n' ' '
}
# Whether window $1 shows every word stem after it. A reading takes a
# second or two: the waits for it count readings, not tenths.
shows() {
    local text stem
    text=$(window_text "$1") || return 1
    shift
    for stem in "$@"; do
        [[ $text == *"$stem"* ]] || return 1
    done
}
# Types $2 into the field at $1 (x y of the client area), over what it held.
set_field() {
    xdotool mousemove --window "$window" $1 click 1
    sleep 0.2
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 10 "$2"
}
keep_shot() { [ -n "$shots" ] && import -window "$1" "$shots/$2"; true; }

# dt 40 with the estimate and its self-check.
set_field "200 34" "40"
xdotool key --clearmodifiers F7 shift+F7 F5
wait_for 30 shows "$window" "ненад" "первого порядка" ||
    fail "the doubt is not on the main window: $(window_text "$window")"
keep_shot "$window" main-dt40.png

xdotool key --clearmodifiers F9
chart_window() { chart=$(xdotool search --onlyvisible --name '^Kestrova — график$' 2>/dev/null | head -n 1); [ -n "$chart" ]; }
wait_for 100 chart_window || fail "F9 opened no chart window"
wmctrl -i -r "$chart" -b add,maximized_vert,maximized_horz
sleep 1
# The strip: the run's status line and the note.
wait_for 20 shows "$chart" "ненад" "первого порядка" "отово" "точ" ||
    fail "the chart window's status strip lacks the status or the note: $(window_text "$chart")"
keep_shot "$chart" chart-window-dt40.png
xdotool key --clearmodifiers F9
wait_for 100 eval '! chart_window' || fail "F9 left the chart window open"

# φ0 3.14159 at dt 2 with the reference, then the smoothing.
xdotool windowactivate --sync "$window"
set_field "200 34" "2"
set_field "392 34" "3.14159"
xdotool key --clearmodifiers F7 shift+F7 F8 F5
sleep 3
wait_for 40 shows "$window" "эталон" || fail "the run drew no reference: $(window_text "$window")"
xdotool key --clearmodifiers ctrl+g
sleep 1
wait_for 30 shows "$window" "максимум от" "сут" ||
    fail "the points that decide the largest deviation are not on the main window: $(window_text "$window")"
keep_shot "$window" main-pi-reference-smoothed.png
echo "PASS: the note is read without hovering, on the main window and on the chart's window"
