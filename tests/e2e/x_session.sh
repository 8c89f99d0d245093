# Sourced by the end-to-end scripts: a work folder, an X server of their
# own, and the programs they start, all ended and removed on exit. Sets
# `work`; the scripts keep the process ids of what they start in
# `xvfb_pid`, `wm_pid` and `program_pid`. A script that sets `screenshot`
# gets a picture of the screen there on a failure.

# Exits with status 77 (skipped) unless every tool after $1 is found; $1
# names the Debian packages that bring them.
require_tools() {
    local packages=$1 missing="" tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
    done
    if [ -n "$missing" ]; then
        echo "SKIP: missing$missing (Debian packages $packages)"
        exit 77
    fi
}

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -n "${screenshot:-}" ] && import -window root "$screenshot" 2>/dev/null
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

# Starts Xvfb with a screen of $1 (such as 1024x768x24) and exports its
# DISPLAY. Xvfb picks a free display itself and writes its number to fd 3.
# No reset when the last client leaves: the next one could not connect
# meanwhile.
start_x_server() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 300 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# Starts openbox on the X server and waits until it answers: a window
# mapped while openbox is still starting stays unmapped.
start_window_manager() {
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_for 300 wmctrl -m >/dev/null 2>&1 || fail "openbox did not start: $(cat "$work/openbox.log")"
}

# Starts the program $1 on the X server and sets `window` to its main
# window, once shown and focused.
start_program() {
    LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$1" >"$work/program.log" 2>&1 &
    program_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -n 1)
    [ -n "$window" ] || fail "no window named Kestrova; program output: $(cat "$work/program.log")"
    wait_for 100 eval '[ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]' || xdotool windowactivate --sync "$window"
}
