"""kestrova.dask on a LocalCluster of two worker processes: the bytes of a
one-machine run, also when a worker dies in the middle of the study."""

import os
import signal
import threading
import time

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
                                                          "e=0.0001,phi0=0.01,dv=1.0", "--step", "200", "--summary")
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


def test_bad_inputs_are_refused_before_any_part(client):
    with pytest.raises(ValueError, match="ожидается ИМЯ=ОТ:ДО:ЧИСЛО"):
        kestrova.dask.sweep(client, ["angle=0:1"], parts=2)
