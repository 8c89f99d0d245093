#!/usr/bin/python3
"""The linear 1-sigma band against a Monte Carlo on the same random inputs.

Runs kestrova-run: a Monte Carlo of N runs (their rows give each run's drawn
inputs), its percentile band, and the run at the given inputs with its
derivatives. The linear prediction of run i at point k is
y(k) + sum over inputs of d(k) * (x_i - x), and its percentiles across the
runs are set beside the Monte Carlo's own. Prints, per curve, the largest
difference of a percentile relative to the widest band (p97.5 - p2.5), and
for the radius samples where that difference first exceeds 2e-3 of it.

    bench/sigma_band_check.py build/cli/kestrova-run [N [SEED [MODE]]]
"""

import csv
import io
import math
import subprocess
import sys

PERCENTS = (2.5, 50.0, 97.5)
SIGMA = "e=1e-4,phi0=0.01,dv=1"


def run(program, *arguments):
    out = subprocess.run([program, *arguments], check=True, capture_output=True, text=True).stdout
    return list(csv.DictReader(io.StringIO(out)))


def curves(rows):
    by_name = {}
    for row in rows:
        by_name.setdefault(row["curve"], []).append((float(row["days"]), float(row["metres"])))
    return by_name


def nearest_rank(values, percent):
    values = sorted(values)
    rank = math.ceil(percent * len(values) / 100.0)
    return values[max(rank, 1) - 1]


def main():
    program = sys.argv[1]
    count = sys.argv[2] if len(sys.argv) > 2 else "1000"
    seed = sys.argv[3] if len(sys.argv) > 3 else "11"
    mode = sys.argv[4] if len(sys.argv) > 4 else "half-sum"
    common = ["--mode", mode, "-j", "5"] + (["--smooth"] if mode == "half-sum" else [])
    draws = run(program, "--monte-carlo", count, "--seed", seed, "--sigma", SIGMA, *common)
    band = curves(run(program, "--monte-carlo", count, "--seed", seed, "--sigma", SIGMA, "--band", *common))
    base_rows = run(program, "--sensitivity", *common[:2], *common[4:])
    base = curves(base_rows)
    e0, phi0, dv0 = (float(base_rows[0][k]) for k in ("e", "phi0", "dv"))
    shifts = [(float(r["e"]) - e0, float(r["phi0"]) - phi0, float(r["dv"]) - dv0) for r in draws]
    for prefix, own in (("", "run"), ("smoothed_", "smoothed")):
        if own not in base:
            continue
        values = [y for _, y in base[own]]
        d = [[y for _, y in base[prefix + "d_" + name]] for name in ("e", "phi0", "dv")]
        worst, first_bad = 0.0, None
        width = max(hi - lo for (_, lo), (_, hi) in zip(band[prefix + "p2.5"], band[prefix + "p97.5"]))
        for k in range(min(len(values), len(band[prefix + "p50"]))):
            linear = [values[k] + sum(d[j][k] * s[j] for j in range(3)) for s in shifts]
            for p in PERCENTS:
                name = prefix + "p" + ("%g" % p)
                gap = abs(nearest_rank(linear, p) - band[name][k][1]) / width
                worst = max(worst, gap)
                if gap > 2e-3 and first_bad is None:
                    first_bad = band[name][k][0]
        print("%s%s: widest band %.6g m, largest percentile gap %.3g of it%s" %
              (prefix, mode, width, worst, "" if first_bad is None else ", above 2e-3 from day %.4g" % first_bad))


if __name__ == "__main__":
    main()
