#!/bin/bash
# The program's processor time in a real X server (Xvfb): for the Calculate
# click (from the click until the chart is painted), and per wheel step and
# per drag move on the chart, after a run at the defaults and after a
# radius-mode run ("Полуось минус апсиды"), then both again with the band
# of the step's error and the physical reference shown (F7, F8; the
# Calculate figure then holds the companion's and the reference's time
# too). Read from /proc/PID/stat
# (utime + stime), so the figures are the program's own, not the X server's.
#
# Usage: bench/wheel_cpu.sh path/to/kestrova [steps]   (steps: 20 by default)
# Needs xvfb-run (package xvfb) and xdotool. Not a test: it prints figures.
set -u

program=${1:?usage: wheel_cpu.sh path/to/kestrova [steps]}
steps=${2:-20}

for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool (Debian packages xvfb, xdotool)"; exit 1; }
done
# Under an X server of its own.
if [ -z "${WHEEL_CPU_IN_XVFB:-}" ]; then
    WHEEL_CPU_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

log=$(mktemp)
program_pid=""
trap '[ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null; rm -f "$log"' EXIT

LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" >"$log" 2>&1 &
program_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -n 1)
[ -n "$window" ] || { echo "no window: $(cat "$log")"; exit 1; }

ticks_per_second=$(getconf CLK_TCK)

# utime + stime of the program in milliseconds (the fields after the name).
cpu_ms() {
    local stat
    stat=$(cat "/proc/$program_pid/stat")
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    echo $(((fields[11] + fields[12]) * 1000 / ticks_per_second))
}

# Waits until the program has used no processor time for half a second.
wait_idle() {
    local last now
    last=$(cpu_ms)
    while sleep 0.5; now=$(cpu_ms); [ "$now" != "$last" ]; do last=$now; done
}

per_action() { awk -v spent="$1" -v steps="$steps" 'BEGIN { printf "%.1f", spent / steps }'; }

# Client coordinates: "РАССЧИТАТЬ!", "Полуось минус апсиды", and a place on
# the chart's plotting area away from the middle, where the curves seldom
# pass (a resting pointer near a point would open a tooltip).
calculate() { xdotool mousemove --window "$window" 592 32 click 1; }
radius_mode() { xdotool mousemove --window "$window" 100 72 click 1; }
half_sum_mode() { xdotool mousemove --window "$window" 100 88 click 1; }
accuracy_on() { xdotool windowfocus --sync "$window" key F7 F8; }
chart_x=200
chart_y=140

measure_calculate() {
    wait_idle
    local before
    before=$(cpu_ms)
    calculate
    wait_idle
    echo "  Calculate: $(($(cpu_ms) - before)) ms"
}

measure_wheel() {
    xdotool mousemove --window "$window" "$chart_x" "$chart_y"
    wait_idle
    local before
    before=$(cpu_ms)
    for ((i = 0; i < steps; i++)); do
        # In for the first half, out again for the second.
        xdotool click $((i < steps / 2 ? 4 : 5))
        sleep 0.1
    done
    wait_idle
    local spent=$(($(cpu_ms) - before))
    echo "  wheel: $spent ms for $steps steps, $(per_action "$spent") ms a step"
}

measure_drag() {
    xdotool mousemove --window "$window" "$chart_x" "$chart_y"
    wait_idle
    local before
    before=$(cpu_ms)
    xdotool mousedown 1
    for ((i = 0; i < steps; i++)); do
        xdotool mousemove --window "$window" $((chart_x + (i % 2 ? 0 : 30))) $((chart_y + (i % 2 ? 0 : 15)))
        sleep 0.1
    done
    xdotool mouseup 1
    wait_idle
    local spent=$(($(cpu_ms) - before))
    echo "  drag: $spent ms for $steps moves, $(per_action "$spent") ms a move"
}

echo "run at the defaults (109 points):"
measure_calculate
measure_wheel
measure_drag

echo "radius-mode run (2358 points):"
radius_mode
measure_calculate
measure_wheel
measure_drag

echo "with the band and the reference (F7, F8):"
accuracy_on
echo " radius-mode run (2358 points):"
measure_calculate
measure_wheel
measure_drag
echo " run at the defaults (109 points):"
half_sum_mode
measure_calculate
measure_wheel
measure_drag
