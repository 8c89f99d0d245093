"""kestrova.run, sweep and run_many against kestrova-run: the same numbers,
the same files, the same refusals."""

import errno
import json
import math
import os
import pathlib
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
    if value is None or value is pd.NA:
        return text == ""
    if isinstance(value, (bool, np.bool_)):
        return text == ("on" if value else "off")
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
    located = mode == "half-sum"
    record = kestrova.run(dt=FAST, mode=mode, smooth=located, located=located, sensitivity=True,
                          sigma={"e": 1e-4, "phi0": 0.01, "dv": 1})
    options = ["--step", "200", "--mode", mode, "--sensitivity", "--sigma", "e=0.0001,phi0=0.01,dv=1.0"]
    options += ["--smooth", "--located"] if located else []
    [row] = csv_rows(program(*options, "--summary"))
    assert list(record.summary) == list(row)
    for name, text in row.items():
        assert same(record.summary[name], text), name
    points = {}
    for line in csv_rows(program(*options)):
        points.setdefault(line["curve"], []).append((float(line["days"]), float(line["metres"])))
    assert list(record.curves) == list(points)
    curves = ["", "smoothed_", "located_", "smoothed_located_", "located_time_"] if located else [""]
    assert list(record.sensitivities) == [curve + "d_" + name for curve in curves
                                          for name in ("e", "phi0", "dv", "drift")]
    for name, (days, values) in record.sensitivities.items():
        assert np.array_equal(np.column_stack([days, values]), np.array(points[name])), name


def test_monte_carlo_is_the_programs_rows(program, tmp_path):
    """monte_carlo gives the rows of --monte-carlo, and its file the same bytes."""
    sigma = {"e": 1e-4, "dv": 1.0, "drift": 0.05}
    frame = kestrova.monte_carlo(7, 42, sigma, dt=FAST, output=tmp_path / "mc.csv")
    text = program("--monte-carlo", "7", "--seed", "42", "--sigma", "e=0.0001,dv=1.0,drift=0.05", "--step", "200")
    assert (tmp_path / "mc.csv").read_bytes() == text
    rows = csv_rows(text)
    assert list(frame.columns) == list(rows[0]) and len(frame) == 7
    for k, row in enumerate(rows):
        for name, value in row.items():
            assert same(frame[name][k], value), name
    for sigma, message in (({"x": 1.0}, "'sigma': неизвестный вход 'x'"), ({"dv": -1.0}, "отрицательна")):
        with pytest.raises(ValueError, match=message):
            kestrova.monte_carlo(3, 1, sigma)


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
    listed = [{"phi0": p, "e": e} for e, p in zip(frame["e"], frame["phi0"])]
    assert kestrova.run_many(listed, dt=FAST, smooth=True, jobs=1).equals(frame)
    # A dict of columns, a structured array and the rows as Series give the same.
    columns = {"e": frame["e"].to_numpy(), "phi0": list(frame["phi0"])}
    assert kestrova.run_many(columns, dt=FAST, smooth=True).equals(frame)
    assert kestrova.run_many(inputs.to_records(index=False), dt=FAST, smooth=True).equals(frame)
    assert kestrova.run_many([row for _, row in inputs.iterrows()], dt=FAST, smooth=True).equals(frame)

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


MODES = "— ожидается half-sum, axis-minus-radius или axis-minus-half-sum"
KNOWN_COLUMNS = "известны: e, dt, phi0, dv, drift, mode"


