"""The README's install from a checkout, as written there: a fresh virtual
environment that sees Debian's packages, and pip install --no-build-isolation
of a copy of the sources; the package it installs then runs a study."""

import os
import pathlib
import shutil
import subprocess
import sys

SOURCE = pathlib.Path(__file__).resolve().parents[2]


def sources(target):
    """The checkout's own files, without its build trees."""
    try:
        listed = subprocess.run(["git", "-C", str(SOURCE), "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], capture_output=True, check=True).stdout.decode().split("\0")
    except (OSError, subprocess.CalledProcessError):
        listed = None
    if listed is None:
        shutil.copytree(SOURCE, target, ignore=shutil.ignore_patterns("build*", ".git"))
        return
    for name in filter(None, listed):
        if (SOURCE / name).is_file():
            (target / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(SOURCE / name, target / name)


def test_pip_installs_into_a_fresh_environment(tmp_path):
    checkout = tmp_path / "kestrova"
    sources(checkout)
    environment = tmp_path / "env"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(environment)], check=True)
    env = {name: value for name, value in os.environ.items() if name not in ("PYTHONPATH", "PYTHONHOME")}
    env["CMAKE_BUILD_PARALLEL_LEVEL"] = env.get("CMAKE_BUILD_PARALLEL_LEVEL", "5")
    done = subprocess.run([str(environment / "bin" / "pip"), "install", "--no-build-isolation", "."], cwd=checkout,
                          capture_output=True, text=True, env=env)
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]
    script = ("import kestrova; print(kestrova.__file__); "
              "print(kestrova.run(dt=200).outcome, kestrova.__version__)")
    ran = subprocess.run([str(environment / "bin" / "python"), "-c", script], cwd=tmp_path, capture_output=True,
                         text=True, env=env, check=True)
    where, result = ran.stdout.splitlines()
    assert where.startswith(str(environment)), where
    assert result.split()[0] == "ok", ran.stdout
    assert sys.version_info >= (3, 11)
