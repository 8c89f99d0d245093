#!/bin/bash
# The built program in an X server of its own, under openbox, with thread
# creation refused for good from a few seconds after its start (the shim
# given): Qt's own idle threads have expired 40 s later, and the window
# must still answer.
#   run:    one more thread is made (the run's); a run at a step of 0.1 s
#           with F5 paints its progress, and a close request ends the
#           program with status 0.
#   series: the series window, opened before the refusals, starts with
#           «Начать»; its thread is refused: the Russian notice shows,
#           closes on Return, and a close request ends the program with
#           status 0.
#
# Usage: refused_threads_e2e_test.sh path/to/kestrova path/to/shim.so run|series
# Exit status 77 (skipped) when Xvfb, openbox, wmctrl or xdotool is missing.
set -u

usage="usage: refused_threads_e2e_test.sh path/to/kestrova path/to/shim.so run|series"
program=${1:?$usage}
shim=${2:?$usage}
case_name=${3:?$usage}

# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
require_tools "xvfb, openbox, wmctrl, xdotool" Xvfb openbox wmctrl xdotool
start_x_server 1280x1024x24
start_window_manager
echo "X server on $DISPLAY"

# Refusals from 8 s on: the window (and the series window) are up by then.
refuse_after=8
allowed=0
[ "$case_name" = run ] && allowed=1
started=$SECONDS
REFUSE_AFTER_S=$refuse_after REFUSE_ALLOW=$allowed LD_PRELOAD="$shim" \
    LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
program_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -n 1)
[ -n "$window" ] || fail "no window named Kestrova; program output: $(cat "$work/program.log")"
wait_for 100 eval '[ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]' || xdotool windowactivate --sync "$window"

series_window() { series=$(xdotool search --onlyvisible --name '^Серия расчётов' 2>/dev/null | head -n 1); [ -n "$series" ]; }
if [ "$case_name" = series ]; then
    xdotool key --clearmodifiers ctrl+r
    wait_for 300 series_window || fail "Ctrl+R opened no series window"
fi
[ $((SECONDS - started)) -lt "$refuse_after" ] || fail "the windows took longer than ${refuse_after} s to show"

# Past Qt's 30 s expiry of its idle threads, 40 s into the refusals.
sleep $((refuse_after + 40 - (SECONDS - started)))
kill -0 "$program_pid" 2>/dev/null || fail "the program ended early: $(cat "$work/program.log")"

notice_window() {
    notice=$(xdotool search --onlyvisible --name '^kestrova$' 2>/dev/null | grep -vx "$window" | grep -vx "${series:-}" | head -n 1)
    [ -n "$notice" ]
}
case "$case_name" in
run)
    # The step field (Edit2) to 0.1, then F5: a run of many seconds whose
    # progress bar paints as it goes.
    xdotool mousemove --window "$window" 204 34 click 1 key ctrl+a type 0.1
    xdotool key --clearmodifiers F5
    sleep 3
    ;;
series)
    xdotool windowactivate --sync "$series"
    xdotool key --clearmodifiers Down Down Tab Return
    wait_for 300 notice_window || fail "no notice when the series' thread was refused"
    xdotool windowactivate --sync "$notice" key Return
    notice_closed() { ! notice_window; }
    wait_for 100 notice_closed || fail "the notice did not close on Return"
    ;;
*)
    fail "$usage"
    ;;
esac

# A window that answers takes a close request within seconds.
kill -0 "$program_pid" 2>/dev/null || fail "the program ended before the close request: $(cat "$work/program.log")"
wmctrl -ic "$window"
wait_for 100 eval '! kill -0 "$program_pid" 2>/dev/null' || fail "the window did not answer a close request"
wait "$program_pid"
status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/program.log")"
echo "PASS ($case_name): the window answered with threads refused for 40 s"