@pytest.mark.parametrize("call, message", [
    (lambda: kestrova.run(mode="sum"), f"'mode': 'sum' {MODES}"),
    (lambda: kestrova.run(e="0,5"), "'e': '0,5' не число"),
    (lambda: kestrova.run(e=True), "'e': True не число"),
    (lambda: kestrova.run(drift="maybe"), "'drift': 'maybe' — ожидается True или False"),
    (lambda: kestrova.run(drift=1), "'drift': 1 — ожидается True или False"),
    (lambda: kestrova.run(smooth="yes"), "'smooth': 'yes' — ожидается True или False"),
    (lambda: kestrova.run(mode="axis-minus-radius", located=True),
     "'located' — только с mode='half-sum' или 'axis-minus-half-sum'"),
    (lambda: kestrova.run_many([{"mode": "axis-minus-radius"}], smooth=True),
     "'smooth' — только с mode='half-sum', а у прогона 1 mode='axis-minus-radius'"),
    (lambda: kestrova.run(ecc=0.1), "неизвестный параметр 'ecc'; известны: e, dt, phi0, dv, drift, mode, smooth, "
                                    "error, error_check, reference, located, extrapolated"),
    (lambda: kestrova.sweep(["angle=0:1"]), "'--sweep': 'angle=0:1' — ожидается ИМЯ=ОТ:ДО:ЧИСЛО"),
    (lambda: kestrova.sweep(["spin=0:1:2"]),
     "'--sweep': неизвестный вход 'spin' (eccentricity, step, angle или dv)"),
    (lambda: kestrova.sweep(["eccentricity=0:0.1:2"], e=0.1),
     "'e': задан и серией 'eccentricity=0:0.1:2', и значением"),
    (lambda: kestrova.sweep(["phi0=0:1:2"], phi0=1), "'phi0': задан и серией 'phi0=0:1:2', и значением"),
    (lambda: kestrova.sweep(["phi0=0:1:2"], e=[0.1, 0.2]),
     "серия задаётся либо текстами, либо массивами входов, не тем и другим вместе"),
    (lambda: kestrova.sweep(e=[]), "'e': нет значений"),
    (lambda: kestrova.sweep(e=[0.1, math.nan]), "'e': пропуск среди значений серии"),
    (lambda: kestrova.sweep(["angle=0:1:2"], jobs=0), "'jobs': 0 — ожидается целое от 1 до 1024"),
    (lambda: kestrova.sweep(["angle=0:1:2"], colour="red"),
     "неизвестный параметр 'colour'; известны: e, dt, phi0, dv, drift, mode, smooth, error, error_check, "
     "reference, located, extrapolated, jobs, curves, output, progress"),
    (lambda: kestrova.sweep(["angle=0:1:1000000000000"]), "слишком много прогонов для таблицы в памяти"),
    (lambda: kestrova.run_many([{"mode": "x"}]), f"'mode': 'x' {MODES}"),
    (lambda: kestrova.run_many([{"e": "x"}]), "'e': 'x' не число"),
    (lambda: kestrova.run_many([{"e": [1]}]), "'e': '[1]' не число"),
    (lambda: kestrova.run_many(pd.DataFrame({"ecc": [0.1]})), f"неизвестный столбец 'ecc'; {KNOWN_COLUMNS}"),
    (lambda: kestrova.run_many(pd.DataFrame({"E": [0.1]})), f"неизвестный столбец 'E'; {KNOWN_COLUMNS}"),
    (lambda: kestrova.run_many(np.array([(0.1, 2.0)], dtype=[("e", float), ("step", float)])),
     f"неизвестный столбец 'step'; {KNOWN_COLUMNS}"),
    (lambda: kestrova.run_many([{"e": 0.1, "note": "x"}]), f"неизвестный столбец 'note'; {KNOWN_COLUMNS}"),
    (lambda: kestrova.run_many({"e": [0.1, 0.2], "dt": [20]}), "столбцы входов разной длины: e 2, dt 1"),
    (lambda: kestrova.run_many({"e": 0.1}), "'e': ожидается столбец значений, по одному на прогон"),
    (lambda: kestrova.run_many(pd.Series([0.1], name="ecc")), f"неизвестный столбец 0; {KNOWN_COLUMNS}"),
    (lambda: kestrova.run_many([{"drift": "yes"}]), "'drift': 'yes' — ожидается True или False"),
])
def test_bad_inputs_raise_value_error(call, message):
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value).startswith(message)


@pytest.mark.parametrize("inputs", [np.array([[0.1, 0.2]]), "e=0.1", 3])
def test_inputs_of_no_kind_raise_type_error(inputs):
    with pytest.raises(TypeError, match="inputs: ожидается DataFrame"):
        kestrova.run_many(inputs)


def test_missing_and_boolean_inputs_are_read_alike():
    # NaN, None and pandas' NA are the default in run() and in run_many alike;
    # drift given as Python's, NumPy's or pandas' booleans, or as the words of a CSV.
    base = kestrova.run(dt=FAST, phi0=0.3)
    assert kestrova.run(dt=FAST, phi0=0.3, e=math.nan).summary == base.summary
    design = pd.DataFrame({"phi0": [0.3, 0.3, 0.3], "e": [math.nan, 0.005, None],
                           "drift": pd.array([True, pd.NA, False], dtype="boolean")})
    frame = kestrova.run_many(design, dt=FAST)
    assert list(frame["status"]) == ["ok", "ok", "ok"]
    assert list(frame["e"]) == [0.005] * 3 and list(frame["drift"]) == [True, True, False]
    assert frame.iloc[0, 1:].equals(base.to_frame().iloc[0, 1:])
    words = kestrova.run_many({"drift": ["True", np.True_, "off", np.False_], "dt": [FAST] * 4})
    assert list(words["drift"]) == [True, True, False, False]


def test_dtypes_do_not_depend_on_the_values():
    # Runs that all fault (no figure, no count) keep the dtypes of runs that do not.
    whole = kestrova.run_many([{"e": 0.01}, {"dt": 0}], dt=FAST, smooth=True)
    refused = kestrova.run_many([{"dt": 0}], smooth=True)
    assert whole.dtypes.equals(refused.dtypes)
    assert str(refused["points"].dtype) == "Int64" and refused["first_day"].dtype == np.float64
    assert whole["drift"].dtype == bool and refused["smoothed_points"].isna().all()
    curves = kestrova.sweep(["phi0=0:1:2"], dt=FAST, smooth=True, curves=True)
    assert curves["curve"].dtype == "category" and curves["mode"].dtype == "category"
    assert curves["smoothed"].dtype == bool and curves["drift"].dtype == bool
    assert list(curves["curve"].cat.categories) == ["run1", "smoothed1", "run2", "smoothed2"]


