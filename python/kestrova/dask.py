"""Studies on a dask.distributed cluster: the runs split into parts as
``kestrova-run --part`` splits them, each part in a worker process on that
worker's cores, joined into exactly the bytes of a one-machine run.

    from dask.distributed import Client
    import kestrova.dask
    client = Client("tcp://scheduler:8786")
    frame = kestrova.dask.sweep(client, ["phi0=0:6.2832:400"], output="angles.csv")

A worker runs as many parts at once as it has threads, each part on one
thread; a worker started with ``--resources kestrova=N`` (every worker of
the cluster so) runs N parts at once, each on its threads divided by N.
"""

from __future__ import annotations

import os
import time
import uuid
import warnings
from collections.abc import Mapping, Sequence
from typing import Any, Optional, Union

import distributed
import pandas as pd

import kestrova
from kestrova import _kestrova
from kestrova._progress import progress_calls

__all__ = ["sweep", "run_many", "monte_carlo"]

# A part is given to another worker this many times when its worker dies.
_RESUBMISSIONS = 3
# The resource that, when every worker has it, says how many parts it runs at once.
_RESOURCE = "kestrova"
# How often a running part asks whether the study was stopped, in seconds.
_STOP_POLL = 0.2
# How long a stopped study waits for its running parts to end, in seconds.
_STOP_WAIT = 10.0
# The keywords of sweep() and run_many() beside their inputs.
_KNOWN = list(kestrova.INPUTS) + list(kestrova._FLAGS) + ["parts", "jobs", "curves", "output", "progress"]


