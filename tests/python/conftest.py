"""The built package and program: KESTROVA_RUN names kestrova-run, and the
package is on PYTHONPATH (tests/python/CMakeLists.txt sets both)."""

import csv
import io
import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def program():
    """Runs kestrova-run with the arguments and gives its standard output."""
    path = os.environ["KESTROVA_RUN"]

    def run(*arguments, status=(0,)):
        done = subprocess.run([path, *arguments], capture_output=True)
        assert done.returncode in status, done.stderr.decode()
        return done.stdout

    return run


def csv_rows(data):
    """The rows of a CSV the program wrote, as dicts of their texts."""
    return list(csv.DictReader(io.StringIO(data.decode())))


def field(text):
    """A CSV field as Python reads it exactly: a number as its double, a
    drift or smoothed word as its bool, else text."""
    words = {"on": True, "off": False, "yes": True, "no": False}
    if text in words:
        return words[text]
    try:
        return float(text)
    except ValueError:
        return text
