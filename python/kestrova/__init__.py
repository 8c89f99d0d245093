"""Orbit studies from Python: one run, a sweep's grid, or any list of runs.

Every number is the double that kestrova-run writes for the same inputs, and
``output=PATH`` writes the same file and descriptor as ``kestrova-run -o``.
"""

import os
import re

import numpy as np
import pandas as pd

from . import _kestrova

__all__ = ["Record", "run", "sweep", "run_many", "monte_carlo"]

# The keywords of run() and the options of kestrova-run they stand for.
_NUMBERS = {"e": "--eccentricity", "dt": "--step", "phi0": "--angle", "dv": "--dv"}
_FLAGS = {"smooth": "--smooth", "error": "--error", "error_check": "--error-check", "reference": "--reference",
          "located": "--located", "extrapolated": "--extrapolated", "sensitivity": "--sensitivity"}
_INPUTS = ("e", "dt", "phi0", "dv", "drift", "mode")


# A derivative curve's name: d_e, smoothed_d_phi0, located_time_d_dv, ...
_DERIVATIVE = re.compile(r"(^|_)d_(e|phi0|dv|drift)$")


class Record:
    """One run: how it ended, its summary row by column, its curves by name,
    and of those the derivatives by name (with ``sensitivity=True``)."""

    __slots__ = ("outcome", "message", "summary", "curves", "sensitivities")

    def __init__(self, summary, curves):
        self.summary = summary
        self.curves = curves
        self.sensitivities = {name: curve for name, curve in curves.items() if _DERIVATIVE.search(name)}
        self.outcome = summary["status"]
        self.message = summary["message"]

    def __repr__(self):
        return f"<kestrova.Record {self.outcome} {', '.join(self.curves)}>"


def _arguments(fixed, jobs=None, curves=False, output=None):
    """The options of kestrova-run for `fixed` keywords, and the exact doubles
    of the numeric inputs given as numbers."""
    arguments = []
    exact = {}
    for name, value in fixed.items():
        if name in _NUMBERS:
            if isinstance(value, (int, float, np.integer, np.floating)) and not isinstance(value, bool):
                exact[name] = float(value)
                arguments += [_NUMBERS[name], repr(float(value))]
            else:
                arguments += [_NUMBERS[name], str(value)]
        elif name == "drift":
            text = {True: "on", False: "off"}.get(value, value) if isinstance(value, (bool, np.bool_)) else value
            arguments += ["--drift", str(text)]
        elif name == "mode":
            arguments += ["--mode", str(value)]
        elif name == "sigma":
            if value is not None:
                arguments += ["--sigma", _sigma_text(value)]
        elif name in _FLAGS:
            if value:
                arguments.append(_FLAGS[name])
        else:
            raise ValueError(f"неизвестный параметр {name}")
    if jobs is not None:
        arguments += ["--jobs", str(jobs)]
    if not curves:
        arguments.append("--summary")
    if output is not None:
        arguments += ["--output", os.fspath(output)]
    return arguments, exact


def _sigma_text(sigma):
    """The --sigma text of a dict {"e": 1e-4, "dv": 1, ...}, each σ as its exact double; a text as it is."""
    if isinstance(sigma, str):
        return sigma
    return ",".join(f"{name}={float(value)!r}" for name, value in sigma.items())


def _summary_frame(answer):
    columns = answer["summary_columns"]
    rows = answer["summary"]
    if not rows:
        return pd.DataFrame(columns=columns)
    return pd.DataFrame({name: values for name, values in zip(columns, zip(*rows))}, columns=columns)


def _curves_frame(answer):
    columns = answer["curve_columns"]
    curves = answer["curves"]
    counts = [len(curve[-1]) for curve in curves]
    data = {}
    # Each curve's name and inputs on every row of its points.
    for k, name in enumerate(columns[:-2]):
        values = [curve[k] for curve in curves]
        kind = np.float64 if values and isinstance(values[0], float) else object
        data[name] = np.repeat(np.array(values, dtype=kind), counts)
    for k, name in ((-2, columns[-2]), (-1, columns[-1])):
        data[name] = np.concatenate([curve[k] for curve in curves]) if curves else np.array([], np.float64)
    return pd.DataFrame(data, columns=columns)


