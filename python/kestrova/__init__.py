"""Orbit studies from Python: one run, a grid of runs, or any list of runs.

Every number is the double that kestrova-run writes for the same inputs, and
``output=PATH`` writes the same file and descriptor as ``kestrova-run -o``.

The inputs have the names of the CSV's columns everywhere: ``e`` (the
eccentricity), ``dt`` (the step, s), ``phi0`` (the starting angle, rad),
``dv`` (the velocity increment, m/s), ``drift`` (bool) and ``mode``.
"""

from __future__ import annotations

import itertools
import math
import os
import re
from collections.abc import Callable, Iterable, Mapping, Sequence
from typing import Any, Optional, Union

import numpy as np
import pandas as pd

from . import _kestrova
from ._progress import progress_calls

__version__: str = _kestrova.__version__

__all__ = ["Record", "run", "sweep", "run_many", "monte_carlo", "dask", "INPUTS", "MODES", "__version__"]

#: The inputs of a run, by the names of the CSV's columns.
INPUTS = ("e", "dt", "phi0", "dv", "drift", "mode")
#: What a run plots.
MODES = ("half-sum", "axis-minus-radius", "axis-minus-half-sum")

_NUMBERS = ("e", "dt", "phi0", "dv")
# The flags of a study: what each run computes beside its curve.
_FLAGS = ("smooth", "error", "error_check", "reference", "located", "extrapolated")
_MOST_JOBS = 1024
# The other names a sweep text may give an input.
_SWEPT_NAMES = {"eccentricity": "e", "step": "dt", "angle": "phi0"}
# What one run of a study held in memory costs at most, in bytes: its
# summary's values on the way and in the frame.
_BYTES_PER_RUN = 8192

Number = Union[float, int, np.floating, np.integer, str]
Numbers = Union[Number, Sequence[Number], np.ndarray, pd.Series]
Progress = Union[bool, Callable[[int, int, Optional[float]], Any], None]
PathLike = Union[str, "os.PathLike[str]"]


def _listing(names: Iterable[str]) -> str:
    return ", ".join(names)


def _refuse_unknown(unknown: Mapping[str, Any], known: Sequence[str]) -> None:
    for name in unknown:
        raise ValueError(f"неизвестный параметр {name!r}; известны: {_listing(known)}")


def _missing(value: Any) -> bool:
    """None, NaN and pandas' NA: an input not given, so the fixed one (or the default) holds."""
    if value is None or value is pd.NA:
        return True
    return isinstance(value, (float, np.floating)) and math.isnan(value)


def _number(name: str, value: Any) -> float:
    if isinstance(value, (bool, np.bool_)):
        raise ValueError(f"{name!r}: {value!r} не число")
    if isinstance(value, (int, float, np.integer, np.floating)):
        return float(value)
    if isinstance(value, str):
        return _kestrova.number(name, value)
    raise ValueError(f"{name!r}: {str(value)!r} не число")


def _bool(name: str, value: Any) -> bool:
    # Python's and NumPy's booleans, and the words a CSV of inputs holds.
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    words = {"on": True, "True": True, "off": False, "False": False}
    if isinstance(value, str) and value in words:
        return words[value]
    raise ValueError(f"{name!r}: {value!r} — ожидается True или False")


def _mode(value: Any) -> str:
    if isinstance(value, str) and value in MODES:
        return str(value)
    raise ValueError(f"'mode': {value!r} — ожидается {MODES[0]}, {MODES[1]} или {MODES[2]}")


def _input(name: str, value: Any) -> Any:
    """One input checked: None when missing, else a float, a bool or a mode's name."""
    if _missing(value):
        return None
    if name == "drift":
        return _bool(name, value)
    if name == "mode":
        return _mode(value)
    return _number(name, value)


def _flag(name: str, value: Any) -> bool:
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    raise ValueError(f"{name!r}: {value!r} — ожидается True или False")


