#!/usr/bin/python3
"""A 1,000-run study from Python (kestrova.run_many, into a DataFrame and
into a file) against the same study through kestrova-run --inputs, side by
side, in alternation: prints each one's wall times, least and median, and
Python's cost as a multiple of the command line's.

Usage: PYTHONPATH=build/python bench/python_run_many.py build/cli/kestrova-run [jobs] [repetitions]
Not a test: it prints figures.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import pandas as pd

import kestrova

program = sys.argv[1]
jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 6
repetitions = int(sys.argv[3]) if len(sys.argv) > 3 else 5
step = 20.0  # some hundred points a run: the per-run cost of the front ends shows

# A design no grid makes: 1,000 runs over the angle and the eccentricity.
inputs = pd.DataFrame({"phi0": [(k * 0.6180339887498949) % 1 * 6.2832 for k in range(1000)],
                       "e": [0.001 + (k * 0.7548776662466927) % 1 * 0.01 for k in range(1000)]})

times = {"kestrova-run --inputs": [], "run_many": [], "run_many(output=)": []}
with tempfile.TemporaryDirectory() as folder:
    design = os.path.join(folder, "design.csv")
    inputs.to_csv(design, index=False, float_format="%.17g")
    command = [program, "--inputs", design, "--step", repr(step), "--summary", "--jobs", str(jobs), "-o",
               os.path.join(folder, "cli.csv")]
    listed = pd.read_csv(design, float_precision="round_trip")
    for _ in range(repetitions):
        start = time.perf_counter()
        subprocess.run(command, check=True)
        times["kestrova-run --inputs"].append(time.perf_counter() - start)
        start = time.perf_counter()
        frame = kestrova.run_many(listed, jobs=jobs, dt=step)
        times["run_many"].append(time.perf_counter() - start)
        start = time.perf_counter()
        kestrova.run_many(listed, jobs=jobs, dt=step, output=os.path.join(folder, "py.csv"))
        times["run_many(output=)"].append(time.perf_counter() - start)
    with open(os.path.join(folder, "cli.csv"), "rb") as cli, open(os.path.join(folder, "py.csv"), "rb") as py:
        same = cli.read() == py.read()

print(f"1000 runs at dt={step:g} on {jobs} threads, {repetitions} times each, in alternation; "
      f"the files are {'the same' if same else 'DIFFERENT'}; {len(frame)} rows")
base = min(times["kestrova-run --inputs"])
for name, seconds in times.items():
    print(f"{name:>24}: least {min(seconds):.3f} s, median {statistics.median(seconds):.3f} s, "
          f"least/least {min(seconds) / base:.3f}")