def _frame(answer, curves):
    return _curves_frame(answer) if curves else _summary_frame(answer)


def run(e=0.005, dt=2, phi0=1.57, dv=0, drift=True, mode="half-sum", smooth=False, error=False, reference=False,
        error_check=False, located=False, extrapolated=False, sensitivity=False, sigma=None):
    """One run at these inputs, as ``kestrova-run`` makes it with the same
    options: ``sensitivity=True`` adds the derivatives (``record.sensitivities``,
    each a pair of arrays, days and the derivative), ``sigma={"e": 1e-4, ...}``
    the linear band."""
    fixed = dict(e=e, dt=dt, phi0=phi0, dv=dv, drift=drift, mode=mode, smooth=smooth, error=error,
                 reference=reference, error_check=error_check, located=located, extrapolated=extrapolated,
                 sensitivity=sensitivity, sigma=sigma)
    arguments, exact = _arguments(fixed, jobs=1)
    answer = _kestrova.study(arguments, exact, None, 0, True, True, False, ["kestrova.run"] + arguments)
    summary = dict(zip(answer["summary_columns"], answer["summary"][0]))
    curves = {curve[0]: (curve[-2], curve[-1]) for curve in answer["curves"]}
    return Record(summary, curves)


def _listed(inputs):
    """The input columns of `inputs` (a DataFrame or a list of dicts) and the
    number of runs; a missing value (None) keeps the fixed one."""
    if isinstance(inputs, pd.DataFrame):
        return {name: inputs[name].tolist() for name in _INPUTS if name in inputs.columns}, len(inputs)
    inputs = list(inputs)
    names = [name for name in _INPUTS if any(name in run for run in inputs)]
    return {name: [run.get(name) for run in inputs] for name in names}, len(inputs)


def sweep(sweeps, jobs=None, curves=False, output=None, **fixed):
    """The grid of the ``--sweep`` texts `sweeps`, in their order, the others
    inputs `fixed`: a DataFrame of the summary rows, or of the curves' rows."""
    if isinstance(sweeps, str):
        sweeps = [sweeps]
    arguments, exact = _arguments(fixed, jobs, curves, output)
    for text in sweeps:
        arguments += ["--sweep", text]
    answer = _kestrova.study(arguments, exact, None, 0, not curves, curves, False, ["kestrova.sweep"] + arguments)
    return _frame(answer, curves)


def run_many(inputs, jobs=None, curves=False, output=None, **fixed):
    """The runs of `inputs`, a DataFrame or a list of dicts with any of the
    columns e, dt, phi0, dv, drift, mode (the others inputs from `fixed`),
    numbered in their order from 1."""
    listed, count = _listed(inputs)
    arguments, exact = _arguments(fixed, jobs, curves, output)
    answer = _kestrova.study(arguments, exact, listed, count, not curves, curves, False,
                             ["kestrova.run_many"] + arguments)
    return _frame(answer, curves)


def _monte_carlo_arguments(n, seed, sigma, fixed, jobs, output):
    arguments, exact = _arguments(fixed, jobs, False, output)
    return arguments + ["--monte-carlo", str(int(n)), "--seed", str(int(seed)), "--sigma", _sigma_text(sigma)], exact


def monte_carlo(n, seed, sigma, jobs=None, output=None, **fixed):
    """`n` runs drawn around the inputs `fixed` with the 1σ of `sigma` (a dict
    of e, phi0, dv, drift) from `seed`: a DataFrame of their summary rows, the
    bytes of ``kestrova-run --monte-carlo n --seed seed --sigma ...``."""
    arguments, exact = _monte_carlo_arguments(n, seed, sigma, fixed, jobs, output)
    answer = _kestrova.study(arguments, exact, None, 0, True, False, False, ["kestrova.monte_carlo"] + arguments)
    return _summary_frame(answer)


def __getattr__(name):
    # kestrova.dask brings in dask.distributed only when it is asked for.
    if name == "dask":
        import importlib

        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module 'kestrova' has no attribute {name!r}")
