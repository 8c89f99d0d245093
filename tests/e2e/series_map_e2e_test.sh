#!/bin/bash
# The series window over two inputs in an X server of its own, with a
# window manager: Ctrl+R, the starting angle (6 values) and, as the second
# input, the eccentricity (6 values) chosen by keyboard; Enter starts the
# 36 runs and the colour map fills in; the time from Enter to the last run
# is printed; three cells clicked (Ctrl for the second and third) put their
# runs on the main chart as kept curves; Ctrl+Shift+S saves the table, and
# it is kestrova-run's summary of the same grid. The window opens beside the
# main one, within the screen, and within it also at a scale factor of 2.
#
# Usage: series_map_e2e_test.sh path/to/kestrova path/to/kestrova-run [screenshot.png]
# Exit status 77 (skipped) when Xvfb, openbox, wmctrl, xdotool or ImageMagick is missing.
set -u

usage="usage: series_map_e2e_test.sh path/to/kestrova path/to/kestrova-run [screenshot.png]"
program=${1:?$usage}
command_line=${2:?$usage}
screenshot=${3:-}

# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
require_tools "xvfb, openbox, wmctrl, xdotool, x11-utils, imagemagick" Xvfb openbox wmctrl xdotool xwininfo import convert
start_x_server 1600x1200x24
start_window_manager
echo "X server on $DISPLAY"

start_program "$program"

series_window() { series=$(xdotool search --onlyvisible --name '^Серия расчётов' 2>/dev/null | head -n 1); [ -n "$series" ]; }
xdotool key --clearmodifiers ctrl+r
wait_for 300 series_window || fail "Ctrl+R opened no series window"
wait_for 100 eval '[ "$(xdotool getactivewindow 2>/dev/null)" = "$series" ]' || fail "the series window has no focus"

# Left, top, width and height of a window's client area on the screen.
client_area() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
read -r mx my mw mh <<<"$(client_area "$window")"
read -r sx sy sw sh <<<"$(client_area "$series")"
[ "$sx" -ge "$((mx + mw))" ] || [ "$((sx + sw))" -le "$mx" ] || fail "the series window opened over the main one"
[ "$sx" -ge 0 ] && [ "$sy" -ge 0 ] && [ "$((sx + sw))" -le 1600 ] && [ "$((sy + sh))" -le 1200 ] \
    || fail "the series window is not within the screen: ${sw}x${sh}+${sx}+${sy}"
echo "series window: ${sw}x${sh}+${sx}+${sy}, beside the main window's ${mw}x${mh}+${mx}+${my}"

# Two steps down the list is the starting angle; on to «число»: 6. Then
# the second input's list: one down is the eccentricity; on to its «число»: 6.
xdotool key --clearmodifiers Down Down Tab Tab Tab ctrl+a
xdotool type --delay 20 6
xdotool key --clearmodifiers Tab Down Tab Tab Tab ctrl+a
xdotool type --delay 20 6
series_title() { xdotool getwindowname "$series" 2>/dev/null; }
started=$(date +%s.%N)
xdotool key --clearmodifiers Return
wait_for 600 eval '[ "$(series_title)" = "Серия расчётов — 36 из 36" ]' || fail "the grid did not end: '$(series_title)'"
ended=$(date +%s.%N)
echo "grid: 36 runs, the map filled in $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f", b - a }') s from Enter"
sleep 0.5

import -window "$series" "$work/series.png" || fail "no screenshot of the series window"
[ -n "$screenshot" ] && import -window root "$screenshot"
# The map: the largest block of saturated colour that is not the panel's
# green-yellow gradient (the colour scale beside it is narrower).
read -r cw ch cx cy <<<"$(convert "$work/series.png" \
    -fx '(max(max(r,g),b) - min(min(r,g),b) > 0.2 && !(g > 0.94 && b < 0.55)) ? 1 : 0' -threshold 50% \
    -define connected-components:verbose=true -define connected-components:area-threshold=500 \
    -connected-components 8 null: |
    awk '/srgb\(255,255,255\)/ { split($2, box, /[x+]/); area = box[1] * box[2]; if (area > best) { best = area; found = box[1] " " box[2] " " box[3] " " box[4] } }
        END { print found }')"
