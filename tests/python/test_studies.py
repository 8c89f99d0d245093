"""kestrova.run, sweep and run_many against kestrova-run: the same numbers,
the same files, the same refusals."""

import json
import math
import os
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pandas as pd
import pytest

import kestrova
from conftest import csv_rows, field

# Quick runs: a large step gives some hundred points per run.
FAST = 200.0


def same(value, text):
    """A value Python returns against the CSV's text of it, bit for bit."""
    if value is None:
        return text == ""
    if isinstance(value, float):
        expected = float(text)
        return (math.isnan(value) and math.isnan(expected)) or (value == expected and
                                                                math.copysign(1, value) == math.copysign(1, expected))
    return str(value) == text


@pytest.mark.parametrize("mode", ["half-sum", "axis-minus-radius", "axis-minus-half-sum"])
@pytest.mark.parametrize("accuracy", [(), ("error",), ("reference",), ("error", "reference"), ("error", "error_check")])
def test_run_is_the_programs_run(program, mode, accuracy):
    smooth = mode == "half-sum"
    keywords = {name: True for name in accuracy}
    record = kestrova.run(e=0.01, dt=FAST, phi0=0.3, dv=0.5, mode=mode, smooth=smooth, **keywords)
    options = ["-e", "0.01", "--step", "200", "--angle", "0.3", "--dv", "0.5", "--mode", mode]
    options += ["--smooth"] if smooth else []
    options += ["--" + name.replace("_", "-") for name in accuracy]

    [row] = csv_rows(program(*options, "--summary"))
    assert list(record.summary) == list(row)
    for name, text in row.items():
        assert same(record.summary[name], text), name
    assert type(record.summary["index"]) is int and type(record.summary["points"]) is int
    assert record.outcome == "ok" and record.message == ""

    points = {}
    for line in csv_rows(program(*options)):
        points.setdefault(line["curve"], []).append((float(line["days"]), float(line["metres"])))
    assert list(record.curves) == list(points)
    for name, (days, metres) in record.curves.items():
        assert days.dtype == np.float64 and metres.dtype == np.float64
        assert np.array_equal(np.column_stack([days, metres]), np.array(points[name])), name


@pytest.mark.parametrize("mode", ["half-sum", "axis-minus-half-sum"])
def test_located_and_extrapolated_are_the_programs(program, mode):
    """located=True and extrapolated=True give the curves and columns of --located --extrapolated."""
    test_run_is_the_programs_run(program, mode, ("located", "extrapolated"))


@pytest.mark.parametrize("mode", ["half-sum", "axis-minus-radius"])
def test_sensitivities_are_the_programs_derivative_curves(program, mode):
    """sensitivity=True and sigma= give the curves and columns of --sensitivity --sigma; the derivatives by name."""
    sigma = {"e": 1e-4, "phi0": 0.01, "dv": 1.0}
    located = mode == "half-sum"
    record = kestrova.run(dt=FAST, mode=mode, smooth=located, located=located, sensitivity=True, sigma=sigma)
    options = ["--step", "200", "--mode", mode, "--sensitivity", "--sigma", "e=0.0001,phi0=0.01,dv=1.0"]
    options += ["--smooth", "--located"] if located else []
    [row] = csv_rows(program(*options, "--summary"))
    for name, text in row.items():
        assert same(record.summary[name], text), name
    points = {}
    for line in csv_rows(program(*options)):
        points.setdefault(line["curve"], []).append((float(line["days"]), float(line["metres"])))
    curves = ["", "smoothed_", "located_", "smoothed_located_", "located_time_"] if located else [""]
    expected = [curve + "d_" + name for curve in curves for name in ("e", "phi0", "dv", "drift")]
    assert list(record.sensitivities) == expected
    for name, (days, values) in record.sensitivities.items():
        assert np.array_equal(np.column_stack([days, values]), np.array(points[name])), name


def test_monte_carlo_is_the_programs_rows(program, tmp_path):
    """monte_carlo gives the rows of --monte-carlo, and its file the same bytes."""
    sigma = {"e": 1e-4, "dv": 1.0, "drift": 0.05}
    frame = kestrova.monte_carlo(7, 42, sigma, dt=FAST, output=tmp_path / "mc.csv")
    text = program("--monte-carlo", "7", "--seed", "42", "--sigma", "e=0.0001,dv=1.0,drift=0.05", "--step", "200",
                   "--summary")
    assert (tmp_path / "mc.csv").read_bytes() == text
    rows = csv_rows(text)
    assert len(frame) == 7 and list(frame.columns) == list(rows[0])
    for k, row in enumerate(rows):
        for name, value in row.items():
            assert same(frame[name][k], value), name
    with pytest.raises(ValueError, match="'--sigma': неизвестный вход 'x'"):
        kestrova.monte_carlo(3, 1, {"x": 1.0})