def _described(fixed: Mapping[str, Any], flags: Mapping[str, Any], jobs: Optional[int] = None,
               curves: bool = False, output: Optional[PathLike] = None) -> dict[str, Any]:
    """The study of the fixed inputs and the flags, as the compiled module
    takes it: every value checked, the inputs not given left out."""
    inputs = {}
    for name, value in fixed.items():
        value = _input(name, value)
        if value is not None:
            inputs[name] = value
    study: dict[str, Any] = {"inputs": inputs, "sweeps": [], "listed": None, "count": 0}
    for name, value in flags.items():
        study[name] = _flag(name, value)
    if jobs is not None:
        if isinstance(jobs, (bool, np.bool_)) or not isinstance(jobs, (int, np.integer)) or \
                not 1 <= jobs <= _MOST_JOBS:
            raise ValueError(f"'jobs': {jobs!r} — ожидается целое от 1 до {_MOST_JOBS}")
        study["jobs"] = int(jobs)
    study["summary"] = not _flag("curves", curves)
    if output is not None:
        study["output"] = os.fspath(output)
    return study


def _command_line(name: str, study: Mapping[str, Any]) -> list[str]:
    """How the descriptor names the call: the function, then what it was given."""
    words = [name, *study["sweeps"]]
    words += [f"{key}={value}" for key, value in study["inputs"].items()]
    if study["listed"] is not None:
        words.append(f"runs={study['count']}")
    words += [key for key in _FLAGS if study.get(key)]
    words += ["sensitivity"] if study.get("sensitivity") else []
    words += [f"sigma={study['sigma']}"] if study.get("sigma") is not None else []
    if study.get("monte_carlo") is not None:
        words += ["n={}".format(study["monte_carlo"][0]), "seed={}".format(study["monte_carlo"][1])]
    if not study["summary"]:
        words.append("curves")
    words += [f"{key}={study[key]}" for key in ("jobs", "output") if study.get(key) is not None]
    return words


# Building frames: dtypes set by the columns' kinds alone, never by the values.

def _summary_frame(columns: Sequence[str], summary: Mapping[str, tuple]) -> pd.DataFrame:
    data = {}
    for name in columns:
        kind, *values = summary[name]
        if kind == "integer":
            data[name] = pd.arrays.IntegerArray(np.asarray(values[0], np.int64), ~np.asarray(values[1], bool))
        elif kind == "number":
            data[name] = np.asarray(values[0], np.float64)
        elif name == "drift":
            data[name] = np.array([text == "on" for text in values[0]], dtype=bool)
        else:
            data[name] = np.array(values[0], dtype=object)
    return pd.DataFrame(data, columns=list(columns))


def _curves_frame(columns: Sequence[str], curves: Mapping[str, Any]) -> pd.DataFrame:
    counts = np.asarray(curves["counts"], np.int64)
    names = list(curves["curve"])
    data = {
        "curve": pd.Categorical(np.repeat(np.array(names, dtype=object), counts),
                                categories=list(dict.fromkeys(names))),
        "mode": pd.Categorical(np.repeat(np.array(curves["mode"], dtype=object), counts), categories=MODES),
    }
    for name in ("e", "dt", "phi0", "dv"):
        data[name] = np.repeat(np.asarray(curves[name], np.float64), counts)
    for name in ("drift", "smoothed"):
        data[name] = np.repeat(np.asarray(curves[name], bool), counts)
    data["days"] = np.asarray(curves["days"], np.float64)
    data["metres"] = np.asarray(curves["metres"], np.float64)
    return pd.DataFrame(data, columns=list(columns))


def _joined(answers: Sequence[Mapping[str, Any]]) -> dict[str, Any]:
    """The answers of a study's parts, in order, as one study's answer."""
    first = answers[0]
    joined = dict(first)
    if "summary" in first:
        joined["summary"] = {}
        for name in first["summary_columns"]:
            kind = first["summary"][name][0]
            parts = [answer["summary"][name][1:] for answer in answers]
            if kind == "text":
                joined["summary"][name] = (kind, [text for part in parts for text in part[0]])
            else:
                joined["summary"][name] = (kind, *(np.concatenate(arrays) for arrays in zip(*parts)))
    if "curves" in first:
        joined["curves"] = {}
        for name, value in first["curves"].items():
            pieces = [answer["curves"][name] for answer in answers]
            joined["curves"][name] = [item for piece in pieces for item in piece] if isinstance(value, list) \
                else np.concatenate(pieces)
    return joined


def _frame(answer: Mapping[str, Any], curves: bool) -> pd.DataFrame:
    if curves:
        return _curves_frame(answer["curve_columns"], answer["curves"])
    return _summary_frame(answer["summary_columns"], answer["summary"])


