"""A kestrova-run grid made by kestrova.dask.sweep on a LocalCluster:

    dask_grid.py WORKERS OUTPUT [--sweep TEXT ...] [--step NUMBER] [--summary]

writes OUTPUT as kestrova-run -o OUTPUT writes it for the same options.
"""

import sys

from distributed import Client, LocalCluster

import kestrova.dask


def main(arguments):
    workers = int(arguments[0])
    output = arguments[1]
    sweeps = []
    fixed = {}
    curves = True
    options = iter(arguments[2:])
    for option in options:
        if option == "--sweep":
            sweeps.append(next(options))
        elif option == "--step":
            fixed["dt"] = next(options)
        elif option == "--summary":
            curves = False
        else:
            raise SystemExit(f"dask_grid.py: unknown option {option}")
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        kestrova.dask.sweep(client, sweeps, parts=2 * workers, output=output, curves=curves, **fixed)


# The workers start by spawning Python, which imports this file again.
if __name__ == "__main__":
    main(sys.argv[1:])