def _part_jobs() -> int:
    """The threads of a part on this worker: its threads shared among the
    parts it runs at once."""
    try:
        state = distributed.get_worker().state
    except (ValueError, AttributeError):
        return _kestrova.default_jobs()
    slots = state.total_resources.get(_RESOURCE)
    if not slots:
        return 1
    return max(1, state.nthreads // int(slots))


def _part(study, listed, jobs, stop_name, command_line):
    """One part of a study, on the worker that runs it: its output rows,
    whether a run failed, and its answer; None when the study was stopped."""
    stop = distributed.Event(stop_name)
    if stop.is_set():
        return None
    asked = [time.monotonic()]

    def should_stop() -> bool:
        now = time.monotonic()
        if now - asked[0] < _STOP_POLL:
            return False
        asked[0] = now
        return stop.is_set()

    study = dict(study, listed=listed, jobs=jobs or _part_jobs())
    answer = _kestrova.study(study, not study["summary"], True, command_line, should_stop=should_stop)
    if answer["stopped"]:
        return None
    return answer


def _slots(client) -> tuple[int, dict]:
    """The parts the cluster runs at once, and the resources to ask each part for."""
    workers = client.scheduler_info()["workers"].values()
    if workers and all(worker.get("resources", {}).get(_RESOURCE) for worker in workers):
        return sum(int(worker["resources"][_RESOURCE]) for worker in workers), {_RESOURCE: 1}
    return max(1, sum(worker.get("nthreads", 1) for worker in workers)), {}


def _part_sizes(count: int, parts: int) -> list[int]:
    # As SweepPart shares the runs: the first count % parts parts hold one more.
    return [count // parts + (1 if k < count % parts else 0) for k in range(parts)]


def _study(client, study, parts, output, jobs, progress, name):
    if jobs is not None:
        kestrova._described({}, {}, jobs)
    total = _kestrova.run_count(study)
    kestrova._refuse_huge(total)
    slots, resources = _slots(client)
    if parts is None:
        # More parts than the cluster runs at once, so that a slow worker does not hold the study.
        parts = min(max(1, total), 2 * slots)
    if isinstance(parts, bool) or not isinstance(parts, int) or parts < 1:
        raise ValueError(f"'parts': {parts!r} — ожидается целое не меньше 1")
    # A bad input or an output that cannot be written is told here, before any part is sent.
    _kestrova.run_count(dict(study, part=(1, parts)))
    written = None
    if output is not None:
        written = dict(study, output=os.fspath(output))
        _kestrova.check_output(written)
    command_line = kestrova._command_line(name, written or study)
    identity = uuid.uuid4().hex
    stop = distributed.Event(f"kestrova-stop-{identity}", client=client)
    # The listed runs go to each worker once, not with every part.
    listed = study["listed"]
    shared = client.scatter([listed], broadcast=True)[0] if listed is not None else None
    sent = dict(study, listed=None)

    def submit(k: int, attempt: int):
        return client.submit(_part, dict(sent, part=(k, parts)), shared, jobs, stop.name, command_line, pure=False,
                             resources=resources or None, key=f"kestrova-part-{k}-of-{parts}-{attempt}-{identity}")

    futures = {k: submit(k, 0) for k in range(1, parts + 1)}
    attempts = dict.fromkeys(futures, 0)
    sizes = _part_sizes(total, parts)
    answers: dict[int, Any] = {}
    started = time.monotonic()
    ended = False
    try:
        with progress_calls(progress, total) as told:
            done_runs = 0
            while len(answers) < parts:
                finished = [k for k, future in futures.items() if k not in answers and future.done()]
                if not finished:
                    time.sleep(0.05)
                    continue
                for k in finished:
                    future = futures[k]
                    if future.status == "error":
                        failure = future.exception()
                        if isinstance(failure, distributed.scheduler.KilledWorker) and \
                                attempts[k] < _RESUBMISSIONS:
                            attempts[k] += 1
                            futures[k] = submit(k, attempts[k])
                            continue
                        raise failure
                    answer = future.result()
                    if answer is None:
                        raise KeyboardInterrupt
                    answers[k] = answer
                    done_runs += sizes[k - 1]
                    if told is not None:
                        seconds = time.monotonic() - started
                        left = seconds * (total - done_runs) / done_runs if done_runs else None
                        told(done_runs, total, left)
        ended = True
    finally:
        if not ended:
            _stop(client, stop, futures.values())
        for future in futures.values():
            future.cancel()
    ordered = [answers[k] for k in range(1, parts + 1)]
    frame = kestrova._frame(kestrova._joined(ordered), not study["summary"])
    if written is not None:
        try:
            _kestrova.write_joined(written, [answer["rows"] for answer in ordered],
                                   any(answer["failed"] for answer in ordered), command_line)
        except OSError as failure:
            # Hours of runs are not thrown away for a file: the frame is returned all the same.
            warnings.warn(f"{failure}; таблица возвращена без файла", RuntimeWarning, stacklevel=3)
    return frame


def _stop(client, stop, futures) -> None:
    """Stops the running parts: they poll the study's Event and end their
    runs; waits for them so that the next study does not land on top of them."""
    stop.set()
    deadline = time.monotonic() + _STOP_WAIT
    waiting = list(futures)
    while waiting and time.monotonic() < deadline:
        waiting = [future for future in waiting if not future.done()]
        if waiting:
            time.sleep(0.05)


def sweep(client: distributed.Client, sweeps: Union[str, Sequence[str]] = (), /, *,
          e: Optional[kestrova.Numbers] = None, dt: Optional[kestrova.Numbers] = None,
          phi0: Optional[kestrova.Numbers] = None, dv: Optional[kestrova.Numbers] = None,
          drift: Union[bool, Sequence[bool], None] = None, mode: Union[str, Sequence[str], None] = None,
          smooth: bool = False, error: bool = False, reference: bool = False, error_check: bool = False,
          located: bool = False, extrapolated: bool = False, parts: Optional[int] = None, jobs: Optional[int] = None, curves: bool = False,
          output: Optional[kestrova.PathLike] = None, progress: kestrova.Progress = False,
          **unknown: Any) -> pd.DataFrame:
    """kestrova.sweep on the cluster of `client`, in `parts` parts (twice as
    many as the cluster runs at once when None); `jobs` threads per part
    (the worker's share when None). The other keywords are kestrova.sweep's;
    progress is told as parts end. An output that cannot be written is
    refused before any part is sent; one that fails at the end is warned
    about, and the frame is returned all the same."""
    kestrova._refuse_unknown(unknown, _KNOWN)
    study = kestrova._grid(sweeps, dict(e=e, dt=dt, phi0=phi0, dv=dv, drift=drift, mode=mode),
                           dict(smooth=smooth, error=error, reference=reference, error_check=error_check,
                                located=located, extrapolated=extrapolated), None,
                           curves, None)
    return _study(client, study, parts, output, jobs, progress, "kestrova.dask.sweep")


def run_many(client: distributed.Client, inputs: Any, /, *, e: Optional[kestrova.Number] = None,
             dt: Optional[kestrova.Number] = None, phi0: Optional[kestrova.Number] = None,
             dv: Optional[kestrova.Number] = None, drift: Optional[bool] = None, mode: Optional[str] = None,
             smooth: bool = False, error: bool = False, reference: bool = False, error_check: bool = False,
             located: bool = False, extrapolated: bool = False, parts: Optional[int] = None, jobs: Optional[int] = None, curves: bool = False,
             output: Optional[kestrova.PathLike] = None, progress: kestrova.Progress = False,
             **unknown: Any) -> pd.DataFrame:
    """kestrova.run_many on the cluster of `client`, split as sweep() splits a grid."""
    kestrova._refuse_unknown(unknown, _KNOWN)
    study = kestrova._listed_study(inputs, dict(e=e, dt=dt, phi0=phi0, dv=dv, drift=drift, mode=mode),
                                   dict(smooth=smooth, error=error, reference=reference, error_check=error_check,
                                located=located, extrapolated=extrapolated),
                                   None, curves, None)
    return _study(client, study, parts, output, jobs, progress, "kestrova.dask.run_many")


def monte_carlo(client: distributed.Client, n: int, seed: int, sigma: Mapping[str, kestrova.Number], /, *,
                e: Optional[kestrova.Number] = None, dt: Optional[kestrova.Number] = None,
                phi0: Optional[kestrova.Number] = None, dv: Optional[kestrova.Number] = None,
                drift: Optional[bool] = None, mode: Optional[str] = None, parts: Optional[int] = None,
                jobs: Optional[int] = None, output: Optional[kestrova.PathLike] = None,
                progress: kestrova.Progress = False, **unknown: Any) -> pd.DataFrame:
    """kestrova.monte_carlo on the cluster of `client`, split as sweep()
    splits a grid: each run's draws depend on the seed and its index alone,
    so the parts joined are the bytes of one machine's."""
    kestrova._refuse_unknown(unknown, list(kestrova.INPUTS) + ["parts", "jobs", "output", "progress"])
    study = kestrova._drawn_study(n, seed, sigma, dict(e=e, dt=dt, phi0=phi0, dv=dv, drift=drift, mode=mode), None,
                                  None)
    return _study(client, study, parts, output, jobs, progress, "kestrova.dask.monte_carlo")
