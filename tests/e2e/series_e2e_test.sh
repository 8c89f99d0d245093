#!/bin/bash
# The series window of the built program in an X server of its own, with a
# window manager: Ctrl+R opens it with the focus on the parameter list; the
# starting angle chosen by keyboard fills in 0 … 6.2832 and 36 runs; Enter
# starts them; the table fills; a screenshot shows the window with its slope
# chart; three rows selected by keyboard show their curves on the main
# chart; Ctrl+Shift+S saves the table through the file dialog, and it is
# kestrova-run's summary of the same sweep; Esc leaves the window open; the main window's Calculate is refused
# while a series runs; closing the series window stops its series; Exit
# during a series ends the program with status 0.
#
# Usage: series_e2e_test.sh path/to/kestrova path/to/kestrova-run [screenshot.png]
# Exit status 77 (skipped) when Xvfb, openbox, wmctrl, xdotool or ImageMagick is missing.
set -u

usage="usage: series_e2e_test.sh path/to/kestrova path/to/kestrova-run [screenshot.png]"
program=${1:?$usage}
command_line=${2:?$usage}
screenshot=${3:-}

# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
require_tools "xvfb, openbox, wmctrl, xdotool, imagemagick" Xvfb openbox wmctrl xdotool import convert
start_x_server 1280x1024x24
start_window_manager
echo "X server on $DISPLAY"

start_program "$program"

series_window() { series=$(xdotool search --onlyvisible --name '^Серия расчётов' 2>/dev/null | head -n 1); [ -n "$series" ]; }
xdotool key --clearmodifiers ctrl+r
wait_for 300 series_window || fail "Ctrl+R opened no series window"
wait_for 100 eval '[ "$(xdotool getactivewindow 2>/dev/null)" = "$series" ]' || fail "the series window has no focus"

# The focus is on the parameter list: two steps down is the starting angle,
# which fills in its entries; Tab to «от», Enter starts.
xdotool key --clearmodifiers Down Down Tab Return
series_title() { xdotool getwindowname "$series" 2>/dev/null; }
wait_for 100 eval 'series_title | grep -q " из 36$"' || fail "no series of 36 runs started: title '$(series_title)'"
wait_for 1200 eval '[ "$(series_title)" = "Серия расчётов — 36 из 36" ]' || fail "the series did not end: '$(series_title)'"
echo "series: $(series_title)"

# Esc with nothing running keeps the window.
xdotool key --clearmodifiers Escape
sleep 0.3
series_window || fail "Esc closed the idle series window"

import -window "$series" "$work/series.png" || fail "no screenshot of the series window"
[ -n "$screenshot" ] && import -window root "$screenshot"
# The slope chart draws its curve in red on the gradient.
red=$(convert "$work/series.png" -format %c histogram:info:- | awk '/#FF0000 / { sub(":", "", $1); print $1 }')
[ "${red:-0}" -gt 200 ] || fail "no red slope curve in the series window (${red:-0} red pixels)"
echo "screenshot: ${red} red pixels of the slope curve"

# Pixels of the main window near `colour` (its 1-px kept lines are antialiased).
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

# Three rows by keyboard: the table is next after «Начать»; Down and Up
# select the first row, Ctrl+Down moves without selecting, Ctrl+Space adds a row.
xdotool key --clearmodifiers Tab Down Up ctrl+Down ctrl+Down ctrl+Down ctrl+Down ctrl+space \
    ctrl+Down ctrl+Down ctrl+Down ctrl+Down ctrl+Down ctrl+space
sleep 0.5
main_shot "$work/main.png"
[ -n "$screenshot" ] && cp "$work/main.png" "${screenshot%.png}-main.png"
# The first and third kept colours; the second is black, as are the axes.
for colour in 0072B2 AA4499; do
    added=$(($(pixels_near "$work/main.png" $colour) - $(pixels_near "$work/before.png" $colour)))
    [ "$added" -gt 300 ] || fail "no kept curve in #$colour on the main chart ($added pixels more)"
done
echo "main chart: kept curves in #0072B2 and #AA4499"

# Ctrl+Shift+S: the save dialog; the name typed over the one offered.
xdotool key --clearmodifiers ctrl+shift+s
save_dialog() { dialog=$(xdotool search --onlyvisible --name '^Сохранить таблицу серии$' 2>/dev/null | head -n 1); [ -n "$dialog" ]; }
wait_for 300 save_dialog || fail "Ctrl+Shift+S showed no save dialog"
sleep 0.3
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "$work/table.csv"
xdotool key --clearmodifiers Return
wait_for 300 test -s "$work/table.csv" || fail "the table was not saved"
"$command_line" --sweep angle=0:6.2832:36 --smooth --summary >"$work/expected.csv" 2>"$work/command_line.log" \
    || fail "kestrova-run failed: $(cat "$work/command_line.log")"
cmp -s "$work/table.csv" "$work/expected.csv" \
    || fail "the saved table is not kestrova-run's summary: $(diff "$work/table.csv" "$work/expected.csv" | head -c 400)"
echo "table: $(($(wc -l <"$work/table.csv") - 1)) rows, the same as kestrova-run's summary"

# A second series, long enough to refuse a Calculate while it runs; closing
# the window stops it.
# From the table back past «Начать», the three check boxes and the second
# input's list to «число».
xdotool key --clearmodifiers shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
xdotool type --delay 20 '180'
xdotool key --clearmodifiers Return
wait_for 100 eval 'series_title | grep -q " из 180$"' || fail "no series of 180 runs started: title '$(series_title)'"
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 592 32 click 1
notice_window() {
    notice=$(xdotool search --onlyvisible --name '^kestrova$' 2>/dev/null | grep -vx "$window" | grep -vx "$series" | head -n 1)
    [ -n "$notice" ]
}
wait_for 300 notice_window || fail "Calculate was not refused while the series ran"
xdotool windowactivate --sync "$notice" key Return
notice_closed() { ! notice_window; }
wait_for 300 notice_closed || fail "the notice did not close on Return"

xdotool windowactivate --sync "$series"
xdotool key --clearmodifiers alt+F4
series_gone() { ! series_window; }
wait_for 300 series_gone || fail "the series window did not close"

# Opened again, it keeps its entries: a third series, and Exit while it runs.
xdotool windowactivate --sync "$window"
xdotool key --clearmodifiers ctrl+r
wait_for 300 series_window || fail "Ctrl+R did not open the series window again"
wait_for 100 eval '[ "$(xdotool getactivewindow 2>/dev/null)" = "$series" ]' || fail "the series window has no focus"
xdotool key --clearmodifiers Tab Return
wait_for 100 eval 'series_title | grep -q " из 180$"' || fail "no third series: title '$(series_title)'"
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 736 32 click 1
wait_for 300 eval '! kill -0 "$program_pid" 2>/dev/null' || fail "Exit did not end the program"
wait "$program_pid"
status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/program.log")"
echo "PASS: a series of runs from Ctrl+R to its table and chart in a real X server"