[ -n "${cw:-}" ] && [ "$cw" -gt 60 ] && [ "$ch" -gt 60 ] || fail "no colour map in the series window"
echo "map: ${cw}x${ch}+${cx}+${cy}"

main_shot() {
    xdotool windowactivate --sync "$window"
    sleep 0.3
    import -window "$window" "$1" || fail "no screenshot of the main window"
    xdotool windowactivate --sync "$series"
}
pixels_near() {
    convert "$1" -alpha off -fuzz 12% -fill black +opaque "#$2" -fill white -opaque "#$2" \
        -format '%[fx:round(mean*w*h)]' info:
}
main_shot "$work/before.png"

# Cell (i, j) of the 6 x 6: the angle's i-th value across, the eccentricity's j-th up.
click_cell() {
    local x=$((cx + (2 * $1 + 1) * cw / 12)) y=$((cy + ch - (2 * $2 + 1) * ch / 12))
    xdotool mousemove --window "$series" "$x" "$y"
    sleep 0.2
    if [ -n "${3:-}" ]; then xdotool keydown ctrl click 1 keyup ctrl; else xdotool click 1; fi
    sleep 0.3
}
click_cell 1 5
click_cell 3 2 ctrl
click_cell 4 4 ctrl
sleep 0.5
main_shot "$work/main.png"
[ -n "$screenshot" ] && cp "$work/main.png" "${screenshot%.png}-main.png"
for colour in 0072B2 AA4499; do
    added=$(($(pixels_near "$work/main.png" $colour) - $(pixels_near "$work/before.png" $colour)))
    [ "$added" -gt 300 ] || fail "no kept curve in #$colour on the main chart ($added pixels more)"
done
echo "main chart: the three cells' runs kept, in #0072B2 and #AA4499 among them"

xdotool key --clearmodifiers ctrl+shift+s
save_dialog() { dialog=$(xdotool search --onlyvisible --name '^Сохранить таблицу серии$' 2>/dev/null | head -n 1); [ -n "$dialog" ]; }
wait_for 300 save_dialog || fail "Ctrl+Shift+S showed no save dialog"
sleep 0.3
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "$work/table.csv"
xdotool key --clearmodifiers Return
wait_for 300 test -s "$work/table.csv" || fail "the table was not saved"
"$command_line" --sweep angle=0:6.2832:6 --sweep eccentricity=0.001:0.01:6 --smooth --summary \
    >"$work/expected.csv" 2>"$work/command_line.log" || fail "kestrova-run failed: $(cat "$work/command_line.log")"
cmp -s "$work/table.csv" "$work/expected.csv" \
    || fail "the saved table is not kestrova-run's summary: $(diff "$work/table.csv" "$work/expected.csv" | head -c 400)"
echo "table: $(($(wc -l <"$work/table.csv") - 1)) rows, the same as kestrova-run's summary"
# At a scale factor of 2 the window still fits the screen.
kill "$program_pid"
wait "$program_pid" 2>/dev/null
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$program" >"$work/program2.log" 2>&1 &
program_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -n 1)
[ -n "$window" ] || fail "no window at scale factor 2: $(cat "$work/program2.log")"
wait_for 100 eval '[ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]' || xdotool windowactivate --sync "$window"
xdotool key --clearmodifiers ctrl+r
wait_for 300 series_window || fail "Ctrl+R opened no series window at scale factor 2"
sleep 0.5
read -r sx sy sw sh <<<"$(client_area "$series")"
[ "$sx" -ge 0 ] && [ "$sy" -ge 0 ] && [ "$((sx + sw))" -le 1600 ] && [ "$((sy + sh))" -le 1200 ] \
    || fail "at scale factor 2 the series window is not within the screen: ${sw}x${sh}+${sx}+${sy}"
echo "scale factor 2: series window ${sw}x${sh}+${sx}+${sy}, within the screen"
echo "PASS: a grid of two inputs fills a colour map in a real X server"
