"""kestrova.dask on a LocalCluster of two worker processes: the bytes of a
one-machine run, also when a worker dies in the middle of the study."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time
import warnings

import pytest
from distributed import Client, LocalCluster

import kestrova
import kestrova.dask


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=2, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        yield client


def test_parts_join_into_the_one_machine_file(client, program, tmp_path):
    sweeps = ["angle=0:6.2832:9", "dv=-0.5:0.5:3"]
    expected = program("--sweep", sweeps[0], "--sweep", sweeps[1], "--step", "200", "--smooth", "--summary")
    frame = kestrova.dask.sweep(client, sweeps, parts=5, output=tmp_path / "x.csv", dt=200, smooth=True)
    assert (tmp_path / "x.csv").read_bytes() == expected
    assert (tmp_path / "x.datapackage.json").exists()
    assert frame.equals(kestrova.sweep(sweeps, dt=200, smooth=True))

    inputs = frame[["phi0", "dv"]].iloc[::-1]
    curves = kestrova.dask.run_many(client, inputs, parts=3, curves=True, output=tmp_path / "c.csv", dt=200)
    assert curves.equals(kestrova.run_many(inputs, curves=True, dt=200))
    kestrova.run_many(inputs, curves=True, dt=200, output=tmp_path / "one.csv")
    assert (tmp_path / "c.csv").read_bytes() == (tmp_path / "one.csv").read_bytes()


def test_monte_carlo_parts_join_into_the_one_machine_file(client, program, tmp_path):
    sigma = {"e": 1e-4, "phi0": 0.01, "dv": 1.0}
    frame = kestrova.dask.monte_carlo(client, 9, 7, sigma, parts=4, output=tmp_path / "mc.csv", dt=200)
    assert (tmp_path / "mc.csv").read_bytes() == program("--monte-carlo", "9", "--seed", "7", "--sigma",
                                                          "e=0.0001,phi0=0.01,dv=1.0", "--step", "200")
    assert frame.equals(kestrova.monte_carlo(9, 7, sigma, dt=200))


def test_a_part_whose_worker_died_is_run_again(client, program, tmp_path):
    # Six runs of some tenths of a second each per part, one thread a part.
    sweep = ["angle=0:6.2832:24"]
    expected = program("--sweep", sweep[0], "--summary")
    victim = sorted(client.run(os.getpid).values())[0]
    killed = []

    def kill_soon():
        # Once the parts are under way on both workers.
        time.sleep(1.0)
        os.kill(victim, signal.SIGKILL)
        killed.append(time.monotonic())

    killer = threading.Thread(target=kill_soon)
    killer.start()
    kestrova.dask.sweep(client, sweep, parts=4, jobs=1, output=tmp_path / "x.csv")
    ended = time.monotonic()
    killer.join()
    assert killed and killed[0] < ended, "the worker was not killed during the study"
    assert (tmp_path / "x.csv").read_bytes() == expected


def test_frames_equal_the_in_process_ones(client):
    # Parts whose runs all fault, all find no figure, or all succeed: one dtype per column all the same.
    design = {"e": [0.01, 1.5, 1.5, 0.02, None], "dt": [200, 200, 200, 0, 200]}
    for curves in (False, True):
        frame = kestrova.dask.run_many(client, design, parts=5, curves=curves, smooth=True)
        expected = kestrova.run_many(design, curves=curves, smooth=True)
        assert frame.dtypes.equals(expected.dtypes)
        assert frame.equals(expected)
    told = []
    kestrova.dask.sweep(client, phi0=[0.0, 0.5, 1.0], dt=200, parts=3, progress=lambda *call: told.append(call))
    assert [done for done, _, _ in told] == [1, 2, 3] and {total for _, total, _ in told} == {3}


def test_bad_inputs_and_outputs_are_refused_before_any_part(client, tmp_path, monkeypatch):
    sent = []
    monkeypatch.setattr(client, "submit", lambda *args, **keywords: sent.append(args))
    with pytest.raises(ValueError, match="ожидается ИМЯ=ОТ:ДО:ЧИСЛО"):
        kestrova.dask.sweep(client, ["angle=0:1"], parts=2)
    with pytest.raises(ValueError, match="слишком много прогонов"):
        kestrova.dask.sweep(client, ["angle=0:1:1000000000000"])
    with pytest.raises(FileNotFoundError):
        kestrova.dask.sweep(client, ["angle=0:1:2"], output=tmp_path / "missing" / "x.csv")
    assert sent == [] and os.listdir(tmp_path) == []


def test_a_failed_write_still_returns_the_frame(client, tmp_path, monkeypatch):
    def full(*arguments):
        raise OSError(28, "no space", str(tmp_path / "x.csv"))

    monkeypatch.setattr(kestrova.dask._kestrova, "write_joined", full)
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        frame = kestrova.dask.sweep(client, ["angle=0:1:3"], dt=200, output=tmp_path / "x.csv")
    assert list(frame["status"]) == ["ok"] * 3
    assert [str(warning.message) for warning in warned] == \
        [f"[Errno 28] no space: '{tmp_path / 'x.csv'}'; таблица возвращена без файла"]


def test_interrupt_stops_the_running_parts():
    # Ctrl+C in the middle of a study of some minutes: KeyboardInterrupt, and
    # the workers' threads back to those of an idle worker within 2 s.
    script = textwrap.dedent("""
        import os, signal, threading, time
        from distributed import Client, LocalCluster
        import kestrova.dask

        def threads():
            return len(os.listdir("/proc/self/task"))

        if __name__ == "__main__":
            with LocalCluster(n_workers=2, threads_per_worker=2, processes=True, dashboard_address=None) as cluster, \\
                    Client(cluster) as client:
                kestrova.dask.sweep(client, ["phi0=0:1:8"], dt=200)
                idle = sum(client.run(threads).values())
                threading.Timer(2.0, os.kill, (os.getpid(), signal.SIGINT)).start()
                try:
                    kestrova.dask.sweep(client, ["phi0=0:6:400"])
                    print("not interrupted")
                except KeyboardInterrupt:
                    interrupted = time.monotonic()
                    busy = sum(client.run(threads).values())
                    while busy > idle and time.monotonic() - interrupted < 2.0:
                        time.sleep(0.05)
                        busy = sum(client.run(threads).values())
                    print("interrupted", busy - idle, flush=True)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert done.stdout == "interrupted 0\n", done.stderr[-2000:]