def test_array_sweep_is_the_text_sweeps_file(program, tmp_path):
    # The text grid's own values as arrays: the same runs in the same order, the same bytes.
    texts = ["e=0.005:0.2:3", "phi0=0:6.2832:4"]
    expected = program("--sweep", texts[0], "--sweep", "angle=0:6.2832:4", "--step", "200", "--summary",
                       status=(1,))
    grid = kestrova.sweep(texts, dt=FAST)
    assert kestrova.sweep([texts[0], "angle=0:6.2832:4"], dt=FAST).equals(grid)
    arrays = kestrova.sweep(e=grid["e"].unique(), phi0=list(grid["phi0"].unique()), dt=FAST,
                            output=tmp_path / "arrays.csv")
    assert arrays.equals(grid)
    assert (tmp_path / "arrays.csv").read_bytes() == expected


def test_listed_designs_have_their_own_identity(tmp_path):
    def identity(design, name):
        kestrova.run_many(design, dt=FAST, output=tmp_path / name)
        return json.loads((tmp_path / name).with_suffix(".datapackage.json").read_text())["study"]["identity"]

    first = identity({"phi0": [0.1, 0.2]}, "a.csv")
    assert "\ninputs crc32 " in first and " runs 2\n" in first
    assert identity({"phi0": [0.1, 0.3]}, "b.csv") != first
    assert identity({"phi0": [0.1, 0.2]}, "c.csv") == first


def test_progress_is_told_as_runs_end():
    told = []
    kestrova.sweep(phi0=np.linspace(0, 1, 6), dt=FAST, jobs=2, progress=lambda *call: told.append(call))
    done = [call[0] for call in told]
    assert done == sorted(done) and len(set(done)) == len(done) and done[-1] == 6
    assert all(total == 6 for _, total, _ in told)
    assert all(left is None or left >= 0 for _, _, left in told)


@pytest.mark.parametrize("without_tqdm, shown", [(False, "3/3"), (True, "прогоны: 3 из 3, осталось 0:00")])
def test_progress_true_shows_a_bar_or_a_line(without_tqdm, shown):
    script = textwrap.dedent(f"""
        import sys
        if {without_tqdm}:
            sys.modules["tqdm"] = None
        import kestrova
        kestrova.sweep(["phi0=0:1:3"], dt=200, progress=True)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True)
    assert shown in done.stderr, done.stderr


def test_record_shows_its_inputs_and_figures():
    record = kestrova.run(e=0.01, dt=FAST, phi0=0.3)
    shown = repr(record)
    assert shown.startswith("<kestrova.Record ok e=0.01 dt=200.0 phi0=0.3 dv=0.0 drift=True mode='half-sum': ")
    assert f"slope_m_per_day={record.summary['slope_m_per_day']}" in shown and shown.endswith("curves run>")
    html = record._repr_html_()
    assert "<table>" in html and "<th>slope_m_per_day</th>" in html and "<th>phi0</th><td>0.3</td>" in html
    assert record.to_frame().equals(kestrova.run_many([{"e": 0.01, "phi0": 0.3}], dt=FAST))


@pytest.mark.parametrize("make, kind, number", [
    (lambda root: root / "missing" / "x.csv", FileNotFoundError, errno.ENOENT),
    (lambda root: root, IsADirectoryError, errno.EISDIR),
    # A folder of no write permission; root may write into any but the kernel's.
    (lambda root: root / "locked" / "x.csv" if os.geteuid() else pathlib.Path("/sys/kernel/x.csv"),
     PermissionError, errno.EACCES),
])
def test_output_errors_are_of_their_kind(tmp_path, make, kind, number):
    (tmp_path / "locked").mkdir(mode=0o500)
    path = make(tmp_path)
    with pytest.raises(kind) as raised:
        kestrova.sweep(["phi0=0:1:2"], dt=FAST, output=path)
    assert raised.value.errno == number and raised.value.filename == str(path)


def test_refused_threads_raise_runtime_error():
    shim = os.environ.get("KESTROVA_REFUSE_THREADS")
    if not shim:
        pytest.skip("no thread-refusing shim given")
    # With no thread left the study itself cannot start; with one, its pool cannot.
    for allowed in (0, 1):
        script = textwrap.dedent(f"""
            import os, kestrova
            os.environ["REFUSE_THREADS_AFTER"] = "{allowed}"
            try:
                kestrova.sweep(["phi0=0:1:4"], dt=200, jobs=2)
            except RuntimeError as error:
                print(type(error).__name__, error)
        """)
        done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                              env=dict(os.environ, LD_PRELOAD=shim))
        assert done.stdout == "RuntimeError не удалось запустить потоки; уменьшите jobs\n", done.stderr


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