# The main figures a Record shows, when present.
_SHOWN = ("points", "slope_m_per_day", "mean_m", "min_m", "max_m", "smoothed_slope_m_per_day")


# A derivative curve's name: d_e, smoothed_d_phi0, located_time_d_dv, ...
_DERIVATIVE = re.compile(r"(^|_)d_(e|phi0|dv|drift)$")


def _sigma_text(sigma: Union[str, Mapping[str, Number]]) -> str:
    """The --sigma text of {"e": 1e-4, "dv": 1, ...}, each σ as its exact double; a text as it is."""
    if isinstance(sigma, str):
        return sigma
    if not isinstance(sigma, Mapping):
        raise ValueError(f"'sigma': {sigma!r} — ожидается словарь вроде {{'e': 1e-4, 'dv': 1.0}}")
    return ",".join(f"{name}={_number(name, value)!r}" for name, value in sigma.items())


class Record:
    """One run: how it ended (``outcome``, ``message``), its summary row by
    column (``summary``), and its curves by name (``curves``: days and
    metres as float64 arrays)."""

    __slots__ = ("outcome", "message", "summary", "curves", "sensitivities", "_frame")

    def __init__(self, frame: pd.DataFrame, curves: dict[str, tuple[np.ndarray, np.ndarray]]):
        self._frame = frame
        row = frame.iloc[0]
        self.summary = {name: None if _missing(row[name]) else
                        (int(row[name]) if str(frame[name].dtype) == "Int64" else
                         bool(row[name]) if frame[name].dtype == bool else row[name])
                        for name in frame.columns}
        self.curves = curves
        # With sensitivity=True: the derivative curves among them (d_e, smoothed_d_phi0, located_time_d_dv, ...).
        self.sensitivities = {name: curve for name, curve in curves.items() if _DERIVATIVE.search(name)}
        self.outcome: str = self.summary["status"]
        self.message: str = self.summary["message"]

    @property
    def inputs(self) -> dict[str, Any]:
        """The run's inputs by name: e, dt, phi0, dv, drift, mode."""
        return {name: self.summary[name] for name in INPUTS}

    def figures(self) -> dict[str, Any]:
        """The main figures of the summary, those present."""
        return {name: self.summary[name] for name in _SHOWN if name in self.summary}

    def to_frame(self) -> pd.DataFrame:
        """The summary as a one-row DataFrame, with the dtypes of sweep()'s."""
        return self._frame.copy()

    def __repr__(self) -> str:
        inputs = " ".join(f"{name}={value!r}" if isinstance(value, str) else f"{name}={value}"
                          for name, value in self.inputs.items())
        figures = ", ".join(f"{name}={value}" for name, value in self.figures().items())
        message = f" {self.message!r}" if self.message else ""
        return f"<kestrova.Record {self.outcome}{message} {inputs}: {figures}; curves {', '.join(self.curves)}>"

    def _repr_html_(self) -> str:
        import html

        def rows(items):
            return "".join(f"<tr><th>{html.escape(name)}</th><td>{html.escape(str(value))}</td></tr>"
                           for name, value in items)

        message = f" — {html.escape(self.message)}" if self.message else ""
        return (f"<div><b>kestrova.Record</b>: {html.escape(self.outcome)}{message}"
                f"<table>{rows(self.inputs.items())}{rows(self.figures().items())}</table>"
                f"curves: {html.escape(', '.join(self.curves))}</div>")