def test_sweep_and_run_many_are_the_grids_rows(program, tmp_path):
    sweeps = ["angle=0:6.2832:7", "eccentricity=0.005:0.2:3"]
    grid = program("--sweep", sweeps[0], "--sweep", sweeps[1], "--step", "200", "--smooth", "--summary",
                   status=(1,))
    frame = kestrova.sweep(sweeps, dt=FAST, smooth=True, jobs=3)
    rows = csv_rows(grid)
    assert list(frame.columns) == list(rows[0])
    assert len(frame) == len(rows)
    for k, row in enumerate(rows):
        for name, text in row.items():
            assert same(frame[name][k] if not pd.isna(frame[name][k]) else None, text), (k, name)

    # The grid's own inputs as a list of runs: the same rows, from a DataFrame or dicts.
    inputs = frame[["e", "phi0"]]
    assert kestrova.run_many(inputs, dt=FAST, smooth=True).equals(frame)
    listed = [{"phi0": p, "e": e, "note": "ignored"} for e, p in zip(frame["e"], frame["phi0"])]
    assert kestrova.run_many(listed, dt=FAST, smooth=True, jobs=1).equals(frame)

    # Curves' rows: the program's curves of the same grid.
    curves = kestrova.sweep(sweeps, dt=FAST, curves=True)
    expected = csv_rows(program("--sweep", sweeps[0], "--sweep", sweeps[1], "--step", "200", status=(1,)))
    assert len(curves) == len(expected)
    for k in (0, 1, len(expected) // 2, len(expected) - 1):
        assert [field(t) for t in expected[k].values()] == list(curves.iloc[k]), k


def test_output_is_the_programs_file(program, tmp_path):
    sweep = ["dv=-1:1:5"]
    for curves in (False, True):
        ours = tmp_path / f"ours{curves}.csv"
        theirs = tmp_path / f"theirs{curves}.csv"
        kestrova.sweep(sweep, dt=FAST, curves=curves, output=ours, mode="axis-minus-radius")
        program("--sweep", sweep[0], "--step", "200", "--mode", "axis-minus-radius", "-o", str(theirs),
                *([] if curves else ["--summary"]))
        assert ours.read_bytes() == theirs.read_bytes()
        # The same columns described; the provenance names each its own command.
        descriptors = [json.loads(path.with_suffix(".datapackage.json").read_text()) for path in (ours, theirs)]
        assert descriptors[0]["resources"][0]["schema"] == descriptors[1]["resources"][0]["schema"]
        assert descriptors[0]["command_line"][0] == "kestrova.sweep"
        # read_csv as the README says gives back the very numbers.
        if not curves:
            read = pd.read_csv(ours, float_precision="round_trip", keep_default_na=False, na_values=[""])
            frame = kestrova.sweep(sweep, dt=FAST, mode="axis-minus-radius")
            assert read["mean_m"].equals(frame["mean_m"])


@pytest.mark.parametrize("call, message", [
    (lambda: kestrova.run(mode="sum"),
     "'--mode': 'sum' — ожидается half-sum, axis-minus-radius или axis-minus-half-sum"),
    (lambda: kestrova.run(e="0,5"), "'--eccentricity': '0,5' не число"),
    (lambda: kestrova.run(drift="maybe"), "'--drift': 'maybe' — ожидается on или off"),
    (lambda: kestrova.sweep(["angle=0:1"]), "'--sweep': 'angle=0:1' — ожидается ИМЯ=ОТ:ДО:ЧИСЛО"),
    (lambda: kestrova.sweep(["spin=0:1:2"]),
     "'--sweep': неизвестный вход 'spin' (eccentricity, step, angle или dv)"),
    (lambda: kestrova.sweep(["eccentricity=0:0.1:2"], e=0.1),
     "'--sweep': вход eccentricity задан и через --eccentricity"),
    (lambda: kestrova.sweep(["angle=0:1:2"], jobs=0), "'--jobs': '0' — ожидается целое от 1 до 1024"),
    (lambda: kestrova.sweep(["angle=0:1:2"], colour="red"), "неизвестный параметр colour"),
    (lambda: kestrova.run_many([{"mode": "x"}]),
     "'mode': 'x' — ожидается half-sum, axis-minus-radius или axis-minus-half-sum"),
    (lambda: kestrova.run_many([{"e": "x"}]), "'e': 'x' не число"),
    (lambda: kestrova.run_many([{"e": [1]}]), "'e': '[1]' не число"),
])
def test_bad_inputs_raise_value_error(call, message):
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == message


def test_failed_runs_are_records(program):
    frame = kestrova.run_many([{"e": 1.5}, {"dt": 0}, {"e": 0.01}], dt=FAST)
    assert list(frame["status"]) == ["fault", "refused", "ok"]
    record = kestrova.run(dt=-1)
    assert record.outcome == "refused" and record.message.startswith("Шаг интегрирования")
    assert record.summary["first_day"] is None and record.summary["points"] == 0
    assert [len(points) for points, _ in record.curves.values()] == [0]
    [row] = csv_rows(program("--step", "-1", "--summary", status=(1,)))
    assert record.summary["message"] == row["message"]


def test_keyboard_interrupt_stops_and_keeps_nothing(tmp_path):
    # A study of some minutes, interrupted once its runs are under way.
    script = textwrap.dedent(f"""
        import sys, kestrova
        print("started", flush=True)
        try:
            kestrova.run_many([{{"phi0": k / 100}} for k in range(4000)], jobs=2, output={str(tmp_path / 'x.csv')!r})
        except KeyboardInterrupt:
            print("interrupted", flush=True)
            sys.exit(3)
        sys.exit(0)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True)
    assert child.stdout.readline() == "started\n"
    time.sleep(1.0)
    child.send_signal(signal.SIGINT)
    signalled = time.monotonic()
    assert child.wait(timeout=30) == 3
    waited = time.monotonic() - signalled
    assert child.stdout.read() == "interrupted\n"
    assert os.listdir(tmp_path) == [], f"left behind after {waited:.2f} s"
