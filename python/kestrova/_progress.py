"""What progress=True or progress=callable means: the callable, a tqdm bar,
or a line on standard error rewritten in place."""

from __future__ import annotations

import contextlib
import sys
import warnings
from typing import Any, Callable, Iterator, Optional


def _time_text(seconds: Optional[float]) -> str:
    if seconds is None:
        return "оценка…"
    whole = round(seconds)
    if whole >= 3600:
        return f"осталось {whole // 3600}:{whole // 60 % 60:02d}:{whole % 60:02d}"
    return f"осталось {whole // 60}:{whole % 60:02d}"


class _Line:
    """A plain line on standard error: runs done of the total and the time left."""

    def __init__(self, total: int):
        self.total = total

    def __call__(self, done: int, total: int, seconds_left: Optional[float]) -> None:
        sys.stderr.write(f"\rпрогоны: {done} из {total}, {_time_text(seconds_left)}\033[K")
        sys.stderr.flush()

    def close(self) -> None:
        sys.stderr.write("\n")
        sys.stderr.flush()


class _Bar:
    """A tqdm bar over the runs."""

    def __init__(self, tqdm: Any, total: int):
        self.bar = tqdm(total=total, unit=" прогонов", dynamic_ncols=True)

    def __call__(self, done: int, total: int, seconds_left: Optional[float]) -> None:
        self.bar.update(done - self.bar.n)

    def close(self) -> None:
        self.bar.close()


def _display(total: int):
    try:
        # In a notebook without ipywidgets, tqdm warns and draws its text bar: that bar is wanted.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            from tqdm.auto import tqdm
    except ImportError:
        return _Line(total)
    return _Bar(tqdm, total)


@contextlib.contextmanager
def progress_calls(progress: Any, total: int) -> Iterator[Optional[Callable[[int, int, Optional[float]], Any]]]:
    """The callable a study calls as its runs end, for `progress`: None for
    none, a display for True, `progress` itself when callable. A study that
    ends whole gets a last call with done == total."""
    if progress is None or progress is False:
        yield None
        return
    if progress is True:
        display = _display(total)
        told = display
    elif callable(progress):
        display = None
        told = progress
    else:
        raise ValueError(f"'progress': {progress!r} — ожидается True, False или функция (done, total, seconds_left)")
    last = [-1]

    def call(done: int, all_runs: int, seconds_left: Optional[float]) -> None:
        last[0] = done
        told(done, all_runs, seconds_left)

    try:
        yield call
        if last[0] != total:
            call(total, total, 0.0)
    finally:
        if display is not None:
            display.close()