def _most_runs() -> int:
    """The most runs whose frame this machine's memory can hold."""
    try:
        memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES")
    except (ValueError, OSError):
        memory = 1 << 34
    return max(1, memory // _BYTES_PER_RUN)


def _refuse_huge(count: int) -> None:
    most = _most_runs()
    if count > most:
        raise ValueError(f"слишком много прогонов для таблицы в памяти: {count} (не больше {most}); "
                         "такую серию пишет в файл kestrova-run --output")


def _study(study: dict[str, Any], progress: Progress, name: str) -> pd.DataFrame:
    total = _kestrova.run_count(study)
    _refuse_huge(total)
    curves = not study["summary"]
    with progress_calls(progress, total) as told:
        answer = _kestrova.study(study, curves, False, _command_line(name, study), progress=told)
        if answer["stopped"]:
            raise KeyboardInterrupt
    return _frame(answer, curves)


def run(*, e: Number = 0.005, dt: Number = 2.0, phi0: Number = 1.57, dv: Number = 0.0, drift: bool = True,
        mode: str = "half-sum", smooth: bool = False, error: bool = False, reference: bool = False,
        error_check: bool = False, located: bool = False, extrapolated: bool = False, sensitivity: bool = False,
        sigma: Optional[Mapping[str, Number]] = None, **unknown: Any) -> Record:
    """One run, as ``kestrova-run`` makes it with the same options.

    e: the eccentricity; dt: the step, s; phi0: the starting angle, rad;
    dv: the velocity increment, m/s; drift: the drift on or off; mode:
    "half-sum", "axis-minus-radius" or "axis-minus-half-sum". None or NaN
    for an input: its default. smooth: the smoothed curve too (half-sum
    only); error: the step-halving estimate; error_check: its self-check
    too; reference: the deviation from the physical reference; located:
    the half-sums of apsides located between steps; extrapolated: the
    curves extrapolated to a vanishing step (with the estimate);
    sensitivity: every curve's derivatives by e, phi0, dv and drift
    (``record.sensitivities``, by name); sigma: the 1σ of the inputs,
    {"e": 1e-4, "phi0": 0.01, "dv": 1.0}, for the linear band.

    Raises ValueError for an input that does not fit, naming it.
    """
    _refuse_unknown(unknown, list(INPUTS) + list(_FLAGS) + ["sensitivity", "sigma"])
    fixed = dict(e=e, dt=dt, phi0=phi0, dv=dv, drift=drift, mode=mode)
    flags = dict(smooth=smooth, error=error, reference=reference, error_check=error_check, located=located,
                 extrapolated=extrapolated)
    study = _described(fixed, flags, jobs=1)
    study["sensitivity"] = _flag("sensitivity", sensitivity)
    if sigma is not None:
        study["sigma"] = _sigma_text(sigma)
    answer = _kestrova.study(study, True, False, _command_line("kestrova.run", study))
    if answer["stopped"]:
        raise KeyboardInterrupt
    frame = _summary_frame(answer["summary_columns"], answer["summary"])
    found = answer["curves"]
    curves = {}
    at = 0
    for curve, points in zip(found["curve"], found["counts"]):
        curves[curve] = (found["days"][at:at + points], found["metres"][at:at + points])
        at += points
    return Record(frame, curves)


def _columns(inputs: Any) -> tuple[dict[str, list], int]:
    """The input columns of `inputs` as lists, checked, and the number of
    runs: a DataFrame, a dict of columns, a Series (a column named after an
    input, or one run), a NumPy structured array, or records (dicts or
    Series, one per run)."""
    if isinstance(inputs, pd.DataFrame):
        columns = {name: inputs[name].tolist() for name in inputs.columns}
    elif isinstance(inputs, pd.Series):
        if inputs.name in INPUTS:
            columns = {inputs.name: inputs.tolist()}
        else:
            columns = {name: [value] for name, value in inputs.items()}
    elif isinstance(inputs, np.ndarray) and inputs.dtype.names is not None:
        flat = inputs.reshape(-1)
        columns = {name: flat[name].tolist() for name in inputs.dtype.names}
    elif isinstance(inputs, Mapping):
        columns = {}
        for name, values in inputs.items():
            if isinstance(values, (str, bytes)) or not isinstance(values, (Sequence, np.ndarray, pd.Series)):
                raise ValueError(f"{name!r}: ожидается столбец значений, по одному на прогон")
            columns[name] = list(values.tolist() if hasattr(values, "tolist") else values)
    elif isinstance(inputs, (str, bytes, np.ndarray)) or not isinstance(inputs, Iterable):
        raise TypeError("inputs: ожидается DataFrame, dict столбцов, Series, структурный массив NumPy "
                        f"или список прогонов, а не {type(inputs).__name__}")
    else:
        runs = [dict(run.items()) if isinstance(run, (Mapping, pd.Series)) else run for run in inputs]
        for run in runs:
            if not isinstance(run, Mapping):
                raise TypeError(f"inputs: прогон {run!r} — ожидается dict входов")
        names = list(dict.fromkeys(name for run in runs for name in run))
        columns = {name: [run.get(name) for run in runs] for name in names}
    for name in columns:
        if name not in INPUTS:
            raise ValueError(f"неизвестный столбец {name!r}; известны: {_listing(INPUTS)}")
    counts = {len(values) for values in columns.values()}
    if len(counts) > 1:
        raise ValueError("столбцы входов разной длины: " +
                         ", ".join(f"{name} {len(values)}" for name, values in columns.items()))
    count = counts.pop() if counts else (len(inputs) if hasattr(inputs, "__len__") else 0)
    return {name: [_input(name, value) for value in values] for name, values in columns.items()}, count


def _axes(given: Mapping[str, Any]) -> tuple[dict[str, Any], dict[str, list]]:
    """The fixed inputs and the arrays among `given`, each array's values checked."""
    fixed, axes = {}, {}
    for name, value in given.items():
        if isinstance(value, (str, bytes)) or np.ndim(value) == 0:
            fixed[name] = value
            continue
        values = [_input(name, item) for item in np.asarray(value, dtype=object).reshape(-1)] \
            if isinstance(value, np.ndarray) else [_input(name, item) for item in value]
        if not values:
            raise ValueError(f"{name!r}: нет значений")
        if any(item is None for item in values):
            raise ValueError(f"{name!r}: пропуск среди значений серии")
        axes[name] = values
    return fixed, axes


def _grid(sweeps: Union[str, Sequence[str]], given: Mapping[str, Any], flags: Mapping[str, Any],
          jobs: Optional[int], curves: bool, output: Optional[PathLike]) -> dict[str, Any]:
    """A grid's study: of the sweep texts, or every combination of the arrays
    among `given` listed run by run, the last varying fastest, as the texts
    of the same axes in the same order give them."""
    if isinstance(sweeps, str):
        sweeps = [sweeps]
    fixed, axes = _axes(given)
    if axes and sweeps:
        raise ValueError("серия задаётся либо текстами, либо массивами входов, не тем и другим вместе")
    study = _described(fixed, flags, jobs, curves, output)
    if axes:
        names = list(axes)
        runs = list(itertools.product(*(axes[name] for name in names)))
        study["listed"] = {name: [run[k] for run in runs] for k, name in enumerate(names)}
        study["count"] = len(runs)
        return study
    for text in sweeps:
        if not isinstance(text, str):
            raise ValueError(f"серия {text!r}: ожидается текст ИМЯ=ОТ:ДО:ЧИСЛО")
        name = _SWEPT_NAMES.get(text.partition("=")[0], text.partition("=")[0])
        if name in study["inputs"]:
            raise ValueError(f"{name!r}: задан и серией {text!r}, и значением")
        study["sweeps"].append(text)
    return study


def sweep(sweeps: Union[str, Sequence[str]] = (), /, *, e: Optional[Numbers] = None, dt: Optional[Numbers] = None,
          phi0: Optional[Numbers] = None, dv: Optional[Numbers] = None,
          drift: Union[bool, Sequence[bool], None] = None, mode: Union[str, Sequence[str], None] = None,
          smooth: bool = False, error: bool = False, reference: bool = False, error_check: bool = False,
          located: bool = False, extrapolated: bool = False, jobs: Optional[int] = None, curves: bool = False,
          output: Optional[PathLike] = None, progress: Progress = False, **unknown: Any) -> pd.DataFrame:
    """A grid of runs: a DataFrame of the summary rows, or of the curves' rows with ``curves=True``.

    The grid is given either by ``--sweep`` texts, "NAME=FROM:TO:COUNT" with
    NAME e, dt, phi0, dv (or eccentricity, step, angle), in their order, or
    by arrays as inputs: ``sweep(e=np.linspace(0.001, 0.01, 10), phi0=[0, 1.5])``
    runs every combination, the inputs in the order e, dt, phi0, dv, drift,
    mode, the last varying fastest, as the texts in that order do.

    e: the eccentricity; dt: the step, s; phi0: the starting angle, rad;
    dv: the velocity increment, m/s; drift: bool; mode: "half-sum",
    "axis-minus-radius" or "axis-minus-half-sum"; a single value holds for
    every run, None (or NaN) keeps the default. smooth, error, error_check,
    reference, located, extrapolated: what run() computes with them. jobs: threads (the CPUs this
    process may use when None). output: also write the file and its
    descriptor as ``kestrova-run -o`` does. progress: True for a progress
    bar, or a callable(done, total, seconds_left) called as runs end, last
    with done == total (seconds_left None while there is no estimate).
    """
    _refuse_unknown(unknown, list(INPUTS) + list(_FLAGS) + ["jobs", "curves", "output", "progress"])
    study = _grid(sweeps, dict(e=e, dt=dt, phi0=phi0, dv=dv, drift=drift, mode=mode),
                  dict(smooth=smooth, error=error, reference=reference, error_check=error_check, located=located,
                       extrapolated=extrapolated), jobs, curves,
                  output)
    return _study(study, progress, "kestrova.sweep")


def run_many(inputs: Any, /, *, e: Optional[Number] = None, dt: Optional[Number] = None,
             phi0: Optional[Number] = None, dv: Optional[Number] = None, drift: Optional[bool] = None,
             mode: Optional[str] = None, smooth: bool = False, error: bool = False, reference: bool = False,
             error_check: bool = False, located: bool = False, extrapolated: bool = False,
             jobs: Optional[int] = None, curves: bool = False, output: Optional[PathLike] = None,
             progress: Progress = False, **unknown: Any) -> pd.DataFrame:
    """The runs of `inputs`, numbered in their order from 1.

    inputs: a DataFrame, a dict of columns, a Series, a NumPy structured
    array, or a list of dicts, with any of the columns e, dt, phi0, dv,
    drift, mode (another column raises ValueError); a missing value (None,
    NaN, pandas' NA) takes the input given here as a keyword, or its
    default. The keywords are those of sweep().
    """
    _refuse_unknown(unknown, list(INPUTS) + list(_FLAGS) + ["jobs", "curves", "output", "progress"])
    study = _listed_study(inputs, dict(e=e, dt=dt, phi0=phi0, dv=dv, drift=drift, mode=mode),
                          dict(smooth=smooth, error=error, reference=reference, error_check=error_check, located=located,
                       extrapolated=extrapolated), jobs,
                          curves, output)
    return _study(study, progress, "kestrova.run_many")


def _drawn_study(n: int, seed: int, sigma: Mapping[str, Number], fixed: Mapping[str, Any], jobs: Optional[int],
                 output: Optional[PathLike]) -> dict[str, Any]:
    """The study of `n` runs drawn around the inputs `fixed` from `seed`."""
    for name, value in (("n", n), ("seed", seed)):
        if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer)) or value < 0 or \
                value >= 1 << 64:
            raise ValueError(f"{name!r}: {value!r} — ожидается целое от 0 до 18446744073709551615")
    study = _described(fixed, {}, jobs, False, output)
    study["sigma"] = _sigma_text(sigma)
    study["monte_carlo"] = (int(n), int(seed))
    return study


