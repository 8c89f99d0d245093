"""Studies on a dask.distributed cluster: the runs split into parts as
``kestrova-run --part`` splits them, each part in a worker process on that
worker's cores, joined into exactly the bytes of a one-machine run.

    from dask.distributed import Client
    import kestrova.dask
    client = Client("tcp://scheduler:8786")
    frame = kestrova.dask.sweep(client, ["angle=0:6.2832:400"], parts=8, output="angles.csv")
"""

import uuid

import distributed
import pandas as pd

import kestrova
from kestrova import _kestrova

__all__ = ["sweep", "run_many", "monte_carlo"]

# A part is given to another worker this many times when its worker dies.
_RESUBMISSIONS = 3


def _part(arguments, exact, listed, count, curves, jobs):
    """One part of a study, on the worker that runs it: its output rows,
    whether a run failed, and what Python returns for them."""
    if jobs is None:
        try:
            jobs = distributed.get_worker().state.nthreads
        except (ValueError, AttributeError):
            jobs = _kestrova.default_jobs()
    answer = _kestrova.study(arguments + ["--jobs", str(jobs)], exact, listed, count, not curves, curves, True,
                             ["kestrova.dask"] + arguments)
    return answer["rows"], answer["failed"], kestrova._frame(answer, curves)


def _study(client, arguments, exact, listed, count, parts, output, curves, jobs, name):
    if parts is None:
        parts = max(1, len(client.scheduler_info()["workers"]))
    # A bad command line or input is told here, before any part is sent.
    _kestrova.check(arguments + ["--part", f"1/{parts}"], exact, listed, count)
    study = uuid.uuid4().hex
    futures = [client.submit(_part, arguments + ["--part", f"{k}/{parts}"], exact, listed, count, curves, jobs,
                             pure=False, key=f"kestrova-part-{k}-of-{parts}-{study}")
               for k in range(1, parts + 1)]
    results = []
    try:
        for k, future in enumerate(futures, start=1):
            for attempt in range(_RESUBMISSIONS + 1):
                try:
                    results.append(future.result())
                    break
                except distributed.scheduler.KilledWorker:
                    if attempt == _RESUBMISSIONS:
                        raise
                    future = client.submit(_part, arguments + ["--part", f"{k}/{parts}"], exact, listed, count,
                                           curves, jobs, pure=False)
    finally:
        for future in futures:
            future.cancel()
    if output is not None:
        written = arguments + ["--output", str(output)]
        _kestrova.write_joined(written, [rows for rows, _, _ in results], any(failed for _, failed, _ in results),
                               [name] + written)
    frames = [frame for _, _, frame in results]
    return pd.concat(frames, ignore_index=True) if frames else pd.DataFrame()


def sweep(client, sweeps, parts=None, output=None, jobs=None, curves=False, **fixed):
    """kestrova.sweep on the cluster of `client`, in `parts` parts (one per
    worker when not given); `jobs` threads per part, the worker's own
    number of threads when not given."""
    if isinstance(sweeps, str):
        sweeps = [sweeps]
    arguments, exact = kestrova._arguments(fixed, None, curves, None)
    for text in sweeps:
        arguments += ["--sweep", text]
    return _study(client, arguments, exact, None, 0, parts, output, curves, jobs, "kestrova.dask.sweep")


def run_many(client, inputs, parts=None, output=None, jobs=None, curves=False, **fixed):
    """kestrova.run_many on the cluster of `client`, split as sweep() splits a grid."""
    listed, count = kestrova._listed(inputs)
    arguments, exact = kestrova._arguments(fixed, None, curves, None)
    return _study(client, arguments, exact, listed, count, parts, output, curves, jobs, "kestrova.dask.run_many")


def monte_carlo(client, n, seed, sigma, parts=None, output=None, jobs=None, **fixed):
    """kestrova.monte_carlo on the cluster of `client`, split as sweep() splits a
    grid: each run's draws depend on the seed and its index alone, so the
    joined rows are the bytes of one machine's."""
    arguments, exact = kestrova._monte_carlo_arguments(n, seed, sigma, fixed, None, None)
    return _study(client, arguments, exact, None, 0, parts, output, False, jobs, "kestrova.dask.monte_carlo")