def monte_carlo(n: int, seed: int, sigma: Mapping[str, Number], /, *, e: Optional[Number] = None,
                dt: Optional[Number] = None, phi0: Optional[Number] = None, dv: Optional[Number] = None,
                drift: Optional[bool] = None, mode: Optional[str] = None, jobs: Optional[int] = None,
                output: Optional[PathLike] = None, progress: Progress = False, **unknown: Any) -> pd.DataFrame:
    """`n` runs drawn around the inputs with the 1σ of `sigma` ({"e": 1e-4,
    "phi0": 0.01, "dv": 1.0, "drift": 0.05}, the drift's relative to its
    amplitude) from `seed`: the DataFrame of their summary rows, the numbers
    and the file of ``kestrova-run --monte-carlo n --seed seed --sigma ...``.
    """
    _refuse_unknown(unknown, list(INPUTS) + ["jobs", "output", "progress"])
    study = _drawn_study(n, seed, sigma, dict(e=e, dt=dt, phi0=phi0, dv=dv, drift=drift, mode=mode), jobs, output)
    return _study(study, progress, "kestrova.monte_carlo")


def _listed_study(inputs: Any, fixed: Mapping[str, Any], flags: Mapping[str, Any], jobs: Optional[int],
                  curves: bool, output: Optional[PathLike]) -> dict[str, Any]:
    """The study of the runs of `inputs`, the others inputs fixed."""
    listed, count = _columns(inputs)
    study = _described(fixed, flags, jobs, curves, output)
    study["listed"], study["count"] = listed, count
    return study


def __getattr__(name: str) -> Any:
    # kestrova.dask brings in dask.distributed only when it is asked for.
    if name == "dask":
        import importlib

        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module 'kestrova' has no attribute {name!r}")


def __dir__() -> list[str]:
    return sorted(set(globals()) | {"dask"})
